#include "cli/stream_session.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>

#include "audio/audio_prep_error.hpp"
#include "cli/preprocessing.hpp"
#include "cli/staged_audio.hpp"
#include "cli/text_and_time.hpp"
#include "common/base64.hpp"
#include "foundation/json_writers.hpp"
#include "foundation/serial_queue.hpp"
#include "wire/recognition_records_json.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

using nlohmann::json;

namespace {

constexpr const char* kUnknownChunk = "<unknown>";
constexpr const char* kEngineStateChunk = "__engine_state__";

// A recording that cannot be read, or holds no sound, fails its own analysis: the engine is as
// ready for the next one as before it.
bool isInputFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AudioPrep::AudioPrepError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// How long the chunk can play, at most: the WAV header's data size over its byte
// rate, or, when the header cannot be read, the bytes at the lowest rate a WAV
// carries (8 kHz 8-bit mono), so a bad header never shrinks the bound.
double chunkSecondsAtMost(const std::vector<std::uint8_t>& wav) {
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{wav[at]} | std::uint32_t{wav[at + 1]} << 8 | std::uint32_t{wav[at + 2]} << 16 |
               std::uint32_t{wav[at + 3]} << 24;
    };
    auto tag = [&](std::size_t at, const char* name) { return std::memcmp(wav.data() + at, name, 4) == 0; };
    const double fallback = static_cast<double>(wav.size()) / 8000.0;
    if (wav.size() < 12 || !tag(0, "RIFF") || !tag(8, "WAVE")) return fallback;
    std::uint32_t byteRate = 0;
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const std::uint32_t size = u32(at + 4);
        if (tag(at, "fmt ") && size >= 16 && at + 20 <= wav.size()) byteRate = u32(at + 16);
        if (tag(at, "data")) {
            if (byteRate == 0) return fallback;
            const std::size_t held = std::min<std::size_t>(size, wav.size() - (at + 8));
            return static_cast<double>(held) / byteRate;
        }
        at += 8 + std::size_t{size} + (size & 1u);
    }
    return fallback;
}

std::size_t codePointCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const nlohmann::json::exception& e) {
        return jsonErrorText(e);  // never the library's own text
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::optional<std::string> textAt(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> boolAt(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// Whole JSON numbers only (3 and 3.0, not 3.5), within the 64-bit range.
std::optional<std::int64_t> integerAt(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        double value = it->get<double>();
        if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.2e18)
            return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

std::optional<double> numberAt(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<ChunkLiveContext> liveContextAt(const json& obj) {
    auto it = obj.find("live_context");
    if (it == obj.end() || !it->is_object()) return std::nullopt;
    auto session = textAt(*it, "session");
    auto windowStart = integerAt(*it, "window_start");
    if (!session || !windowStart) return std::nullopt;
    return ChunkLiveContext{*session, *windowStart};
}

std::string toLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

json encodeModelBundleAsDict(const ModelBundleInfo& bundle) {
    try {
        json encoded = toJson(bundle);
        if (encoded.is_object()) return encoded;
    } catch (const std::exception&) {
    }
    return json::object();
}

void SessionProgressEmitter::emit(const std::string& stage) {
    std::int64_t ordinal;
    {
        std::lock_guard guard(lock_);
        ordinal = ordinal_++;
    }
    emitLine_(json{{"chunk_id", chunkId_},
                   {"stable_word_count", 0},
                   {"progress", json{{"stage", stage}, {"ordinal", ordinal}}}});
}

EngineStreamSession::EngineStreamSession(AnalysisEngine& service, bool includeGrammar, EmitLine emit, Log log,
                                         std::optional<std::filesystem::path> stagingFolder)
    : service_(service),
      includeGrammar_(includeGrammar),
      emitLine_(std::move(emit)),
      log_(std::move(log)),
      stagingFolder_(std::move(stagingFolder)),
      relay_(std::make_shared<Relay>()) {
    relay_->session = this;
    std::weak_ptr<Relay> weak = relay_;
    service_.setWarmupStageHandler([weak](const std::string& model, const std::string& stage) {
        auto relay = weak.lock();
        if (!relay) return;
        std::lock_guard guard(relay->lock);
        if (!relay->session) return;
        relay->session->emitEngineState("warming", std::nullopt, model,
                                        stage.empty() ? std::nullopt : std::optional<std::string>(stage));
    });
}

EngineStreamSession::~EngineStreamSession() {
    std::lock_guard guard(relay_->lock);
    relay_->session = nullptr;
}

void EngineStreamSession::emitEngineState(const std::string& phase, const std::optional<std::string>& detail,
                                          const std::optional<std::string>& model,
                                          const std::optional<std::string>& stage) {
    json state{{"phase", phase}};
    if (detail && !detail->empty()) state["detail"] = *detail;
    if (model && !model->empty()) state["model"] = *model;
    if (stage && !stage->empty()) state["stage"] = *stage;
    emitLine_(json{{"chunk_id", kEngineStateChunk}, {"stable_word_count", 0}, {"engine_state", state}});
}

void EngineStreamSession::emitError(const std::string& chunkId, const std::string& code,
                                    const std::string& message) {
    emitLine_(json{{"chunk_id", chunkId},
                   {"stable_word_count", 0},
                   {"error", json{{"code", code}, {"message", message}}}});
}

void EngineStreamSession::refuseOverlongLine(std::size_t maxBytes) {
    emitError(kUnknownChunk, "bad_request",
              "request line longer than " + std::to_string(maxBytes) + " bytes");
}

void EngineStreamSession::handle(const std::string& line) {
    json obj = json::parse(line, nullptr, false);
    if (obj.is_discarded() || !obj.is_object()) {
        emitError(kUnknownChunk, "bad_request", "request was not a JSON object");
        return;
    }
    std::string chunkId = textAt(obj, "chunk_id").value_or(kUnknownChunk);
    std::string op = textAt(obj, "op").value_or("analyze");
    if (op == "ping") {
        emitLine_(json{{"chunk_id", chunkId}, {"stable_word_count", 0}});
    } else if (op == "warmup") {
        handleWarmup(chunkId, textAt(obj, "warmup_target"));
    } else if (op == "analyze") {
        handleAnalyze(chunkId, obj);
    } else {
        emitError(chunkId, "unsupported_op", "op '" + op + "' is not implemented");
    }
}

void EngineStreamSession::handleWarmup(const std::string& chunkId,
                                       const std::optional<std::string>& rawTarget) {
    const std::string target = toLowerAscii(rawTarget.value_or(""));
    const std::string name = target.empty() ? "all" : target;
    const double start = uptimeSeconds();
    bool already;
    if (target == "phoneme")
        already = service_.isPhonemeReady();
    else if (target == "asr")
        already = service_.isAsrReady();
    else
        already = service_.isAsrReady() && service_.isPhonemeReady();
    log_(std::string("warmup.") + (already ? "already-ready" : "start") + " chunk_id=" + chunkId +
         " target=" + name);
    if (!already) emitEngineState("warming", "Loading local models");

    try {
        if (target == "phoneme")
            service_.ensurePhonemeReady();
        else if (target == "asr")
            service_.ensureAsrReady();
        else
            service_.warmup();
    } catch (...) {
        std::string text = errorText(std::current_exception());
        log_("warmup.failed chunk_id=" + chunkId + " error=" + text);
        emitEngineState("error", text);
        emitError(chunkId, "warmup_failed", text);
        return;
    }
    const double elapsed = uptimeSeconds() - start;
    log_("warmup.ready chunk_id=" + chunkId + " target=" + name + " elapsed_s=" + threeDecimals(elapsed) +
         " already_ready=" + (already ? "true" : "false"));
    if (service_.isAsrReady() && service_.isPhonemeReady()) emitEngineState("ready");
    emitLine_(json{{"chunk_id", chunkId},
                   {"stable_word_count", 0},
                   {"result", json{{"warmed", true},
                                   {"warmed_target", name},
                                   {"elapsed_s", elapsed},
                                   {"model_bundle", encodeModelBundleAsDict(service_.modelInfo())}}}});
}

void EngineStreamSession::handleAnalyze(const std::string& chunkId, const json& obj) {
    std::optional<std::vector<std::uint8_t>> audio;
    if (auto b64 = textAt(obj, "audio_b64")) audio = common::base64Decode(*b64);
    if (!audio) {
        emitError(chunkId, "bad_request", "audio_b64 missing or not base64");
        return;
    }

    std::unique_ptr<StagedAudio> staged;
    try {
        std::filesystem::path folder = stagingFolder_ ? *stagingFolder_ : privateTemporaryFolder();
        staged = std::make_unique<StagedAudio>(
            folder, "qd-stream-",
            std::string_view(reinterpret_cast<const char*>(audio->data()), audio->size()));
    } catch (const std::exception& error) {
        emitError(chunkId, "io_failed", std::string("could not stage audio: ") + error.what());
        return;
    }
    // From here every way out removes the staged file (StagedAudio's destructor).

    AnalyzeChunkRequest request;
    request.audioPath = staged->path();
    request.includeGrammar = includeGrammar_;
    request.audioOffsetMs = integerAt(obj, "audio_offset_ms").value_or(0);
    request.languageCode = textAt(obj, "language_code").value_or("en-US");
    request.targetText = textAt(obj, "target_text");
    if (auto it = obj.find("target_pronunciations"); it != obj.end()) {
        bool valid = it->is_array();
        if (valid)
            for (const auto& element : *it) valid = valid && element.is_string();
        if (!valid) {
            emitError(chunkId, "bad_request", "target_pronunciations must be an array of strings");
            return;
        }
        request.targetPronunciations = it->get<std::vector<std::string>>();
    }
    const double seconds = chunkSecondsAtMost(*audio);
    if (request.targetText && codePointCount(*request.targetText) > maxTargetCharacters(seconds)) {
        emitError(chunkId, "bad_request", "target_text is longer than the audio can hold");
        return;
    }
    if (request.targetPronunciations && request.targetPronunciations->size() > maxTargetWords(seconds)) {
        emitError(chunkId, "bad_request", "target_pronunciations has more words than the audio can hold");
        return;
    }
    request.detectLanguage = boolAt(obj, "detect_language").value_or(false);
    request.skipAsr = boolAt(obj, "skip_asr").value_or(false);
    request.targetScoredStartWord =
        std::max<std::int64_t>(0, integerAt(obj, "target_scored_start_word").value_or(0));
    request.isOneShot = boolAt(obj, "one_shot").value_or(false);
    request.liveContext = liveContextAt(obj);

    const std::int64_t level = integerAt(obj, "denoise_level").value_or(0);
    ResolvedHighPass highPass = resolveHighPassHz(level, numberAt(obj, "high_pass_hz"));
    if (highPass.error) {
        emitError(chunkId, "unsupported_preprocessing", *highPass.error);
        return;
    }
    request.denoiseLevel = static_cast<int>(level);
    request.highPassHz = highPass.frequency;

    const double startedAt = uptimeSeconds();
    request.isFinal = boolAt(obj, "is_final").value_or(false);
    const std::int64_t edgeMs = integerAt(obj, "edge_ms").value_or(0);
    request.edgeLeadingMs = (request.audioOffsetMs >= 1 && edgeMs >= 1) ? static_cast<double>(edgeMs) : 0.0;
    request.edgeTrailingMs = (edgeMs >= 1 && !request.isFinal) ? static_cast<double>(edgeMs) : 0.0;
    request.displayTargetText = request.targetText && !trimmedText(*request.targetText).empty();
    request.useLiveCache = true;

    log_("analyze.start chunk_id=" + chunkId + " audio_bytes=" + std::to_string(audio->size()) +
         " final=" + (request.isFinal ? "true" : "false") +
         " offset_ms=" + std::to_string(request.audioOffsetMs) + " language=" + request.languageCode);
    emitEngineState("analyzing", "chunk " + chunkId);

    auto progress = std::make_shared<SessionProgressEmitter>(chunkId, emitLine_);
    request.onProgress = [progress](const std::string& stage) { progress->emit(stage); };

    std::optional<AnalyzeResult> result;
    try {
        result = service_.analyzeChunk(request);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        std::string text = errorText(failure);
        log_("analyze.failed chunk_id=" + chunkId + " error=" + text);
        if (isInputFailure(failure))
            emitEngineState("ready");
        else
            emitEngineState("error", text);
        emitError(chunkId, "analyze_failed", text);
        return;
    }
    if (!result) {
        emitEngineState("error", "no result");
        emitError(chunkId, "analyze_failed", "no result");
        return;
    }

    std::int64_t offset = request.audioOffsetMs;
    if (result->phonemeDebug) {
        auto it = result->phonemeDebug->find("live_audio_offset_ms");
        if (it != result->phonemeDebug->end())
            if (auto value = it->second.intValue()) offset = *value;
    }
    if (offset != 0 && result->reviewTimeline)
        result->reviewTimeline = result->reviewTimeline->offsetBy(offset);

    log_("analyze.ready chunk_id=" + chunkId + " elapsed_s=" + threeDecimals(uptimeSeconds() - startedAt) +
         " words=" + std::to_string(stableWordCount(result->transcript)));
    emitResult(chunkId, *result);
    emitEngineState("ready");
}

void EngineStreamSession::emitResult(const std::string& chunkId, const AnalyzeResult& result) {
    json encoded;
    try {
        encoded = toJson(result);
    } catch (const std::exception&) {
        emitError(chunkId, "encode_failed", "could not serialise AnalyzeResult");
        return;
    }
    if (!encoded.is_object()) {
        emitError(chunkId, "encode_failed", "could not serialise AnalyzeResult");
        return;
    }
    const std::string& counted =
        result.recognizedTranscript ? *result.recognizedTranscript : result.transcript;
    emitLine_(
        json{{"chunk_id", chunkId}, {"stable_word_count", stableWordCount(counted)}, {"result", encoded}});
}

StreamRunner::StreamRunner(AnalysisEngine& service, bool includeGrammar, EngineIO& io,
                           std::optional<std::filesystem::path> stagingFolder, std::size_t maxRequestBytes)
    : io_(io),
      session_(
          service, includeGrammar,
          [&io](const json& line) {
              std::string text;
              try {
                  text = writeCompactSortedJson(line);
              } catch (const std::exception&) {
                  return;  // an unserialisable line is dropped
              }
              text.push_back('\n');
              io.write(text);
          },
          [&io](const std::string& message) { io.logStderr(message); }, std::move(stagingFolder)),
      maxRequestBytes_(maxRequestBytes) {}

bool StreamRunner::isPing(const std::string& line) {
    // A ping is a short line; an analyze line with its audio is never parsed twice.
    if (line.size() > kMaxPingBytes) return false;
    const json obj = json::parse(line, nullptr, false);
    return obj.is_object() && textAt(obj, "op") == std::string("ping");
}

int StreamRunner::run() {
    // Requests other than ping run one at a time, in the order read, on the worker; a ping is
    // answered as soon as it is read, so the App learns the engine is alive during a long
    // analysis. The reader stops reading while a few requests wait, so queued audio stays bounded.
    std::mutex lock;
    std::condition_variable room;
    std::size_t waiting = 0;
    SerialQueue worker("engined.stream");  // destroyed first: runs every queued request
    const auto submit = [&](std::function<void()> job) {
        {
            std::unique_lock guard(lock);
            room.wait(guard, [&] { return waiting < kMaxQueuedRequests; });
            ++waiting;
        }
        worker.submit([&, job = std::move(job)] {
            try {
                job();
            } catch (const std::exception& error) {
                io_.logStderr(std::string("stream.request_failed error=") + error.what());
            }
            std::lock_guard guard(lock);
            --waiting;
            room.notify_all();
        });
    };
    std::string line;
    for (;;) {
        const auto read = io_.readLine(line, maxRequestBytes_);
        if (read == EngineIO::LineRead::end) break;
        if (read == EngineIO::LineRead::tooLong) {
            session_.refuseOverlongLine(maxRequestBytes_);  // nothing to wait for
            continue;
        }
        std::string request = trimmedText(line);
        if (request.empty()) continue;
        if (isPing(request))
            session_.handle(request);
        else
            submit([this, request = std::move(request)] { session_.handle(request); });
    }
    return 0;
}

}  // namespace tarvello::engine
