#pragma once

// The body of the waveform review: the take's amplitude as rounded bars around a
// dashed midline, coloured by the verdicts under them, the selection band, the pitch
// contour, the word row above, the phoneme row below and the playhead. The layout is
// computed apart from the painting so that what is drawn can be checked; the helpers
// below fit a take to its speech before a host builds the source.

#include "tv_viz/viz/waveform_source.hpp"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tarvello::viz {

class WaveformReviewState;

// ---- take fitting and sampling -----------------------------------------------------

double sampleEnvelopeAt(const std::vector<double>& envelope, double fraction);
std::vector<double> sliceEnvelope(const std::vector<double>& envelope, double from, double to);
std::vector<PhoSeg> rescaleSegsToWindow(const std::vector<PhoSeg>& segments, double from, double to);
FractionRange computeSpeechWindowFromSegs(const std::vector<PhoSeg>& segments);
FractionRange computeSpeechWindow(const std::vector<double>& envelope, double threshold);

// ---- band metrics ------------------------------------------------------------------

// Height of the whole body: the band (120 when none is given) plus the word row and
// the expected-phoneme line.
double waveBodyPaintHeight(std::optional<double> bandHeight, const std::vector<PhoSeg>& segments,
                           bool phonemeRow, bool wordRow);
double waveBodyMidlineY(std::optional<double> bandHeight, const std::vector<PhoSeg>& segments,
                        bool phonemeRow, bool wordRow);
// The 90th percentile of the absolute pitch values, clamped to 2..12 semitones.
double robustPitchRange(const std::vector<std::optional<double>>& pitch);

// ---- layout and painting -----------------------------------------------------------

struct WaveBodyColors {
    bool dark = false;
    QRgb accentStrong, warning, danger;
    QRgb outlineVariant, onSurfaceVariant, onSurface, surface;
    static WaveBodyColors of(const QWidget* widget);
    bool operator==(const WaveBodyColors&) const = default;
};

// What a source gives the body once, however often it is painted: lookups for the
// bars, the pitch range and the row metrics.
class WaveBodySource {
  public:
    explicit WaveBodySource(std::shared_ptr<const PhonemesSource> source);
    const PhonemesSource& data() const { return *source_; }
    const std::shared_ptr<const PhonemesSource>& shared() const { return source_; }
    // Index of the first segment with start ≤ f ≤ end, or -1.
    std::ptrdiff_t segmentAt(double f) const;
    double pitchRange() const { return pitchRange_; }
    bool hasPitch() const { return presentPitch_ > 0; }
    bool drawsPitch() const { return source_->pitchSemitones.size() > 1 && presentPitch_ > 1; }

  private:
    std::shared_ptr<const PhonemesSource> source_;
    std::vector<double> maxEnd_;  // running maximum of the segment ends
    double pitchRange_ = 2;
    std::size_t presentPitch_ = 0;
};

struct WaveBodyInput {
    std::optional<double> bandHeight;
    double viewStart = 0;
    double viewEnd = 1;
    bool phonemeRow = true;
    bool wordRow = true;
    bool simple = false;
    bool accentEnvelope = false;
    std::optional<double> selStart;
    std::optional<double> selEnd;
    bool looping = false;
    std::optional<double> playhead;  // fraction of the view
    bool operator==(const WaveBodyInput&) const = default;
};

struct WaveBodyText {
    QString text;
    QPointF topLeft;
    double width = 0;
    QRgb color = 0;
    int weight = 500;
    std::size_t segment = 0;  // index of the segment (the word's first segment)
};

struct WaveBodyBar {
    QRectF rect;
    QRgb color = 0;
    bool tick = false;  // a silent tick instead of a rounded bar
};

struct WaveBodyLayout {
    double width = 0, height = 0;
    double wordBand = 0, phonemeBand = 0, band = 0, midline = 0, bandBottom = 0;
    double barWidth = 0;
    std::vector<WaveBodyBar> bars;
    std::optional<QRectF> selection;
    std::vector<QLineF> selectionEdges;
    QRgb selectionFill = 0;
    std::vector<QPolygonF> pitchRuns;
    QRgb pitchColor = 0;
    std::vector<QLineF> wordDividers;
    std::vector<WaveBodyText> words;
    std::vector<QPointF> wordAnchors;
    std::optional<double> playheadX;
    std::vector<WaveBodyText> phonemeLabels;
    std::vector<WaveBodyText> expectedLabels;
};

WaveBodyLayout layoutWaveBody(const WaveBodySource& source, const WaveBodyInput& input,
                              const WaveBodyColors& colors, double width);
// Everything but the playhead, into `layer` at `dpr` device pixels per logical pixel.
void renderWaveBodyLayer(QImage& layer, const WaveBodyLayout& layout, const WaveBodyColors& colors,
                         double dpr);
void paintWaveBodyPlayhead(QPainter& painter, const WaveBodyLayout& layout, std::optional<double> playheadX,
                           const WaveBodyColors& colors);
// The whole body: its layer and the playhead.
void paintWaveBody(QPainter& painter, const WaveBodyLayout& layout, const WaveBodyColors& colors);

// The drawing inside the body; its own widget so that it carries the pitch overlay's
// key only when there is pitch.
class WaveBodyCanvas;

// Hosts the drawing and maps the pointer to the take: down and move report fractions
// of the take, up and cancel the end of the gesture.
class WaveBody final : public QWidget {
    Q_OBJECT
  public:
    WaveBody(WaveformReviewState& state, QWidget* parent = nullptr);
    ~WaveBody() override;

    // The review's state or rows changed.
    void refresh();
    // Set by the chrome: whether the rows may show, and the band height it chose.
    void setChrome(bool rowsVisible, std::optional<double> bandHeight);
    WaveBodyInput input() const;
    WaveBodyLayout currentLayout() const;
    WaveBodyLayout layoutFor(const WaveBodyInput& in) const;
    const void* sourceIdentity() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    double paintHeight() const;

    std::function<void(double)> onDown;
    std::function<void(double)> onMove;
    std::function<void()> onUp;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    double viewToTake(double v) const;
    void ensureSource();

    WaveformReviewState& state_;
    std::unique_ptr<WaveBodySource> source_;
    WaveBodyCanvas* canvas_;
    bool pressed_ = false;
    bool rowsVisible_ = true;
    std::optional<double> bandHeight_;
};

}  // namespace tarvello::viz
