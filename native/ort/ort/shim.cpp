#include "ort/shim.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/float16.hpp"
#include "ort/c_api.hpp"
#include "ort/library_locations.hpp"
#include "ort/runtime_loader.hpp"

using namespace tarvello::ort;
using namespace tarvello::ort::capi;

struct TvOrt {
    void* library = nullptr;
    const void* table = nullptr;
    OrtEnv* env = nullptr;
    const char* version = "";
};

namespace {

struct TensorInfo {
    std::string name;
    int32_t elemType = TV_ORT_OTHER;
    int64_t dims[TV_ORT_MAX_DIMS] = {};
    int32_t dimCount = 0;
};

}  // namespace

struct TvOrtSession {
    TvOrt* runtime = nullptr;
    OrtSession* session = nullptr;
    OrtSessionOptions* options = nullptr;
    OrtMemoryInfo* memory = nullptr;
    std::vector<TensorInfo> inputs;
    std::vector<TensorInfo> outputs;
};

namespace {

void writeMessage(char* buffer, int32_t size, const std::string& text) {
    if (buffer == nullptr || size < 1) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The status's text ("(null)" when it has none); the status is released.
std::string takeStatus(const Api& api, OrtStatus* status) {
    const char* text = api.getErrorMessage(status);
    std::string out = text != nullptr ? text : "(null)";
    api.releaseStatus(status);
    return out;
}

// Releases a status whose failure is deliberately ignored; true when there was none.
bool succeeded(const Api& api, OrtStatus* status) {
    if (status == nullptr) return true;
    api.releaseStatus(status);
    return false;
}

int32_t knownType(int type) {
    switch (type) {
        case kFloat:
        case kInt64:
        case kFloat16:
        case kDouble:
            return type;
        default:
            return TV_ORT_OTHER;
    }
}

TensorInfo describe(const Api& api, const OrtSession* session, bool input, std::size_t index,
                    OrtAllocator* allocator) {
    TensorInfo info;
    char* name = nullptr;
    if (succeeded(api, api.sessionName(input, session, index, allocator, &name)) && name != nullptr) {
        info.name = name;
        succeeded(api, api.allocatorFree(allocator, name));
    }
    OrtTypeInfo* typeInfo = nullptr;
    if (!succeeded(api, api.sessionTypeInfo(input, session, index, &typeInfo)) || typeInfo == nullptr)
        return info;
    const OrtTensorTypeAndShapeInfo* tensor = nullptr;
    if (succeeded(api, api.castTypeInfoToTensorInfo(typeInfo, &tensor)) && tensor != nullptr) {
        int type = 0;
        if (succeeded(api, api.getElementType(tensor, &type))) info.elemType = knownType(type);
        std::size_t rank = 0;
        if (succeeded(api, api.getDimensionsCount(tensor, &rank)) && rank > 0) {
            std::vector<int64_t> dims(rank, 0);
            if (succeeded(api, api.getDimensions(tensor, dims.data(), rank))) {
                info.dimCount = static_cast<int32_t>(std::min<std::size_t>(rank, TV_ORT_MAX_DIMS));
                std::copy_n(dims.begin(), info.dimCount, info.dims);
            }
        }
    }
    api.releaseTypeInfo(typeInfo);
    return info;
}

int32_t tensorInfo(const std::vector<TensorInfo>& list, int32_t index, char* name, int32_t nameSize,
                   int32_t* elemType, int64_t* dims, int32_t dimsCapacity, int32_t* dimCount) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return 1;
    const TensorInfo& info = list[static_cast<std::size_t>(index)];
    writeMessage(name, nameSize, info.name);
    if (elemType != nullptr) *elemType = info.elemType;
    if (dimCount != nullptr) *dimCount = info.dimCount;
    if (dims != nullptr && dimsCapacity >= 1 && info.dimCount >= 1) {
        std::copy_n(info.dims, std::min(dimsCapacity, info.dimCount), dims);
    }
    return 0;
}

std::size_t elementBytes(int32_t elemType) {
    switch (elemType) {
        case TV_ORT_INT64:
            return 8;
        case TV_ORT_FLOAT16:
            return 2;
        default:
            return 4;
    }
}

uint32_t acceptBit(int32_t elemType) {
    switch (elemType) {
        case TV_ORT_FLOAT:
            return TV_ORT_ACCEPT_FLOAT;
        case TV_ORT_FLOAT16:
            return TV_ORT_ACCEPT_FLOAT16;
        case TV_ORT_DOUBLE:
            return TV_ORT_ACCEPT_DOUBLE;
        case TV_ORT_INT64:
            return TV_ORT_ACCEPT_INT64;
        default:
            return 0;
    }
}

// A caller's input record that ONNX Runtime would read out of bounds or through a null pointer.
std::string checkInput(const TvOrtInput& in, int32_t index) {
    const std::string which = "input " + std::to_string(index);
    if (in.name == nullptr) return which + " has no name";
    if (in.dimCount < 0 || (in.dimCount > 0 && in.dims == nullptr)) return which + " has no valid shape";
    if (in.elemCount < 0 || (in.elemCount > 0 && in.data == nullptr)) return which + " has no valid data";
    return {};
}

// Copies one output value into the next record; false when it is skipped.
bool collect(const Api& api, OrtValue* value, const std::string& name, uint32_t accepted,
             TvOrtOutput& record) {
    OrtTensorTypeAndShapeInfo* shape = nullptr;
    if (!succeeded(api, api.getTensorTypeAndShape(value, &shape)) || shape == nullptr) return false;
    int type = 0;
    std::size_t count = 0;
    std::size_t rank = 0;
    std::vector<int64_t> dims;
    bool ok = succeeded(api, api.getElementType(shape, &type)) && (acceptBit(type) & accepted) != 0 &&
              succeeded(api, api.getElementCount(shape, &count)) && count > 0 &&
              succeeded(api, api.getDimensionsCount(shape, &rank));
    if (ok) {
        dims.assign(rank, 0);
        ok = rank == 0 || succeeded(api, api.getDimensions(shape, dims.data(), rank));
    }
    api.releaseTensorInfo(shape);
    if (!ok) return false;

    std::memset(&record, 0, sizeof(record));
    const std::size_t nameLength = std::min<std::size_t>(name.size(), TV_ORT_NAME_SIZE - 1);
    std::memcpy(record.name, name.data(), nameLength);
    record.elemType = type;
    record.dimCount = static_cast<int32_t>(std::min<std::size_t>(rank, TV_ORT_MAX_DIMS));
    std::copy_n(dims.begin(), record.dimCount, record.dims);
    record.elemCount = static_cast<int64_t>(count);
    void* data = nullptr;
    if (!succeeded(api, api.getTensorMutableData(value, &data))) data = nullptr;
    if (type == kInt64) {
        // Zeroed, so a runtime that hands back no data pointer never leaks uninitialised memory.
        record.intData = static_cast<int64_t*>(std::calloc(count == 0 ? 1 : count, sizeof(int64_t)));
        if (record.intData != nullptr && data != nullptr)
            std::memcpy(record.intData, data, count * sizeof(int64_t));
        return record.intData != nullptr;
    }
    record.floatData = static_cast<float*>(std::calloc(count == 0 ? 1 : count, sizeof(float)));
    if (record.floatData == nullptr) return false;
    if (data == nullptr) return true;
    if (type == kFloat16) {
        tarvello::common::halvesToFloats(static_cast<const uint16_t*>(data), count, record.floatData);
    } else if (type == kDouble) {
        const double* d = static_cast<const double*>(data);
        for (std::size_t i = 0; i < count; ++i) record.floatData[i] = static_cast<float>(d[i]);
    } else {
        std::memcpy(record.floatData, data, count * sizeof(float));
    }
    return true;
}

}  // namespace

TvOrt* tarvello::ort::createRuntimeFrom(const std::vector<std::string>& candidates, char* message,
                                        int32_t messageSize) {
    void* library = nullptr;
    for (const std::string& path : candidates) {
        library = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (library != nullptr) break;
    }
    if (library == nullptr) {
        writeMessage(message, messageSize,
                     "libonnxruntime not found (set QUINDLE_ONNXRUNTIME_LIBRARY or install onnxruntime)");
        return nullptr;
    }
    auto fail = [&](const std::string& text) -> TvOrt* {
        writeMessage(message, messageSize, text);
        ::dlclose(library);
        return nullptr;
    };
    auto getApiBase = reinterpret_cast<GetApiBaseFn>(::dlsym(library, "OrtGetApiBase"));
    if (getApiBase == nullptr) return fail("OrtGetApiBase symbol missing");
    const OrtApiBase* base = getApiBase();
    if (base == nullptr) return fail("OrtGetApiBase returned NULL");
    if (base->GetApi == nullptr) return fail("onnxruntime too old for this build");
    const void* table = nullptr;
    for (uint32_t version = kNewestApiVersion; version >= kOldestApiVersion && table == nullptr; --version) {
        table = base->GetApi(version);
    }
    if (table == nullptr) return fail("onnxruntime too old for this build");
    const Api api(table);
    if (!api.complete()) return fail("onnxruntime API table is incomplete");
    OrtEnv* env = nullptr;
    if (OrtStatus* status = api.createEnv(kLogWarning, "tvl-tts", &env)) return fail(takeStatus(api, status));
    if (env == nullptr) return fail("onnxruntime created no environment");
    const char* version = base->GetVersionString != nullptr ? base->GetVersionString() : nullptr;
    return new TvOrt{library, table, env, version != nullptr ? version : ""};
}

extern "C" {

TvOrt* tv_ort_create(const char* libraryPath, char* message, int32_t messageSize) {
    return createRuntimeFrom(libraryCandidates(libraryPath, ::getenv, executableDirectory()), message,
                             messageSize);
}

const char* tv_ort_version(const TvOrt* runtime) {
    return runtime != nullptr ? runtime->version : "";
}

TvOrtSession* tv_ort_session_create(TvOrt* runtime, const char* modelPath, char* message,
                                    int32_t messageSize) {
    if (runtime == nullptr || runtime->table == nullptr || runtime->env == nullptr) {
        writeMessage(message, messageSize, "null runtime");
        return nullptr;
    }
    if (modelPath == nullptr || *modelPath == '\0') {
        writeMessage(message, messageSize, "empty model path");
        return nullptr;
    }
    const Api api(runtime->table);
    auto session = std::make_unique<TvOrtSession>();
    session->runtime = runtime;
    // Releases what was made so far; the record itself goes with the unique pointer.
    auto fail = [&](const std::string& text) -> TvOrtSession* {
        writeMessage(message, messageSize, text);
        if (session->memory != nullptr) api.releaseMemoryInfo(session->memory);
        if (session->session != nullptr) api.releaseSession(session->session);
        if (session->options != nullptr) api.releaseSessionOptions(session->options);
        return nullptr;
    };
    if (OrtStatus* s = api.createSessionOptions(&session->options)) return fail(takeStatus(api, s));
    if (session->options == nullptr) return fail("onnxruntime created no session options");
    succeeded(api, api.setIntraOpNumThreads(session->options, 1));
    succeeded(api, api.setGraphOptimizationLevel(session->options, kGraphOptimizeAll));
    if (OrtStatus* s = api.createSession(runtime->env, modelPath, session->options, &session->session)) {
        return fail(takeStatus(api, s));
    }
    if (session->session == nullptr) return fail("onnxruntime created no session");
    if (OrtStatus* s = api.createCpuMemoryInfo(kArenaAllocator, kMemTypeDefault, &session->memory)) {
        return fail(takeStatus(api, s));
    }
    if (session->memory == nullptr) return fail("onnxruntime created no memory description");
    OrtAllocator* allocator = nullptr;
    if (OrtStatus* s = api.defaultAllocator(&allocator)) return fail(takeStatus(api, s));
    if (allocator == nullptr) return fail("onnxruntime has no default allocator");
    for (bool input : {true, false}) {
        std::size_t count = 0;
        if (OrtStatus* s = api.sessionCount(input, session->session, &count)) return fail(takeStatus(api, s));
        auto& list = input ? session->inputs : session->outputs;
        list.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(describe(api, session->session, input, i, allocator));
    }
    return session.release();
}

void tv_ort_session_destroy(TvOrtSession* session) {
    if (session == nullptr) return;
    if (session->runtime != nullptr && session->runtime->table != nullptr) {
        const Api api(session->runtime->table);
        if (session->memory != nullptr) api.releaseMemoryInfo(session->memory);
        if (session->session != nullptr) api.releaseSession(session->session);
        if (session->options != nullptr) api.releaseSessionOptions(session->options);
    }
    delete session;
}

int32_t tv_ort_session_input_count(const TvOrtSession* session) {
    return session != nullptr ? static_cast<int32_t>(session->inputs.size()) : 0;
}

int32_t tv_ort_session_output_count(const TvOrtSession* session) {
    return session != nullptr ? static_cast<int32_t>(session->outputs.size()) : 0;
}

int32_t tv_ort_session_input_info(const TvOrtSession* session, int32_t index, char* name, int32_t nameSize,
                                  int32_t* elemType, int64_t* dims, int32_t dimsCapacity, int32_t* dimCount) {
    if (session == nullptr) return 1;
    return tensorInfo(session->inputs, index, name, nameSize, elemType, dims, dimsCapacity, dimCount);
}

int32_t tv_ort_session_output_info(const TvOrtSession* session, int32_t index, char* name, int32_t nameSize,
                                   int32_t* elemType, int64_t* dims, int32_t dimsCapacity,
                                   int32_t* dimCount) {
    if (session == nullptr) return 1;
    return tensorInfo(session->outputs, index, name, nameSize, elemType, dims, dimsCapacity, dimCount);
}

int32_t tv_ort_run(TvOrtSession* session, const TvOrtInput* inputs, int32_t inputCount, TvOrtOutput* outputs,
                   int32_t outputCapacity, int32_t* outputCount, char* message, int32_t messageSize) {
    return tv_ort_run_typed(session, inputs, inputCount, outputs, outputCapacity, outputCount,
                            TV_ORT_ACCEPT_FLOAT, message, messageSize);
}

int32_t tv_ort_run_typed(TvOrtSession* session, const TvOrtInput* inputs, int32_t inputCount,
                         TvOrtOutput* outputs, int32_t outputCapacity, int32_t* outputCount,
                         uint32_t accepted, char* message, int32_t messageSize) {
    if (outputCount != nullptr) *outputCount = 0;
    if (session == nullptr || session->session == nullptr || session->memory == nullptr ||
        session->runtime == nullptr || session->runtime->table == nullptr) {
        writeMessage(message, messageSize, "null session");
        return 1;
    }
    if (inputCount < 0 || (inputCount > 0 && inputs == nullptr)) {
        writeMessage(message, messageSize, "no input records");
        return 1;
    }
    if (outputCapacity > 0 && outputs == nullptr) {
        writeMessage(message, messageSize, "no output records");
        return 1;
    }
    for (int32_t i = 0; i < inputCount; ++i) {
        if (std::string problem = checkInput(inputs[i], i); !problem.empty()) {
            writeMessage(message, messageSize, problem);
            return 1;
        }
    }
    const Api api(session->runtime->table);
    std::vector<OrtValue*> inputValues;
    std::vector<const char*> inputNames;
    std::vector<OrtValue*> outputValues(session->outputs.size(), nullptr);
    auto releaseAll = [&] {
        for (OrtValue* v : outputValues) {
            if (v != nullptr) api.releaseValue(v);
        }
        for (OrtValue* v : inputValues) api.releaseValue(v);
    };
    for (int32_t i = 0; i < inputCount; ++i) {
        const TvOrtInput& in = inputs[i];
        const int type = in.elemType == TV_ORT_INT64     ? kInt64
                         : in.elemType == TV_ORT_FLOAT16 ? kFloat16
                                                         : kFloat;
        OrtValue* value = nullptr;
        // The runtime only reads input tensors; the C API just has no const form of this entry.
        OrtStatus* status =
            api.createTensorWithData(session->memory, const_cast<void*>(in.data),
                                     static_cast<std::size_t>(in.elemCount) * elementBytes(type), in.dims,
                                     static_cast<std::size_t>(in.dimCount), type, &value);
        if (status != nullptr || value == nullptr) {
            writeMessage(message, messageSize, status != nullptr ? takeStatus(api, status) : "(null)");
            releaseAll();
            return 1;
        }
        inputValues.push_back(value);
        inputNames.push_back(in.name);
    }
    std::vector<const char*> outputNames;
    for (const TensorInfo& info : session->outputs) outputNames.push_back(info.name.c_str());
    if (OrtStatus* status =
            api.run(session->session, inputNames.data(), inputValues.data(), inputValues.size(),
                    outputNames.data(), outputNames.size(), outputValues.data())) {
        writeMessage(message, messageSize, takeStatus(api, status));
        releaseAll();
        return 1;
    }
    int32_t filled = 0;
    for (std::size_t i = 0; i < outputValues.size() && filled < outputCapacity; ++i) {
        if (outputValues[i] == nullptr) continue;
        if (collect(api, outputValues[i], session->outputs[i].name, accepted, outputs[filled])) ++filled;
    }
    if (outputCount != nullptr) *outputCount = filled;
    releaseAll();
    return 0;
}

void tv_ort_free_outputs(TvOrtOutput* outputs, int32_t count) {
    if (outputs == nullptr || count < 1) return;
    for (int32_t i = 0; i < count; ++i) {
        std::free(outputs[i].floatData);
        outputs[i].floatData = nullptr;
        std::free(outputs[i].intData);
        outputs[i].intData = nullptr;
    }
}

}  // extern "C"
