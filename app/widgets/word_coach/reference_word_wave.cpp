/*
 * Renders one word through the reading speech service and shows the clip as a waveform lane, with
 * a text box in its place until a usable clip has arrived. resetRender starts a render and its
 * completion settles the stage; rebuild then draws whatever stage_, response_ and config_ hold at
 * that moment. A generation counter ties a completion to the render that asked for it, so an
 * outdated one is dropped. The lane works on a raw pointer to player_, so the widgets are deleted
 * before the player whenever both go.
 */
#include "widgets/word_coach/reference_word_wave.hpp"

#include "engine/client/async.hpp"
#include "engine/review/drill_scoring.hpp"
#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_text.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvello::app {

using viz::PhoSeg;
using viz::PhoSegKind;

std::vector<PhoSeg> referenceWordSegs(const QString& word, const std::optional<QString>& ipa,
                                      const std::optional<QString>& focusPhoneme) {
    const QStringList phonemes = ipa ? splitIpa(*ipa) : QStringList{};
    // With no phonemes to mark, the word itself becomes one segment from 0 to 1, so the lane still
    // carries a label.
    if (phonemes.isEmpty()) return {PhoSeg{word, 0, 1, PhoSegKind::muted, std::nullopt, word, true}};
    std::vector<PhoSeg> segs;
    const double n = static_cast<double>(phonemes.size());
    for (qsizetype i = 0; i < phonemes.size(); ++i) {
        // Times are fractions of the clip, not milliseconds: with 4 phonemes, i = 1 covers 0.25 to
        // 0.5, and the last one ends at exactly 1. A focus phoneme that occurs twice in the word
        // is marked at both places.
        PhoSeg s{phonemes[i], static_cast<double>(i) / n, static_cast<double>(i + 1) / n,
                 focusPhoneme && phonemes[i] == *focusPhoneme ? PhoSegKind::near : PhoSegKind::ok};
        // The first segment alone carries the word and its start flag, so the word is labelled
        // once.
        if (i == 0) {
            s.word = word;
            s.wordStart = true;
        }
        segs.push_back(std::move(s));
    }
    return segs;
}

ReferenceWordWave::ReferenceWordWave(ReferenceWordWaveConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("reference-word-wave"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A lent host is shared and left undisposed here; one made here is disposed by the deleter
    // just before it is deleted.
    host_ = config_.host ? config_.host
                         : std::shared_ptr<HistoryAudioPlayer>(new TapedeckHistoryPlayer(), [](auto* p) {
                               p->dispose();
                               delete p;
                           });
    resetRender();
}

ReferenceWordWave::~ReferenceWordWave() {
    // Moves past the generation of a running render, then removes the lane before the player it
    // points to.
    ++generation_;
    delete content_;
    if (player_) player_->dispose();
}

void ReferenceWordWave::setConfig(ReferenceWordWaveConfig config) {
    // The synthesizer and settings are compared by pointer. A change in ipa, focusPhoneme, height
    // or log leaves the clip valid, so a redraw is enough and the current player is kept.
    const bool same = config.word == config_.word && config.renderText == config_.renderText &&
                      config.semanticKey == config_.semanticKey && config.locale == config_.locale &&
                      config.synthesizer == config_.synthesizer && config.settings == config_.settings;
    // The view keeps the player it started with.
    config.host = config_.host;
    config_ = std::move(config);
    if (same) return rebuild();
    resetRender();
}

void ReferenceWordWave::resetRender() {
    delete content_;
    // rebuild deletes content_ again, so the pointer has to be null by then.
    content_ = nullptr;
    lane_ = nullptr;
    if (player_) player_->dispose();
    player_.reset();
    const int generation = ++generation_;
    stage_ = Stage::rendering;
    response_.reset();
    const QString text = config_.renderText.value_or(config_.word).trimmed();
    if (text.isEmpty()) {
        stage_ = Stage::unavailable;
        return rebuild();
    }
    // Draws the rendering box before the request starts, so the old lane is gone while the new
    // clip is made.
    rebuild();
    ReadingRequest r;
    r.locale = config_.locale;
    r.text = text;
    r.surface = ReadingSurface::word;
    r.exerciseId = config_.semanticKey;
    QFuture<SynthesizeResponse> read;
    try {
        read = ReadingSpeechService(config_.settings, config_.synthesizer,
                                    config_.log ? *config_.log : CaptureLog::instance())
                   .readSynthesis(r);
    } catch (...) {
        // A throw while starting takes the same path as a failed render and ends as unavailable.
        read = failedFuture<SynthesizeResponse>(std::current_exception());
    }
    whenDone<SynthesizeResponse>(read, this, [this, generation](QFuture<SynthesizeResponse> f) {
        // If setConfig starts render 2 while render 1 still runs, the late result of 1 finds
        // generation_ at 2 and changes nothing.
        if (generation != generation_) return;
        // A clip without a path or with a length of 0 counts as failed, since the lane needs both.
        const bool ok = !failureOf(f) && !f.result().wavPath.isEmpty() && f.result().durationMs > 0;
        if (ok) response_ = f.result();
        stage_ = ok ? Stage::ready : Stage::unavailable;
        rebuild();
    });
}

QString ReferenceWordWave::statusText() const {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (stage_ == Stage::ready) return {};
    return config_.word + QStringLiteral(" · ") +
           (stage_ == Stage::rendering ? t.wordCoachRenderingNative() : t.wordCoachNativeUnavailable());
}

void ReferenceWordWave::rebuild() {
    delete content_;
    lane_ = nullptr;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    layout()->addWidget(content_);
    if (stage_ != Stage::ready || !response_) {
        auto* box = new QWidget(content_);
        box->setObjectName(QStringLiteral("reference-word-wave-unavailable"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(
            QStringLiteral("#reference-word-wave-unavailable { background: %1; border-radius: 10px; }")
                .arg(QColor::fromRgba(tokens::schemeOf(this).surfaceContainerLow).name()));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(new TvText(
            {.text = statusText(), .style = tokens::TvTextStyle{}.withSize(12), .color = onSurfaceVariant()},
            box));
        row->addStretch(1);
        column->addWidget(box);
        return;
    }
    const SynthesizeResponse& r = *response_;
    const viz::Micros duration = std::chrono::milliseconds(r.durationMs);
    // A redraw for the same file keeps the player; a new path gets a new one.
    if (!player_ || player_->filePath() != r.wavPath) {
        if (player_) player_->dispose();
        player_ = std::make_unique<HistoryToWaveformPlayer>(
            *host_, r.wavPath, duration,
            HistoryToWaveformPlayer::Options{.ignoreExternalPositionUpdates = true});
    }
    const AppLocalizations& t = AppLocalizations::of(this);
    WaveformHostConfig c;
    c.segments = referenceWordSegs(config_.word, config_.ipa, config_.focusPhoneme);
    c.segmentsInClipTime = true;
    c.duration = duration;
    c.wavPath = r.wavPath;
    c.player = player_.get();
    c.laneLabel = config_.word;
    c.labels.restartTooltip = t.wordCoachRestartWord();
    c.labels.cycleTooltip = t.wordCoachPlayWord();
    c.density = viz::ChromeDensity::micro;
    c.presentation = config_.settings && config_.settings->waveformDetailedView.value()
                         ? viz::WaveformPresentation::detailed
                         : viz::WaveformPresentation::simple;
    c.bandHeight = config_.height;
    c.showPitch = false;
    // The segments span the whole clip, so the window they give is the whole clip.
    c.trimToSpeech = true;
    lane_ = new WaveformReviewWithEnvelope(std::move(c), content_);
    lane_->setObjectName(QStringLiteral("reference-word-wave-lane"));
    column->addWidget(lane_);
}

}  // namespace tarvello::app
