/*
 * Builds the Mandarin notation line of a word and puts stress marks on a phoneme diff. The line
 * has two sources, a stored tone analysis and the lexicon; both are reduced to the same syllable
 * records and go through one builder with one IPA function. The presentation function picks
 * between them, while the stress marking stands apart and works on the diff alone. Nothing is kept
 * between calls.
 */
#include "tone/mandarin_target_notation.hpp"

#include "tarvello_mandarin_readings/mandarin_ipa.hpp"
#include "tone/pinyin_annotation.hpp"
#include "tone/tone_targets.hpp"

namespace tarvello::app {

QString mandarinBroadSyllableIpa(const QString& pinyin, int tone) {
    return mandarin::mandarinSyllableIpa(pinyin, tone);
}

std::optional<MandarinTargetNotation> mandarinNotationFromToneAnalysis(
    const std::optional<ToneAnalysis>& analysis) {
    if (!analysis || analysis->unavailableReason || analysis->syllables.isEmpty()) return std::nullopt;
    QList<MandarinSyllableRecord> records;
    for (const ToneSyllableObservation& syllable : analysis->syllables) {
        // The surface tone goes into both the marked pinyin and the record's tone, so the two
        // cannot disagree.
        const ToneTarget& target = syllable.target;
        records.append(
            {target.pinyin, pinyinWithToneMark(target.pinyin, target.surfaceTone), target.surfaceTone});
    }
    return MandarinTargetNotation::fromSyllables(records, mandarinBroadSyllableIpa);
}

std::optional<MandarinTargetNotation> resolveMandarinNotation(const QString& word,
                                                              const MandarinLexicon& lexicon) {
    QString han;
    // Goes by UTF-16 unit, so besides punctuation and Latin letters it drops characters beyond
    // U+FFFF, whose surrogate halves lie above 0x9FFF.
    for (QChar c : word) {
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) han += c;
    }
    if (han.isEmpty()) return std::nullopt;
    const QList<PinyinAnnotation> annotations = pinyinAnnotationsFor(word, lexicon);
    const QList<ToneTarget> targets = toneTargetsFor(word, lexicon).targets();
    QString annotated;
    for (const PinyinAnnotation& annotation : annotations) annotated += annotation.hanzi;
    // The annotated characters joined must equal the Han text exactly: if one of three has no
    // annotation, there is no line at all rather than one with a syllable short. The check also
    // makes `targets.front()` below valid, since both lists are then non-empty and equally long.
    if (annotations.isEmpty() || annotated != han || targets.size() != annotations.size())
        return std::nullopt;
    // A longer word skips this test; a lone character has no neighbours to settle its reading.
    if (annotations.size() == 1 &&
        (targets.front().confidence < kPackageConfidence || lexicon.hasPolyphoneRuleFor(han))) {
        return std::nullopt;
    }
    QList<MandarinSyllableRecord> records;
    for (const PinyinAnnotation& annotation : annotations) {
        records.append({annotation.pinyin, pinyinWithToneMark(annotation.pinyin, annotation.surfaceTone),
                        annotation.surfaceTone});
    }
    return MandarinTargetNotation::fromSyllables(records, mandarinBroadSyllableIpa);
}

LearnerIpaPresentation learnerIpaPresentationForWord(
    const QString& languageCode, const MandarinLexicon* lexicon, const QString& expectedIpa,
    const QString& heardIpa, const QString& word, const std::optional<ToneAnalysis>& persistedToneAnalysis) {
    std::optional<MandarinTargetNotation> notation;
    if (isMandarinTargetLanguage(std::optional(languageCode))) {
        notation = mandarinNotationFromToneAnalysis(persistedToneAnalysis);
        // The lexicon is a fallback and may be null; then the presentation is built without a
        // line.
        if (!notation && lexicon != nullptr) notation = resolveMandarinNotation(word, *lexicon);
    }
    return LearnerIpaPresentation::forWord(languageCode, expectedIpa, heardIpa, std::move(notation));
}

PhonemeDiff learnerIpaDiffForDisplay(const PhonemeDiff& diff, const StressDisplay& display) {
    const std::map<std::size_t, std::size_t> pairs = pairedHeardTokenIndexesByExpectedIndex(diff);
    // A missing or negative index, or an expected token with no heard partner, gives nothing, so
    // no heard token is marked for it.
    const auto pairedHeard = [&](const std::optional<int>& expectedIndex) -> std::optional<std::size_t> {
        if (!expectedIndex || *expectedIndex < 0) return std::nullopt;
        const auto found = pairs.find(std::size_t(*expectedIndex));
        return found == pairs.end() ? std::nullopt : std::optional(found->second);
    };
    const std::optional<std::size_t> spokenHeard = pairedHeard(display.spokenPhonemeIndex);
    const std::optional<std::size_t> unmeasuredHeard = pairedHeard(display.unmeasuredPhonemeIndex);
    PhonemeDiff out;
    for (std::size_t i = 0; i < diff.expected.size(); ++i) {
        // Stress flags already in `diff` are not carried over; an index past the end marks
        // nothing.
        const bool stressed = display.expectedPhonemeIndex && *display.expectedPhonemeIndex >= 0 &&
                              std::size_t(*display.expectedPhonemeIndex) == i;
        out.expected.push_back({diff.expected[i].symbol, diff.expected[i].kind, stressed, false});
    }
    for (std::size_t i = 0; i < diff.heard.size(); ++i) {
        // An empty optional equals no index. If expected token 2 is the spoken one and is paired
        // with heard token 3, only heard token 3 gets the stress flag.
        out.heard.push_back(
            {diff.heard[i].symbol, diff.heard[i].kind, spokenHeard == i, unmeasuredHeard == i});
    }
    return out;
}

}  // namespace tarvello::app
