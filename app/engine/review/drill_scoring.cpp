/*
 * Scores a drill attempt sound by sound and builds the two phone strips shown with it. The
 * sentence's IPA is split into phones, each occurrence of the target phone gets a row, and the
 * rows are reduced to a median. When the analysis yields phoneme alignments, the rows come from
 * their scores; otherwise they are judged from accent markers and the heard IPA of each word.
 * Phones are compared as strings, so both sides must go through the same splitting and
 * normalising. Written words and IPA words are paired by position.
 */
#include "engine/review/drill_scoring.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

#include "data/ipa_validation.hpp"
#include "data/prosody/scripts/script_words.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "util/ipa/ipa_display.hpp"

namespace tarvello::app {

namespace {

using Marker = AccentMarker;

// Covers modifier letters and combining marks. The first range also holds the length mark and both
// stress marks, so code that must stop at stress has to test isStress as well.
bool isMark(char32_t c) {
    return (c >= 0x02B0 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}
bool isStress(char32_t c) {
    return c == U'ˈ' || c == U'ˌ';
}
bool isSpace(char32_t c) {
    return QChar::isSpace(c);
}

QString fromCodePoints(const std::u32string& s) {
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

// Letter pairs that count as one phone when written without a tie bar; splitIpa handles tied pairs
// separately.
const std::u32string kPairs[] = {U"ts", U"dz", U"tʃ", U"dʒ", U"tɕ", U"dʑ", U"eɪ", U"aɪ", U"oʊ", U"aʊ"};

QStringList ipaWords(const QString& ipa) {
    return ipa.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A score equal to a threshold gets the better kind.
PhoSegKind kindForScore(int score, const PronunciationScoreThresholds& t) {
    if (score >= t.goodScore) return PhoSegKind::ok;
    if (score >= t.nearScore) return PhoSegKind::near;
    return PhoSegKind::off;
}

QString slashed(const QString& phone) {
    return QStringLiteral("/") + phone + QStringLiteral("/");
}

bool cannotName(const QString& language, const QString& expected, const QString& heard) {
    return decoderWitnessCannotNameSubstitution(language.toStdString(), expected.toStdString(),
                                                heard.toStdString());
}

// An empty side never matches, so two missing phones do not count as the same sound.
bool sameLearnerToken(const QString& a, const QString& b, const QString& language) {
    return !a.isEmpty() && !b.isEmpty() &&
           learnerIpaComparisonKey(a, language) == learnerIpaComparisonKey(b, language);
}

// The first heard segment that differs from the expected one at its position.
std::optional<QString> firstDifferent(const QString& a, const QString& b) {
    // The result comes from the first argument, so swapping the arguments gives the expected side
    // instead. "kæt" against "kɛt" gives æ. When no shared position differs it returns the first
    // segment of a, and with no segments in a it returns none.
    const QStringList sa = splitIpa(a), sb = splitIpa(b);
    if (sa.isEmpty()) return std::nullopt;
    for (qsizetype i = 0; i < std::min(sa.size(), sb.size()); ++i)
        if (sa[i] != sb[i]) return sa[i];
    return sa.front();
}

QString substitutionFor(const Marker& m, const QString& fallback) {
    return firstDifferent(QString::fromStdString(m.actualIpa), QString::fromStdString(m.expectedIpa))
        .value_or(fallback);
}

// The row for a sound without a usable measurement. A phone that cannot be observed gets the good
// score and is flagged, which keeps it out of the median; any other counts as missed and pulls the
// median with the absent score.
DrillScoreRow unmeasured(const QString& target, const QString& word, const PronunciationScoreThresholds& t) {
    if (isUnobservablePhone(target))
        return {target, word, {DrillNoteKind::unobservable}, t.goodScore, kindForScore(t.goodScore, t), true};
    return {target, word, {DrillNoteKind::missed}, t.absentScore, kindForScore(t.absentScore, t), false};
}

DrillScoreRow rowFromAlignment(const PhonemeAlignment* a, const PronunciationScoreThresholds& t,
                               const QString& target, const QString& word) {
    // A null alignment means the sentence has more occurrences of the sound than the engine
    // aligned. One without a score or without positive length is treated the same way.
    if (!a || !a->scoreable || !a->score || a->endMs <= a->startMs) return unmeasured(target, word, t);
    const int score = std::clamp(*a->score, 0, 100);
    const DrillNote note{score >= t.goodScore   ? DrillNoteKind::landed
                         : score >= t.nearScore ? DrillNoteKind::close
                                                : DrillNoteKind::work};
    return {target, word, note, score, kindForScore(score, t), false};
}

// 92 for the same sound, 68 when the decoder cannot tell, else 88 − 14 per edit, at least 25.
std::pair<int, DrillNote> markerVerdict(bool same, bool cannot, const Marker& m) {
    if (same) return {92, {DrillNoteKind::landed}};
    if (cannot) return {68, {DrillNoteKind::cannotName}};
    // Two edits give 88 − 28 = 60; five would give 18 and are raised to 25.
    return {int(std::max<std::int64_t>(25, 88 - 14 * m.editDistance)),
            {DrillNoteKind::heardFor, QString::fromStdString(m.actualIpa),
             QString::fromStdString(m.expectedIpa)}};
}

// The whole list is searched by index before spelling is tried, so the marker at the exact
// position beats an earlier one for the same word. The spelling match may pick another occurrence
// of a repeated word. The pointer returned points into the list and lives only as long as it does.
const Marker* markerForWord(const QList<Marker>& markers, int index, const QString& word,
                            const QString& language) {
    for (const auto& m : markers)
        if (m.wordIndex == index) return &m;
    const QString lower = lowerCaseIn(word, language);
    for (const auto& m : markers)
        if (lowerCaseIn(QString::fromStdString(m.word), language) == lower) return &m;
    return nullptr;
}

struct SentenceWords {
    QStringList words, ipa;
    // The IPA may have more pieces than the text has words; the piece itself then stands in for
    // the word. The index must be valid for ipa, which is why callers loop over ipa.
    QString wordAt(qsizetype i) const { return i < words.size() ? words[i] : ipa[i]; }
};

SentenceWords sentenceWords(const DrillSentence& s) {
    return {drillSentenceWords(s.text), ipaWords(s.ipa)};
}

// The words the take left out, by index, with the score the engine gave each.
std::map<int, std::optional<int>> leftOutWords(const AnalyzeResponse& analysis) {
    std::map<int, std::optional<int>> out;
    if (!analysis.gopScores || !analysis.gopScores->is_array()) return out;
    for (const nlohmann::json& word : *analysis.gopScores) {
        if (!word.is_object() || word.value("reason", nlohmann::json()) != "absent") continue;
        const auto index = word.find("word_index");
        if (index == word.end() || !index->is_number()) continue;
        const auto score = word.find("word_score_0_100");
        // An entry without a numeric score is still stored, with no value: being in the map is
        // what marks the word as left out.
        out[index->get<int>()] = score != word.end() && score->is_number()
                                     ? std::optional<int>(int(score->get<double>()))
                                     : std::nullopt;
    }
    return out;
}

// How long the analysed take is: its timeline's length, else its loudness contour's.
std::optional<int> analysedDurationMs(const AnalyzeResponse& analysis) {
    // The timeline's length is used only when it is a positive number. The contour gives values
    // times hop, so 300 values at 10 ms make 3000 ms. With neither, no word gets a window.
    if (analysis.reviewTimeline && analysis.reviewTimeline->is_object()) {
        const auto d = analysis.reviewTimeline->find("duration_ms");
        if (d != analysis.reviewTimeline->end() && d->is_number() && d->get<double>() > 0)
            return int(d->get<double>());
    }
    if (analysis.rmsContour && analysis.rmsHopMs && *analysis.rmsHopMs > 0 && !analysis.rmsContour->isEmpty())
        return int(analysis.rmsContour->size()) * *analysis.rmsHopMs;
    return std::nullopt;
}

// Where in the take each word was said, from its first phone's start to its last phone's end, as
// fractions of the take.
std::map<int, viz::FractionRange> wordWindows(const QList<PhonemeAlignment>& alignments,
                                              std::optional<int> durationMs) {
    std::map<int, std::pair<int, int>> spans;
    for (const PhonemeAlignment& a : alignments) {
        // Alignments without a word or without length are skipped, as they would stretch a span
        // wrongly.
        if (a.wordIndex < 0 || a.endMs <= a.startMs) continue;
        const auto [it, fresh] = spans.try_emplace(a.wordIndex, a.startMs, a.endMs);
        if (fresh) continue;
        it->second.first = std::min(it->second.first, a.startMs);
        it->second.second = std::max(it->second.second, a.endMs);
    }
    std::map<int, viz::FractionRange> out;
    if (!durationMs || *durationMs <= 0) return out;
    const double total = *durationMs;
    for (const auto& [word, span] : spans) {
        const double start = std::clamp(span.first / total, 0.0, 1.0);
        const double end = std::clamp(span.second / total, 0.0, 1.0);
        // Clamping can collapse a span that lies past the end of the take to 1 and 1; such a word
        // gets no window. In a 3000 ms take, 600 to 900 ms becomes 0.2 to 0.3.
        if (start < end) out[word] = viz::FractionRange{start, end};
    }
    return out;
}

// Gives one row per occurrence of the target in the sentence, not per alignment, so sounds the
// engine did not align still show up. Alignments are first grouped by word, then handed out in
// order within it.
QList<DrillScoreRow> gopScoreRows(const QList<PhonemeAlignment>& alignments, const AnalyzeResponse& analysis,
                                  const PronunciationScoreThresholds& t, const DrillSentence& sentence,
                                  const QString& target) {
    const auto sw = sentenceWords(sentence);
    const std::map<int, viz::FractionRange> windows = wordWindows(alignments, analysedDurationMs(analysis));
    std::map<int, std::vector<const PhonemeAlignment*>> groups;
    for (const auto& a : alignments)
        if (a.wordIndex >= 0 && normalizePhonemeSymbol(a.ipa) == target) groups[a.wordIndex].push_back(&a);
    const std::map<int, std::optional<int>> leftOut = leftOutWords(analysis);
    QList<DrillScoreRow> rows;
    for (qsizetype i = 0; i < sw.ipa.size(); ++i) {
        const auto& group = groups[int(i)];
        const auto unsaid = leftOut.find(int(i));
        std::size_t cursor = 0;
        for (const auto& seg : splitIpa(sw.ipa[i])) {
            if (seg != target) continue;
            // The nth occurrence of the target in a word takes the nth alignment of that sound;
            // once the group is used up, the rest get null and count as unmeasured.
            const PhonemeAlignment* a = cursor < group.size() ? group[cursor++] : nullptr;
            DrillScoreRow row = rowFromAlignment(a, t, target, sw.wordAt(i));
            // A sound of a word left out scores what the word does wherever it is shown, and says so.
            if (unsaid != leftOut.end() && row.note.kind == DrillNoteKind::missed) {
                // The kind has to be worked out again after the score changes, or it would still
                // reflect the absent score. Only missed rows are changed; a measured or
                // unobservable sound keeps its own verdict.
                row.score = t.leftOutWordScore(unsaid->second);
                row.kind = kindForScore(row.score, t);
                row.note = {DrillNoteKind::leftOut};
            }
            if (const auto w = windows.find(int(i)); w != windows.end() && !row.leftOut())
                row.window = w->second;
            rows.append(row);
        }
    }
    return rows;
}

// Judges the phone at position j of word i by the phone heard at the same position, so the
// comparison is purely positional and knows nothing of added or dropped sounds earlier in the
// word.
DrillScoreRow rowFromWordEvidence(qsizetype j, const PronunciationScoreThresholds& t,
                                  const AnalyzeResponse& analysis, const QString& language,
                                  const QString& target, const QString& word, qsizetype i) {
    const QStringList& heardWords = analysis.transcript.actualWordIpas;
    const QString heard = i < heardWords.size() ? heardWords[i] : QString();
    // No heard IPA for the word is not held against the speaker as a miss: the row gets a middle
    // score and says there is no evidence.
    if (heard.trimmed().isEmpty())
        return {target, word, {DrillNoteKind::noEvidence}, 68, kindForScore(68, t), false};
    const QStringList segs = splitIpa(heard);
    // The heard word has fewer phones than the expected one, so nothing stands at this position.
    if (j >= segs.size()) return unmeasured(target, word, t);
    const QString& h = segs[j];
    int score = 0;
    DrillNote note;
    if (sameLearnerToken(target, h, language)) {
        score = 92;
        note = {DrillNoteKind::landed};
    } else if (cannotName(language, target, h)) {
        score = 68;
        note = {DrillNoteKind::cannotName};
    } else {
        // Hearing the target elsewhere in the word earns 72 instead of 52. For ɹ at position 0,
        // heard "wɛd" gives 52 and heard "ɛɹd" gives 72.
        score = segs.contains(target) ? 72 : 52;
        note = {DrillNoteKind::heardFor, h, slashed(target)};
    }
    return {target, word, note, score, kindForScore(score, t), false};
}

QList<DrillScoreRow> fallbackScoreRows(const AnalyzeResponse& analysis, const PronunciationScoreThresholds& t,
                                       const DrillSentence& sentence, const QString& language,
                                       const QString& target) {
    const auto sw = sentenceWords(sentence);
    QList<DrillScoreRow> rows;
    for (qsizetype i = 0; i < sw.ipa.size(); ++i) {
        const QString word = sw.wordAt(i);
        const QStringList segs = splitIpa(sw.ipa[i]);
        for (qsizetype j = 0; j < segs.size(); ++j) {
            if (segs[j] != target) continue;
            // A marker for the word takes precedence; the heard word IPA is consulted only where
            // there is none.
            if (const Marker* m = markerForWord(analysis.accentMarkers, int(i), word, language)) {
                const QString heard = substitutionFor(*m, target);
                const auto [score, note] = markerVerdict(sameLearnerToken(target, heard, language),
                                                         cannotName(language, target, heard), *m);
                rows.append({target, word, note, score, kindForScore(score, t), false});
            } else {
                rows.append(rowFromWordEvidence(j, t, analysis, language, target, word, i));
            }
        }
    }
    if (!rows.isEmpty()) return rows;
    // The target is not in the sentence: judge what the engine heard differently instead.
    for (qsizetype k = 0; k < std::min<qsizetype>(6, analysis.accentMarkers.size()); ++k) {
        // At most six markers become rows here, each under its own expected phone instead of the
        // drill's target.
        const Marker& m = analysis.accentMarkers[k];
        const QString heard = substitutionFor(m, target);
        // The arguments are in the opposite order to substitutionFor, so this yields the expected
        // phone where that yields the heard one.
        const QString expected =
            firstDifferent(QString::fromStdString(m.expectedIpa), QString::fromStdString(m.actualIpa))
                .value_or(target);
        const auto [score, note] = markerVerdict(sameLearnerToken(expected, heard, language),
                                                 cannotName(language, expected, heard), m);
        rows.append({expected, QString::fromStdString(m.word), note, score, kindForScore(score, t), false});
    }
    return rows;
}

// Builds the spoken strip by copying each expected segment and changing only its label, kind and
// expected phone. Count, order and positions stay the same, so the two strips line up.
std::vector<PhoSeg> userSegs(const std::vector<PhoSeg>& expected, const QList<Marker>& markers,
                             const QString& target, const QString& language) {
    std::vector<PhoSeg> out;
    for (const auto& seg : expected) {
        const Marker* marker = nullptr;
        const QString lower = lowerCaseIn(seg.word.value_or(QString()), language);
        // Segments carry a word but no word index, so markers are matched by spelling and a
        // repeated word gets the same first marker each time.
        for (const auto& m : markers)
            if (lowerCaseIn(QString::fromStdString(m.word), language) == lower) {
                marker = &m;
                break;
            }
        PhoSeg s = seg;
        if (!marker) {
            // The target starts as near in the expected strip; with no marker against its word it
            // is taken as said well.
            if (seg.label == target) s.kind = PhoSegKind::ok;
            out.push_back(s);
            continue;
        }
        // A marker speaks for the target and for the phones in its expected IPA; other phones of
        // the word are left as expected.
        if (seg.label != target && !QString::fromStdString(marker->expectedIpa).contains(seg.label)) {
            out.push_back(s);
            continue;
        }
        const QString heard = substitutionFor(*marker, seg.label);
        s.expected = seg.label;
        if (sameLearnerToken(seg.label, heard, language)) {
            s.kind = PhoSegKind::ok;
            s.label = heard;
        } else if (cannotName(language, seg.label, heard)) {
            // The decoder cannot tell what was said, so no heard label is shown; the expected
            // phone was stored above.
            s.kind = PhoSegKind::muted;
            s.label = QString();
        } else {
            s.kind = marker->editDistance < 3 ? PhoSegKind::near : PhoSegKind::off;
            s.label = heard;
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace

// Allows 720 ms a word, 180 ms more for each target sound and 1200 ms on top. Five words with
// three targets give 3600 + 540 + 1200 = 5340 ms. One word with one target gives 2100 ms and is
// raised to the 3500 ms minimum.
std::chrono::milliseconds targetTakeDurationForSentence(const DrillSentence& sentence) {
    const auto words =
        sentence.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
    qsizetype targets = 0;
    for (const auto& piece : ipaWords(sentence.ipa))
        for (const auto& seg : splitIpa(piece))
            if (sentence.targetPhonemes.contains(seg)) ++targets;
    const qint64 ms = qint64(words) * 720 + qint64(targets) * 180 + 1200;
    return std::chrono::milliseconds(std::clamp<qint64>(ms, 3500, 9000));
}

// Maps the ASCII g, colon and apostrophe to the IPA letter, length mark and stress mark, so that
// typed and proper IPA compare equal.
QString canonicalizeIpa(const QString& ipa) {
    QString out = ipa;
    out.replace(QLatin1Char('g'), QChar(0x0261));
    out.replace(QLatin1Char(':'), QChar(0x02D0));
    out.replace(QLatin1Char('\''), QChar(0x02C8));
    return out;
}

// Cuts IPA into phones, each a base letter or known pair with the marks that follow it; spaces and
// stress marks are dropped. "ˈtʃiːz" gives tʃ, iː and z. Working on code points keeps an index
// from landing inside a surrogate pair.
QStringList splitIpa(const QString& ipa) {
    const QList<uint> ucs = canonicalizeIpa(ipa).toUcs4();
    const std::u32string cps(ucs.begin(), ucs.end());
    QStringList out;
    std::size_t i = 0;
    while (i < cps.size()) {
        const char32_t c = cps[i];
        // A mark met here has no base letter before it, so it is dropped.
        if (isSpace(c) || isStress(c) || isMark(c)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        for (const auto& pair : kPairs)
            if (cps.compare(i, 2, pair) == 0) {
                end = i + 2;
                break;
            }
        // Stress marks also pass isMark, so without the second test the stress of the next
        // syllable would be glued to this phone.
        while (end < cps.size() && isMark(cps[end]) && !isStress(cps[end])) {
            // A tie bar joins the next letter too, so t͡ʃ stays one phone; the loop then goes on
            // to collect marks after that letter.
            const bool tie = cps[end] == 0x035C || cps[end] == 0x0361;
            ++end;
            if (tie && end < cps.size() && !isSpace(cps[end]) && !isStress(cps[end])) ++end;
        }
        out.append(fromCodePoints(cps.substr(i, end - i)));
        i = end;
    }
    return out;
}

// One listed character is enough, so a phone that merely carries one of the listed combining marks
// counts as well.
bool isUnobservablePhone(const QString& phone) {
    static const QString kUnobservable = QStringLiteral("ɝɤɦɧʏ˥˦˧˨˩\u032F\u0348");
    for (const QChar c : phone)
        if (kUnobservable.contains(c)) return true;
    return false;
}

QStringList drillSentenceWords(const QString& text) {
    return writtenWords(text);
}

std::vector<PhoSeg> segsFromSentence(const DrillSentence& sentence, const QString& target) {
    const auto sw = sentenceWords(sentence);
    std::vector<PhoSeg> raw;
    std::vector<double> weights;
    for (qsizetype i = 0; i < sw.ipa.size(); ++i) {
        const QString word = sw.wordAt(i);
        const QStringList segs = splitIpa(sw.ipa[i]);
        for (qsizetype j = 0; j < segs.size(); ++j) {
            // The target starts as near to stand out from the other phones, and the last field
            // flags the first phone of a word.
            raw.push_back({segs[j], 0, 0, segs[j] == target ? PhoSegKind::near : PhoSegKind::ok, std::nullopt,
                           word, j == 0});
            weights.push_back(1);
        }
        // A narrow muted gap separates words; none follows the last, so the strip ends on a phone.
        if (i + 1 < sw.ipa.size()) {
            raw.push_back({QStringLiteral(" "), 0, 0, PhoSegKind::muted, std::nullopt, word, false});
            weights.push_back(0.35);
        }
    }
    double total = 0;
    for (const double w : weights) total += w;
    double before = 0;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        // Turns weights into fractions of the strip. Words of two phones and one phone weigh 3.35
        // in all, so the gap runs from about 0.60 to 0.70. Each end is computed from the same
        // running sum as the next start, leaving no cracks. An empty sentence never reaches the
        // division.
        raw[k].start = before / total;
        before += weights[k];
        raw[k].end = before / total;
    }
    return raw;
}

std::optional<int> drillMedianOverall(const QList<DrillScoreRow>& rows) {
    std::vector<int> scores;
    for (const auto& r : rows)
        if (!r.unobservable) scores.push_back(r.score);
    // Nothing measurable is unscored, never 0.
    if (scores.empty()) return std::nullopt;
    std::sort(scores.begin(), scores.end());
    const std::size_t n = scores.size();
    // An even count averages the middle two and rounds halves up: 70 and 75 give 73.
    const double median = n % 2 ? scores[n / 2] : std::round((scores[n / 2 - 1] + scores[n / 2]) / 2.0);
    return std::clamp(int(median), 0, 100);
}

DrillScoreModel scoreDrillAttempt(const FeedbackDisplayProfile& policy, const AnalyzeResponse& analysis,
                                  const DrillSentence& sentence, const QString& languageCode,
                                  const QString& targetPhoneme) {
    // Rows and segments are matched to the target by plain string equality, so it is normalised
    // once before anything uses it.
    const QString target = normalizePhonemeSymbol(targetPhoneme);
    DrillScoreModel model;
    model.expectedSegs = segsFromSentence(sentence, target);
    // Needs the expected segments from the step above, since it copies them.
    model.userSegs = userSegs(model.expectedSegs, analysis.accentMarkers, target, languageCode);
    const QList<PhonemeAlignment> alignments = phonemeAlignmentsFromAnalyze(analysis);
    const PronunciationScoreThresholds thresholds = drillSoundThresholds(policy.thresholds);
    model.rows = alignments.isEmpty()
                     ? fallbackScoreRows(analysis, thresholds, sentence, languageCode, target)
                     : gopScoreRows(alignments, analysis, thresholds, sentence, target);
    QList<DrillScoreRow> targetRows;
    for (const auto& r : model.rows)
        if (r.phoneme == target) targetRows.append(r);
    // Rows for the target decide the overall score. When the sentence lacks the target, the rows
    // made from markers stand in; with no measurable row the score stays empty.
    model.overall = drillMedianOverall(targetRows.isEmpty() ? model.rows : targetRows);
    return model;
}

}  // namespace tarvello::app
