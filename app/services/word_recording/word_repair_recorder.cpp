/*
 * Takes one recorded word attempt from microphone to score. start() fixes the target word, and
 * stop() passes the finished take through a quality reading, an audibility check and the engine,
 * in that order, any of which can end the chain early. The engine's answer is then narrowed to the
 * target: the word is located in the timeline or the transcript, its phonemes are picked out by
 * word index, and stress, phoneme scores and the word score are worked out from those alone. The
 * state shared between calls is the target word, which outlives a take so that a later carrier
 * phrase is still judged on the same word.
 */
#include "services/word_recording/word_repair_recorder.hpp"

#include "data/prosody/records/review_timeline_json.hpp"
#include "data/prosody/stress/stress_detection.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/db/capture_files.hpp"
#include "engine/takes/phoneme_diff.hpp"
#include "engine/takes/word_normalization.hpp"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {

// The target word where the engine's answer holds it.
struct LocatedWord {
    QString text;
    // Joins the word to its phonemes, which are kept when their own wordIndex equals this one. It
    // is the timeline's index, or the position among the non-blank transcript pieces.
    int wordIndex = 0;
    QString expectedIpa;
    QString heardIpa;
    // Stays empty for a word found in the transcript, which makes the caller average the phoneme
    // scores instead.
    std::optional<int> score;
    bool scoreable = true;
};

std::optional<std::string> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<std::string>(t.toStdString());
}

QString normalizedWord(const QString& text) {
    return QString::fromStdString(normalizeToken(text.toStdString()));
}

// Returns the first match, so when the target occurs twice in an answer the earlier occurrence is
// the one scored. Without a timeline, or with one that has no words, the transcript text is split
// and searched instead.
std::optional<LocatedWord> locateTargetWord(const std::optional<ReviewTimeline>& timeline,
                                            const AnalyzeResponse& response, const QString& targetWord) {
    const QString key = normalizedWord(targetWord);
    const QString foldedKey = foldLatinDiacritics(key);
    // Tries the normalised forms first and the folded forms second, so "café" heard for "cafe"
    // still counts as the target. The folded comparison needs text on both sides.
    const auto matches = [&](const QString& candidate) {
        const QString n = normalizedWord(candidate);
        if (n == key) return true;
        return !n.isEmpty() && !foldedKey.isEmpty() && foldLatinDiacritics(n) == foldedKey;
    };
    if (timeline && !timeline->words.isEmpty()) {
        // The timeline decides alone: a word it lacks is not looked for in the transcript.
        for (const ReviewTimelineWord& w : timeline->words)
            if (matches(w.word))
                return LocatedWord{w.word,  w.wordIndex, w.expectedIpa, w.actualIpa.value_or(QString()),
                                   w.score, w.scoreable};
        return std::nullopt;
    }
    // The Unicode option makes \s cover spaces outside ASCII, such as the no-break space. The
    // expression is static, so it is built once.
    static const QRegularExpression kSpace(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList pieces;
    // Blank pieces must go before counting, because the position is also the index into the IPA
    // lists. " le chat" splits into "", "le" and "chat"; with the blank dropped, "chat" has index
    // 1 instead of 2.
    for (const QString& piece : response.transcript.text.split(kSpace))
        if (!piece.trimmed().isEmpty()) pieces << piece;
    for (int i = 0; i < pieces.size(); ++i) {
        if (!matches(pieces[i])) continue;
        const QStringList& expected = response.transcript.expectedWordIpas;
        const QStringList& actual = response.transcript.actualWordIpas;
        // The IPA lists may be shorter than the transcript. A missing entry becomes an empty
        // string here and ends up as no value in the analysis.
        return LocatedWord{pieces[i],
                           i,
                           i < expected.size() ? expected[i] : QString(),
                           i < actual.size() ? actual[i] : QString(),
                           std::nullopt,
                           true};
    }
    return std::nullopt;
}

std::optional<ReviewTimeline> timelineOf(const AnalyzeResponse& response) {
    if (!response.reviewTimeline) return std::nullopt;
    try {
        return reviewTimelineFromJson(*response.reviewTimeline);
    } catch (const std::exception&) {
        return std::nullopt;  // a malformed timeline counts as none
    }
}

}  // namespace

QString foldLatinDiacritics(const QString& text) {
    // Filled on the first call and only read afterwards. Keys are single code points and the text
    // is not normalised first, so a plain "e" followed by a combining accent passes through
    // unchanged.
    static const QHash<char32_t, QString> kFold = [] {
        QHash<char32_t, QString> m;
        const auto add = [&m](const char* letters, const char* base) {
            for (char32_t c : QString::fromUtf8(letters).toUcs4()) m.insert(c, QString::fromLatin1(base));
        };
        add("àáâãäåāăą", "a");
        add("æ", "ae");
        add("çćč", "c");
        add("ďð", "d");
        add("èéêëēėę", "e");
        add("ğ", "g");
        add("ìíîïīį", "i");
        add("ł", "l");
        add("ñń", "n");
        add("òóôõöøōő", "o");
        add("œ", "oe");
        add("ř", "r");
        add("śš", "s");
        add("ť", "t");
        add("ùúûüūůű", "u");
        add("ýÿ", "y");
        add("žźż", "z");
        return m;
    }();
    // The reserved size is only a starting guess: "æ" and "œ" each grow into two letters.
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        const auto it = kFold.constFind(c);
        if (it != kFold.constEnd())
            out += *it;
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// Reduces a whole answer to one word. The steps depend on each other: the located word supplies
// the index that selects the phonemes, and these feed the stress check, the phoneme scores and, if
// the word has no score of its own, the average.
WordAttemptAnalysis wordAttemptAnalysisFromAnalyzeResponse(const QString& audioPath,
                                                           const QString& languageCode,
                                                           RecordingQuality quality,
                                                           const AnalyzeResponse& response,
                                                           const QString& targetWord) {
    const std::optional<ReviewTimeline> timeline = timelineOf(response);
    // Phonemes and word are sourced independently. A timeline that has words but no phonemes still
    // decides which word is the target, while the alignments come from the rest of the answer.
    const QList<PhonemeAlignment> alignments = !timeline || timeline->phonemes.isEmpty()
                                                   ? phonemeAlignmentsFromAnalyze(response)
                                                   : phonemeAlignmentsFromReviewTimeline(timeline);
    WordAttemptAnalysis out;
    out.audioPath = audioPath.toStdString();
    out.quality = quality;
    const std::optional<LocatedWord> located = locateTargetWord(timeline, response, targetWord);
    if (!located) {
        // Not heard as the target: unscoreable, but what was heard stays visible.
        out.heardIpa = trimmedOrNone(response.transcript.actualIpa);
        return out;
    }

    QList<PhonemeAlignment> wordPhonemes;
    for (const PhonemeAlignment& a : alignments)
        if (a.wordIndex == located->wordIndex) wordPhonemes << a;

    // The stress check is handed lists holding just this word, so its phonemes must carry index 0
    // to line up with them. A copy is renumbered because the result keeps the phonemes with their
    // original index.
    QList<PhonemeAlignment> asWordZero = wordPhonemes;
    for (PhonemeAlignment& a : asWordZero) a.wordIndex = 0;
    const QList<StressMarker> stress = detectStressMistakes({located->expectedIpa}, languageCode, asWordZero,
                                                            response.rmsContour.value_or(QList<double>()),
                                                            response.rmsHopMs.value_or(0), {located->text});
    // One marker is kept even if several come back.
    if (!stress.isEmpty()) out.stressMarker = stress.front();

    const PhonemeDiff diff = diffPhonemes(located->heardIpa.toStdString(), located->expectedIpa.toStdString(),
                                          languageCode.toStdString());
    // Scores are paired with expected phonemes purely by position, and the shorter list sets the
    // limit: 4 expected symbols and 3 alignments give at most 3 scores. A symbol that occurs twice
    // keeps its last score, so 60 followed by 80 leaves 80.
    const std::size_t common = std::min(diff.expected.size(), static_cast<std::size_t>(wordPhonemes.size()));
    for (std::size_t i = 0; i < common; ++i) {
        const PhonemeAlignment& p = wordPhonemes[static_cast<qsizetype>(i)];
        if (p.scoreable && p.score) out.phonemeScores[diff.expected[i].symbol] = *p.score;
    }

    // A score from the timeline wins. Otherwise the scoreable phonemes are averaged and rounded:
    // 70, 80 and 85 sum to 235, and 235 / 3 gives 78. With nothing to average the score stays
    // empty.
    std::optional<int> score = located->score;
    if (!score) {
        double sum = 0;
        int n = 0;
        for (const PhonemeAlignment& p : wordPhonemes)
            if (p.scoreable && p.score) {
                sum += *p.score;
                ++n;
            }
        if (n > 0) score = std::clamp(static_cast<int>(std::lround(sum / n)), 0, 100);
    }
    // Having no phonemes at all does not count against the word, so a timeline score without
    // alignments can stand. Having phonemes of which none is scoreable does.
    const bool anyScoreable =
        wordPhonemes.isEmpty() || std::any_of(wordPhonemes.begin(), wordPhonemes.end(),
                                              [](const PhonemeAlignment& p) { return p.scoreable; });

    out.heardIpa = trimmedOrNone(located->heardIpa);
    out.score = score;
    out.scoreable = located->scoreable && anyScoreable && score.has_value();
    out.expectedIpa = trimmedOrNone(located->expectedIpa);
    out.phonemes = wordPhonemes;
    return out;
}

AnalyzeOptions wordRepairAnalyzeOptions(const QString& languageCode, const QString& targetText) {
    AnalyzeOptions o;
    o.languageCode = languageCode;
    o.targetText = targetText;
    o.skipAsr = !targetText.trimmed().isEmpty();
    return o;
}

WordRepairAnalyze wordRepairAnalyzeWith(std::function<std::shared_ptr<SidecarClient>()> makeClient) {
    return [makeClient = std::move(makeClient)](const QString& audio, const QString& languageCode,
                                                const QString& targetText) {
        // An exception from makeClient leaves this function before any future exists, so the
        // caller must catch it as well as watch the future. analyzeStoppedTake does both.
        const std::shared_ptr<SidecarClient> client = makeClient();
        Completer<AnalyzeResponse> out;
        whenDone<AnalyzeResponse>(client->analyze(audio, wordRepairAnalyzeOptions(languageCode, targetText)),
                                  processContext(), [client, out](QFuture<AnalyzeResponse> done) {
                                      if (auto error = failureOf(done)) return out.fail(error);
                                      out.complete(done.result());
                                  });
        return out.future();
    };
}

bool wordRepairEngineAvailable() {
    return true;
}

QFuture<QString> EngineWordRepairRecorder::defaultTakeDirectory() {
    return QtFuture::makeReadyFuture(practiceTakeFolder(QStringLiteral("word-repair")));
}

EngineWordRepairRecorder::EngineWordRepairRecorder(QString languageCode, std::optional<QString> deviceId,
                                                   std::optional<QString> deviceLabel,
                                                   WordRepairRecorderEnvironment env)
    : languageCode_(std::move(languageCode)),
      deviceId_(std::move(deviceId)),
      deviceLabel_(std::move(deviceLabel)),
      analyze_(std::move(env.analyze)),
      hasAudibleWav_(std::move(env.hasAudibleWav)) {
    // The default captures the host pointer, not the environment, so the host has to outlive the
    // recorder. A null host does not fail here: the exception is thrown when a take is analysed
    // and reaches the caller through the future of stop().
    if (!analyze_) {
        channels::BinaryMessenger* host = env.host;
        analyze_ = wordRepairAnalyzeWith([host] {
            if (!host) throw SidecarException(QStringLiteral("The engine is not available."));
            return std::make_shared<SidecarClient>(*host);
        });
    }
    if (!hasAudibleWav_) hasAudibleWav_ = &EngineRecorderCore::hasAudibleWav;
    EngineRecorderCore::Config c;
    c.deviceId = deviceId_;
    c.deviceLabel = deviceLabel_;
    c.takeDirectory = env.takeDirectory ? env.takeDirectory : &EngineWordRepairRecorder::defaultTakeDirectory;
    // The prefix starts the take's file name, as in "repair-<digits>.wav", and the mode starts its
    // log events, as in "word-repair.mic.ready". Changing either breaks whoever matches on them.
    c.filePrefix = QStringLiteral("repair");
    c.mode = QStringLiteral("word-repair");
    c.clock = env.clock;
    c.log = env.log;
    c.nowUs = env.nowUs;
    core_ = std::make_unique<EngineRecorderCore>(
        std::make_unique<StreamingWordRepairRecordingBackend>(
            StreamingWordRepairRecordingBackend::Environment{env.host, env.recorders, env.clock}),
        std::move(c));
}

// The text and kind are copied out first because the callback handed to the core must not depend
// on the caller's prompt still existing.
QFuture<void> EngineWordRepairRecorder::start(const WordRepairPrompt& prompt) {
    const QString text = QString::fromStdString(prompt.text);
    const WordRepairPromptKind kind = prompt.kind;
    return core_->start(
        [this, text, kind] {
            // After an isolated "through", the carrier "go through it" leaves the target at
            // "through". A carrier that comes first has no earlier word to keep and becomes the
            // target itself.
            if (kind == WordRepairPromptKind::isolated || !targetWord_) targetWord_ = text;
            return QtFuture::makeReadyFuture();
        },
        text);
}

// Wraps the core's stop to translate one error type. The stored exception has to be rethrown to
// learn its type; a recorder state error is turned into a SidecarException with the same message,
// and other errors pass on as they are.
QFuture<WordAttemptAnalysis> EngineWordRepairRecorder::stop() {
    Completer<WordAttemptAnalysis> out;
    whenDone<WordAttemptAnalysis>(
        core_->stopAndThen<WordAttemptAnalysis>(
            [this](const EngineRecorderStop& stop) { return analyzeStoppedTake(stop); }),
        &context_, [out](QFuture<WordAttemptAnalysis> done) {
            if (auto error = failureOf(done)) {
                try {
                    std::rethrow_exception(error);
                } catch (const EngineRecorderStateException& e) {
                    return out.fail(SidecarException(e.message()));
                } catch (...) {
                    return out.fail(std::current_exception());
                }
            }
            out.complete(done.result());
        });
    return out.future();
}

// Runs as nested continuations, each started by the result of the one before. Every branch has to
// complete or fail `out`, or the future from stop() would stay pending.
QFuture<WordAttemptAnalysis> EngineWordRepairRecorder::analyzeStoppedTake(const EngineRecorderStop& stop) {
    Completer<WordAttemptAnalysis> out;
    const QString path = stop.path;
    const QString prompt = stop.promptText;
    // Read now rather than when the answer arrives, so a start() in the meantime cannot change the
    // word this take is judged on. The engine receives the full prompt; the target is only used to
    // reduce its answer.
    const QString target = targetWord_.value_or(prompt);
    whenDone<RecordingQuality>(
        EngineRecorderCore::readRecordingQuality(path), &context_,
        [this, out, path, prompt, target](QFuture<RecordingQuality> q) {
            // A failed quality reading is treated as ok, so it does not cost the user the take.
            const RecordingQuality quality = failureOf(q) ? RecordingQuality::ok : q.result();
            whenDone<bool>(
                hasAudibleWav_(path), &context_,
                [this, out, path, prompt, target, quality](QFuture<bool> audible) {
                    // A failed check counts as silence. Testing for failure first matters, since
                    // result() on a failed future would throw.
                    if (failureOf(audible) || !audible.result()) {
                        // Nothing to hear: the engine is not asked.
                        WordAttemptAnalysis silent;
                        silent.audioPath = path.toStdString();
                        // A specific problem found earlier is kept; only ok is replaced, because a
                        // take without audible sound cannot be ok.
                        silent.quality = quality == RecordingQuality::ok ? RecordingQuality::silent : quality;
                        return out.complete(silent);
                    }
                    QFuture<AnalyzeResponse> analysed;
                    // Catches what analyze_ throws before it returns a future, such as the missing
                    // host, and delivers it the same way as a later failure.
                    try {
                        analysed = analyze_(path, languageCode_, prompt);
                    } catch (...) {
                        return out.fail(std::current_exception());
                    }
                    whenDone<AnalyzeResponse>(analysed, &context_,
                                              [this, out, path, target, quality](QFuture<AnalyzeResponse> r) {
                                                  if (auto error = failureOf(r)) return out.fail(error);
                                                  if (engineHeardNoSpeech(r.result())) {
                                                      // Sound, but no speech in it: nothing to score.
                                                      WordAttemptAnalysis silent;
                                                      silent.audioPath = path.toStdString();
                                                      // Unlike the check before the engine call, this
                                                      // overwrites whatever quality was read from the
                                                      // file.
                                                      silent.quality = RecordingQuality::silent;
                                                      return out.complete(silent);
                                                  }
                                                  out.complete(wordAttemptAnalysisFromAnalyzeResponse(
                                                      path, languageCode_, quality, r.result(), target));
                                              });
                });
        });
    return out.future();
}

}  // namespace tarvello::app
