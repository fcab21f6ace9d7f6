/*
 * Turns a stretch of an audio file into a row of bars. The first show starts an asynchronous load
 * whose result fills the envelope, and painting works from that envelope, the colour and the
 * current width. A config change starts another load only once a first one has begun, and a
 * generation counter ties each answer to its load.
 */
#include "widgets/word_coach/occurrence_mini_waveform.hpp"

#include "engine/client/async.hpp"
#include "tv_viz/viz/waveform_body.hpp"
#include "widgets/take_review/wav_envelope.hpp"
#include "widgets/take_review/waveform_host.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

QFuture<std::vector<double>> loadOccurrenceSlice(const QString& path,
                                                 std::optional<std::chrono::microseconds> start,
                                                 std::optional<std::chrono::microseconds> end) {
    return loadWavAudioInfo(path, kReviewEnvelopeBuckets).then([start, end](const WavAudioInfo& info) {
        if (!start && !end)
            return info.envelope.empty() ? std::vector<double>{}
                                         : normalizeRmsEnvelopeForDisplay(info.envelope);
        if (!start || !end || info.duration.count() <= 0) return std::vector<double>{};
        const double total = static_cast<double>(info.duration.count());
        // Bounds become fractions of the file's length: 2 s to 3 s of a 10 s file gives 0.2 to
        // 0.3. An end past the file clamps to 1.0; a start past it makes both 1.0, which the next
        // check turns into an empty slice.
        const double a = std::clamp(static_cast<double>(start->count()) / total, 0.0, 1.0);
        const double b = std::clamp(static_cast<double>(end->count()) / total, 0.0, 1.0);
        if (!(a < b)) return std::vector<double>{};
        return normalizeRmsEnvelopeForDisplay(viz::sliceEnvelope(info.envelope, a, b));
    });
}

OccurrenceMiniWaveform::OccurrenceMiniWaveform(OccurrenceMiniWaveformConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("occurrence-mini-waveform"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OccurrenceMiniWaveform::setConfig(OccurrenceMiniWaveformConfig config) {
    const bool reload =
        config.audioPath != config_.audioPath || config.start != config_.start || config.end != config_.end;
    const bool recolour = config.color != config_.color;
    config_ = std::move(config);
    // Before the first show the new config simply waits for showEvent. Clearing first keeps the
    // old bars from standing under the new config while the load runs.
    if (reload && loaded_) {
        envelope_.clear();
        load();
    }
    if (reload || recolour) update();
}

void OccurrenceMiniWaveform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loaded_) load();
}

void OccurrenceMiniWaveform::load() {
    // Set at the start, not on success, so hiding and showing again does not retry a failed load.
    loaded_ = true;
    ++loads_;
    const int generation = ++generation_;
    QFuture<std::vector<double>> slice;
    try {
        slice = loadOccurrenceSlice(config_.audioPath, config_.start, config_.end);
    } catch (...) {
        return;
    }
    whenDone<std::vector<double>>(slice, this, [this, generation](QFuture<std::vector<double>> f) {
        if (generation != generation_) return;  // a newer load replaced this one
        // The failure test comes first because result() rethrows a failed future's exception.
        envelope_ = failureOf(f) ? std::vector<double>{} : f.result();
        update();
    });
}

int OccurrenceMiniWaveform::barCountFor(double width) {
    return std::max(static_cast<int>(std::floor(width / 3.0)), 6);
}

std::vector<double> OccurrenceMiniWaveform::resample(const std::vector<double>& values, int count) {
    if (values.empty() || count < 1) return {};
    if (static_cast<std::size_t>(count) >= values.size()) return values;
    return WaveformBars::resample(values, count);
}

void OccurrenceMiniWaveform::paintEvent(QPaintEvent*) {
    const double width = this->width();
    if (envelope_.empty() || width <= 0) return;
    const std::vector<double> values = resample(envelope_, barCountFor(width));
    const auto count = static_cast<double>(values.size());
    // At 160 px, 53 bars take 79.5 px and the other 80.5 px split over 52 gaps, so the last bar
    // ends at the right edge. A single value has no gap, hence the zero step.
    const double spare = std::max(0.0, width - count * kBarWidth);
    const double step = values.size() < 2 ? 0.0 : spare / (count - 1);
    const double height = kHeight;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(config_.color);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = std::clamp(values[i], 0.0, 1.0);
        // A full value is 30.4 px high; silence still shows as a 2 px bar.
        const double h = std::max(v * height * 0.95, kMinBarHeight);
        const double left = static_cast<double>(i) * (step + kBarWidth);
        p.drawRoundedRect(QRectF(left, height / 2 - h / 2, kBarWidth, h), 1, 1);
    }
}

}  // namespace tarvello::app
