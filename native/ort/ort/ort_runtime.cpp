#include "ort/ort_runtime.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvello::ort {
namespace {

constexpr int32_t kMessageSize = 512;
constexpr int32_t kOutputCapacity = 8;

std::string textOf(const char* buffer) {
    return std::string(buffer, strnlen(buffer, kMessageSize));
}

std::vector<OrtRuntime::TensorInfo> infos(TvOrtSession* session, bool inputs) {
    std::vector<OrtRuntime::TensorInfo> out;
    const int32_t n = inputs ? tv_ort_session_input_count(session) : tv_ort_session_output_count(session);
    for (int32_t i = 0; i < n; ++i) {
        std::array<char, TV_ORT_NAME_SIZE> name{};
        std::array<int64_t, TV_ORT_MAX_DIMS> dims{};
        int32_t type = 0;
        int32_t count = 0;
        auto info = inputs ? tv_ort_session_input_info : tv_ort_session_output_info;
        info(session, i, name.data(), static_cast<int32_t>(name.size()), &type, dims.data(),
             static_cast<int32_t>(dims.size()), &count);
        const int32_t kept = std::clamp(count, 0, TV_ORT_MAX_DIMS);
        out.push_back({std::string(name.data(), strnlen(name.data(), name.size())),
                       static_cast<ElementType>(type),
                       std::vector<int64_t>(dims.begin(), dims.begin() + kept)});
    }
    return out;
}

}  // namespace

OrtRuntime::InputSpec OrtRuntime::InputSpec::float32(std::string name, std::vector<int64_t> dims,
                                                     std::vector<float> values) {
    InputSpec s{std::move(name), ElementType::float32, std::move(dims), std::move(values), {}, {}};
    return s;
}

OrtRuntime::InputSpec OrtRuntime::InputSpec::int64(std::string name, std::vector<int64_t> dims,
                                                   std::vector<int64_t> values) {
    InputSpec s{std::move(name), ElementType::int64, std::move(dims), {}, std::move(values), {}};
    return s;
}

OrtRuntime::InputSpec OrtRuntime::InputSpec::float16(std::string name, std::vector<int64_t> dims,
                                                     std::vector<uint16_t> values) {
    InputSpec s{std::move(name), ElementType::float16, std::move(dims), {}, {}, std::move(values)};
    return s;
}

OrtRuntime& OrtRuntime::shared() {
    static OrtRuntime* instance = new OrtRuntime();  // lives until the process ends
    return *instance;
}

OrtRuntime::OrtRuntime(Loader loader) : loader_(std::move(loader)) {
    if (!loader_) loader_ = [](char* message, int32_t size) { return tv_ort_create(nullptr, message, size); };
}

OrtRuntime::~OrtRuntime() {
    evictSessions();
}

TvOrt* OrtRuntime::runtime() {
    std::lock_guard guard(lock_);
    if (!loadAttempted_) {
        loadAttempted_ = true;
        std::array<char, kMessageSize> message{};
        ort_ = loader_(message.data(), kMessageSize);
        if (ort_ == nullptr) loadError_ = textOf(message.data());
    }
    return ort_;
}

std::string OrtRuntime::loadError() {
    std::lock_guard guard(lock_);
    return loadError_;
}

TvOrtSession* OrtRuntime::session(const std::string& modelPath) {
    TvOrt* ort = runtime();
    if (ort == nullptr) throw OrtError(OrtError::Kind::runtimeUnavailable, loadError());
    std::lock_guard guard(lock_);
    if (auto found = sessions_.find(modelPath); found != sessions_.end()) return found->second;
    std::array<char, kMessageSize> message{};
    TvOrtSession* created = tv_ort_session_create(ort, modelPath.c_str(), message.data(), kMessageSize);
    if (created == nullptr) throw OrtError(OrtError::Kind::inferenceFailed, textOf(message.data()));
    sessions_.emplace(modelPath, created);
    return created;
}

std::vector<OrtRuntime::TensorInfo> OrtRuntime::inputInfos(TvOrtSession* session) const {
    return infos(session, true);
}

std::vector<OrtRuntime::TensorInfo> OrtRuntime::outputInfos(TvOrtSession* session) const {
    return infos(session, false);
}

std::vector<OrtRuntime::Output> OrtRuntime::run(const std::string& modelPath,
                                                const std::vector<InputSpec>& inputs, OutputTypes types) {
    std::lock_guard access(modelAccessLock_);
    TvOrtSession* s = session(modelPath);
    // The records point into the specs, which outlive the call; dims get room for at least one value.
    std::vector<std::vector<int64_t>> dims;
    std::vector<TvOrtInput> records;
    dims.reserve(inputs.size());
    records.reserve(inputs.size());
    for (const InputSpec& spec : inputs) {
        dims.push_back(spec.dims);
        if (dims.back().empty()) dims.back().reserve(1);
        TvOrtInput r{};
        r.name = spec.name.c_str();
        r.dims = dims.back().data();
        r.dimCount = static_cast<int32_t>(spec.dims.size());
        switch (spec.type) {
            case ElementType::int64:
                r.elemType = TV_ORT_INT64;
                r.data = spec.ints.data();
                r.elemCount = static_cast<int64_t>(spec.ints.size());
                break;
            case ElementType::float16:
                r.elemType = TV_ORT_FLOAT16;
                r.data = spec.halves.data();
                r.elemCount = static_cast<int64_t>(spec.halves.size());
                break;
            default:
                r.elemType = TV_ORT_FLOAT;
                r.data = spec.floats.data();
                r.elemCount = static_cast<int64_t>(spec.floats.size());
                break;
        }
        records.push_back(r);
    }
    std::array<TvOrtOutput, kOutputCapacity> outputs{};
    std::array<char, kMessageSize> message{};
    int32_t count = 0;
    if (tv_ort_run_typed(s, records.data(), static_cast<int32_t>(records.size()), outputs.data(),
                         kOutputCapacity, &count, types.mask, message.data(), kMessageSize) != 0) {
        throw OrtError(OrtError::Kind::inferenceFailed, textOf(message.data()));
    }
    std::vector<Output> result;
    for (int32_t i = 0; i < count; ++i) {
        const TvOrtOutput& o = outputs[static_cast<std::size_t>(i)];
        Output out;
        out.name = std::string(o.name, strnlen(o.name, sizeof(o.name)));
        out.type = static_cast<ElementType>(o.elemType);
        const auto n = static_cast<std::size_t>(o.elemCount);
        if (o.elemType == TV_ORT_INT64) {
            out.ints = o.intData != nullptr ? std::vector<int64_t>(o.intData, o.intData + n)
                                            : std::vector<int64_t>(n);
        } else {
            out.floats = o.floatData != nullptr ? std::vector<float>(o.floatData, o.floatData + n)
                                                : std::vector<float>(n);
        }
        if (o.dimCount >= 1) out.dims.assign(o.dims, o.dims + std::min(o.dimCount, TV_ORT_MAX_DIMS));
        result.push_back(std::move(out));
    }
    tv_ort_free_outputs(outputs.data(), count);
    return result;
}

std::size_t OrtRuntime::evictSessions() {
    std::lock_guard access(modelAccessLock_);
    std::map<std::string, TvOrtSession*> taken;
    {
        std::lock_guard guard(lock_);
        taken.swap(sessions_);
    }
    for (auto& [path, s] : taken) tv_ort_session_destroy(s);
    return taken.size();
}

}  // namespace tarvello::ort
