#include "screens/capture/screen/live_script_take.hpp"

#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/client/async.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/client/transport_cache.hpp"
#include "l10n/localization.hpp"
#include "screens/capture/screen/app_capture_peers.hpp"
#include "screens/capture/screen/capture_review.hpp"
#include "screens/capture/screen/capture_views.hpp"
#include "screens/gates/first_launch_labels.hpp"
#include "screens/gates/gates.hpp"
#include "screens/home/routed_shell.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/flow_layout.hpp"
#include "tv_viz/atoms/level_meter.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/take_history/stored_take_parser.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_summary/capture_controls.hpp"
#include "widgets/take_summary/feedback_tolerance_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/example_voice_switcher.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPromise>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

FirstLaunchStatus liveTakeSetupStatus(const FirstLaunchStatus& status, EngineWarmupState warmup) {
    if (warmup == EngineWarmupState::ready && status.phase != FirstLaunchPhase::ready)
        return FirstLaunchStatus::readyStatus();
    return status;
}

bool liveTakeSetupGates(LiveTakeStage stage, FirstLaunchPhase phase, EngineWarmupState warmup) {
    const bool beforeTake = stage == LiveTakeStage::ready || stage == LiveTakeStage::failed;
    return beforeTake && phase != FirstLaunchPhase::ready && warmup != EngineWarmupState::ready;
}

QString livePassageText(const std::optional<Script>& script) {
    if (!script) return {};
    return script->words.join(QLatin1Char(' '));
}

namespace {

QWidget* centredRow(QWidget* child) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    l->addWidget(child);
    l->addStretch(1);
    return row;
}

ColorRole errorColor() {
    return [](const tokens::TvTheme& t) { return t.scheme.error; };
}

ColorRole successGreen() {
    return [](const tokens::TvTheme& t) { return t.brandOrDefault().success; };
}

}  // namespace

LiveScriptTake::LiveScriptTake(Config config, Env env, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), env_(std::move(env)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("live-script-take"));
    layout_->setContentsMargins(0, 0, 0, 0);
    const LiveTakeCopy copy = LiveTakeCopy::of(AppLocalizations::of(this));
    LiveTakeController::TakeScored scored;
    if (config_.onTakeScored)
        scored = [this](const std::optional<Capture>& capture, const StitchedResult& result) {
            if (!config_.onTakeScored) return;
            // Whoever hears of the take records the number its review card shows.
            StitchedResult shown = result;
            if (capture && env_.readPayload)
                shown.overallScore = reviewedTakeScore(*capture, env_.readPayload, config_.settings);
            config_.onTakeScored(capture, shown);
        };
    controller_ = env_.makeController(copy, config_.script, config_.settings, std::move(scored));
    controllerSub_ = controller_->listen([this] { follow(); });
    if (env_.setup) statusSub_ = env_.setup->status.listen([this](const FirstLaunchStatus&) { follow(); });
    if (env_.warmup) warmupSub_ = env_.warmup->listen([this](const EngineWarmupState&) { follow(); });
    if (config_.settings)
        autoStopSub_ = config_.settings->autoStopOnSilence.listen([this](const bool&) { follow(); });
    rebuild(shapeNow());
}

LiveScriptTake::~LiveScriptTake() {
    controllerSub_ = {};
    if (playing_ && env_.stopPassage) env_.stopPassage();
    controller_->dispose();
}

void LiveScriptTake::setSettings(SettingsStore* settings) {
    if (settings == config_.settings) return;
    config_.settings = settings;
    autoStopSub_ =
        settings ? settings->autoStopOnSilence.listen([this](const bool&) { follow(); }) : Subscription{};
    const LiveTakeStage stage = controller_->stage();
    if (stage == LiveTakeStage::ready || stage == LiveTakeStage::failed)
        controller_->updateSettings(settings);
    follow();
}

void LiveScriptTake::setScript(std::optional<Script> script) {
    config_.script = std::move(script);
    const LiveTakeStage stage = controller_->stage();
    if ((stage == LiveTakeStage::ready || stage == LiveTakeStage::failed) &&
        controller_->script() != config_.script)
        controller_->setScript(config_.script);
    shape_.reset();  // the reader shows the new text
    follow();
}

void LiveScriptTake::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        controller_->setCopy(LiveTakeCopy::of(AppLocalizations::of(this)));
}

QString LiveScriptTake::targetLanguage() const {
    if (!config_.settings) return QStringLiteral("en-US");
    const QString code = config_.settings->l2Language.value().trimmed();
    return code.isEmpty() ? QStringLiteral("en-US") : code;
}

LiveScriptTake::Shape LiveScriptTake::shapeNow() const {
    const LiveTakeController& c = *controller_;
    const FirstLaunchStatus raw = env_.setup ? env_.setup->status.value() : FirstLaunchStatus::readyStatus();
    const EngineWarmupState warmup = env_.warmup
                                         ? env_.warmup->value()
                                         : (env_.setup ? EngineWarmupState::idle : EngineWarmupState::ready);
    Shape s;
    s.stage = c.stage();
    s.gate = liveTakeSetupGates(s.stage, raw.phase, warmup);
    s.review = s.stage == LiveTakeStage::result && c.savedCapture().has_value();
    s.generation = c.takeGeneration();
    s.micNoData = c.micWarning() && c.micWarning()->kind == TakeMicWarningKind::noFrames;
    s.error = c.errorMessage();
    s.starting = c.isStarting();
    s.canRetry = c.canRetryFinish();
    s.busy = c.isStopping() || c.isPausing();
    s.autoStop = config_.settings ? config_.settings->autoStopOnSilence.value() : true;
    s.status = liveTakeSetupStatus(raw, warmup);
    s.ready = s.status.phase == FirstLaunchPhase::ready;
    s.playing = playing_;
    return s;
}

void LiveScriptTake::follow() {
    // Several notices may arrive in one turn of the loop (stage, level, error): build once.
    if (followQueued_) return;
    followQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        followQueued_ = false;
        const Shape s = shapeNow();
        if (!shape_ || !(*shape_ == s)) rebuild(s);
        updateLive();
        report();
    });
}

void LiveScriptTake::report() {
    const bool recording = controller_->stage() == LiveTakeStage::recording;
    const bool reviewing = controller_->stage() == LiveTakeStage::result;
    QPointer<LiveScriptTake> self(this);
    if (recording != lastReportedRecording_) {
        lastReportedRecording_ = recording;
        QTimer::singleShot(0, this, [self, recording] {
            if (self && self->config_.onRecordingChanged) self->config_.onRecordingChanged(recording);
        });
    }
    if (reviewing != lastReportedReviewing_) {
        lastReportedReviewing_ = reviewing;
        QTimer::singleShot(0, this, [self, reviewing] {
            if (self && self->config_.onReviewingChanged) self->config_.onReviewingChanged(reviewing);
        });
    }
}

void LiveScriptTake::updateLive() {
    const LiveTakeController& c = *controller_;
    if (reader_) {
        ScriptReaderBody::Inputs in;
        in.stitched = c.stitched();
        in.paused = c.stage() != LiveTakeStage::recording;
        in.elapsedMs = c.elapsedMs();
        in.autoStopWhenDone = config_.settings ? config_.settings->autoStopOnSilence.value() : true;
        reader_->setInputs(std::move(in));
    }
    if (freeText_) {
        const QStringList words = c.stitched().words;
        freeText_->setText(words.isEmpty() ? AppLocalizations::of(this).captureJustPressRecord()
                                           : words.join(QLatin1Char(' ')));
    }
}

void LiveScriptTake::rebuild(const Shape& shape) {
    const bool keepReader = shape_ && !shape_->gate && !shape.gate && !shape_->review && !shape.review &&
                            shape_->generation == shape.generation && reader_ && config_.script;
    shape_ = shape;
    if (shape.stage == LiveTakeStage::ready || shape.stage == LiveTakeStage::failed) {
        if (controller_->script() != config_.script) controller_->setScript(config_.script);
        controller_->updateSettings(config_.settings);
    }
    // The reader keeps its cursor and scroll while only the controls change.
    QWidget* keptReader = nullptr;
    if (keepReader) {
        keptReader = reader_;
        keptReader->setParent(nullptr);
    }
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    freeText_ = nullptr;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout_->addWidget(content_);

    if (shape.gate) {
        reader_ = nullptr;
        delete keptReader;
        auto* scroll = new QScrollArea(content_);
        scroll->setObjectName(QStringLiteral("live-take-setup"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget;
        auto* innerLayout = new QVBoxLayout(inner);
        innerLayout->addStretch(1);
        QWidget* line = setupStatusLine(shape.status);
        line->setMaximumWidth(480);
        innerLayout->addWidget(centredRow(line));
        innerLayout->addStretch(1);
        scroll->setWidget(inner);
        column->addWidget(scroll, 1);
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& theme = tokens::tvThemeOf(this);
    if (shape.micNoData) {
        auto* note =
            new TvText({.text = controller_->micWarning() ? LiveTakeCopy::of(texts).micNoData : QString(),
                        .style = theme.text.bodyMedium,
                        .color = errorColor(),
                        .wrap = true,
                        .alignment = Qt::AlignCenter},
                       content_);
        note->setObjectName(QStringLiteral("live-take-mic-no-data"));
        column->addWidget(note);
    }
    if (keptReader) {
        column->addWidget(keptReader, 1);
    } else {
        column->addWidget(buildMain(shape), 1);
    }
    column->addSpacing(16);
    column->addWidget(buildControls(shape));
    content_->show();
}

QWidget* LiveScriptTake::buildMain(const Shape& shape) {
    reader_ = nullptr;
    const LiveTakeController& c = *controller_;
    if (shape.review) {
        std::function<void(int, bool)> open;
        if (config_.openWordCoach) {
            const Capture take = *c.savedCapture();
            open = [this, take](int wordIndex, bool compact) {
                config_.openWordCoach(this, take, wordIndex, compact);
            };
        }
        return new CaptureReview({.capture = *c.savedCapture(),
                                  .settings = config_.settings,
                                  .fullWordCoach = config_.fullWordCoach,
                                  .readPayload = env_.readPayload,
                                  .openWordCoach = std::move(open)},
                                 content_);
    }
    if (config_.script) {
        // Keyed by the take's generation: a retake starts a fresh reader.
        auto* reader = new ScriptReaderBody(*config_.script, {}, content_);
        reader->setObjectName(QStringLiteral("live-script-take-%1").arg(shape.generation));
        reader_ = reader;
        return reader;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& theme = tokens::tvThemeOf(this);
    auto* text = new TvText({.text = texts.captureJustPressRecord(),
                             .style = theme.text.bodyLarge.withSize(18),
                             .color = onSurfaceVariant(),
                             .wrap = true});
    text->setObjectName(QStringLiteral("live-take-free-transcript"));
    freeText_ = text;
    auto* card = new TvCard({.padding = {20, 20, 20, 20}, .borderRadius = 16, .plain = true}, text);
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("live-take-free-pane"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(card);
    return scroll;
}

QWidget* LiveScriptTake::buildControls(const Shape& shape) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& theme = tokens::tvThemeOf(this);
    LiveTakeController* c = controller_.get();
    auto* box = new QWidget(content_);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    switch (shape.stage) {
        case LiveTakeStage::result: {
            if (!shape.review) {
                const FeedbackTolerance tolerance = config_.settings
                                                        ? config_.settings->feedbackTolerance.value()
                                                        : FeedbackTolerance::balanced;
                const auto profile =
                    FeedbackDisplayProfile::forLanguage(targetLanguage().toStdString(), tolerance);
                column->addWidget(
                    new FirstTakeScoreChip(c->stitched().overallScore, profile.thresholds, box));
                column->addSpacing(16);
            }
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(new TvButton({.onPressed = [c] { c->retake(); },
                                         .label = texts.onboardingFirstTakeRetake(),
                                         .kind = TvButtonKind::outline,
                                         .size = TvButtonSize::lg,
                                         .prefixIcon = TvIcon::restart,
                                         .key = QStringLiteral("live-take-retake")},
                                        box),
                           1);
            row->addWidget(
                new TvButton({.onPressed = config_.onContinue,
                              .label = config_.continueLabel.value_or(texts.companionActionContinue()),
                              .kind = TvButtonKind::primary,
                              .size = TvButtonSize::lg,
                              .key = QStringLiteral("live-take-continue")},
                             box),
                1);
            column->addLayout(row);
            break;
        }
        case LiveTakeStage::analyzing: {
            auto* row = new QHBoxLayout;
            auto* spinner = new QProgressBar(box);
            spinner->setRange(0, 0);
            spinner->setFixedSize(18, 18);
            spinner->setTextVisible(false);
            row->addStretch(1);
            row->addWidget(spinner);
            row->addSpacing(12);
            auto* label = new TvText(
                {.text = texts.onboardingFirstTakeAnalyzing(), .style = theme.text.bodyMedium}, box);
            label->setObjectName(QStringLiteral("live-take-analyzing"));
            row->addWidget(label);
            row->addStretch(1);
            column->addLayout(row);
            break;
        }
        case LiveTakeStage::recording:
        case LiveTakeStage::paused: {
            auto* wave = new viz::Waveform(
                {.barCount = 28, .height = 36, .color = QColor::fromRgba(theme.brandOrDefault().success)},
                c->level(), box);
            wave->setObjectName(QStringLiteral("live-take-level"));
            column->addWidget(wave);
            column->addSpacing(12);
            const bool paused = shape.stage == LiveTakeStage::paused;
            SettingsStore* settings = config_.settings;
            column->addWidget(
                new CaptureBottomActions({.compactSpacing = env_.focusLayout && env_.focusLayout(),
                                          .paused = paused,
                                          .busy = shape.busy,
                                          .pauseLabel = paused ? texts.commonResume() : texts.capturePause(),
                                          .stopLabel = texts.captureStop(),
                                          .showAutoStop = config_.showAutoStop,
                                          .showPause = config_.showPause,
                                          .autoStopEnabled = shape.autoStop,
                                          .onAutoStopChanged =
                                              [settings](bool on) {
                                                  if (settings) (void)settings->setAutoStopOnSilence(on);
                                              },
                                          .onPauseToggle =
                                              [c, paused] {
                                                  if (paused)
                                                      (void)c->resume();
                                                  else
                                                      (void)c->pause();
                                              },
                                          .onStop = [c] { (void)c->stop(); }},
                                         box));
            break;
        }
        case LiveTakeStage::ready:
        case LiveTakeStage::failed:
            column->addWidget(buildReadyControls(shape));
            break;
    }
    return box;
}

QWidget* LiveScriptTake::buildReadyControls(const Shape& shape) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& theme = tokens::tvThemeOf(this);
    LiveTakeController* c = controller_.get();
    auto* box = new QWidget(content_);
    box->setObjectName(QStringLiteral("live-take-ready-controls"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::function<void()> onRecord;
    // While a failed take waits for Retry or Retake the controller refuses a fresh start, so the
    // button would do nothing.
    if (shape.ready && !shape.starting && !shape.canRetry) onRecord = [this] { startGated(); };
    auto* record = new TvButton({.onPressed = std::move(onRecord),
                                 .label = config_.recordLabel.value_or(texts.commonRecord()),
                                 .kind = TvButtonKind::primary,
                                 .size = TvButtonSize::lg,
                                 .key = QStringLiteral("live-take-record")},
                                box);
    // The record and hear buttons share one size: at least 168 wide, 48 high.
    auto sameSize = [](QWidget* w) {
        w->setMinimumWidth(168);
        w->setFixedHeight(48);
    };
    sameSize(record);
    if (shape.error) {
        auto* message = new TvText({.text = *shape.error,
                                    .style = theme.text.bodyMedium,
                                    .color = errorColor(),
                                    .wrap = true,
                                    .alignment = Qt::AlignCenter},
                                   box);
        message->setObjectName(QStringLiteral("live-take-error"));
        column->addWidget(message);
        if (shape.canRetry) {
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            row->addWidget(new TvButton({.onPressed = [c] { (void)c->retryFinish(); },
                                         .label = texts.captureRetryFinish(),
                                         .kind = TvButtonKind::ghost,
                                         .key = QStringLiteral("live-take-retry-finish")},
                                        box));
            row->addWidget(new TvButton({.onPressed = [c] { c->retake(); },
                                         .label = texts.onboardingFirstTakeRetake(),
                                         .kind = TvButtonKind::ghost,
                                         .key = QStringLiteral("live-take-error-retake")},
                                        box));
            row->addStretch(1);
            column->addLayout(row);
        }
        column->addSpacing(12);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    if (shape.ready) {
        // One run where the width allows, wrapped on a narrow window rather than squeezed.
        auto* actions = new QWidget(box);
        actions->setObjectName(QStringLiteral("live-take-actions"));
        auto* flow = new FlowLayout(actions, 16, 12);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(setupStatusLine(shape.status));
        const QString passage = config_.showPassageAudio ? livePassageText(config_.script) : QString();
        if (!passage.trimmed().isEmpty()) {
            if (config_.settings) {
                if (voiceSettingsOf_ != config_.settings) {
                    voiceSettings_ = std::make_unique<SettingsExampleVoiceSettings>(*config_.settings);
                    voiceSettingsOf_ = config_.settings;
                }
                QPointer<QWidget> self(this);
                auto* chip = new ExampleVoiceChip({.store = voiceSettings_.get(),
                                                   .onOpenVoiceSettings =
                                                       [self] {
                                                           if (self)
                                                               openShellSettings(self, SettingsPanel::engine);
                                                       },
                                                   .locale = targetLanguage(),
                                                   .voiceOnDisk = EnhancedVoiceOnDisk::process()},
                                                  box);
                chip->setObjectName(QStringLiteral("live-take-example-voice"));
                flow->addWidget(chip);
            }
            auto* hear = new TvButton({.onPressed = [this] { hearPassage(); },
                                       .label = texts.readingHearPassage(),
                                       .kind = TvButtonKind::outline,
                                       .size = TvButtonSize::lg,
                                       .prefixIcon = shape.playing ? TvIcon::pause : TvIcon::volume,
                                       .key = QStringLiteral("live-take-hear-passage")},
                                      box);
            hear->setCheckable(true);
            hear->setChecked(shape.playing);
            sameSize(hear);
            flow->addWidget(hear);
        }
        flow->addWidget(record);
        row->addWidget(actions);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        row->addWidget(setupStatusLine(shape.status));
        row->addStretch(1);
        column->addLayout(row);
        column->addSpacing(12);
        column->addWidget(centredRow(record));
    }
    return box;
}

QWidget* LiveScriptTake::setupStatusLine(const FirstLaunchStatus& status) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& theme = tokens::tvThemeOf(this);
    // Made inside the take, so that what it holds finds the window's catalogue while it is built.
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("live-take-setup-line"));
    auto* column = new QVBoxLayout(line);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    FirstLaunchSetup* setup = env_.setup;
    auto retry = [setup] {
        if (setup) (void)setup->retry();
    };
    auto failure = [&](const QString& title, const QString& body) {
        column->addWidget(new TvText({.text = title,
                                      .style = theme.text.titleMedium.withWeight(700),
                                      .color = errorColor(),
                                      .wrap = true,
                                      .alignment = Qt::AlignCenter}));
        column->addWidget(new TvText({.text = body,
                                      .style = theme.text.bodyMedium,
                                      .color = onSurfaceVariant(),
                                      .wrap = true,
                                      .alignment = Qt::AlignCenter}));
        column->addWidget(centredRow(new TvButton({.onPressed = retry,
                                                   .label = texts.captureRetryFinish(),
                                                   .kind = TvButtonKind::ghost,
                                                   .key = QStringLiteral("live-take-setup-retry")})));
    };
    switch (status.phase) {
        case FirstLaunchPhase::ready: {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            auto* icon = new TvText(
                {.text = QStringLiteral("✓"), .style = theme.text.titleMedium, .color = successGreen()});
            row->addWidget(icon);
            auto* ready = new TvText({.text = texts.engineStatusReady(),
                                      .style = theme.text.labelLarge.withWeight(600),
                                      .color = successGreen()});
            ready->setObjectName(QStringLiteral("live-take-ready"));
            row->addWidget(ready);
            column->addLayout(row);
            break;
        }
        case FirstLaunchPhase::failed:
            failure(texts.warmupFailedTitle(), texts.warmupFailedBodyGeneric());
            break;
        case FirstLaunchPhase::offline:
            failure(texts.setupOfflineTitle(), texts.setupOfflineBody());
            break;
        case FirstLaunchPhase::downloading: {
            const std::optional<int> percent = firstLaunchPercent(status);
            auto* spinner = new QProgressBar;
            spinner->setFixedSize(18, 18);
            spinner->setTextVisible(false);
            if (percent) {
                spinner->setRange(0, 100);
                spinner->setValue(*percent);
            } else {
                spinner->setRange(0, 0);  // turning without a value
            }
            column->addWidget(centredRow(spinner));
            QString label = firstLaunchDownloadingLabel(texts, status.kind);
            if (percent) label += QStringLiteral("  %1%").arg(*percent);
            auto* text =
                new TvText({.text = label, .style = theme.text.bodyMedium, .alignment = Qt::AlignCenter});
            text->setObjectName(QStringLiteral("live-take-downloading"));
            column->addWidget(text);
            break;
        }
        case FirstLaunchPhase::idle:
        case FirstLaunchPhase::warming:
            column->addWidget(new WarmupStageChecklist(
                status.models, EngineState::instance().launchWarmupContext.value(), false, line));
            column->addSpacing(20);
            column->addWidget(new WarmupTipsCarousel(line));
            break;
    }
    return line;
}

void LiveScriptTake::startGated() {
    const QString surface = config_.script ? QStringLiteral("reading_take") : QStringLiteral("free_take");
    QPointer<LiveScriptTake> self(this);
    auto go = [self](bool allowed) {
        if (allowed && self && self->isVisible()) (void)self->controller_->start();
    };
    if (!env_.awaitWarmup) return go(true);
    onFailedOn(thenOn(env_.awaitWarmup(this, surface), this, [go](bool allowed) { go(allowed); }), this,
               [] {});
}

void LiveScriptTake::hearPassage() {
    const QString passage = livePassageText(config_.script).trimmed();
    if (passage.isEmpty()) return;
    if (playing_) {
        playing_ = false;
        ++passageRun_;
        if (env_.stopPassage) env_.stopPassage();
        follow();
        return;
    }
    if (!env_.playPassage) return;
    playing_ = true;
    const int run = ++passageRun_;
    follow();
    QPointer<LiveScriptTake> self(this);
    auto done = [self, run] {
        if (!self || self->passageRun_ != run) return;
        self->playing_ = false;
        self->follow();
    };
    // Playback failures are not the learner's concern here: the button just stops playing.
    onFailedOn(thenOn(env_.playPassage(passage, targetLanguage()), this, done), this, done);
}

QString firstTakePassage(const QString& language) {
    static const QHash<QString, QString> sentences{
        {"en",
         QStringLiteral("Today I read out loud, clearly. I want to say \"think\", not \"sink\" — so people "
                        "understand me the first time.")},
        {"fr",
         QStringLiteral("Aujourd'hui, je lis à voix haute, clairement. Je veux dire « rue », pas « roue » — "
                        "pour qu'on me comprenne du premier coup.")},
        {"es", QStringLiteral(
                   "Hoy leo en voz alta, con claridad. Quiero decir « perro », no « pero » — para que me "
                   "entiendan a la primera.")},
        {"nl", QStringLiteral(
                   "Vandaag lees ik hardop voor, duidelijk. Ik wil \"maan\" zeggen, niet \"man\" — zodat "
                   "mensen me meteen begrijpen.")},
        {"ru",
         QStringLiteral("Сегодня я читаю вслух, чётко. Я хочу сказать «мышка», а не «мишка» — чтобы меня "
                        "поняли с первого раза.")},
        {"lt",
         QStringLiteral("Šiandien skaitau garsiai ir aiškiai. Noriu taisyklingai tarti „ačiū“ — kad mane "
                        "suprastų iš pirmo karto.")},
        {"de", QStringLiteral(
                   "Heute lese ich laut vor, deutlich. Ich will „ich“ sagen, nicht „ish“ — damit man mich "
                   "gleich versteht.")},
        {"it", QStringLiteral(
                   "Oggi leggo ad alta voce, con chiarezza. Voglio dire « caro », non « carro » — per farmi "
                   "capire al primo colpo.")},
        {"pt",
         QStringLiteral("Hoje leio em voz alta, com clareza. Quero dizer « caro », não « carro » — para me "
                        "entenderem de primeira.")},
    };
    return sentences.value(baseLanguageCode(language, QString()), sentences.value(QStringLiteral("en")));
}

LiveScriptTake::Config onboardingFirstTakeConfig(const AppLocalizations& texts, SettingsStore* settings,
                                                 const QString& practiceLanguage,
                                                 std::function<void()> onContinue) {
    LiveScriptTake::Config c;
    c.settings = settings;
    c.script = Script(QStringLiteral("onboarding-first-take"), firstTakePassage(practiceLanguage),
                      texts.onboardingFirstTakeTitle());
    c.onContinue = std::move(onContinue);
    c.readingModes = {ReadingViewMode::overlay};
    c.showAutoStop = false;
    c.showPause = false;
    c.showPassageAudio = false;
    c.recordLabel = texts.onboardingFirstTakeRecord();
    c.fullWordCoach = false;
    return c;
}

LiveScriptTake* makeAppLiveScriptTake(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                                      LiveScriptTake::Config config, QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* holder = new QObject;
    auto* peers = new AppCapturePeers(messenger, account, config.settings, holder);
    channels::BinaryMessenger* host = &messenger;
    LiveScriptTake::Env env;
    env.makeController = [peers, host](LiveTakeCopy copy, std::optional<Script> script, SettingsStore* store,
                                       LiveTakeController::TakeScored scored) {
        LiveTakeController::Services s;
        s.microphone = TakeMicrophone::production(host);
        s.engine = TakeEngineLink::of(TransportCache::instance(), peers->client);
        s.client = &peers->client;
        s.store = storeWith(peers->writer);
        SidecarClient* client = &peers->client;
        s.refine = refineWith(
            peers->refiner,
            [client](const QString& path, const AnalyzeOptions& options) {
                return client->analyze(path, options);
            },
            store);
        return std::make_unique<LiveTakeController>(std::move(copy), std::move(script), store, std::move(s),
                                                    LiveTakeController::FinishHook{},
                                                    LiveTakeController::EngineFailure{}, std::move(scored));
    };
    env.setup = &FirstLaunchSetup::instance();
    env.warmup = &EngineState::instance().engineWarmupState;
    env.awaitWarmup = [](QWidget* host, const QString& surface) {
        return awaitEngineWarmupOrShowBlocker(host, surface, appWarmupBlockerEnv());
    };
    env.readPayload = storedTakePayloadReader(&texts);
    // The passage read aloud by the learner's reading voice, through the App's take player.
    auto shown = std::make_shared<QPointer<LiveScriptTake>>();
    auto* player = new TapedeckHistoryPlayer({}, holder);
    env.playPassage = [host, shown, player](const QString& text, const QString& language) -> QFuture<void> {
        const ReadingSpeechService speech(*shown ? (*shown)->settings() : nullptr,
                                          NativeSynthesizer::native(*host, CaptureLog::instance()),
                                          CaptureLog::instance());
        ReadingRequest request;
        request.locale = language;
        request.text = text;
        request.surface = ReadingSurface::passage;
        // Ends when the reading has played; a failure reaches the take, which stops playing.
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        QFuture<void> out = done->future();
        const auto fail = [done](std::exception_ptr e) {
            done->setException(e);
            done->finish();
        };
        thenOn(speech.read(request), player, [player, done, fail](QFuture<ReadingResult> read) {
            if (const std::exception_ptr failure = failureOf(read)) return fail(failure);
            if (read.result().wavPath.isEmpty()) return done->finish();
            thenOn(player->play(read.result().wavPath), player, [done, fail](QFuture<void> played) {
                if (const std::exception_ptr failure = failureOf(played)) return fail(failure);
                done->finish();
            });
        });
        return out;
    };
    env.stopPassage = [player] { (void)player->stop(); };
    auto* take = new LiveScriptTake(std::move(config), std::move(env), parent);
    *shown = take;
    holder->setParent(take);
    return take;
}

QWidget* makeAppFirstTake(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                          SettingsStore* settings, const QString& practiceLanguage,
                          std::function<void()> onContinue, QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(parent);
    return makeAppLiveScriptTake(
        messenger, account,
        onboardingFirstTakeConfig(texts, settings, practiceLanguage, std::move(onContinue)), parent);
}

}  // namespace tarvello::app
