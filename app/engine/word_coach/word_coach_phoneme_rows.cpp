#include "engine/word_coach/word_coach_phoneme_rows.hpp"

#include <algorithm>

#include "engine/scoring/alignment_confirmation.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/scoring/phoneme_equivalence.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "engine/takes/word_normalization.hpp"

namespace tarvello::app {
namespace {

QString symbolOf(const PhonemeToken& token) {
    return QString::fromStdString(token.symbol);
}

bool sameSound(const PhonemeAlignment& row, const std::string& symbol) {
    return normalizeExpectedIpa(row.ipa.toStdString()) == normalizeExpectedIpa(symbol);
}

// A phone the word was said without, where no row of its own says more: it shows as missed.
PhonemeAlignment missedAlignment(const QString& expectedSymbol) {
    PhonemeAlignment a;
    a.ipa = expectedSymbol;
    a.scoreable = false;
    a.reason = QStringLiteral("absent");
    return a;
}

WordCoachPhoneme insertedRow(const PhonemeToken& heard) {
    WordCoachPhoneme row;
    row.heard = symbolOf(heard);
    row.kind = PhonemeKind::extra;
    row.stressed = heard.stressed;
    return row;
}

}  // namespace

PhonemeAlignment _scoreOnlyAlignment(const QString& expectedSymbol, int score) {
    PhonemeAlignment a;
    a.wordIndex = 0;
    a.ipa = expectedSymbol;
    a.score = std::clamp(score, 0, 100);
    a.scoreable = true;
    return a;
}

std::optional<PhonemeKind> _kindForTrustedScore(const std::optional<PhonemeAlignment>& alignment,
                                                const PronunciationScoreThresholds& thresholds) {
    if (!alignment || !alignment->scoreable || !alignment->score) return std::nullopt;
    switch (pronunciationScoreBandFor(alignment->score, true, thresholds)) {
        case PronunciationScoreBand::good:
            return PhonemeKind::match;
        case PronunciationScoreBand::near:
            return PhonemeKind::extra;
        case PronunciationScoreBand::off:
            return PhonemeKind::differ;
        case PronunciationScoreBand::unscored:
            break;
    }
    return std::nullopt;
}

WordCoachPhoneme _phonemeFor(const std::optional<PhonemeToken>& heard,
                             const std::optional<PhonemeAlignment>& alignment, const PhonemeToken& expected,
                             bool preserveLength, const QString& language,
                             const PronunciationScoreThresholds& thresholds) {
    PhonemeKind diffKind = expected.kind;
    if (diffKind == PhonemeKind::match && heard) diffKind = heard->kind;
    const std::optional<PhonemeKind> trusted = _kindForTrustedScore(alignment, thresholds);

    WordCoachPhoneme row;
    row.expected = symbolOf(expected);
    row.alignment = alignment;
    row.stressed = expected.stressed;

    if (heard && diffKind == PhonemeKind::differ &&
        decoderWitnessCannotNameSubstitution(language.toStdString(), expected.symbol, heard->symbol)) {
        // The decoder cannot tell these apart for the language: no wrong phone is shown.
        row.kind = trusted.value_or(PhonemeKind::match);
        return row;
    }
    const bool lengthOnly = preserveLength && heard && isLengthOnlyDifference(expected.symbol, heard->symbol);
    if (!lengthOnly && diffKind != PhonemeKind::match &&
        _alignmentConfirmsExpected(expected.symbol, alignment, thresholds)) {
        row.heard = row.expected;
        row.kind = trusted.value_or(PhonemeKind::match);
        return row;
    }
    row.heard = heard ? symbolOf(*heard) : QString();
    row.kind = diffKind == PhonemeKind::match && trusted ? *trusted : diffKind;
    row.diffMatched = diffKind == PhonemeKind::match;
    return row;
}

QList<WordCoachPhoneme> _phonemesFor(const QString& heardIpa, const QList<PhonemeAlignment>& alignments,
                                     const QString& expectedIpa, const QString& language,
                                     const PhonemeRowOptions& options) {
    const PhonemeDiff diff = diffPhonemes(heardIpa.toStdString(), expectedIpa.toStdString(),
                                          language.toStdString(), options.preserveLength);
    QList<WordCoachPhoneme> rows;
    const auto alignmentAt = [&](std::size_t i) -> std::optional<PhonemeAlignment> {
        if (i < static_cast<std::size_t>(alignments.size())) return alignments[static_cast<qsizetype>(i)];
        return std::nullopt;
    };

    if (options.allEvidenceUntrusted) {
        rows.reserve(static_cast<qsizetype>(diff.expected.size()));
        for (std::size_t i = 0; i < diff.expected.size(); ++i) {
            WordCoachPhoneme row;
            row.expected = symbolOf(diff.expected[i]);
            row.alignment = alignmentAt(i);
            row.stressed = diff.expected[i].stressed;
            rows.append(std::move(row));
        }
        return rows;
    }
    if (diff.expected.empty()) {
        rows.reserve(alignments.size());
        for (const PhonemeAlignment& a : alignments) {
            WordCoachPhoneme row;
            row.expected = a.ipa;
            row.heard = a.ipa;
            row.alignment = a;
            rows.append(std::move(row));
        }
        return rows;
    }

    const std::map<std::size_t, std::size_t> paired = pairedHeardTokenIndexesByExpectedIndex(diff);
    const std::vector<AlignmentOfExpected> own = alignmentsOfExpectedPhones(diff, paired, alignments);
    rows.reserve(static_cast<qsizetype>(diff.expected.size() + diff.heard.size()));
    std::size_t cursor = 0;
    const auto insertionsUpTo = [&](std::size_t end) {
        for (; cursor < end && cursor < diff.heard.size(); ++cursor)
            if (diff.heard[cursor].kind == PhonemeKind::extra) rows.append(insertedRow(diff.heard[cursor]));
    };
    for (std::size_t i = 0; i < diff.expected.size(); ++i) {
        const PhonemeToken& expected = diff.expected[i];
        std::optional<PhonemeToken> heard;
        if (const auto p = paired.find(i); p != paired.end() && p->second < diff.heard.size()) {
            insertionsUpTo(p->second);
            heard = diff.heard[p->second];
            cursor = p->second + 1;
        }
        std::optional<PhonemeAlignment> alignment = own[i].row;
        if (!alignment) {
            const auto score = options.targetPhonemeScores.find(symbolOf(expected));
            if (score != options.targetPhonemeScores.end())
                alignment = _scoreOnlyAlignment(symbolOf(expected), score->second);
        }
        if (!alignment && options.wordLeftOut) {
            alignment = missedAlignment(symbolOf(expected));
        } else if (!alignment && own[i].soundMatched) {
            // No row stands for this phone: a sound said as another scores as a wrong sound, a
            // sound left out shows as missed.
            if (heard && heard->kind == PhonemeKind::differ &&
                !decoderWitnessCannotNameSubstitution(language.toStdString(), expected.symbol, heard->symbol))
                alignment = _scoreOnlyAlignment(symbolOf(expected), options.thresholds.wrongSoundCapFloor);
            else if (!heard && expected.kind == PhonemeKind::extra)
                alignment = missedAlignment(symbolOf(expected));
        }
        rows.append(
            _phonemeFor(heard, alignment, expected, options.preserveLength, language, options.thresholds));
    }
    insertionsUpTo(diff.heard.size());
    return rows;
}

std::vector<AlignmentOfExpected> alignmentsOfExpectedPhones(const PhonemeDiff& diff,
                                                            const std::map<std::size_t, std::size_t>& paired,
                                                            const QList<PhonemeAlignment>& alignments) {
    const std::size_t n = diff.expected.size();
    const auto m = static_cast<std::size_t>(alignments.size());
    const auto rowAt = [&](std::size_t r) -> const PhonemeAlignment& {
        return alignments[static_cast<qsizetype>(r)];
    };
    std::vector<AlignmentOfExpected> out(n);
    // The longest run of rows that name the expected phones in order.
    std::vector<std::vector<int>> best(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t r = m; r-- > 0;)
            best[i][r] = sameSound(rowAt(r), diff.expected[i].symbol)
                             ? best[i + 1][r + 1] + 1
                             : std::max(best[i + 1][r], best[i][r + 1]);
    if (best[0][0] == 0) {
        // No row names a sound of the word: they stand for the expected phones by position.
        for (std::size_t i = 0; i < n && i < m; ++i) out[i].row = rowAt(i);
        return out;
    }
    std::vector<std::optional<std::size_t>> rowOf(n);
    for (std::size_t i = 0, r = 0; i < n && r < m;) {
        if (sameSound(rowAt(r), diff.expected[i].symbol) && best[i][r] == best[i + 1][r + 1] + 1) {
            rowOf[i++] = r++;
        } else if (best[i + 1][r] >= best[i][r + 1]) {
            ++i;
        } else {
            ++r;
        }
    }
    // A phone left between two named ones takes the one row left between theirs, a row in another
    // notation, unless that row is the sound heard in its place.
    for (std::size_t i = 0; i < n; ++i) {
        out[i].soundMatched = true;
        if (rowOf[i]) {
            out[i].row = rowAt(*rowOf[i]);
            continue;
        }
        std::size_t before = 0, after = m;
        for (std::size_t k = i; k-- > 0;)
            if (rowOf[k]) {
                before = *rowOf[k] + 1;
                break;
            }
        std::size_t unnamedBetween = 0;
        for (std::size_t k = i + 1; k < n; ++k) {
            if (rowOf[k]) {
                after = *rowOf[k];
                break;
            }
            ++unnamedBetween;
        }
        if (unnamedBetween > 0 || after != before + 1) continue;
        const auto p = paired.find(i);
        const PhonemeToken* heard =
            p != paired.end() && p->second < diff.heard.size() ? &diff.heard[p->second] : nullptr;
        if (!heard || sameSound(rowAt(before), heard->symbol)) continue;
        out[i].row = rowAt(before);
    }
    return out;
}

}  // namespace tarvello::app
