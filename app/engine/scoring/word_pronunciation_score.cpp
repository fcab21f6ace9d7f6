/*
 * Turns phoneme alignments and the difference between heard and expected IPA into a word score
 * with its reasons. The take-level function groups evidence by word index and calls the IPA-level
 * function for each word, which cleans the input, counts mismatches and dropped sounds, and hands
 * the counts to the scoring core. The core picks a base score, and the result is the minimum of
 * that base and the caps that apply. The breakdown keeps the caps beside the score, so its
 * explanation can be built later without the evidence.
 */
#include "engine/scoring/word_pronunciation_score.hpp"

#include <QString>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/scoring/alignment_confirmation.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/scoring/ipa_text.hpp"
#include "engine/takes/word_normalization.hpp"

namespace tarvello::app {
namespace {

int clampScore(int v) {
    return std::clamp(v, 0, 100);
}

// Empty entries are ignored rather than treated as 0, so a cap that does not apply cannot lower a
// score. The result is empty only when no entry has a value.
std::optional<int> minOf(std::initializer_list<std::optional<int>> values) {
    std::optional<int> out;
    for (const auto& v : values)
        if (v && (!out || *v < *out)) out = *v;
    return out;
}

// Looks the alignment up by position, so the alignments must run parallel to the expected phonemes
// of the diff. An index past their end confirms nothing.
bool confirmsExpected(const QList<PhonemeAlignment>& alignments, std::size_t i, const std::string& phone,
                      const PronunciationScoreThresholds& t) {
    if (i >= static_cast<std::size_t>(alignments.size())) return false;
    return _alignmentConfirmsExpected(phone, alignments[static_cast<qsizetype>(i)], t);
}

struct MismatchCounts {
    int mismatches = 0;
    int dropped = 0;
};

// Walks the expected side only, so a sound that was heard in addition does not count here. Each
// target that is not a match is a mismatch unless one of the excuses below applies, and their
// order matters because a pure length error may not use the alignment's excuse.
MismatchCounts countMismatches(const PhonemeDiff& diff, const QList<PhonemeAlignment>& alignments,
                               const NearEquivalence& nearEquivalent,
                               const std::optional<std::string>& locale, bool preserveLength,
                               const PronunciationScoreThresholds& t) {
    MismatchCounts out;
    // Pairing is needed only by the locale, near-equivalence and length checks; without them the
    // map stays empty and no target has a heard partner.
    const bool pair = locale.has_value() || static_cast<bool>(nearEquivalent) || preserveLength;
    std::map<std::size_t, PhonemeToken> paired;
    if (pair) paired = pairedHeardTokensByExpectedIndex(diff);
    for (std::size_t i = 0; i < diff.expected.size(); ++i) {
        const PhonemeToken& target = diff.expected[i];
        // An expected sound left without a counterpart is dropped unless its alignment confirms
        // it. Unconfirmed, it also reaches the mismatch count below, so it feeds both the
        // wrong-sound and the missed-sound cap.
        if (target.kind == PhonemeKind::extra && !confirmsExpected(alignments, i, target.symbol, t))
            ++out.dropped;
        if (target.kind == PhonemeKind::match) continue;
        const auto heardIt = paired.find(i);
        const PhonemeToken* heard = heardIt == paired.end() ? nullptr : &heardIt->second;
        const bool differPaired = target.kind == PhonemeKind::differ && heard;
        // For such a pair in this locale the heard symbol is no evidence of a substitution, so it
        // is passed over before the alignment is consulted.
        if (locale && differPaired &&
            decoderWitnessCannotNameSubstitution(*locale, target.symbol, heard->symbol))
            continue;
        // True when the two symbols differ only in the length marks U+02D0 and U+02D1, as "a" and
        // "aː" do. Such a pair cannot be excused by a high alignment score, though
        // near-equivalence can still excuse it.
        const bool pureLengthError =
            preserveLength && heard && !target.symbol.empty() && !heard->symbol.empty() &&
            target.symbol != heard->symbol &&
            QString::fromStdString(target.symbol).remove(QChar(0x02D0)).remove(QChar(0x02D1)) ==
                QString::fromStdString(heard->symbol).remove(QChar(0x02D0)).remove(QChar(0x02D1));
        if (!pureLengthError && confirmsExpected(alignments, i, target.symbol, t)) continue;
        if (differPaired && nearEquivalent && nearEquivalent(target.symbol, heard->symbol)) continue;
        ++out.mismatches;
    }
    return out;
}

}  // namespace

// A confirmation needs a scoreable alignment, a score of at least goodScore (85 by default, so 84
// is not enough) and the same phone once both sides are normalised. An alignment that scored well
// for another phone therefore confirms nothing.
bool _alignmentConfirmsExpected(const std::string& expectedPhone, const std::optional<PhonemeAlignment>& a,
                                const PronunciationScoreThresholds& t) {
    return a && a->scoreable && a->score && *a->score >= t.goodScore &&
           normalizeExpectedIpa(a->ipa.toStdString()) == normalizeExpectedIpa(expectedPhone);
}

int roundedScore(double value) {
    return clampScore(static_cast<int>(std::lround(value)));
}

// Slides the cap from ceiling down to floor as the affected share grows, reaching the floor at
// fullCapShare. With the default wrong-sound values, 1 of 8 phonemes is 0.125 / 0.5 = 0.25 of the
// way, so 79 - 25 * 0.25 = 72.75 gives 73, and 4 of 8 gives 54.
std::optional<int> PronunciationScoreThresholds::_capForAffectedShare(int affected, int floor, int ceiling,
                                                                      int total) const {
    // Empty means no cap at all, which differs from a cap at the ceiling.
    if (affected < 1) return std::nullopt;
    if (floor >= ceiling) return floor;
    double share = 1.0;
    // A fullCapShare of 0 or less skips the division and leaves the share at 1, so one affected
    // phoneme is enough for the floor. A total of 0 counts as 1.
    if (fullCapShare > 0) share = std::clamp(affected / double(std::max(total, 1)) / fullCapShare, 0.0, 1.0);
    const int cap = static_cast<int>(std::lround(ceiling - (ceiling - floor) * share));
    return std::clamp(cap, floor, ceiling);
}

int PronunciationScoreThresholds::leftOutWordScore(std::optional<int> engineWordScore) const {
    return clampScore(engineWordScore.value_or(absentScore));
}

std::optional<int> PronunciationScoreThresholds::capForMismatchCount(int count, int phonemeCount) const {
    return _capForAffectedShare(count, wrongSoundCapFloor, evidenceCapCeiling, phonemeCount);
}

// Bottoms out at absentScore, the same value leftOutWordScore uses when the engine gave no score,
// so by default a word missing half its sounds is held to what a left-out word gets.
std::optional<int> PronunciationScoreThresholds::capForAbsentPhonemes(int count, int phonemeCount) const {
    return _capForAffectedShare(count, absentScore, evidenceCapCeiling, phonemeCount);
}

std::optional<int> PronunciationScoreThresholds::applyWordEvidenceCaps(std::optional<int> baseScore,
                                                                       int absentCount, bool hasStressMistake,
                                                                       std::optional<int> weakOrEngineCap,
                                                                       int mismatchCount,
                                                                       int phonemeCount) const {
    const std::optional<int> stress = hasStressMistake ? std::optional<int>(stressMistakeCap) : std::nullopt;
    // The base takes part like any cap, so without a base the lowest cap becomes the score. The
    // result is empty only when there is neither.
    return minOf({baseScore, capForMismatchCount(mismatchCount, phonemeCount), weakOrEngineCap, stress,
                  capForAbsentPhonemes(absentCount, phonemeCount)});
}

std::string wordScoreCapLabel(WordScoreCapKind kind) {
    switch (kind) {
        case WordScoreCapKind::wrongSound:
            return "Wrong sound";
        case WordScoreCapKind::missedSound:
            return "Missed sound";
        case WordScoreCapKind::weakSound:
            return "Weak sound";
        case WordScoreCapKind::stress:
            return "Stress";
        case WordScoreCapKind::engineWord:
            return "Different word heard";
    }
    return {};
}

bool isEvidenceCap(WordScoreCapKind kind) {
    return kind != WordScoreCapKind::weakSound;
}

std::vector<WordScoreCap> WordPronunciationScoreBreakdown::activeCaps() const {
    std::vector<WordScoreCap> caps;
    // This order decides ties: the stable sort below keeps it for caps of equal value.
    const std::pair<WordScoreCapKind, std::optional<int>> built[] = {
        {WordScoreCapKind::wrongSound, wrongSoundCap},
        {WordScoreCapKind::missedSound, missedSoundCap},
        {WordScoreCapKind::weakSound, weakSoundCap},
        {WordScoreCapKind::engineWord, engineWordCap},
        {WordScoreCapKind::stress, stressCap}};
    for (const auto& [kind, value] : built)
        if (value) caps.push_back({kind, *value});
    std::stable_sort(caps.begin(), caps.end(),
                     [](const WordScoreCap& a, const WordScoreCap& b) { return a.value < b.value; });
    if (!score) return caps;
    std::vector<WordScoreCap> kept;
    // The score is a minimum over the caps, so reaching the weak-sound cap means being equal to
    // it. Evidence caps stay listed even when a lower value set the score.
    for (const WordScoreCap& c : caps)
        if (isEvidenceCap(c.kind) || *score >= c.value) kept.push_back(c);
    return kept;
}

std::string WordPronunciationScoreBreakdown::conciseExplanation() const {
    if (!score) return "Word score: not scoreable.";
    const std::vector<WordScoreCap> caps = activeCaps();
    const std::string head = "Word score " + std::to_string(*score) + " \u2014 ";
    if (caps.empty()) return head + "clear and on target.";
    std::string labels;
    for (const WordScoreCap& c : caps) {
        if (!labels.empty()) labels += ", ";
        labels += QString::fromStdString(wordScoreCapLabel(c.kind)).toLower().toStdString();
    }
    return head + "held back by " + labels + ".";
}

// Averages the scored phonemes, picks the base and then applies the caps. Phoneme scores of 95, 90
// and 60 average 81.67, rounded to 82; with default thresholds the 60 brings a weak-sound cap of
// 65, so the word gets 65 if nothing else is lower.
WordPronunciationScoreBreakdown deriveWordPronunciationScore(const QList<PhonemeAlignment>& alignments,
                                                             std::optional<int> engineWordScore,
                                                             int targetMismatchCount, int phonemeCount,
                                                             const PronunciationScoreThresholds& t,
                                                             const WordScoreCounts& counts) {
    long sum = 0;
    int scored = 0;
    int absent = 0;
    std::optional<int> lowestWeak;
    for (const PhonemeAlignment& a : alignments) {
        // An unscoreable phoneme stays out of the average, and only the reason "absent" makes it
        // count as missed.
        if (!a.scoreable) {
            if (a.reason == QStringLiteral("absent")) ++absent;
            continue;
        }
        // A scoreable phoneme without a score is skipped too, so it does not pull the average
        // towards 0.
        if (!a.score) continue;
        sum += *a.score;
        ++scored;
        if (*a.score < t.nearScore && (!lowestWeak || *a.score < *lowestWeak)) lowestWeak = *a.score;
    }
    std::optional<int> average;
    if (scored > 0) average = roundedScore(double(sum) / scored);

    WordPronunciationScoreBreakdown b;
    // The floor keeps one very weak sound from sinking the word: by default a lowest score of 30
    // caps at 65, while 68 caps at 68.
    if (lowestWeak) b.weakSoundCap = clampScore(std::max(*lowestWeak, t.weakSoundCapFloor));
    std::optional<int> base;
    // The first source available wins: a phoneme average makes the engine's word score and the
    // fallback irrelevant as a base, though the engine score can still return as a cap below.
    if (average) {
        b.source = WordPronunciationScoreSource::phonemeAverage;
        base = average;
    } else if (engineWordScore) {
        b.source = WordPronunciationScoreSource::engineWordScore;
        base = clampScore(*engineWordScore);
    } else if (counts.fallbackScore) {
        b.source = WordPronunciationScoreSource::fallbackScore;
        base = clampScore(*counts.fallbackScore);
    }
    if (engineWordScore) b.engineWordScore = clampScore(*engineWordScore);
    // Takes the larger count instead of the sum, because the diff and the alignments can report
    // the same missing sound.
    const int absentCount = std::max(counts.absentCount, absent);
    const int phonemes = std::max(phonemeCount, 1);
    b.targetMismatchCount = targetMismatchCount;
    b.wrongSoundCap = t.capForMismatchCount(targetMismatchCount, phonemes);
    b.missedSoundCap = t.capForAbsentPhonemes(absentCount, phonemes);
    if (counts.hasStressMistake) b.stressCap = t.stressMistakeCap;
    // The engine's word score limits the result only when another word was heard; otherwise it is
    // just recorded.
    if (counts.differentWordHeard && engineWordScore) b.engineWordCap = clampScore(*engineWordScore);
    const std::optional<int> combined = minOf({b.weakSoundCap, b.engineWordCap});
    // Works out the mismatch, absent and stress caps again from the same inputs as the fields
    // above. A change to one side must be made to the other, or the explanation will no longer fit
    // the score.
    b.score = t.applyWordEvidenceCaps(base, absentCount, counts.hasStressMistake, combined,
                                      targetMismatchCount, phonemes);
    return b;
}

WordPronunciationScoreBreakdown deriveWordScoreFromIpa(const std::string& heardIpaIn,
                                                       const QList<PhonemeAlignment>& alignmentsIn,
                                                       const std::string& expectedIpaIn,
                                                       const NearEquivalence& nearEquivalent,
                                                       const std::optional<std::string>& locale,
                                                       const PronunciationScoreThresholds& t,
                                                       const WordScoreOptions& o) {
    // Language markers are removed from both strings and from the alignments, because a leftover
    // marker would shift the positions that confirmsExpected relies on.
    const std::string heardIpa = stripIpaLanguageMarkers(heardIpaIn);
    const std::string expectedIpa = stripIpaLanguageMarkers(expectedIpaIn);
    QList<PhonemeAlignment> alignments;
    for (const PhonemeAlignment& a : alignmentsIn)
        if (!isIpaLanguageMarker(a.ipa.toStdString())) alignments.append(a);

    // Stands as the count when either IPA string is empty; the diff is then skipped and reports no
    // mismatches or dropped sounds.
    int phonemeCount = static_cast<int>(alignments.size());
    MismatchCounts counts;
    if (!heardIpa.empty() && !expectedIpa.empty()) {
        const PhonemeDiff diff = diffPhonemes(heardIpa, expectedIpa, locale.value_or(""), o.preserveLength);
        // The longer side is the total, so additional heard sounds make each mismatch a smaller
        // share.
        phonemeCount = static_cast<int>(std::max(diff.expected.size(), diff.heard.size()));
        counts = countMismatches(diff, alignments, nearEquivalent, locale, o.preserveLength, t);
    }
    bool differentWord = false;
    if (o.promptWord && o.recognizedWord) {
        const std::string p = normalizeToken(*o.promptWord);
        const std::string r = normalizeToken(*o.recognizedWord);
        // Compares normalised forms, and a side that normalises to nothing is no evidence of a
        // different word.
        differentWord = !p.empty() && !r.empty() && p != r;
    }
    // The braces fill WordScoreCounts by position, so they must follow the order of its fields.
    return deriveWordPronunciationScore(alignments, o.engineWordScore, counts.mismatches, phonemeCount, t,
                                        {counts.dropped, differentWord, o.fallbackScore, o.hasStressMistake});
}

// Scores each word index that occurs in any of the inputs. Prompt word, recognised word and
// fallback score are not set on this path, so it produces neither an engine-word cap nor a
// fallback base.
std::map<int, WordPronunciationScoreBreakdown> deriveWordPronunciationBreakdownsByWordIndex(
    const std::vector<std::string>& heardIpas, const QList<PhonemeAlignment>& alignments,
    const std::vector<std::string>& expectedIpas, const NearEquivalence& nearEquivalent, bool preserveLength,
    const std::string& locale, const PronunciationScoreThresholds& thresholds, int wordCount,
    const TakeWordScoreOptions& options) {
    std::map<int, QList<PhonemeAlignment>> byWord;
    std::vector<int> seenOrder;
    for (const PhonemeAlignment& a : alignments) {
        // A negative index belongs to no word, so the alignment is left out.
        if (a.wordIndex < 0) continue;
        auto [it, inserted] = byWord.try_emplace(a.wordIndex);
        if (inserted) seenOrder.push_back(a.wordIndex);
        it->second.append(a);
    }
    std::set<int> stressed;
    for (const StressMarker& m : options.stressMarkers) stressed.insert(m.wordIndex);

    std::vector<int> order;
    std::set<int> queued;
    // Adds an index once, however many inputs name it. Indexes beyond wordCount still get in
    // through engine scores, alignments or stress markers.
    const auto queue = [&](int index) {
        if (queued.insert(index).second) order.push_back(index);
    };
    for (int i = 0; i < wordCount; ++i) queue(i);
    for (const auto& [index, score] : options.engineWordScores) queue(index);
    for (int index : seenOrder) queue(index);
    for (int index : stressed) queue(index);

    // The IPA lists may be shorter than the set of indexes; a missing entry reads as empty, which
    // makes the scorer skip the diff for that word.
    const auto at = [](const std::vector<std::string>& list, int i) {
        return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                                   : std::string();
    };
    std::map<int, WordPronunciationScoreBreakdown> out;
    for (int index : order) {
        WordScoreOptions o;
        if (const auto e = options.engineWordScores.find(index); e != options.engineWordScores.end())
            o.engineWordScore = e->second;
        o.hasStressMistake = stressed.count(index) > 0;
        o.preserveLength = preserveLength;
        const auto own = byWord.find(index);
        auto b = deriveWordScoreFromIpa(at(heardIpas, index),
                                        own == byWord.end() ? QList<PhonemeAlignment>{} : own->second,
                                        at(expectedIpas, index), nearEquivalent, locale, thresholds, o);
        if (b.score) out.emplace(index, std::move(b));
    }
    return out;
}

}  // namespace tarvello::app
