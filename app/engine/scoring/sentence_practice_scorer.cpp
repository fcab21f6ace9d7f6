#include "engine/scoring/sentence_practice_scorer.hpp"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <map>

#include "data/prosody/records/json_reading.hpp"
#include "data/prosody/stress/stress_detection.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

const json& member(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

std::vector<std::string> whitespaceWords(const std::string& text) {
    static const QRegularExpression kSpace(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    std::vector<std::string> out;
    for (const QString& part : QString::fromStdString(text).split(kSpace, Qt::SkipEmptyParts))
        out.push_back(part.toStdString());
    return out;
}

QStringList textList(const json& value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const json& v : value)
        out.append(v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString());
    return out;
}

// Only the members the sentence reader uses, each left out when of the wrong kind: unlike the
// engine client's reader, a partial or odd object still gives the words it has.
AnalyzeResponse sentenceMembersOf(const json& object, const std::string& rawText) {
    AnalyzeResponse r;
    if (const json& text = member(object, "transcript"); text.is_string())
        r.transcript.text = QString::fromStdString(text.get<std::string>());
    r.transcript.expectedWordIpas = textList(member(object, "expected_word_ipas"));
    r.transcript.actualWordIpas = textList(member(object, "actual_word_ipas"));
    if (const json& rate = member(object, "phoneme_frame_rate_hz"); rate.is_number())
        r.phonemeFrameRateHz = rate.get<double>();
    if (const json& gop = member(object, "gop_scores"); !gop.is_null()) r.gopScores = gop;
    if (const json& timeline = member(object, "review_timeline"); !timeline.is_null())
        r.reviewTimeline = timeline;
    if (const json& rms = member(object, "rms_contour"); rms.is_array()) {
        QList<double> contour;
        for (const json& v : rms)
            if (v.is_number()) contour.append(v.get<double>());
        r.rmsContour = std::move(contour);
    }
    if (const json& hop = member(object, "rms_hop_ms"); hop.is_number())
        r.rmsHopMs = truncateToInt(hop.get<double>());
    r.debugJson = QString::fromStdString(rawText);
    return r;
}

QString focusForm(const std::string& word) {
    static const QString kStripped = QStringLiteral(".,!?;:\"'\u2019\u201C\u201D\u2014\u2013()");
    QString out;
    for (const QChar c : QString::fromStdString(word).trimmed().toLower())
        if (!kStripped.contains(c)) out.append(c);
    return out;
}

// The analysed words on the prompt's positions when the engine found fewer words than the
// prompt has; a prompt word the engine did not report becomes a placeholder.
std::vector<SentenceWordAnalysis> promptAlignedWords(const SentenceAttemptAnalysis& analysis) {
    const std::vector<std::string> prompt = whitespaceWords(analysis.targetText);
    const auto count = static_cast<int>(prompt.size());
    bool outside = false;
    for (const SentenceWordAnalysis& w : analysis.words) outside = outside || w.index < 0 || w.index >= count;
    if (analysis.words.size() >= prompt.size() || outside) return analysis.words;
    std::map<int, const SentenceWordAnalysis*> byIndex;
    for (const SentenceWordAnalysis& w : analysis.words) byIndex[w.index] = &w;  // the later one wins
    std::vector<SentenceWordAnalysis> out;
    for (int i = 0; i < count; ++i) {
        if (const auto it = byIndex.find(i); it != byIndex.end()) {
            out.push_back(*it->second);
            continue;
        }
        SentenceWordAnalysis placeholder;
        placeholder.index = i;
        placeholder.word = prompt[static_cast<std::size_t>(i)];
        out.push_back(std::move(placeholder));
    }
    return out;
}

}  // namespace

bool SentenceWordAnalysis::heard() const {
    for (const PhonemeAlignment& a : alignments)
        if (a.startMs < a.endMs) return true;
    return false;
}

SentenceAttemptAnalysis sentenceAttemptAnalysisFromAnalyzeResponse(
    const std::optional<std::string>& audioPath, const std::string& languageCode,
    const std::string& targetText, RecordingQuality quality, const AnalyzeResponse& response) {
    SentenceAttemptAnalysis out;
    out.targetText = targetText;
    out.audioPath = audioPath;
    out.recordingQuality = quality;
    if (response.reviewTimeline) out.reviewTimeline = storedTimelineFromJson(*response.reviewTimeline);

    QList<PhonemeAlignment> alignments = alignmentsOfTimeline(out.reviewTimeline);
    if (alignments.isEmpty()) {
        // A phoneme part of the wrong kind leaves the take without timed phones; its words
        // are still read and scored from their IPA.
        try {
            alignments = phonemeAlignmentsFromAnalyze(response);
        } catch (const JsonTypeError&) {
            alignments.clear();
        }
    }
    std::map<int, QList<PhonemeAlignment>> byWord;
    for (const PhonemeAlignment& a : alignments) byWord[a.wordIndex].append(a);
    const auto alignmentsOf = [&](int index) {
        const auto it = byWord.find(index);
        return it == byWord.end() ? QList<PhonemeAlignment>{} : it->second;
    };

    // The recognised words come from the object as received, whatever text the record chose.
    std::vector<std::string> recognized;
    if (!response.debugJson.trimmed().isEmpty()) {
        const json raw = json::parse(response.debugJson.toStdString(), nullptr, false);
        const json& transcript = member(raw, "recognized_transcript");
        if (transcript.is_string()) recognized = whitespaceWords(transcript.get<std::string>());
    }
    const auto recognizedAt = [&](int i) -> std::optional<std::string> {
        if (i < 0 || static_cast<std::size_t>(i) >= recognized.size()) return std::nullopt;
        return recognized[static_cast<std::size_t>(i)];
    };

    if (!out.reviewTimeline || out.reviewTimeline->words.isEmpty()) {
        const std::vector<std::string> words = whitespaceWords(response.transcript.text.toStdString());
        const QStringList& expected = response.transcript.expectedWordIpas;
        const QStringList& actual = response.transcript.actualWordIpas;
        for (std::size_t i = 0; i < words.size(); ++i) {
            SentenceWordAnalysis w;
            w.index = static_cast<int>(i);
            w.word = words[i];
            if (w.index < expected.size()) w.expectedIpa = expected[w.index].toStdString();
            if (w.index < actual.size()) w.actualIpa = actual[w.index].toStdString();
            w.alignments = alignmentsOf(w.index);
            w.recognizedWord = recognizedAt(w.index);
            out.words.push_back(std::move(w));
        }
        return out;
    }

    const QList<double> rms = response.rmsContour.value_or(QList<double>{});
    const int hop = response.rmsHopMs.value_or(0);
    QStringList expectedIpas;
    QStringList words;
    for (const StoredTimelineWord& tw : out.reviewTimeline->words) {
        expectedIpas.append(tw.expectedIpa);
        words.append(tw.word);
    }
    const QString language = QString::fromStdString(languageCode);
    std::map<int, StressMarker> markers;
    for (const StressMarker& m : detectStressMistakes(expectedIpas, language, alignments, rms, hop, words))
        markers.emplace(m.wordIndex, m);
    const QMap<int, int> spoken = inferSpokenStressOrthoIndexes(language, alignments, rms, hop, words);
    for (const StoredTimelineWord& tw : out.reviewTimeline->words) {
        SentenceWordAnalysis w;
        w.index = tw.wordIndex;
        w.word = tw.word.toStdString();
        w.expectedIpa = tw.expectedIpa.toStdString();
        if (tw.actualIpa) w.actualIpa = tw.actualIpa->toStdString();
        w.engineScore = tw.score;
        w.scoreable = tw.scoreable;
        w.startMs = tw.startMs;
        w.endMs = tw.endMs;
        w.alignments = alignmentsOf(tw.wordIndex);
        if (const auto m = markers.find(tw.wordIndex); m != markers.end()) w.stressMarker = m->second;
        if (tw.scoreable && spoken.contains(tw.wordIndex)) w.spokenStressIndex = spoken.value(tw.wordIndex);
        w.recognizedWord = recognizedAt(tw.wordIndex);
        out.words.push_back(std::move(w));
    }
    return out;
}

SentenceAttemptAnalysis sentenceAttemptAnalysisFromAnalyzeJson(const std::optional<std::string>& audioPath,
                                                               const std::string& languageCode,
                                                               const std::string& targetText,
                                                               RecordingQuality quality, const json& response,
                                                               const std::string& rawText) {
    return sentenceAttemptAnalysisFromAnalyzeResponse(audioPath, languageCode, targetText, quality,
                                                      sentenceMembersOf(response, rawText));
}

SentenceScore SentencePracticeScorer::score(const SentenceAttemptAnalysis& analysis,
                                            const std::set<std::string>& focusWords) const {
    std::set<QString> focus;
    for (const std::string& f : focusWords) focus.insert(focusForm(f));

    SentenceScore out;
    out.targetText = analysis.targetText;
    out.audioPath = analysis.audioPath;
    out.recordingQuality = analysis.recordingQuality;
    out.analysis = analysis;
    out.thresholds = thresholds;

    long sum = 0;
    bool focusPassed = true;
    for (const SentenceWordAnalysis& w : promptAlignedWords(analysis)) {
        SentenceWordScore s;
        s.index = w.index;
        s.word = w.word;
        s.expectedIpa = w.expectedIpa;
        s.engineScore = w.engineScore;
        s.actualIpa = w.actualIpa;
        s.stressMarker = w.stressMarker;
        s.spokenStressIndex = w.spokenStressIndex;
        s.recognizedWord = w.recognizedWord;
        s.alignments = w.alignments;
        s.isFocus = focus.count(focusForm(w.word)) > 0;
        const bool noHeardIpa = !w.actualIpa || QString::fromStdString(*w.actualIpa).trimmed().isEmpty();
        if (noHeardIpa && !w.heard()) {
            s.status = SentenceWordStatus::missing;
        } else {
            WordScoreOptions o;
            o.engineWordScore = w.engineScore;
            o.fallbackScore = w.engineScore;
            o.hasStressMistake = w.stressMarker.has_value();
            o.preserveLength = preserveLength;
            o.promptWord = w.word;
            o.recognizedWord = w.recognizedWord;
            const auto b = deriveWordScoreFromIpa(w.actualIpa.value_or(""), w.alignments, w.expectedIpa,
                                                  nearEquivalent, language, scoreThresholds, o);
            if (!w.scoreable || !b.score) {
                s.status = SentenceWordStatus::unscored;
            } else {
                s.score = b.score;
                s.status = *b.score >= thresholds.passedWordScore ? SentenceWordStatus::passed
                           : *b.score >= thresholds.nearWordScore ? SentenceWordStatus::near
                                                                  : SentenceWordStatus::failed;
                sum += *b.score;
                ++out.scoredWordCount;
            }
        }
        if (s.isFocus && s.status != SentenceWordStatus::passed) focusPassed = false;
        out.words.push_back(std::move(s));
    }
    out.promptWordCount = static_cast<int>(out.words.size());
    if (out.promptWordCount >= 1 &&
        double(out.scoredWordCount) / out.promptWordCount >= thresholds.minScoredShare &&
        out.scoredWordCount > 0) {
        out.overallScore = roundedScore(double(sum) / out.scoredWordCount);
        out.status = *out.overallScore >= thresholds.sentencePassScore && focusPassed
                         ? SentenceStatus::passed
                         : SentenceStatus::failed;
    }
    if (analysis.reviewTimeline && analysis.reviewTimeline->durationMs >= 1)
        out.durationMs = analysis.reviewTimeline->durationMs;
    return out;
}

}  // namespace tarvello::app
