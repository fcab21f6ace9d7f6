#include "widgets/review/intonation_review.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "data/prosody/melody/semitone_contour.hpp"

namespace tarvello::app {

viz::IntonationDisplayMode toVizMode(IntonationDisplayMode mode) {
    return static_cast<viz::IntonationDisplayMode>(static_cast<int>(mode));
}

bool isTextAnchored(IntonationDisplayMode mode) {
    return viz::isTextAnchored(toVizMode(mode));
}

IntonationDisplayMode shownIntonationMode(IntonationDisplayMode mode) {
    if (mode == IntonationDisplayMode::contour || mode == IntonationDisplayMode::wave)
        return IntonationDisplayMode::continuous;
    return mode;
}

QList<IntonationDisplayOption> intonationDisplayOptions(const AppLocalizations& t) {
    using M = IntonationDisplayMode;
    return {
        {M::pattern7, t.intonationModePattern7(), t.intonationModePattern7Hint()},
        {M::continuous, t.intonationModeContinuous(), t.intonationModeContinuousHint()},
        {M::hat, t.intonationModeHat(), t.intonationModeHatHint()},
        {M::stylized, t.intonationModeStylized(), t.intonationModeStylizedHint()},
        {M::dots, t.intonationModeDots(), t.intonationModeDotsHint()},
        {M::arrows, t.intonationModeArrows(), t.intonationModeArrowsHint()},
        {M::peak, t.intonationModePeak(), t.intonationModePeakHint()},
        {M::off, t.intonationModeOff(), t.intonationModeOffHint()},
    };
}

IntonationDisplayMode intonationModeForSwitch(IntonationDisplayMode current, bool on) {
    if (!on) return IntonationDisplayMode::off;
    const IntonationDisplayMode shown = shownIntonationMode(current);
    return shown == IntonationDisplayMode::off ? IntonationDisplayMode::pattern7 : shown;
}

bool wordEndsSentence(const QString& word) {
    static const QRegularExpression end(QStringLiteral("[.!?…。！？][\"”’)\\]}]*$"));
    const QString t = word.trimmed();
    return !t.isEmpty() && end.match(t).hasMatch();
}

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct WordPitch {
    double median, start, end, max, min;
};

WordPitch wordPitch(const std::vector<double>& v) {
    const size_t third = std::max<size_t>(1, v.size() / 3);
    return {median(v), median({v.begin(), v.begin() + long(third)}), median({v.end() - long(third), v.end()}),
            *std::max_element(v.begin(), v.end()), *std::min_element(v.begin(), v.end())};
}

struct Span {
    int start = 0;
    int end = 0;
};

}  // namespace

QList<viz::IntonationWordMark> buildIntonationWordMarks(const QList<PhonemeAlignment>& alignments,
                                                        const QList<double>& f0Hz, int hopMs,
                                                        const QStringList& words) {
    if (words.isEmpty() || alignments.isEmpty() || f0Hz.size() < 2 || hopMs <= 0) return {};
    const SemitoneContour st = semitoneContour(f0Hz);
    const int n = int(st.size());
    const int count = int(words.size());

    std::vector<std::optional<Span>> spans(static_cast<size_t>(count));
    bool anySpan = false;
    for (const PhonemeAlignment& a : alignments) {
        if (a.wordIndex < 0 || a.wordIndex >= count || a.startMs >= a.endMs) continue;
        auto& s = spans[size_t(a.wordIndex)];
        if (!s)
            s = Span{a.startMs, a.endMs};
        else
            s = Span{std::min(s->start, a.startMs), std::max(s->end, a.endMs)};
        anySpan = true;
    }
    if (!anySpan) return {};

    std::vector<int> sentence(static_cast<size_t>(count));
    std::vector<bool> ends(static_cast<size_t>(count));
    int counter = 0;
    for (int i = 0; i < count; ++i) {
        sentence[size_t(i)] = counter;
        ends[size_t(i)] = wordEndsSentence(words[i]);
        if (ends[size_t(i)]) ++counter;
    }

    std::vector<std::optional<WordPitch>> pitch(static_cast<size_t>(count));
    bool anyPitch = false;
    for (int i = 0; i < count; ++i) {
        const auto& s = spans[size_t(i)];
        if (!s) continue;
        const int from = std::clamp(int(std::floor(double(s->start) / hopMs)), 0, n);
        const int to = std::clamp(int(std::ceil(double(s->end) / hopMs)), from, n);
        std::vector<double> v;
        for (int f = from; f < to; ++f)
            if (st[f]) v.push_back(*st[f]);
        if (v.empty()) continue;
        pitch[size_t(i)] = wordPitch(v);
        anyPitch = true;
    }

    auto bare = [&](int i) {
        viz::IntonationWordMark m;
        m.word = words[i];
        m.aligned = spans[size_t(i)].has_value();
        m.sentenceIndex = sentence[size_t(i)];
        m.endsSentence = ends[size_t(i)];
        return m;
    };
    QList<viz::IntonationWordMark> marks;
    marks.reserve(count);
    if (!anyPitch) {
        for (int i = 0; i < count; ++i) marks.append(bare(i));
        return marks;
    }

    // Per sentence: the largest raw prominence and the first word with the highest peak.
    std::vector<double> raw(static_cast<size_t>(count), 0.0);
    std::vector<double> sentenceProminence(static_cast<size_t>(counter + 1), 0.0);
    std::vector<int> peakWord(static_cast<size_t>(counter + 1), -1);
    for (int i = 0; i < count; ++i) {
        const auto& p = pitch[size_t(i)];
        if (!p) continue;
        const int si = sentence[size_t(i)];
        raw[size_t(i)] = std::max(0.0, p->max) + (p->max - p->min);
        sentenceProminence[size_t(si)] = std::max(sentenceProminence[size_t(si)], raw[size_t(i)]);
        const int current = peakWord[size_t(si)];
        if (current < 0 || p->max > pitch[size_t(current)]->max) peakWord[size_t(si)] = i;
    }
    for (int i = 0; i < count; ++i) {
        viz::IntonationWordMark m = bare(i);
        if (const auto& p = pitch[size_t(i)]) {
            const int si = sentence[size_t(i)];
            m.startSemitones = p->start;
            m.endSemitones = p->end;
            m.peakSemitones = p->max;
            m.medianSemitones = p->median;
            const double sp = sentenceProminence[size_t(si)];
            m.prominence = sp > 0 ? std::clamp(raw[size_t(i)] / sp, 0.0, 1.0) : 0.0;
            m.isPeak = peakWord[size_t(si)] == i;
            m.aligned = true;
        }
        marks.append(m);
    }
    return marks;
}

std::vector<double> voicedEnvelope(const QList<double>& f0Hz) {
    const qsizetype n = f0Hz.size();
    if (n < 2) return {};
    std::vector<double> out(96);
    for (int i = 0; i < 96; ++i) {
        const qsizetype s = qsizetype(std::floor(double(n) * i / 96.0));
        const qsizetype e =
            std::clamp(std::max(qsizetype(std::ceil(double(n) * (i + 1) / 96.0)), s + 1), s + 1, n);
        int voiced = 0;
        for (qsizetype f = s; f < e; ++f)
            if (f0Hz[f] > 0) ++voiced;
        out[size_t(i)] = double(voiced) / double(e - s);
    }
    return out;
}

std::vector<viz::F0Sample> intonationChartSamples(const QList<double>& f0Hz) {
    const SemitoneContour st = semitoneContour(f0Hz);
    std::vector<viz::F0Sample> out;
    const qsizetype n = st.size();
    out.reserve(size_t(n));
    for (qsizetype k = 0; k < n; ++k) out.push_back({n == 1 ? 0.0 : double(k) / double(n - 1), st[k]});
    return out;
}

std::optional<std::vector<viz::F0Label>> intonationWordLabels(const QList<PhonemeAlignment>& alignments,
                                                              const QList<double>& f0Hz, int hopMs,
                                                              const QStringList& words) {
    const double total = double(f0Hz.size()) * hopMs;
    if (words.isEmpty() || alignments.isEmpty() || f0Hz.size() < 2 || total <= 0) return std::nullopt;
    std::vector<std::optional<Span>> spans(static_cast<size_t>(words.size()));
    int last = -1;
    for (const PhonemeAlignment& a : alignments) {
        if (a.wordIndex < 0 || a.wordIndex >= words.size()) continue;
        auto& s = spans[size_t(a.wordIndex)];
        s = s ? Span{std::min(s->start, a.startMs), std::max(s->end, a.endMs)} : Span{a.startMs, a.endMs};
        last = std::max(last, a.wordIndex);
    }
    std::vector<viz::F0Label> labels;
    for (int i = 0; i < words.size(); ++i) {
        const auto& s = spans[size_t(i)];
        if (!s) continue;
        labels.push_back({words[i], std::clamp((s->start + s->end) / 2.0 / total, 0.0, 1.0), i == last});
    }
    if (labels.empty()) return std::nullopt;
    return labels;
}

std::optional<QString> intonationTerminalCopy(const AppLocalizations& t, TerminalMovement movement) {
    switch (movement) {
        case TerminalMovement::rising:
            return t.intonationTerminalRising();
        case TerminalMovement::falling:
            return t.intonationTerminalFalling();
        case TerminalMovement::level:
            return t.intonationTerminalLevel();
        case TerminalMovement::unavailable:
            break;
    }
    return std::nullopt;
}

std::optional<QString> intonationExpectedCopy(const AppLocalizations& t,
                                              std::optional<IntonationIntent> intent) {
    if (!intent) return std::nullopt;
    switch (*intent) {
        case IntonationIntent::question:
            return t.intonationExpectedQuestion();
        case IntonationIntent::statement:
            return t.intonationExpectedStatement();
        case IntonationIntent::exclamation:
            return t.intonationExpectedExclamation();
    }
    return std::nullopt;
}

std::optional<QString> intonationUnavailableNotice(const AppLocalizations& t,
                                                   const std::optional<ProsodyAnalysis>& analysis,
                                                   const QList<double>& f0Hz) {
    if (analysis && analysis->isAvailable() && !f0Hz.isEmpty()) return std::nullopt;
    if (analysis && analysis->unavailableReason) {
        switch (*analysis->unavailableReason) {
            case ProsodyUnavailableReason::tooShort:
                return t.intonationUnavailableTooShort();
            case ProsodyUnavailableReason::lowVoicedCoverage:
                return t.intonationUnavailableUnvoiced();
            case ProsodyUnavailableReason::poorRecordingQuality:
                return t.intonationUnavailableQuality();
            case ProsodyUnavailableReason::noContour:
                break;
        }
    }
    return t.intonationUnavailable();
}

IntonationPanelPlan planIntonationPanel(IntonationDisplayMode mode, bool compact,
                                        const QList<PhonemeAlignment>& alignments, const QList<double>& f0Hz,
                                        int hopMs, const QStringList& words) {
    IntonationPanelPlan plan;
    if (mode == IntonationDisplayMode::off) return plan;
    if (isTextAnchored(mode)) {
        plan.marks = buildIntonationWordMarks(alignments, f0Hz, hopMs, words);
        const bool anyLevel = std::any_of(plan.marks.begin(), plan.marks.end(),
                                          [](const auto& m) { return m.medianSemitones.has_value(); });
        if (anyLevel) {
            plan.rendering = IntonationRendering::marks;
            plan.bandHeight =
                (mode == IntonationDisplayMode::arrows || mode == IntonationDisplayMode::peak) ? 30 : 52;
            return plan;
        }
        plan.marks.clear();
    }
    // A chart mode, or a word-anchored one without any word that has pitch.
    plan.rendering = IntonationRendering::chart;
    plan.chart.samples = intonationChartSamples(f0Hz);
    if (!compact) plan.chart.labels = intonationWordLabels(alignments, f0Hz, hopMs, words);
    if (mode == IntonationDisplayMode::wave) plan.chart.envelope = voicedEnvelope(f0Hz);
    plan.chart.height = compact ? 132 : 200;
    plan.chart.compact = compact;
    return plan;
}

}  // namespace tarvello::app
