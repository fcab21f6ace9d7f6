/*
 * Fits a take's envelope and segments to a time window, lays the waveform body out as plain
 * geometry, and paints that geometry with a cached image. Data flows one way: WaveBody::input()
 * snapshots the review state, layoutWaveBody turns it and the WaveBodySource into rectangles,
 * lines and placed texts, and renderWaveBodyLayer draws them. The playhead is painted separately
 * on top, so playback does not redo the layout. Times are fractions of the whole take until the
 * layout maps them to pixels of the visible window. After a change of state or source, refresh()
 * has to run so that source, height and canvas agree.
 */
#include "tv_viz/viz/waveform_body.hpp"

#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/viz/dashes.hpp"
#include "tv_viz/viz/phoneme_amplitude.hpp"
#include "tv_viz/viz/waveform_review_state.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tarvello::viz {

using tokens::color;

namespace {

// Replaces the colour's own alpha rather than scaling it: 0.74 gives 189 whatever alpha c had.
QRgb withAlpha(QRgb c, double alpha) {
    return qRgba(qRed(c), qGreen(c), qBlue(c),
                 static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
}

bool anyWord(const std::vector<PhoSeg>& segs) {
    return std::any_of(segs.begin(), segs.end(),
                       [](const PhoSeg& s) { return s.word && !s.word->isEmpty(); });
}

bool anyExpectedDiffers(const std::vector<PhoSeg>& segs) {
    return std::any_of(segs.begin(), segs.end(), [](const PhoSeg& s) { return s.expectedDiffers(); });
}

struct BandMetrics {
    double wordBand;
    double phonemeBand;
};

// Heights of the word row above the waveform and the phoneme row below it. The word row takes its
// 18 px only if some segment carries word text; the phoneme row takes 22 px, or 38 when an
// expected symbol has to fit underneath.
BandMetrics bandMetrics(const std::vector<PhoSeg>& segs, bool phonemeRow, bool wordRow) {
    const double t = wordRow && anyWord(segs) ? 18 : 0;
    const double q = phonemeRow ? 22 + (anyExpectedDiffers(segs) ? 16 : 0) : 0;
    return {t, q};
}

// What is added to the band height, which is not the same sum as bandMetrics: the word row's 18 px
// count even when no segment has a word, and the phoneme row's basic 22 px do not count. Without
// words the waveform gets the 18 px itself, and the 22 px come out of the waveform's share.
double extraHeight(const std::vector<PhoSeg>& segs, bool phonemeRow, bool wordRow) {
    return (wordRow ? 18 : 0) + (phonemeRow && anyExpectedDiffers(segs) ? 16 : 0);
}

// Layout measures text with fonts from here and renderWaveBodyLayer makes them again to paint it.
// Family, size and weight must match on both sides, or the stored positions and widths no longer
// fit the painted text.
QFont makeFont(const QString& family, double px, int weight) {
    tokens::TvTextStyle style;
    style.family = family;
    style.size = px;
    style.weight = weight;
    return style.font();
}

}  // namespace

// ---- take fitting -------------------------------------------------------------------

double sampleEnvelopeAt(const std::vector<double>& envelope, double fraction) {
    if (envelope.empty()) return 0;
    const auto n = envelope.size();
    // A value that is not a number (a damaged stored envelope) counts as silence.
    const auto level = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    // Linear interpolation between neighbouring samples, with fraction 1 landing on the last one.
    // Of five samples, fraction 0.3 gives position 1.2, that is 0.8 of sample 1 plus 0.2 of sample
    // 2.
    const double pos =
        (std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0)) * static_cast<double>(n - 1);
    const auto i = std::min(static_cast<std::size_t>(std::floor(pos)), n - 1);
    const double a = level(envelope[i]);
    const double b = level(envelope[std::min(i + 1, n - 1)]);
    return a + (b - a) * (pos - static_cast<double>(i));
}

// Rounds outwards, so a sample the window touches in part is kept: from 0.25 to 0.5 of ten samples
// gives samples 2, 3 and 4. A window that ends before it starts gives an empty list, because the
// end is clamped to the beginning.
std::vector<double> sliceEnvelope(const std::vector<double>& envelope, double from, double to) {
    if (envelope.empty()) return envelope;
    const auto n = static_cast<double>(envelope.size());
    const double first = std::clamp(std::floor(from * n), 0.0, n);
    const double last = std::clamp(std::ceil(to * n), first, n);
    return {envelope.begin() + static_cast<std::ptrdiff_t>(first),
            envelope.begin() + static_cast<std::ptrdiff_t>(last)};
}

std::vector<PhoSeg> rescaleSegsToWindow(const std::vector<PhoSeg>& segments, double from, double to) {
    if (to - from <= 0) return segments;
    std::vector<PhoSeg> out = segments;
    for (auto& s : out) {
        s.start = std::clamp((s.start - from) / (to - from), 0.0, 1.0);
        s.end = std::clamp((s.end - from) / (to - from), 0.0, 1.0);
    }
    return out;
}

FractionRange computeSpeechWindowFromSegs(const std::vector<PhoSeg>& segments) {
    std::optional<double> lo, hi;
    for (const auto& s : segments) {
        // Written as a negation so that an end that is not a number is skipped too, along with
        // segments of zero length.
        if (!(s.end > s.start)) continue;
        lo = lo ? std::min(*lo, s.start) : s.start;
        hi = hi ? std::max(*hi, s.end) : s.end;
    }
    if (!lo) return {0, 1};
    const double start = std::clamp(*lo - 0.02, 0.0, 1.0);
    const double end = std::clamp(*hi + 0.02, 0.0, 1.0);
    // Trimming must gain something: speech from 0.10 to 0.70 gives the window 0.08 to 0.72, while
    // 0.03 to 0.97 would give one 0.98 wide and falls back to the whole take.
    if (start < end && end - start < 0.95) return {start, end};
    return {0, 1};
}

// The window spans the first to the last sample above the threshold, so pauses in between stay
// inside. An envelope that is empty or nowhere above the threshold gives the whole take.
FractionRange computeSpeechWindow(const std::vector<double>& envelope, double threshold) {
    std::optional<std::size_t> first, last;
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        if (envelope[i] > threshold) {
            if (!first) first = i;
            last = i;
        }
    }
    if (!first) return {0, 1};
    const auto n = static_cast<double>(envelope.size());
    const double start = std::clamp(static_cast<double>(*first) / n - 0.02, 0.0, 1.0);
    // The end is the right edge of the last loud sample, hence the + 1: with samples 10 to 79 of
    // 100 above the threshold, the window is 0.08 to 0.82.
    const double end = std::clamp(static_cast<double>(*last + 1) / n + 0.02, 0.0, 1.0);
    if (start < end) return {start, end};
    return {0, 1};
}

// ---- metrics ------------------------------------------------------------------------

double waveBodyPaintHeight(std::optional<double> bandHeight, const std::vector<PhoSeg>& segments,
                           bool phonemeRow, bool wordRow) {
    return bandHeight.value_or(120) + extraHeight(segments, phonemeRow, wordRow);
}

double waveBodyMidlineY(std::optional<double> bandHeight, const std::vector<PhoSeg>& segments,
                        bool phonemeRow, bool wordRow) {
    // Repeats the arithmetic of layoutWaveBody, so the two must change together. With a band of
    // 120, both rows, words and differing symbols, the height is 120 + 18 + 16 = 154, the waveform
    // gets 154 − 18 − 38 = 98, and the midline lies at 18 + 49 = 67.
    const auto m = bandMetrics(segments, phonemeRow, wordRow);
    const double h = waveBodyPaintHeight(bandHeight, segments, phonemeRow, wordRow);
    return m.wordBand + (h - m.wordBand - m.phonemeBand) / 2;
}

// The 90th percentile of the absolute values, so that a few outliers do not flatten the contour:
// of 11 values the tenth smallest is taken and the largest ignored. The lower bound of 2 also
// keeps the division by this range in layoutWaveBody away from zero.
double robustPitchRange(const std::vector<std::optional<double>>& pitch) {
    std::vector<double> values;
    values.reserve(pitch.size());
    for (const auto& v : pitch) {
        if (v && std::isfinite(*v)) values.push_back(std::abs(*v));
    }
    if (values.empty()) return 2;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::lround(static_cast<double>(values.size() - 1) * 0.9));
    return std::clamp(values[index], 2.0, 12.0);
}

WaveBodyColors WaveBodyColors::of(const QWidget* widget) {
    const auto& scheme = tokens::schemeOf(widget);
    const auto brand = tokens::TvBrand::of(widget);
    // Filled by position, so the order must follow the fields of WaveBodyColors.
    return {scheme.isDark(),       brand.accentStrong,      brand.warning,    brand.danger,
            scheme.outlineVariant, scheme.onSurfaceVariant, scheme.onSurface, scheme.surface};
}

WaveBodySource::WaveBodySource(std::shared_ptr<const PhonemesSource> source) : source_(std::move(source)) {
    // A null source becomes an empty one, so the other methods can dereference source_ without a
    // check.
    if (!source_) source_ = std::make_shared<PhonemesSource>();
    maxEnd_.reserve(source_->segments.size());
    double running = -std::numeric_limits<double>::infinity();
    for (const auto& s : source_->segments) {
        // Ends of 0.2, 0.5, 0.4 and 0.9 become 0.2, 0.5, 0.5 and 0.9. Ends of overlapping segments
        // may go down, but the running maximum cannot, and the binary search in segmentAt needs
        // that order.
        running = std::max(running, s.end);
        maxEnd_.push_back(running);
    }
    // Computed once per pitch list, however often the body repaints.
    pitchRange_ = robustPitchRange(source_->pitchSemitones);
    presentPitch_ =
        static_cast<std::size_t>(std::count_if(source_->pitchSemitones.begin(), source_->pitchSemitones.end(),
                                               [](const auto& v) { return v.has_value(); }));
}

// Returns -1 in a gap or outside the list. Both ends count as inside, so where segments overlap or
// touch, the one with the lower index wins.
std::ptrdiff_t WaveBodySource::segmentAt(double f) const {
    // The first segment that can reach f is the first whose running end reaches it;
    // from there the first one that covers f is the answer (the list is sorted by start).
    const auto& segs = source_->segments;
    auto it = std::lower_bound(maxEnd_.begin(), maxEnd_.end(), f);
    for (auto i = static_cast<std::size_t>(it - maxEnd_.begin()); i < segs.size(); ++i) {
        if (segs[i].start > f) break;
        if (segs[i].start <= f && f <= segs[i].end) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// ---- layout ---------------------------------------------------------------------------

WaveBodyLayout layoutWaveBody(const WaveBodySource& src, const WaveBodyInput& in,
                              const WaveBodyColors& colors, double width) {
    const auto& data = src.data();
    const auto& segs = data.segments;
    const bool hasEnvelope = !data.envelope.empty();
    WaveBodyLayout out;
    const double W = std::max(width, 0.0);
    const double H = waveBodyPaintHeight(in.bandHeight, segs, in.phonemeRow, in.wordRow);
    const auto metrics = bandMetrics(segs, in.phonemeRow, in.wordRow);
    const double T = metrics.wordBand;
    const double Q = metrics.phonemeBand;
    const double B = H - T - Q;
    const double M = T + B / 2;
    const double Y = T + B;
    out.width = W;
    out.height = H;
    out.wordBand = T;
    out.phonemeBand = Q;
    out.band = B;
    out.midline = M;
    out.bandBottom = Y;

    const double span = in.viewEnd - in.viewStart;
    // Not clamped: with a view from 0.25 to 0.75 and 400 px, 0.5 maps to 200 and 0.1 to −160 + 40
    // = −120. Callers test the result against 0 and W before they draw.
    const auto viewX = [&](double f) { return span > 0 ? (f - in.viewStart) / span * W : 0.0; };

    // Selection.
    if (!in.simple && in.selStart && in.selEnd) {
        const double lo = std::min(*in.selStart, *in.selEnd);
        const double hi = std::max(*in.selStart, *in.selEnd);
        const double xa = viewX(lo);
        const double xb = viewX(hi);
        // The fill is cut to the view, but an edge line is added only where the real end is
        // visible. A selection reaching beyond both sides is therefore a plain fill, with no false
        // borders at the margins.
        if (xb > 0 && xa < W) {
            out.selection = QRectF(QPointF(std::clamp(xa, 0.0, W), T), QPointF(std::clamp(xb, 0.0, W), Y));
            out.selectionFill = withAlpha(colors.accentStrong, in.looping ? 0.18 : 0.1);
            if (xa >= 0 && xa <= W) out.selectionEdges.emplace_back(xa, T, xa, Y);
            if (xb >= 0 && xb <= W) out.selectionEdges.emplace_back(xb, T, xb, Y);
        }
    }

    // Bars.
    const double A = std::max(span, 1e-6);
    const double z = 1 / A;
    // The further in the view is zoomed, the narrower the bars, so zooming shows more detail. A
    // view 0.2 wide means zoom 5 and bucket 2; a detailed body of 520 px then gets 520 / 2.6 = 200
    // bars.
    const int bucket = z >= 12 ? 0 : z >= 8 ? 1 : z >= 4 ? 2 : 3;
    static constexpr double kSimplePx[] = {3.0, 4.0, 5.5, 7.5};
    static constexpr double kDetailedPx[] = {1.8, 2.0, 2.6, 3.8};
    const double pxPerBar = in.simple ? kSimplePx[bucket] : kDetailedPx[bucket];
    // The minimum of 8 also keeps the divisions by n − 1 in the loop valid when the widget has no
    // width.
    const int n = std::max(8, static_cast<int>(std::floor(W / pxPerBar)));
    const double b = in.simple ? std::clamp(W / n * 0.72, 2.0, 6.0) : std::clamp(W / n * 0.62, 1.2, 3.0);
    out.barWidth = b;
    const QRgb C = colors.accentStrong;
    // Two neutral colours: D is for muted segments and, in the detailed view, for near-silent
    // samples outside the segments; G is for bars without a verdict.
    const QRgb D = withAlpha(tokens::lerpRgb(colors.outlineVariant, C, colors.dark ? 0.3 : 0.22), 0.74);
    const QRgb G = withAlpha(colors.onSurfaceVariant, 0.48);
    const double hMax = 0.42 * B;
    const PhoSeg filler = PhoSeg::filler();
    std::size_t j = 0;
    out.bars.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double e = static_cast<double>(i) / (n - 1);
        const double f = in.viewStart + e * span;
        // Half the distance between two bars as a fraction of the take. The simple view judges the
        // segments within f ± h, so a short phoneme between two bar centres still colours a bar.
        const double h = span / (n - 1) / 2;
        const double left = e * W - b / 2;
        const PhoSeg* seg = nullptr;
        // A simple bar over a measured envelope needs no segment here: its height comes from the
        // envelope and its colour from the overlaps below.
        if (!(in.simple && hasEnvelope)) {
            const auto idx = src.segmentAt(f);
            if (idx >= 0) seg = &segs[static_cast<std::size_t>(idx)];
        }
        const PhoSeg& s = seg ? *seg : filler;
        const auto cls = classifyPhonemeForWave(s.label);
        double a;
        if (hasEnvelope) {
            a = sampleEnvelopeAt(data.envelope, f);
        } else {
            const double rel = s.end <= s.start ? 0.5 : (f - s.start) / (s.end - s.start);
            a = syntheticPhonemeAmplitude(cls, rel,
                                          phonemeSeed(s.label.isEmpty() ? QStringLiteral(" ") : s.label));
        }
        if (in.simple) {
            while (j < segs.size() && segs[j].end < f - h) ++j;
            // The cursor j moves forward only, because the bars run left to right; segments that
            // ended before this bar are not visited again. Later ones it has not passed are
            // filtered by the overlap test.
            const QRgb base = in.accentEnvelope && a >= 0.05 ? C : G;
            // Share of each verdict in the bar's window.
            double ok = 0, nearSum = 0, offSum = 0, muted = 0;
            for (std::size_t k = j; k < segs.size(); ++k) {
                if (segs[k].start > f + h) break;
                const double overlap = std::min(segs[k].end, f + h) - std::max(segs[k].start, f - h);
                if (overlap <= 0) continue;
                switch (segs[k].kind) {
                    case PhoSegKind::ok:
                        ok += overlap;
                        break;
                    case PhoSegKind::near:
                        nearSum += overlap;
                        break;
                    case PhoSegKind::off:
                        offSum += overlap;
                        break;
                    case PhoSegKind::muted:
                        muted += overlap;
                        break;
                }
            }
            // Muted time does not count towards the verdict. With shares of 0.010 ok, 0.004 near
            // and 0.006 off, the colour is (0.006 + 0.002) / 0.020 = 0.4 of the way to danger.
            // Without any off, 0.005 near and 0.015 ok give a quarter of the way to warning.
            const double total = ok + nearSum + offSum;
            QRgb col = base;
            if (total > 0 && (offSum > 0 || nearSum == 0)) {
                col = tokens::lerpRgb(C, colors.danger, std::clamp((offSum + nearSum / 2) / total, 0.0, 1.0));
            } else if (total > 0) {
                col = tokens::lerpRgb(C, colors.warning, nearSum / total);
            } else if (muted > 0) {
                col = D;
            }
            // Four fixed heights instead of the exact amplitude: 0.5 falls in the third step and
            // gives 0.72 of the maximum. The floor of 1.6 keeps a quiet bar at least 3.2 px high.
            const double level = a < 0.06 ? 0.1 : a < 0.33 ? 0.42 : a < 0.66 ? 0.72 : 1.0;
            const double d = std::max(level * hMax, 1.6);
            out.bars.push_back({QRectF(left, M - d, b, 2 * d), col, false});
        } else {
            QRgb col = D;
            if (seg) {
                switch (seg->kind) {
                    case PhoSegKind::ok:
                        col = C;
                        break;
                    case PhoSegKind::near:
                        col = colors.warning;
                        break;
                    case PhoSegKind::off:
                        col = colors.danger;
                        break;
                    case PhoSegKind::muted:
                        col = D;
                        break;
                }
            } else {
                col = hasEnvelope && a < 0.05 ? D : in.accentEnvelope && a >= 0.05 ? C : G;
            }
            const double d = std::max(a * hMax, hasEnvelope ? 1.6 : 0.0);
            // A measured envelope is drawn as bars even where the label means silence. Without
            // one, silence becomes a half-transparent tick 1 px high; the final true marks it, and
            // rasterBars then leaves its ends square.
            if (hasEnvelope || cls != PhonemeWaveClass::silence) {
                out.bars.push_back({QRectF(left, M - d, b, 2 * d), col, false});
            } else {
                out.bars.push_back({QRectF(e * W - 1, M - 0.5, 0.6 * b, 1), withAlpha(col, 0.5), true});
            }
        }
    }

    // Pitch contour.
    const auto& pitch = data.pitchSemitones;
    out.pitchColor = colors.dark ? 0xFF5B8CFF : 0xFF2F6FBB;
    if (src.drawsPitch()) {
        const double R = src.pitchRange();
        const auto len = pitch.size();
        QPolygonF run;
        // Only the indexes inside the view can draw; the rest end runs anyway.
        const double last = static_cast<double>(len - 1);
        // Rounded outwards, so indexes just outside the view can slip in; the test of o in the
        // loop drops them.
        const auto k0 = static_cast<std::size_t>(std::clamp(std::floor(in.viewStart * last), 0.0, last));
        const auto k1 = static_cast<std::size_t>(std::clamp(std::ceil(in.viewEnd * last), 0.0, last));
        for (std::size_t k = k0; k <= k1; ++k) {
            const double o = static_cast<double>(k) / last;
            // A value that is not finite is no pitch: it ends the run like an unvoiced frame.
            if (o < in.viewStart || o > in.viewEnd || !pitch[k] || !std::isfinite(*pitch[k])) {
                if (run.size() > 0) out.pitchRuns.push_back(std::move(run));
                // A moved-from polygon has no specified content, so it is replaced before the next
                // value is added.
                run = QPolygonF();
                continue;
            }
            const double v = std::clamp(*pitch[k], -R, R);
            // Higher pitch means smaller y. With a range of 4, a value of 2 in a band of 98 px
            // lies 0.5 * 0.38 * 98 ≈ 18.6 px above the middle. The 3 px margin takes effect only
            // in bands lower than 25 px.
            const double y = std::clamp(T + B / 2 - v / R * 0.38 * B, T + 3, T + B - 3);
            run << QPointF(viewX(o), y);
        }
        // The last run has no gap after it that would have stored it.
        if (run.size() > 0) out.pitchRuns.push_back(std::move(run));
    }

    // Word row.
    std::vector<std::pair<double, double>> drawnWords;
    if (in.wordRow) {
        const QFont wordFont = makeFont(tokens::kFamilyInter, 12, 600);
        const QFontMetricsF fm(wordFont);
        double lastRight = -1e9;
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            if (segs[i].wordStart) starts.push_back(i);
        }
        for (std::size_t w = 0; w < starts.size(); ++w) {
            const auto& seg = segs[starts[w]];
            const double F = seg.start;
            // A word reaches to the start of the next one, pauses included, and the last word to
            // the end of the take.
            const double Fn = w + 1 < starts.size() ? segs[starts[w + 1]].start : 1.0;
            const double gx = viewX(F);
            const double wpx = (Fn - F) / A * W;
            bool labelled = false;
            // Words narrower than 40 px get a dot in the word row instead of a divider and text.
            // In a view 0.2 wide on 500 px, a word lasting 0.04 of the take has 100 px and is
            // labelled, one lasting 0.01 has 25 px and is not.
            if (wpx >= 40) {
                if (gx >= 0 && gx <= W) out.wordDividers.emplace_back(gx, T + 4, gx, Y - 4);
                // Skips the dot as well: a wide word without text is marked by its divider alone.
                if (!seg.word || seg.word->isEmpty() || T == 0) continue;
                const double cx = viewX((F + Fn) / 2);
                if (cx >= 0 && cx <= W) {
                    const QString text = fm.elidedText(*seg.word, Qt::ElideRight, wpx - 4);
                    const double tw = fm.horizontalAdvance(text);
                    // Pulled inside the body, so a word at the margin is not cut off. That shift
                    // can push it against its neighbour, which is why the gap to the previous
                    // label is tested afterwards.
                    const double L = std::clamp(cx - tw / 2, 0.0, std::max(W - tw, 0.0));
                    if (L >= lastRight + 4) {
                        out.words.push_back({text, QPointF(L, 0), tw, colors.onSurface, 600, starts[w]});
                        // The phoneme row reads these spans, so the word row has to be laid out
                        // first.
                        drawnWords.emplace_back(F, Fn);
                        lastRight = L + tw;
                        labelled = true;
                    }
                }
            }
            if (!labelled && T > 0 && gx >= 0 && gx <= W) out.wordAnchors.emplace_back(gx, T / 2);
        }
    }

    // Playhead.
    if (in.playhead && *in.playhead >= 0 && *in.playhead <= 1) out.playheadX = *in.playhead * W;

    // Phoneme row.
    if (in.phonemeRow) {
        const QFont regular = makeFont(tokens::kFamilyIpa, 13, 500);
        const QFont bold = makeFont(tokens::kFamilyIpa, 13, 700);
        const QFont mono = makeFont(tokens::kFamilyMono, 9, 400);
        const QFontMetricsF fmRegular(regular), fmBold(bold), fmMono(mono);
        double lastLabelRight = -1e9;
        double lastExpectedRight = -1e9;
        // With a word row in place, phonemes appear only under words whose text was drawn. If no
        // word found room, the phoneme labels are left out altogether.
        const bool limitToWords = in.wordRow && T > 0;
        std::size_t wordCursor = 0;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            const auto& s = segs[i];
            if (!s.hasVisibleLabel() || s.end < in.viewStart || s.start > in.viewEnd || s.end < s.start)
                continue;
            const double c = (s.start + s.end) / 2;
            if (limitToWords) {
                // Drawn word spans come in time order; so do the segment centres.
                while (wordCursor < drawnWords.size() && drawnWords[wordCursor].second < c) ++wordCursor;
                bool inside = false;
                for (std::size_t k = wordCursor; k < drawnWords.size() && drawnWords[k].first <= c; ++k) {
                    if (drawnWords[k].first <= c && c <= drawnWords[k].second) {
                        inside = true;
                        break;
                    }
                }
                if (!inside) continue;
            }
            const double cx = viewX(c);
            if (cx < 0 || cx > W) continue;
            // A label centred left of the last one's right edge cannot be placed.
            if (cx < lastLabelRight + 3) continue;
            const bool strong = s.kind == PhoSegKind::near || s.kind == PhoSegKind::off;
            const QFontMetricsF& fm = strong ? fmBold : fmRegular;
            const double lw = fm.horizontalAdvance(s.label);
            const double N = std::clamp(cx - lw / 2, 0.0, std::max(W - lw, 0.0));
            // The exact test, now that the width is known. At the right margin the clamp moves a
            // label left, possibly onto the one before it.
            if (N < lastLabelRight + 3) continue;
            QRgb ink = colors.onSurfaceVariant;
            if (s.kind == PhoSegKind::near) ink = colors.dark ? 0xFFF0B429 : 0xFF6B4400;
            if (s.kind == PhoSegKind::off) ink = colors.dark ? 0xFFFF6B6B : 0xFF7A1D18;
            out.phonemeLabels.push_back({s.label, QPointF(N, Y + 4), lw, ink, strong ? 700 : 500, i});
            if (s.expectedDiffers()) {
                const QString text = QStringLiteral("↑") + *s.expected;
                const double ew = fmMono.horizontalAdvance(text);
                const double EL = std::clamp(cx - ew / 2, 0.0, std::max(W - ew, 0.0));
                // Expected symbols keep their own right edge, since they sit in a row of their
                // own. One that does not fit is dropped while the label above it stays.
                if (EL >= lastExpectedRight + 3) {
                    out.expectedLabels.push_back(
                        {text, QPointF(EL, Y + 20), ew, colors.onSurfaceVariant, 400, i});
                    lastExpectedRight = EL + ew;
                }
            }
            lastLabelRight = N + lw;
        }
    }
    return out;
}

namespace {

// Writes straight into an ARGB32 premultiplied image, in device pixels: the bars and
// the pitch contour are thousands of thin shapes that QPainter's antialiased fills
// and wide pens make far too slow for a body that repaints at every zoom step.
class Raster {
  public:
    // bits() detaches the image, and the raw pointer is kept. The image must outlive this object
    // and must not be resized or replaced meanwhile; its pixels must be 32-bit premultiplied, as
    // the blending assumes.
    explicit Raster(QImage& img)
        : bits_(img.bits()), stride_(img.bytesPerLine()), w_(img.width()), h_(img.height()) {}

    // A vertical run of one pixel column from y0 to y1, its ends antialiased; `cover`
    // scales the colour's alpha (the share of the column the shape covers).
    void span(int x, double y0, double y1, QRgb premul, double cover) {
        // Writes go straight to memory: nothing outside the image, nothing not a number.
        if (x < 0 || x >= w_ || !(cover > 0) || !std::isfinite(y0) || !std::isfinite(y1)) return;
        y0 = std::max(y0, 0.0);
        y1 = std::min(y1, static_cast<double>(h_));
        if (y1 <= y0) return;
        const int a = static_cast<int>(y0);
        const int b = static_cast<int>(y1);
        if (a == b) {
            blend(x, a, premul, cover * (y1 - y0));
            return;
        }
        // A run from 10.25 to 13.5 covers row 10 by 0.75, rows 11 and 12 fully and row 13 by half.
        // The case of both ends in one row was handled above, where these two shares would have
        // been counted twice.
        blend(x, a, premul, cover * (a + 1 - y0));
        const int last = std::min(b, h_);
        const unsigned c = weight(cover);
        // Full cover with an opaque colour needs no reading of the old pixels. Otherwise each
        // pixel becomes the scaled source plus the old value times the remaining alpha.
        if (c >= 256 && qAlpha(premul) == 255) {
            for (int y = a + 1; y < last; ++y) *pixel(x, y) = premul;
        } else {
            const QRgb s = byteMul(premul, c);
            const unsigned inv = 256 - weight(qAlpha(s) / 255.0);
            for (int y = a + 1; y < last; ++y) {
                QRgb* d = pixel(x, y);
                *d = s + byteMul(*d, inv);
            }
        }
        // When y1 is the image's height, b is one row below the last and has no pixel.
        if (b < h_) blend(x, b, premul, cover * (y1 - b));
    }

  private:
    // Maps full cover to 256 instead of 255, so that byteMul's shift by 8 returns the colour
    // unchanged.
    static unsigned weight(double cover) { return static_cast<unsigned>(std::min(cover, 1.0) * 256 + 0.5); }
    // Each channel of x times a / 256 (a in 0..256).
    static QRgb byteMul(QRgb x, unsigned a) {
        // Handles two channels per multiplication, red and blue here, alpha and green below. The
        // largest product, 255 * 256, still fits the 16 bits each channel has, so nothing carries
        // into its neighbour.
        unsigned t = (x & 0xff00ffu) * a;
        t = (t >> 8) & 0xff00ffu;
        unsigned u = ((x >> 8) & 0xff00ffu) * a;
        u = u & 0xff00ff00u;
        return u | t;
    }
    QRgb* pixel(int x, int y) {
        return reinterpret_cast<QRgb*>(bits_ + static_cast<qsizetype>(y) * stride_) + x;
    }
    // Checks y but not x; span has already rejected columns outside the image.
    void blend(int x, int y, QRgb premul, double cover) {
        if (cover <= 0 || y < 0 || y >= h_) return;
        const QRgb s = byteMul(premul, weight(cover));
        if (qAlpha(s) == 0) return;
        QRgb* d = pixel(x, y);
        *d = s + byteMul(*d, 256 - weight(qAlpha(s) / 255.0));
    }
    uchar* bits_;
    qsizetype stride_;
    int w_, h_;
};

void rasterBars(Raster& r, const std::vector<WaveBodyBar>& bars, double radius, double dpr) {
    const double rad = radius * dpr;
    for (const auto& bar : bars) {
        const QRgb premul = qPremultiply(bar.color);
        const double l = bar.rect.left() * dpr, rt = bar.rect.right() * dpr;
        const double top = bar.rect.top() * dpr, bottom = bar.rect.bottom() * dpr;
        const double cx = (l + rt) / 2;
        for (double col = std::floor(l); col < rt; col += 1) {
            // The share of this pixel column the bar covers: a bar from 2.3 to 4.1 gives 0.7, 1
            // and 0.1 for columns 2, 3 and 4.
            const double cover = std::min(col + 1, rt) - std::max(col, l);
            double inset = 0;
            if (!bar.tick && rad > 0) {
                // The round cap's profile at this column.
                const double dx = std::min(std::abs(col + 0.5 - cx), rad);
                // For a radius of 2 and a column centre 1.5 from the middle, the cap starts 2 −
                // √1.75 ≈ 0.68 px further in. On a very low bar the two insets can meet, and span
                // then draws nothing in that column.
                inset = rad - std::sqrt(rad * rad - dx * dx);
            }
            r.span(static_cast<int>(col), top + inset, bottom - inset, premul, cover);
        }
    }
}

// The pitch runs as a stroke of `width` with round ends: the centre line's extent in
// each pixel column, dilated by a disc of half the width over the neighbouring columns.
void rasterStroke(Raster& r, const std::vector<QPolygonF>& runs, int columns, double dpr,
                  const std::vector<std::pair<QRgb, double>>& passes) {
    if (columns <= 0) return;
    // Not-a-number marks a column without any line; lo and hi otherwise hold the highest and
    // lowest point of the line there. All runs share these columns, so two runs that meet in one
    // column are joined in it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> lo(static_cast<std::size_t>(columns), nan),
        hi(static_cast<std::size_t>(columns), nan);
    const auto add = [&](int c, double y0, double y1) {
        if (c < 0 || c >= columns) return;
        auto& a = lo[static_cast<std::size_t>(c)];
        auto& b = hi[static_cast<std::size_t>(c)];
        const double mn = std::min(y0, y1), mx = std::max(y0, y1);
        a = std::isnan(a) ? mn : std::min(a, mn);
        b = std::isnan(b) ? mx : std::max(b, mx);
    };
    for (const auto& run : runs) {
        for (qsizetype i = 0; i < run.size(); ++i) {
            const QPointF p0 = run[i] * dpr;
            // A run of one point has no segment to walk, so its column is entered directly; the
            // dilation below makes a dot of it.
            if (run.size() == 1) add(static_cast<int>(std::floor(p0.x())), p0.y(), p0.y());
            if (i + 1 >= run.size()) break;
            const QPointF p1 = run[i + 1] * dpr;
            const double xa = std::min(p0.x(), p1.x()), xb = std::max(p0.x(), p1.x());
            const double dx = p1.x() - p0.x();
            const auto yAt = [&](double x) {
                return dx == 0 ? p0.y() : p0.y() + (p1.y() - p0.y()) * (x - p0.x()) / dx;
            };
            const int c0 = std::max(0, static_cast<int>(std::floor(xa)));
            const int c1 = std::min(columns - 1, static_cast<int>(std::floor(xb)));
            for (int c = c0; c <= c1; ++c) {
                if (dx == 0) {
                    add(c, p0.y(), p1.y());
                } else {
                    // The line's height at the column's two borders, or at the segment's own end
                    // where it stops inside the column.
                    add(c, yAt(std::max<double>(c, xa)), yAt(std::min<double>(c + 1, xb)));
                }
            }
        }
    }
    // Passes are painted in order over the same extents, so the wider halo has to come before the
    // line.
    for (const auto& [colour, width] : passes) {
        const QRgb premul = qPremultiply(colour);
        const double rad = width / 2 * dpr;
        const int reach = static_cast<int>(std::floor(rad));
        for (int c = 0; c < columns; ++c) {
            double a = std::numeric_limits<double>::infinity(), b = -a;
            for (int d = -reach; d <= reach; ++d) {
                const int k = c + d;
                if (k < 0 || k >= columns || std::isnan(lo[static_cast<std::size_t>(k)])) continue;
                const double e = std::sqrt(std::max(rad * rad - d * d, 0.0));
                a = std::min(a, lo[static_cast<std::size_t>(k)] - e);
                b = std::max(b, hi[static_cast<std::size_t>(k)] + e);
            }
            if (b > a) r.span(c, a, b, premul, 1);
        }
    }
}

}  // namespace

// Draws everything but the playhead. The layer is sized in device pixels and allocated again only
// when size or format differ, so repeated calls can reuse the caller's image.
void renderWaveBodyLayer(QImage& layer, const WaveBodyLayout& l, const WaveBodyColors& colors, double dpr) {
    const QSize size(static_cast<int>(std::ceil(l.width * dpr)), static_cast<int>(std::ceil(l.height * dpr)));
    if (layer.size() != size || layer.format() != QImage::Format_ARGB32_Premultiplied) {
        layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    layer.setDevicePixelRatio(dpr);
    // A reused image still holds the previous drawing.
    layer.fill(Qt::transparent);
    if (size.isEmpty()) return;
    {
        // This painter lives in its own block so that it has ended before Raster writes to the
        // same pixels. The selection therefore lies under the bars, and the second painter puts
        // dividers and text over them.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(color(colors.outlineVariant), 1));
        // Dashes 3 px long every 7 px.
        paintDashes(p, QPointF(0, l.midline), QPointF(l.width, l.midline), 3, 7);
        if (l.selection) {
            p.fillRect(*l.selection, color(l.selectionFill));
            p.setPen(QPen(color(colors.accentStrong), 1.5));
            for (const auto& e : l.selectionEdges) p.drawLine(e);
        }
    }
    Raster raster(layer);
    rasterBars(raster, l.bars, l.barWidth / 2, dpr);
    if (!l.pitchRuns.empty()) {
        // A halo in the surface colour under the line, so the contour reads over the bars.
        rasterStroke(raster, l.pitchRuns, size.width(), dpr,
                     {{withAlpha(colors.surface, 0.9), 4}, {l.pitchColor, 2.2}});
    }

    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color(colors.outlineVariant), 1));
    for (const auto& d : l.wordDividers) p.drawLine(d);
    if (!l.words.empty()) {
        p.setFont(makeFont(tokens::kFamilyInter, 12, 600));
        p.setPen(color(colors.onSurface));
        const QFontMetricsF fm(p.font());
        for (const auto& w : l.words) p.drawText(QPointF(w.topLeft.x(), w.topLeft.y() + fm.ascent()), w.text);
    }
    if (!l.wordAnchors.empty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(withAlpha(colors.outlineVariant, 0.72)));
        for (const auto& a : l.wordAnchors) p.drawEllipse(a, 1.6, 1.6);
    }
    if (!l.phonemeLabels.empty()) {
        const QFont regular = makeFont(tokens::kFamilyIpa, 13, 500);
        const QFont bold = makeFont(tokens::kFamilyIpa, 13, 700);
        // Bold and regular labels share the regular font's ascent, so their baselines line up.
        const double ascent = QFontMetricsF(regular).ascent();
        for (const auto& t : l.phonemeLabels) {
            p.setFont(t.weight >= 700 ? bold : regular);
            p.setPen(color(t.color));
            p.drawText(QPointF(t.topLeft.x(), t.topLeft.y() + ascent), t.text);
        }
        const QFont mono = makeFont(tokens::kFamilyMono, 9, 400);
        p.setFont(mono);
        const double monoAscent = QFontMetricsF(mono).ascent();
        for (const auto& t : l.expectedLabels) {
            p.setPen(color(t.color));
            p.drawText(QPointF(t.topLeft.x(), t.topLeft.y() + monoAscent), t.text);
        }
    }
}

void paintWaveBodyPlayhead(QPainter& p, const WaveBodyLayout& l, std::optional<double> playheadX,
                           const WaveBodyColors& colors) {
    if (!playheadX) return;
    // The painter belongs to the caller, so its pen, brush and render hints are put back at the
    // end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double x = *playheadX;
    p.setPen(QPen(color(colors.onSurface), 1.5));
    p.drawLine(QPointF(x, l.wordBand), QPointF(x, l.bandBottom));
    p.setPen(Qt::NoPen);
    p.setBrush(color(colors.onSurface));
    p.drawEllipse(QPointF(x, l.midline), 3.5, 3.5);
    p.restore();
}

// Lays nothing aside: the layer is rendered anew on each call, at the target device's pixel ratio,
// or 1 if there is no device.
void paintWaveBody(QPainter& p, const WaveBodyLayout& l, const WaveBodyColors& colors) {
    QImage layer;
    const auto* device = p.device();
    renderWaveBodyLayer(layer, l, colors, device ? device->devicePixelRatioF() : 1.0);
    p.drawImage(QPointF(0, 0), layer);
    paintWaveBodyPlayhead(p, l, l.playheadX, colors);
}

// ---- widget ---------------------------------------------------------------------------

// Keeps the drawing without the playhead in an image until something other than the
// playhead changes: at every position change of the player only the playhead is drawn.
class WaveBodyCanvas final : public QWidget {
  public:
    explicit WaveBodyCanvas(WaveBody* body) : QWidget(body), body_(body) {
        // The canvas covers the whole body; without this it would take the mouse events that
        // WaveBody handles.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void invalidate() { key_.reset(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto colors = WaveBodyColors::of(this);
        const auto in = body_->input();
        const std::optional<double> playhead = in.playhead;
        Key key{in, width(), devicePixelRatioF(), colors, body_->sourceIdentity()};
        if (!key_ || !(*key_ == key)) {
            layout_ = body_->layoutFor(in);
            renderWaveBodyLayer(layer_, layout_, colors, key.dpr);
            key_ = key;
        }
        p.drawImage(QPointF(0, 0), layer_);
        // Worked out from the fresh input, because layout_.playheadX dates from the last time the
        // layer was rendered.
        std::optional<double> x;
        if (playhead && *playhead >= 0 && *playhead <= 1) x = *playhead * layout_.width;
        paintWaveBodyPlayhead(p, layout_, x, colors);
    }

  private:
    struct Key {
        WaveBodyInput input;
        int width;
        double dpr;
        WaveBodyColors colors;
        const void* source;
        // The playhead is drawn over the layer: it does not count.
        bool operator==(const Key& o) const {
            const auto& a = input;
            const auto& b = o.input;
            // The fields are compared by hand. A new field of WaveBodyInput that changes the
            // drawing has to be added here, or the old layer stays on screen.
            return a.bandHeight == b.bandHeight && a.viewStart == b.viewStart && a.viewEnd == b.viewEnd &&
                   a.phonemeRow == b.phonemeRow && a.wordRow == b.wordRow && a.simple == b.simple &&
                   a.accentEnvelope == b.accentEnvelope && a.selStart == b.selStart && a.selEnd == b.selEnd &&
                   a.looping == b.looping && width == o.width && dpr == o.dpr && colors == o.colors &&
                   source == o.source;
        }
    };
    WaveBody* body_;
    std::optional<Key> key_;
    WaveBodyLayout layout_;
    QImage layer_;
};

WaveBody::WaveBody(WaveformReviewState& state, QWidget* parent)
    : QWidget(parent), state_(state), canvas_(new WaveBodyCanvas(this)) {
    setObjectName(QStringLiteral("WaveformReview.body"));
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs canvas_, which it names, so the canvas has to be created before this call.
    ensureSource();
}

WaveBody::~WaveBody() = default;

void WaveBody::ensureSource() {
    // Compares pointers, so the values derived from the source are worked out again only for
    // another source object; changes made inside the same object go unnoticed. The new
    // WaveBodySource also changes sourceIdentity(), which makes the canvas render again.
    if (!source_ || source_->shared() != state_.config().source) {
        source_ = std::make_unique<WaveBodySource>(state_.config().source);
        canvas_->setObjectName(source_->hasPitch() ? QStringLiteral("WaveformReview.pitchOverlay")
                                                   : QString());
    }
}

void WaveBody::setChrome(bool rowsVisible, std::optional<double> bandHeight) {
    rowsVisible_ = rowsVisible;
    bandHeight_ = bandHeight;
    refresh();
}

void WaveBody::refresh() {
    // Comes first, because the canvas lays out from source_ while paintHeight() reads the segments
    // from state_; after this call both mean the same source.
    ensureSource();
    const int h = static_cast<int>(std::ceil(paintHeight()));
    // The minimum is compared too: the widget may happen to have the right height without being
    // fixed to it.
    if (height() != h || minimumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
    canvas_->update();
}

double WaveBody::paintHeight() const {
    const auto in = input();
    return waveBodyPaintHeight(in.bandHeight, state_.source().segments, in.phonemeRow, in.wordRow);
}

QSize WaveBody::sizeHint() const {
    return {320, static_cast<int>(std::ceil(paintHeight()))};
}

QSize WaveBody::minimumSizeHint() const {
    return {16, static_cast<int>(std::ceil(paintHeight()))};
}

WaveBodyInput WaveBody::input() const {
    WaveBodyInput in;
    in.bandHeight = bandHeight_;
    in.viewStart = state_.viewStart;
    in.viewEnd = state_.viewEnd;
    in.phonemeRow = rowsVisible_ && state_.showPhonemes;
    in.wordRow = rowsVisible_ && state_.showWords;
    // Any presentation other than detailed is drawn in the simple way.
    in.simple = state_.config().presentation != WaveformPresentation::detailed;
    in.accentEnvelope = state_.config().accentEnvelope;
    in.selStart = state_.selStart;
    in.selEnd = state_.selEnd;
    in.looping = state_.looping;
    const double spanView = state_.viewEnd - state_.viewStart;
    // Converts a take fraction to a view fraction: in a view from 0.2 to 0.6, a playhead at 0.3
    // becomes 0.25. It is not clamped, so a playhead outside the view gives a value the drawing
    // code skips.
    if (spanView > 0) in.playhead = (state_.playheadFraction() - state_.viewStart) / spanView;
    return in;
}

WaveBodyLayout WaveBody::currentLayout() const {
    return layoutFor(input());
}

WaveBodyLayout WaveBody::layoutFor(const WaveBodyInput& in) const {
    return layoutWaveBody(*source_, in, WaveBodyColors::of(this), width());
}

const void* WaveBody::sourceIdentity() const {
    return source_.get();
}

// The inner clamp holds a drag that leaves the widget at the edge of the view: v = 1.4 gives
// viewEnd.
double WaveBody::viewToTake(double v) const {
    return std::clamp(state_.viewStart + std::clamp(v, 0.0, 1.0) * (state_.viewEnd - state_.viewStart), 0.0,
                      1.0);
}

void WaveBody::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    // At least 1, so that a body without width does not divide by zero.
    const double w = std::max(1, width());
    if (onDown) onDown(viewToTake(event->position().x() / w));
    event->accept();
}

void WaveBody::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return QWidget::mouseMoveEvent(event);
    const double w = std::max(1, width());
    if (onMove) onMove(viewToTake(event->position().x() / w));
    event->accept();
}

void WaveBody::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return QWidget::mouseReleaseEvent(event);
    // Cleared before onUp runs, so an UngrabMouse event that follows finds no gesture left and
    // onUp is not called twice for one press.
    pressed_ = false;
    if (onUp) onUp();
    event->accept();
}

bool WaveBody::event(QEvent* event) {
    // A grab taken away mid-gesture ends it like a release.
    if (event->type() == QEvent::UngrabMouse && pressed_) {
        pressed_ = false;
        if (onUp) onUp();
    }
    return QWidget::event(event);
}

void WaveBody::resizeEvent(QResizeEvent* event) {
    // The canvas is in no layout, so its size has to follow the body's by hand.
    canvas_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

}  // namespace tarvello::viz
