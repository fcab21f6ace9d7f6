/*
 * Loads a Whisper model into a context and a separate decoding state, then uses that pair to
 * transcribe files or detect their language. A transcription decodes into the state,
 * collectResults reads segments and tokens back out of it and groups them into timed words, and
 * the cleanup helpers produce the final text. Whether token times come from DTW is settled at load
 * and steers collectResults later. Both transcribe and detectLanguage overwrite the same state, so
 * calls on one object must not overlap.
 */
#include "engine/lisnor_transcriber.hpp"

#include "common/usable_cores.hpp"
#include "core/audio_peak.hpp"
#include "core/language_registry.hpp"
#include "core/model_folder.hpp"
#include "core/transcript_cleanup.hpp"
#include "engine/alignment_heads.hpp"
#include "engine/audio_input.hpp"
#include "engine/ggml_model_header.hpp"

#include <whisper.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <tuple>

namespace tarvello::asrd {
namespace {

// whisper.cpp and ggml log at every level; asrd's standard error carries errors only.
std::atomic<int> lastLogLevel{GGML_LOG_LEVEL_NONE};
// A CONT message continues the line before it and so inherits that line's level: the tail of an
// error is printed, the tail of an info line is dropped.
void logErrorsOnly(ggml_log_level level, const char* text, void*) {
    if (level != GGML_LOG_LEVEL_CONT) lastLogLevel = level;
    if (lastLogLevel == GGML_LOG_LEVEL_ERROR && text != nullptr) std::fputs(text, stderr);
}
void quietLibraryLogs() {
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(logErrorsOnly, nullptr); });
}

// Centiseconds of whisper.cpp to seconds, through the 32-bit float the
// protocol's times are defined in.
double seconds(int64_t centiseconds) {
    // Dividing as a float before widening keeps the 32-bit rounding: 33 becomes about
    // 0.3300000131, not the double nearest to 0.33.
    return static_cast<double>(static_cast<float>(centiseconds) / 100.0f);
}

// The error_code overload makes a missing path count as "not a file" instead of throwing. The
// caller then gets a path inside the folder, and opening it fails with a message that names the
// file.
std::filesystem::path modelFileIn(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder, ec)) return folder;
    return folder / kModelFileName;
}

}  // namespace

std::unique_ptr<LisnorTranscriber> LisnorTranscriber::load(std::string_view variant,
                                                           const StageCallback& onStage) {
    const auto folder = resolveModelFolder(variant, processEnvironment(), asrdDefaultHomeDirectory());
    if (!folder) {
        throw TranscriberLoadError(2, "Lisnor model not found for variant '" + std::string(variant) + "'. " +
                                          "Run: trunnel -taskList EnsureLisnorModel");
    }
    return load(*folder, variant, onStage);
}

std::unique_ptr<LisnorTranscriber> LisnorTranscriber::load(const std::filesystem::path& modelFolder,
                                                           std::string_view variant,
                                                           const StageCallback& onStage) {
    quietLibraryLogs();
    auto report = [&](std::string_view stage) {
        if (onStage) onStage(stage);
    };
    report("loading");
    const auto file = modelFileIn(modelFolder);
    GgmlModelHeader header;
    try {
        // The header is read first because its dimensions also choose the alignment heads, which
        // have to be set in the parameters before the context is created.
        header = readGgmlModelHeader(file);
    } catch (const ModelFileError& e) {
        throw TranscriberLoadError(4, e.what());
    }
    whisper_context_params cparams = whisper_context_default_params();
    cparams.use_gpu = false;
    const int preset = alignmentHeadsPresetFor(variant, header);
    const bool dtw = preset != WHISPER_AHEADS_NONE;
    if (dtw) {
        cparams.dtw_token_timestamps = true;
        cparams.dtw_aheads_preset = static_cast<whisper_alignment_heads_preset>(preset);
        cparams.flash_attn = false;  // whisper.cpp computes DTW only without flash attention
    }
    // The context is created without a state of its own, so that creating the state can be
    // reported as a separate stage.
    whisper_context* ctx = whisper_init_from_file_with_params_no_state(file.c_str(), cparams);
    if (ctx == nullptr)
        throw TranscriberLoadError(4, "whisper.cpp could not load the model file " + file.string());

    report("optimizing");
    whisper_state* state = whisper_init_state(ctx);
    if (state == nullptr) {
        // No LisnorTranscriber owns the context yet, so it has to be freed by hand here.
        whisper_free(ctx);
        throw TranscriberLoadError(4, "whisper.cpp could not create the decoding state for " + file.string());
    }
    // The constructor is private, which rules out std::make_unique. From here on the object owns
    // both pointers, and dtw must match how the context was loaded, as collectResults relies on
    // it.
    std::unique_ptr<LisnorTranscriber> transcriber(new LisnorTranscriber(ctx, state, dtw));
    report("ready");
    return transcriber;
}

LisnorTranscriber::LisnorTranscriber(whisper_context* ctx, whisper_state* state, bool dtw)
    : ctx_(ctx), state_(state), dtw_(dtw), threads_(decodingThreadsFor(common::usableCores())) {}

// The state was created from the context, so it is freed first. The context does not own it and
// would not free it.
LisnorTranscriber::~LisnorTranscriber() {
    whisper_free_state(state_);
    whisper_free(ctx_);
}

TranscriberOutput LisnorTranscriber::transcribe(const std::filesystem::path& audioPath,
                                                const std::string& languageCode) {
    const std::string language = asrLanguageCode(languageCode);
    // An unknown code gives a negative id. Testing it here refuses the request before any audio is
    // decoded.
    if (whisper_lang_id(language.c_str()) < 0) {
        throw TranscriptionError("unknown recognition language '" + language + "'");
    }
    std::vector<float> samples;
    try {
        samples = readAudio16kMono(audioPath);
    } catch (const AudioReadError& e) {
        throw TranscriptionError(e.what());
    }

    std::vector<RecognitionResult> results;
    // With no samples the decoder is skipped and the results stay empty.
    if (!samples.empty()) {
        whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        p.n_threads = threads_;
        p.translate = false;
        // Only the pointer is stored, so the local string has to outlive the decoding call below.
        p.language = language.c_str();
        // If set, whisper.cpp would stop after detecting the language and decode no text.
        p.detect_language = false;
        p.no_timestamps = false;
        // Needed with DTW too: it supplies the plain token ends that dtwTokenSpans falls back on.
        p.token_timestamps = true;
        p.print_special = false;
        p.print_progress = false;
        p.print_realtime = false;
        p.print_timestamps = false;
        p.temperature = 0.0f;
        p.temperature_inc = 0.2f;  // 0.0 to 1.0: at most five fallbacks
        p.greedy.best_of = 5;
        p.suppress_blank = false;
        p.suppress_regex = nullptr;
        p.initial_prompt = nullptr;
        p.prompt_tokens = nullptr;
        p.prompt_n_tokens = 0;
        p.entropy_thold = 2.4f;
        p.logprob_thold = -1.0f;
        p.no_speech_thold = 0.6f;
        p.offset_ms = 0;
        p.duration_ms = 0;
        const int rc =
            whisper_full_with_state(ctx_, state_, p, samples.data(), static_cast<int>(samples.size()));
        if (rc != 0) {
            throw TranscriptionError("whisper.cpp could not transcribe " + audioPath.string() + " (error " +
                                     std::to_string(rc) + ")");
        }
        results = collectResults();
    }

    const std::string text = joinedTranscript(results);
    const float peak = audioPeakNormalized(audioPath);
    TranscriberOutput out;
    // The words are built from the cleaned text, not the raw one, so that the two fields of the
    // output agree.
    out.text = stripSilenceHallucination(text, peak);
    out.words = wordOutputs(out.text, results);
    return out;
}

// Must follow a successful decode, since it reads what that left in the state. All spoken segments
// go into one result; if every segment is skipped, that result has empty text and no segments.
std::vector<RecognitionResult> LisnorTranscriber::collectResults() const {
    RecognitionResult result;
    const whisper_token eot = whisper_token_eot(ctx_);
    const int segments = whisper_full_n_segments_from_state(state_);
    int64_t previousEnd = -1;
    for (int s = 0; s < segments; ++s) {
        const char* text = whisper_full_get_segment_text_from_state(state_, s);
        // Skipping here also leaves previousEnd alone, so the next spoken segment is timed against
        // the last spoken one, not against the caption.
        if (isNonSpeechSegment(text)) continue;
        result.text += text;
        struct Token {
            std::string text;
            int64_t t0, t1;
        };
        std::vector<Token> tokens;
        std::vector<int64_t> dtwTimes, plainEnds;
        const int n = whisper_full_n_tokens_from_state(state_, s);
        for (int i = 0; i < n; ++i) {
            const whisper_token_data d = whisper_full_get_token_data_from_state(state_, s, i);
            if (d.id >= eot) continue;  // timestamps and special tokens
            // The three vectors grow in step, so index i means the same token in each of them and
            // in the spans.
            tokens.push_back({whisper_full_get_token_text_from_state(ctx_, state_, s, i), d.t0, d.t1});
            dtwTimes.push_back(d.t_dtw);
            plainEnds.push_back(d.t1);
        }
        if (dtw_) {
            const auto spans = dtwTokenSpans(dtwTimes, plainEnds,
                                             whisper_full_get_segment_t0_from_state(state_, s), previousEnd);
            for (size_t i = 0; i < tokens.size(); ++i) std::tie(tokens[i].t0, tokens[i].t1) = spans[i];
            // The last raw DTW time is carried on, not the end of the last span. A segment without
            // text tokens keeps the earlier value.
            if (!dtwTimes.empty()) previousEnd = dtwTimes.back();
        }
        // Tokens that begin with a space start a word; the rest (pieces,
        // apostrophes, punctuation) continue the word before them.
        RecognitionSegment segment;
        // For example " quick", "ly" and "," become the one word " quickly,", with the start of
        // the first token and the end of the last. A segment's first token opens a word even
        // without a leading space.
        for (const auto& t : tokens) {
            const bool startsWord = segment.wordTimings.empty() || (!t.text.empty() && t.text.front() == ' ');
            if (startsWord) {
                segment.wordTimings.push_back({t.text,
                                               t.t0 >= 0 ? std::optional(seconds(t.t0)) : std::nullopt,
                                               t.t1 >= 0 ? std::optional(seconds(t.t1)) : std::nullopt});
            } else {
                auto& w = segment.wordTimings.back();
                w.word += t.text;
                w.end_s = t.t1 >= 0 ? std::optional(seconds(t.t1)) : std::nullopt;
            }
        }
        result.segments.push_back(std::move(segment));
    }
    return {result};
}

// Each failure is written to standard error and returned as an empty optional, unlike transcribe,
// which throws.
std::optional<std::pair<std::string, double>> LisnorTranscriber::detectLanguage(
    const std::filesystem::path& audioPath) {
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "language detection failed: %s\n", why.c_str());
        return std::nullopt;
    };
    if (!whisper_is_multilingual(ctx_)) return fail("the model knows only English");
    std::vector<float> samples;
    try {
        samples = readAudio16kMono(audioPath);
    } catch (const AudioReadError& e) {
        return fail(e.what());
    }
    if (samples.empty()) return fail("the audio file holds no samples");
    // Detection works on the spectrogram held in the state, so this has to run first.
    if (whisper_pcm_to_mel_with_state(ctx_, state_, samples.data(), static_cast<int>(samples.size()),
                                      threads_) != 0) {
        return fail("whisper.cpp could not compute the spectrogram");
    }
    // Indexed by language id; ids run from 0 to the maximum inclusive, hence the extra slot.
    std::vector<float> probs(static_cast<size_t>(whisper_lang_max_id() + 1), 0.0f);
    const int id = whisper_lang_auto_detect_with_state(ctx_, state_, 0, threads_, probs.data());
    if (id < 0) return fail("whisper.cpp error " + std::to_string(id));
    const char* code = whisper_lang_str(id);
    if (code == nullptr) return fail("whisper.cpp gave an unknown language id " + std::to_string(id));
    const double prob = static_cast<size_t>(id) < probs.size() ? static_cast<double>(probs[id]) : 0.0;
    return std::make_pair(std::string(code), prob);
}

bool isNonSpeechSegment(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    // For " [MUSIC] " the first and last kept positions are 1 and 7, which gives 7 characters.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // A lone bracket is its own front and back, and the size - 2 below would wrap around for it.
    // "()" passes and counts as a caption.
    if (text.size() < 2) return false;
    const char open = text.front(), close = text.back();
    if (!((open == '[' && close == ']') || (open == '(' && close == ')'))) return false;
    // One caption: no bracket closes before the end ("(a) and (b)" is two).
    return text.substr(1, text.size() - 2).find_first_of(")]") == std::string_view::npos;
}

// The halving rounds down and the clamp mends both ends: 1 core gives 0, raised to 1; 3 give 1; 15
// give 7, cut to 4.
int decodingThreadsFor(unsigned cores) {
    // Half the cores: whisper.cpp threads spin while they wait, which costs more
    // than it gains once the machine is busy.
    return static_cast<int>(std::clamp(cores / 2, 1u, 4u));
}

}  // namespace tarvello::asrd
