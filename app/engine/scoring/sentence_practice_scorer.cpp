#include "engine/scoring/sentence_practice_scorer.hpp"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <map>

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

std::vector<std::string> stringList(const json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const json& v : value) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
    return out;
}

std::optional<int> intMember(const json& object, const char* key) {
    const json& v = member(object, key);
    if (!v.is_number()) return std::nullopt;
    return static_cast<int>(v.get<double>());
}

std::optional<QString> textMember(const json& object, const char* key) {
    const json& v = member(object, key);
    if (!v.is_string()) return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}

// The engine's per-word phoneme parts, timed by the phoneme frame rate.
QList<PhonemeAlignment> alignmentsFromParts(const json& gopScores, std::optional<double> frameRate) {
    QList<PhonemeAlignment> out;
    if (!gopScores.is_array()) return out;
    const auto ms = [&](const json& frame) {
        if (!frameRate || *frameRate <= 0 || !frame.is_number()) return 0;
        return static_cast<int>(std::lround(frame.get<double>() * 1000.0 / *frameRate));
    };
    for (const json& word : gopScores) {
        const auto index = intMember(word, "word_index");
        if (!index || *index < 0) continue;
        const json& phonemes = member(word, "phonemes");
        if (!phonemes.is_array()) continue;
        for (const json& p : phonemes) {
            if (!p.is_object()) continue;
            PhonemeAlignment a;
            a.wordIndex = *index;
            a.ipa = textMember(p, "ipa").value_or(QString());
            a.startMs = ms(member(p, "frame_start"));
            a.endMs = std::max(a.startMs, ms(member(p, "frame_end")));
            a.score = intMember(p, "score_0_100");
            const json& scoreable = member(p, "scoreable");
            a.scoreable = !scoreable.is_boolean() || scoreable.get<bool>();
            a.reason = textMember(p, "reason");
            a.label = textMember(p, "label");
            out.append(a);
        }
    }
    return out;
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

SentenceAttemptAnalysis sentenceAttemptAnalysisFromAnalyzeJson(const std::optional<std::string>& audioPath,
                                                               const std::string& languageCode,
                                                               const std::string& targetText,
                                                               RecordingQuality quality, const json& response,
                                                               const std::string& rawText) {
    SentenceAttemptAnalysis out;
    out.targetText = targetText;
    out.audioPath = audioPath;
    out.recordingQuality = quality;
    out.reviewTimeline = storedTimelineFromJson(member(response, "review_timeline"));

    QList<PhonemeAlignment> alignments = alignmentsOfTimeline(out.reviewTimeline);
    if (alignments.isEmpty()) {
        const json& rate = member(response, "phoneme_frame_rate_hz");
        alignments =
            alignmentsFromParts(member(response, "gop_scores"),
                                rate.is_number() ? std::optional<double>(rate.get<double>()) : std::nullopt);
    }
    std::map<int, QList<PhonemeAlignment>> byWord;
    for (const PhonemeAlignment& a : alignments) byWord[a.wordIndex].append(a);
    const auto alignmentsOf = [&](int index) {
        const auto it = byWord.find(index);
        return it == byWord.end() ? QList<PhonemeAlignment>{} : it->second;
    };

    std::vector<std::string> recognized;
    if (!QString::fromStdString(rawText).trimmed().isEmpty()) {
        const json raw = json::parse(rawText, nullptr, false);
        const json& transcript = member(raw, "recognized_transcript");
        if (transcript.is_string()) recognized = whitespaceWords(transcript.get<std::string>());
    }
    const auto recognizedAt = [&](int i) -> std::optional<std::string> {
        if (i < 0 || static_cast<std::size_t>(i) >= recognized.size()) return std::nullopt;
        return recognized[static_cast<std::size_t>(i)];
    };

    if (!out.reviewTimeline || out.reviewTimeline->words.isEmpty()) {
        const json& text = member(response, "transcript");
        const std::vector<std::string> words =
            whitespaceWords(text.is_string() ? text.get<std::string>() : "");
        const std::vector<std::string> expected = stringList(member(response, "expected_word_ipas"));
        const std::vector<std::string> actual = stringList(member(response, "actual_word_ipas"));
        for (std::size_t i = 0; i < words.size(); ++i) {
            SentenceWordAnalysis w;
            w.index = static_cast<int>(i);
            w.word = words[i];
            if (i < expected.size()) w.expectedIpa = expected[i];
            if (i < actual.size()) w.actualIpa = actual[i];
            w.alignments = alignmentsOf(w.index);
            w.recognizedWord = recognizedAt(w.index);
            out.words.push_back(std::move(w));
        }
        return out;
    }

    QList<double> rms;
    for (const json& v : member(response, "rms_contour"))
        if (v.is_number()) rms.append(v.get<double>());
    const int hop = intMember(response, "rms_hop_ms").value_or(0);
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
