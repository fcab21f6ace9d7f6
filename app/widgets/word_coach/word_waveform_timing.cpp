#include "widgets/word_coach/word_waveform_timing.hpp"

#include "data/prosody/stress/stress_display.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "tv_viz/viz/waveform_body.hpp"
#include "widgets/review/feedback_display_policy.hpp"

#include <algorithm>

namespace tarvello::app {

namespace {

using viz::PhoSeg;
using viz::PhoSegKind;

struct WordTimingIndexedAlignment {
    qsizetype index = 0;
    PhonemeAlignment alignment;
};

std::vector<WordTimingIndexedAlignment> playableIndexedAlignments(const WordCoachData& data) {
    std::vector<WordTimingIndexedAlignment> out;
    for (qsizetype i = 0; i < data.alignments.size(); ++i)
        if (data.alignments[i].startMs < data.alignments[i].endMs) out.push_back({i, data.alignments[i]});
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.alignment.startMs != b.alignment.startMs) return a.alignment.startMs < b.alignment.startMs;
        return a.alignment.endMs < b.alignment.endMs;
    });
    return out;
}

QString stressLabel(const QString& text, bool stressed, bool unmeasured = false) {
    QString bare = text;
    bare.remove(QChar(0x02C8)).remove(QChar(0x02CC));
    if (bare.isEmpty()) return bare;
    if (stressed) return QChar(0x02C8) + bare;
    if (unmeasured) return QChar(0x02D8) + bare;
    return bare;
}

bool inPhonemes(const WordCoachData& data, qsizetype index) {
    return index >= 0 && index < data.phonemes.size();
}

QString heardLabel(const WordCoachData& data, const WordTimingIndexedAlignment& a,
                   const StressDisplay& stress) {
    QString label = a.alignment.ipa;
    if (inPhonemes(data, a.index)) {
        label = data.phonemes[a.index].heard.trimmed();
        if (label.isEmpty()) label = QStringLiteral("-");
    }
    return stressLabel(label, stress.spokenPhonemeIndex == a.index, stress.unmeasuredPhonemeIndex == a.index);
}

std::optional<QString> expectedLabel(const WordCoachData& data, qsizetype index,
                                     const StressDisplay& stress) {
    if (!inPhonemes(data, index)) return std::nullopt;
    const WordCoachPhoneme& p = data.phonemes[index];
    const QString expected = p.expected.trimmed();
    if (p.kind == PhonemeKind::match || expected.isEmpty() || expected == p.heard.trimmed())
        return std::nullopt;
    return stressLabel(expected, stress.expectedPhonemeIndex == index);
}

PhoSegKind kindForAlignment(const PhonemeAlignment& a, const FeedbackDisplayProfile& profile) {
    switch (phonemeVisualForScore(a.score, profile.thresholds, a.scoreable)) {
        case PhonemeVisual::good:
            return PhoSegKind::ok;
        case PhonemeVisual::near:
            return PhoSegKind::near;
        case PhonemeVisual::off:
            return PhoSegKind::off;
        case PhonemeVisual::unscored:
            break;
    }
    return PhoSegKind::muted;
}

PhoSegKind segKind(const WordCoachData& data, const WordTimingIndexedAlignment& a,
                   const FeedbackDisplayProfile& profile) {
    if (inPhonemes(data, a.index)) {
        const WordCoachPhoneme& p = data.phonemes[a.index];
        if (const auto tuned = kindForTunedMismatch(profile, p.heard, p.expected)) return *tuned;
        if (p.kind != PhonemeKind::match) return PhoSegKind::off;
    }
    return kindForAlignment(a.alignment, profile);
}

// The first code point that is not a stress, length or tie mark, a syllable dot, a space or a
// combining diacritic.
QString baseGlyph(const QString& phoneme) {
    static const std::u32string kSkipped = U"ˈˌːˑ. \u200D\u0361‿";
    for (const char32_t c : phoneme.toStdU32String()) {
        if (kSkipped.find(c) != std::u32string::npos) continue;
        if (c >= 0x0300 && c <= 0x036F) continue;
        return QString::fromUcs4(&c, 1);
    }
    return {};
}

}  // namespace

std::vector<PhoSeg> buildWordCoachUserSegs(const WordCoachData& data, bool showExpectedLabels,
                                           const FeedbackDisplayProfile& profile) {
    const auto playable = playableIndexedAlignments(data);
    const auto start = data.playbackWordStart();
    const auto end = data.playbackWordEnd();
    if (playable.empty() || !start || !end || *start >= *end) return {};
    const qint64 s0 = start->count();
    const qint64 e0 = end->count();
    const double span = static_cast<double>(std::max<qint64>(e0 - s0, 1));
    const auto norm = [&](qint64 t) { return std::clamp(static_cast<double>(t - s0) / span, 0.0, 1.0); };
    const StressDisplay stress = resolveStressDisplay(data.actualStressOrthoIndex, data.expectedIpa,
                                                      data.language, data.stressMarker, data.word);
    std::vector<PhoSeg> segs;
    const auto addFiller = [&](qint64 t1, qint64 t2, bool wordStart) {
        if (t1 >= t2) return false;
        const double f = norm(t1);
        const double g = norm(t2);
        if (!(f < g)) return false;
        segs.push_back(PhoSeg{QString(), f, g, PhoSegKind::ok, std::nullopt, data.word, wordStart});
        return true;
    };
    const bool leadingFiller = addFiller(s0, playable.front().alignment.startMs, true);
    for (std::size_t i = 0; i < playable.size(); ++i) {
        const auto& a = playable[i];
        const double f = norm(a.alignment.startMs);
        const double g = norm(a.alignment.endMs);
        if (f < g)
            segs.push_back(PhoSeg{heardLabel(data, a, stress), f, g, segKind(data, a, profile),
                                  showExpectedLabels ? expectedLabel(data, a.index, stress) : std::nullopt,
                                  data.word, i == 0 && !leadingFiller});
        const qint64 next = i + 1 < playable.size() ? playable[i + 1].alignment.startMs : e0;
        addFiller(a.alignment.endMs, next, false);
    }
    std::stable_sort(segs.begin(), segs.end(), [](const PhoSeg& a, const PhoSeg& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.end < b.end;
    });
    return segs;
}

WavAudioInfo userWordAudioInfo(const WavAudioInfo& take, const WordCoachData& data) {
    const viz::Micros duration = std::chrono::duration_cast<viz::Micros>(data.playbackWordDuration());
    const auto start = data.playbackWordStart();
    const auto end = data.playbackWordEnd();
    if (start && end && *start < *end && take.duration.count() > 0) {
        const double total = static_cast<double>(take.duration.count());
        const double f = std::clamp(static_cast<double>(viz::Micros(*start).count()) / total, 0.0, 1.0);
        const double g = std::clamp(static_cast<double>(viz::Micros(*end).count()) / total, 0.0, 1.0);
        if (f < g) return {viz::sliceEnvelope(take.envelope, f, g), duration};
        return {{}, duration};
    }
    if (data.isWholeClipTake()) return take;
    return {{}, duration};
}

std::vector<WeightedPhonemeSpan> weightedPhonemeSpans(const QStringList& phonemes, double leadFraction,
                                                      double tailFraction) {
    if (phonemes.isEmpty()) return {};
    std::vector<double> bounds = weightedPhonemeBounds(phonemes);
    const double inner = 1.0 - leadFraction - tailFraction;
    if (inner > 0 && inner < 1)
        for (double& x : bounds) x = leadFraction + x * inner;
    std::vector<WeightedPhonemeSpan> spans;
    spans.reserve(phonemes.size());
    for (qsizetype i = 0; i < phonemes.size(); ++i) spans.push_back({bounds[i], bounds[i + 1], phonemes[i]});
    return spans;
}

std::vector<double> weightedPhonemeBounds(const QStringList& phonemes) {
    if (phonemes.isEmpty()) return {0.0, 1.0};
    const auto n = static_cast<std::size_t>(phonemes.size());
    std::vector<double> weights;
    weights.reserve(n);
    double total = 0;
    for (const QString& p : phonemes) total += weights.emplace_back(phonemeDurationWeight(p));
    std::vector<double> bounds(n + 1, 0.0);
    if (total <= 0) {
        for (std::size_t j = 0; j <= n; ++j) bounds[j] = static_cast<double>(j) / static_cast<double>(n);
        return bounds;
    }
    double sum = 0;
    for (std::size_t j = 1; j <= n; ++j) {
        sum += weights[j - 1];
        bounds[j] = sum / total;
    }
    bounds[n] = 1.0;
    return bounds;
}

double phonemeDurationWeight(const QString& phoneme) {
    const QString base = baseGlyph(phoneme);
    if (base.isEmpty()) return 1.0;
    const auto is = [&](const char* set) { return QString::fromUtf8(set).contains(base); };
    if (base == QString::fromUtf8("ə")) return 0.8;
    if (is("aeɛioɔuyøœɑæʌɪʊɒɜɝɐɘɵɞɤɯɨʉɚ"))
        return phoneme.contains(QChar(0x0303)) || phoneme.contains(QChar(0x02D0)) ? 1.8 : 1.4;
    if (is("pbtdkɡgqʔ")) return 0.55;
    if (is("mnɲŋɴɱ")) return 1.0;
    if (is("fvszʃʒθðhxɣçʝχħ")) return 1.1;
    if (is("jwɥlɫrɹɾʀʁʎ")) return 0.9;
    return 1.0;
}

}  // namespace tarvello::app
