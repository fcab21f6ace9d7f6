#include <cmath>
#include <future>

#include "audio/audio_file_reader.hpp"
#include "audio/audio_prep.hpp"
#include "audio/audio_prep_error.hpp"
#include "common/audio_bounds.hpp"
#include "phonetics/espeak.hpp"
#include "phonetics/pronunciation_target_resolver.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/gop.hpp"
#include "scoring/scoring_input_error.hpp"
#include "scoring/word_scoring.hpp"
#include "service/analysis_evidence.hpp"
#include "service/asrd_daemon.hpp"
#include "service/error_text.hpp"
#include "service/sidecar_service.hpp"

namespace tarvello::engine {

namespace {

constexpr double acceptedHighPassHz = 80;
constexpr double minLiveScriptConfidence = 0.15;

void progress(const SidecarService::AnalyzeChunkParams& p, const char* stage) {
    if (p.onProgress) p.onProgress(stage);
}

std::string normalizedLanguage(const std::string& code) {
    std::string text = unicode::toLower(unicode::trimWhiteSpace(code));
    for (char& c : text)
        if (c == '_') c = '-';
    return text.empty() ? "en" : text;
}

std::int64_t roundHalfAway(double value) {
    return static_cast<std::int64_t>(std::round(value));
}

// Refuses a target of more words or letters than `seconds` of audio could hold. Audio of no
// known length is left to the decoder's own checks.
void refuseTranscriptBeyondAudio(std::int64_t words, std::int64_t letters, double seconds) {
    if (seconds <= 0) return;
    const auto maximum = common::maxWordsFor(seconds);
    if (words > maximum) throw SidecarError::transcriptTooLong(maximum, words);
    const auto maxLetters = common::maxLettersFor(seconds);
    if (letters > maxLetters) throw SidecarError::transcriptTooManyLetters(maxLetters, letters);
}

// What the recogniser heard must fit the audio it heard it in, whatever the file's header
// claimed when its reply was bounded.
void refuseRecognitionBeyondAudio(const Transcription& heard, double seconds) {
    const auto words = static_cast<std::int64_t>(heard.words.size());
    std::size_t wordLetters = 0;
    for (const auto& word : heard.words) wordLetters += common::letterCount(word.word);
    const std::size_t letters = std::max(common::letterCount(heard.text), wordLetters);
    const auto maxWords = AsrdDaemon::recognisedWordsAtMost(seconds);
    const auto maxLetters = common::maxLettersFor(seconds);
    if (words > maxWords || static_cast<std::int64_t>(letters) > maxLetters)
        throw SidecarError::asrFailed("the transcript holds more than " + std::to_string(maxWords) +
                                      " words or " + std::to_string(maxLetters) + " letters, all that " +
                                      error_text::shortestDouble(seconds) + " s of audio can hold");
}

// The length the file's header claims, or 0 when it cannot say (the front end then reports
// the file's fault its usual way).
double claimedAudioSeconds(const std::filesystem::path& audio) {
    try {
        return AudioPrep::AudioFileReader(audio).claimedSeconds();
    } catch (const AudioPrep::AudioPrepError&) {
        return 0;
    }
}

// The scored slice's word indexes in the debug entries, as indexes of the whole target.
void shiftWordIndexes(std::map<std::string, AnyCodable>& debug, std::int64_t by) {
    if (by == 0) return;
    if (const auto found = debug.find("absent_word_indexes"); found != debug.end()) {
        AnyCodable::Array shifted;
        for (const AnyCodable& index : found->second.arrayValue().value_or(AnyCodable::Array{}))
            shifted.emplace_back(index.intValue().value_or(0) + by);
        found->second = AnyCodable(shifted);
    }
    if (const auto found = debug.find("extra_heard_spans"); found != debug.end()) {
        AnyCodable::Array shifted;
        for (const AnyCodable& span : found->second.arrayValue().value_or(AnyCodable::Array{})) {
            AnyCodable::Object entry = span.objectValue().value_or(AnyCodable::Object{});
            if (const auto after = entry.find("after_word_index"); after != entry.end())
                after->second = AnyCodable(after->second.intValue().value_or(-1) + by);
            shifted.emplace_back(entry);
        }
        found->second = AnyCodable(shifted);
    }
}

}  // namespace

ScoredWords scoreWords(const AnalysisEvidence& e, const std::vector<std::string>& expectedWordIpas,
                       const CalibrationConfig& calibration) {
    try {
        Gop::Thresholds thresholds;
        thresholds.edgeFrameStart = e.edgeStart;
        thresholds.edgeFrameEnd = e.edgeEnd;
        const auto& logits = e.evidence.logits;
        auto result = e.logitsAreLogProbs
                          ? Gop::computeOnLogProbs(e.vocab, e.blank, expectedWordIpas, logits,
                                                   logits.values(), e.evidence.predictedIds, calibration,
                                                   e.languageCode, e.modelKey, thresholds)
                          : Gop::compute(e.vocab, e.blank, expectedWordIpas, logits, e.evidence.predictedIds,
                                         calibration, e.languageCode, e.modelKey, thresholds);
        return {std::move(result.wordGops), std::move(result.utterance), std::move(result.debug),
                std::move(result.heardWordIpas)};
    } catch (const ScoringInputError& error) {
        throw SidecarError::phonemeFailed(error.what());
    }
}

AnalyzeResult SidecarService::analyzeChunk(const AnalyzeChunkParams& p) const {
    AnalysisEvidence e;
    e.languageCode = p.languageCode;
    // 1. Script-following: scored as a reading of the script, from phonemes alone.
    e.scriptFollowing = p.skipAsr && p.targetText && !unicode::trimWhiteSpace(*p.targetText).empty();

    // 2-4. Checks before any work.
    std::error_code ec;
    if (!std::filesystem::exists(p.audioPath, ec)) throw SidecarError::audioFileMissing(p.audioPath);
    // Both sidecars and the decoder would wait for ever on a FIFO or read a device without end.
    if (!std::filesystem::is_regular_file(p.audioPath, ec))
        throw SidecarError::audioFileNotRegular(p.audioPath);
    if (p.highPassHz && *p.highPassHz > 0 && std::fabs(*p.highPassHz - acceptedHighPassHz) > 0.001)
        throw SidecarError::unsupportedPreprocessing(
            "native preprocessing only supports the calibrated hp80 high-pass variant");
    std::optional<std::vector<std::string>> targetWords;
    if (p.targetPronunciations) {
        const std::string trimmed = p.targetText ? unicode::trimWhiteSpace(*p.targetText) : std::string();
        auto spine = pronunciationSpineWords(trimmed);
        if (!p.targetText || trimmed.empty() || spine.size() != p.targetPronunciations->size())
            throw SidecarError::invalidTargetPronunciations(
                static_cast<std::int64_t>(spine.size()),
                static_cast<std::int64_t>(p.targetPronunciations->size()));
        targetWords = std::move(spine);
    }
    // A transcript for a whole take must fit its audio. Stream chunks are not held to this: a
    // chunk follows a window of a script that is only partly read yet. The header's claim
    // refuses the hostile case before decoding or phonemising; the decoded length checks again.
    const bool wholeTakeText = p.isOneShot && p.targetText && !p.liveContext;
    const std::int64_t transcriptWords =
        !wholeTakeText ? 0
        : targetWords  ? static_cast<std::int64_t>(targetWords->size())
                       : static_cast<std::int64_t>(pronunciationSpineWords(*p.targetText).size());
    // Letters too: a few words of thousands of letters each cost an alignment cell per phone.
    std::size_t pronunciationLetters = 0;
    if (wholeTakeText && p.targetPronunciations)
        for (const auto& ipa : *p.targetPronunciations) pronunciationLetters += common::letterCount(ipa);
    const auto transcriptLetters =
        wholeTakeText
            ? static_cast<std::int64_t>(std::max(common::letterCount(*p.targetText), pronunciationLetters))
            : 0;
    if (wholeTakeText)
        refuseTranscriptBeyondAudio(transcriptWords, transcriptLetters, claimedAudioSeconds(p.audioPath));

    // 5-6. The front end.
    e.t0 = uptime();
    progress(p, stageDecodingAudio);
    progress(p, stageAligningPhonemes);
    const bool scriptFollowing = e.scriptFollowing;
    const bool hasTargetText = p.targetText && !unicode::trimWhiteSpace(*p.targetText).empty();
    e.front = runFrontEndBranches(
        p.audioPath, p.languageCode, p.targetText, targetWords, phonemeChunkSamples, uptime,
        [&](const std::filesystem::path& audio, const std::string& language) {
            if (scriptFollowing) return Transcription{};
            Transcription heard = asr_->transcribe(audio, language, p.detectLanguage);
            // What was heard is described against its own words once the take's phones are in;
            // its phonemes are worked out now, while the phoneme recogniser runs.
            if (hasTargetText && !heard.text.empty()) {
                try {
                    e.heardWordIpas = Espeak::textToWordIpasOrThrow(heard.text, e.languageCode);
                } catch (const std::exception&) {
                    e.heardWordIpas.reset();
                }
                e.heardPhonemised = true;
            }
            return heard;
        },
        [&](const std::filesystem::path& audio) {
            return AudioPrep::prepare(audio, p.highPassHz, p.denoiseLevel, AudioPrep::RawSamples::dropped);
        },
        [&](const std::vector<float>& samples) { return phoneme_->recognize(samples); },
        [&] { return phoneme_->readyPayload(); },
        [&](const std::string& text, const std::string& language) {
            auto phonemise = [&] {
                const auto target = PronunciationTargetResolver::resolve(language);
                if (p.targetPronunciations)
                    return Espeak::pronunciationsToWordIpasOrThrow(*p.targetPronunciations, target);
                return Espeak::textToWordIpasOrThrow(text, target);
            };
            if (!p.scriptIpas) return phonemise();
            return p.scriptIpas->wordIpas(text, language, p.targetPronunciations, phonemise);
        },
        [](const AudioPrep::PreparedAudio& prepared, RecognitionFrontEnd::ReadNoMoreBefore readNoMoreBefore) {
            return startTakeContours(prepared, std::move(readNoMoreBefore));
        });
    const auto& front = e.front;
    const double decodedSeconds = static_cast<double>(front.prepared.samples.size()) / 16000.0;
    if (wholeTakeText) refuseTranscriptBeyondAudio(transcriptWords, transcriptLetters, decodedSeconds);
    refuseRecognitionBeyondAudio(front.transcription, decodedSeconds);

    // 7. The display transcription.
    if (front.usedTargetText && p.displayTargetText) {
        e.display.text = front.expectedText;
        for (const auto& word : front.expectedWords) e.display.words.push_back(TranscriptWord{word, {}, {}});
    } else {
        e.display = front.transcription;
    }

    // 8. Vocabulary and blank.
    if (front.ready) {
        e.vocab = front.ready->vocab;
        e.blank = front.ready->blankTokenId;
    }

    // 9. Live reconciliation.
    e.offset = p.audioOffsetMs;
    e.duration = static_cast<std::int64_t>(front.prepared.samples.size() / 16);
    std::int64_t scoredStart = p.targetScoredStartWord;
    e.inputFrames = front.phonemeResp.logits.frameCount();
    const bool live = e.scriptFollowing && !p.isOneShot && p.liveCache && p.liveContext;
    // Reconciled, the evidence is made anew from the reply; otherwise it is the reply
    // itself, taken over rather than copied (a long take's logits are megabytes).
    if (!live) e.evidence = std::move(e.front.phonemeResp);
    e.hasLiveContext = e.scriptFollowing && p.liveContext.has_value();
    if (live) {
        const std::string signature = p.languageCode + "|" + std::to_string(p.denoiseLevel) + "|" +
                                      error_text::shortestDouble(p.highPassHz.value_or(0.0)) + "|" +
                                      std::to_string(e.blank);
        auto reconciled =
            p.liveCache->reconcile(front.phonemeResp, *p.liveContext, signature, e.offset, e.duration,
                                   scoredStart, front.expectedWordIpas, e.vocab, e.blank, p.isFinal);
        e.evidence = std::move(reconciled.response);
        e.offset = reconciled.offset;
        e.duration = reconciled.duration;
        scoredStart = reconciled.start;
        e.reusedFrames = reconciled.reusedFrames;
        e.cachedFrames = reconciled.storedFrames;
    } else if (p.liveCache) {
        p.liveCache->reset();
    }

    // 10-11. The scored word range.
    progress(p, stageScoring);
    const auto n = static_cast<std::int64_t>(front.expectedWordIpas.size());
    e.rangeStart = 0;
    e.rangeEnd = n;
    // A live chunk's audio begins with the overlap, the end of words already scored, and may
    // end inside a word it does not count as reached. Those words (the lead and the tail) are
    // aligned and scored with the range so that their phones are not taken for the range's
    // words, and then left out; each only with the phones the chunk heard of it.
    std::int64_t leadStart = 0;
    std::int64_t tailEnd = n;
    bool readingBeginsInChunk = false;
    std::vector<std::string> scoringIpas = front.expectedWordIpas;
    if (e.scriptFollowing) {
        const auto placement = scriptChunkPlacement(e.evidence.ipa, front.expectedWordIpas);
        e.wordsReached = placement.coverage.wordsReached;
        e.confidence = placement.coverage.confidence;
        if (!p.isOneShot) {
            // A word counts as reached only when its phones were heard to its end: the
            // reading stops on its last token and the audio does not end inside a phone.
            // The last chunk has no later one to finish the word.
            const auto& ids = e.evidence.predictedIds;
            const bool cutAtEnd = !ids.empty() && ids.back() != e.blank;
            const bool cutWord = !p.isFinal && e.wordsReached >= 1 && (!placement.endsAtWordEnd || cutAtEnd);
            if (cutWord) --e.wordsReached;
            e.rangeStart = std::clamp<std::int64_t>(scoredStart, 0, n);
            e.rangeEnd = std::min(n, std::max(e.rangeStart, e.wordsReached));
            leadStart = e.rangeStart;
            tailEnd = e.rangeEnd;
            if (cutWord && e.rangeStart < e.rangeEnd && e.wordsReached == e.rangeEnd && e.rangeEnd < n) {
                tailEnd = e.rangeEnd + 1;
                const auto tail = static_cast<std::size_t>(e.rangeEnd);
                const auto tokens = unicode::splitWhiteSpace(scoringIpas[tail]);
                std::string prefix;
                for (std::size_t t = 0;
                     t < tokens.size() && t <= static_cast<std::size_t>(placement.lastTokenInWord); ++t)
                    prefix += (prefix.empty() ? "" : " ") + tokens[t];
                scoringIpas[tail] = prefix;
            }
            // No range word is cut at the chunk's start when the chunk begins in a lead word,
            // or in the silence before a word it then hears from its first phone.
            readingBeginsInChunk =
                placement.placed &&
                (placement.firstWord < e.rangeStart ||
                 (placement.firstTokenInWord == 0 && !ids.empty() && ids.front() == e.blank));
            if (placement.placed && placement.firstWord < e.rangeStart && e.rangeStart < e.rangeEnd) {
                leadStart = placement.firstWord;
                const auto first = static_cast<std::size_t>(leadStart);
                const auto tokens = unicode::splitWhiteSpace(scoringIpas[first]);
                std::string suffix;
                for (auto t = static_cast<std::size_t>(placement.firstTokenInWord); t < tokens.size(); ++t)
                    suffix += (suffix.empty() ? "" : " ") + tokens[t];
                scoringIpas[first] = suffix;
            }
        }
    }

    // 13. Edge frames; the first chunk of a take has no leading edge.
    const double fr = e.evidence.frameRate;
    if (fr > 0) {
        e.edgeStart = e.offset != 0 && !readingBeginsInChunk ? roundHalfAway(fr * p.edgeLeadingMs / 1000) : 0;
        e.edgeEnd = roundHalfAway(fr * p.edgeTrailingMs / 1000);
    }

    // 14. Calibration and scores. The take and what was heard are both scored on
    // log-probabilities: worked out once, in the scores' own buffer, as nothing reads the raw
    // scores after this. On a long take they are worked out and the take scored on them on a
    // worker, while the span is found here and what was heard is described on a third thread.
    e.modelKey = calibrationModelKey(config_.calibrationModelKey, front.prepared.preprocessingVersion,
                                     config_.calibration);
    const auto policy = workedOutApart(front.prepared) ? std::launch::async : std::launch::deferred;
    // The words scored, then the work that reads them, so that it is waited for first.
    const std::vector<std::string> slice(scoringIpas.begin() + leadStart, scoringIpas.begin() + tailEnd);
    std::shared_future<void> logProbs;
    std::future<ScoredWords> takeScores;
    if (e.modelKey) {
        e.logitsAreLogProbs = true;  // from when logProbs is ready; nothing reads them before
        logProbs = std::async(policy, [&e] { Gop::logSoftmaxInPlace(e.evidence.logits); }).share();
        takeScores = std::async(policy, [&e, &slice, logProbs, this] {
            logProbs.get();
            return scoreWords(e, slice, config_.calibration);
        });
    }
    // Heard as the take's own words (a reading the recogniser heard word for word), what was
    // heard would be aligned and scored exactly as the take is: it takes the take's results.
    e.heardIsTheTake = (p.isOneShot || e.scriptFollowing) && leadStart == 0 && tailEnd == n &&
                       e.rangeStart == 0 && e.rangeEnd == n && scoringIpas == front.expectedWordIpas &&
                       heardWordsAreTheTakes(e);
    if (!e.heardIsTheTake) e.heard = startHeardAnalysis(e, config_.calibration, logProbs);

    // 12. Span scoring.
    std::vector<std::string> displayWords;
    for (const auto& word : e.display.words) displayWords.push_back(word.word);
    std::string heardIpa = e.evidence.ipa;
    if (!e.scriptFollowing && !p.isOneShot) {
        // A free-speech chunk hears the ends of the words it cut at its edges, which its
        // recognised words leave out: they are not the first or last word's phones.
        const auto tokens = unicode::splitWhiteSpace(heardIpa);
        const auto [first, end] = readingSpan(heardIpa, scoringIpas);
        heardIpa.clear();
        for (std::size_t t = first; t < end; ++t) heardIpa += (heardIpa.empty() ? "" : " ") + tokens[t];
    }
    const auto outside = [&](std::int64_t k) { return k < e.rangeStart || k >= e.rangeEnd; };
    const auto takeSpan = [&](Scoring::SpanScore span) {
        e.actualWordIpas = std::move(span.actualWordIpas);
        for (std::int64_t k = leadStart; k < tailEnd; ++k)
            if (outside(k)) e.actualWordIpas[static_cast<std::size_t>(k)].clear();
        e.markers = std::move(span.markers);
        std::erase_if(e.markers, [&](const AccentMarker& m) { return outside(m.wordIndex); });
    };
    takeSpan(Scoring::scoreSpan(displayWords, scoringIpas, heardIpa, Scoring::WordRange{leadStart, tailEnd},
                                p.languageCode));
    e.markersAt = uptime();

    if (e.modelKey) {
        auto scored = takeScores.get();
        // What each word was heard as is what its score was reached on: the word plan's
        // phones, so that a word left out was heard as nothing and its neighbours as their own.
        if (scored.heardWordIpas)
            takeSpan(Scoring::scoreHeardWords(displayWords, scoringIpas, *scored.heardWordIpas,
                                              Scoring::WordRange{leadStart, tailEnd}, p.languageCode));
        for (auto& word : scored.wordGops) word.wordIndex += leadStart;
        shiftWordIndexes(scored.debug, leadStart);
        if (leadStart < e.rangeStart || tailEnd > e.rangeEnd) {
            std::erase_if(scored.wordGops, [&](const WordGop& w) { return outside(w.wordIndex); });
            scored.utterance = Gop::aggregateUtterance(scored.wordGops, LanguageCalibration{});
            scored.debug["live_lead_words"] = AnyCodable(e.rangeStart - leadStart);
            scored.debug["live_tail_words"] = AnyCodable(tailEnd - e.rangeEnd);
        }
        e.wordGops = std::move(scored.wordGops);
        e.utterance = std::move(scored.utterance);
        e.debug = std::move(scored.debug);
        if (e.rangeStart != 0 || e.rangeEnd != n)
            e.debug["gop_scored_word_range"] =
                AnyCodable(AnyCodable::Array{AnyCodable(e.rangeStart), AnyCodable(e.rangeEnd)});
        if (front.prepared.preprocessingVersion == "hp80.spectral")
            e.debug["calibration_preprocessing_note"] = AnyCodable(
                "scores_may_shift: " + front.prepared.preprocessingVersion + " scored with the hp80 curve");
    } else {
        e.debug["status"] = AnyCodable("skipped");
        e.debug["reason"] = AnyCodable("missing_preprocessing_calibration");
        e.debug["required_model_key"] = AnyCodable(hp80CalibrationModelKey(config_.calibrationModelKey));
    }

    // 15. Live tail retention: where each scored word began in the take.
    if (live) {
        std::vector<LiveEvidenceCache::Boundary> boundaries;
        const std::int64_t frames = e.evidence.logits.frameCount();
        if (e.confidence >= minLiveScriptConfidence && e.wordGops && frames > 0) {
            for (const auto& word : *e.wordGops) {
                std::optional<std::int64_t> first;
                for (const auto& phoneme : word.phonemes)
                    if (phoneme.frameStart < phoneme.frameEnd && (!first || phoneme.frameStart < *first))
                        first = phoneme.frameStart;
                if (!first) continue;
                boundaries.push_back({p.liveContext->windowStart + word.wordIndex,
                                      e.offset + (*first * e.duration + frames / 2) / frames});
            }
        }
        e.cachedFrames = p.liveCache->retainTail(boundaries, e.blank);
    }
    e.gopAt = uptime();
    progress(p, stageCrossRefErrors);

    // 17. Grammar, English only, on what the recogniser heard.
    if (p.includeGrammar && normalizedLanguage(p.languageCode).rfind("en", 0) == 0) {
        e.grammarErrors = Grammar::analyzeIfAvailable(front.transcription.text, config_.grammarProvider);
    }

    // 18.
    e.endAt = uptime();
    progress(p, stageTrainingSuggestions);
    return assembleAnalyzeResult(e, modelInfo());
}

}  // namespace tarvello::engine
