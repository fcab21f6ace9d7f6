#include "screens/capture/screen/capture_screen.hpp"

#include "data/language_registry.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/word_coach/word_coach_builders.hpp"
#include "l10n/localization.hpp"
#include "screens/capture/screen/capture_rail.hpp"
#include "screens/home/collapsible_right_rail.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/home_shell.hpp"
#include "services/settings/settings_store.hpp"
#include "state/engine_state.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/context/context_sheet.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/take_summary/capture_controls.hpp"
#include "widgets/take_summary/capture_view_builders.hpp"
#include "widgets/take_summary/paused_capture_actions.hpp"
#include "widgets/take_summary/take_view_menu.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// One banner under the header, inset like the body.
QWidget* failureBanner(const QString& text, const QString& key, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(40, 16, 40, 0);
    auto* banner = new EngineFailureBanner(text, box);
    banner->setObjectName(key);
    l->addWidget(banner);
    return box;
}

void retire(QWidget*& w) {
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
    w = nullptr;
}

}  // namespace

CaptureScreen::CaptureScreen(Config config, std::unique_ptr<CaptureSession> session, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), session_(std::move(session)) {
    setObjectName(QStringLiteral("capture-screen"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // The shell's own capture destination puts its keys with the shell's window-wide ones.
    if (!config_.shortcuts)
        if (auto* shell = qobject_cast<HomeShell*>(parent)) config_.shortcuts = shell->shortcutController();
    if (!config_.script && config_.mode == CaptureScreenMode::script)
        config_.script = Script::builtInDefault();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    center_ = new QWidget(this);
    centerLayout_ = new QVBoxLayout(center_);
    centerLayout_->setContentsMargins(0, 0, 0, 0);
    centerLayout_->setSpacing(0);
    row->addWidget(center_, 1);
    sessionSub_ = session_->listen([this] {
        // Many changes come in one turn of the loop (a chunk, a level, a stage): draw once.
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            refresh();
        });
    });
    if (LiveTakeController* c = session_->controller())
        mismatchSub_ = c->languageMismatch().listen([this](const LanguageMismatchVerdict& verdict) {
            // After "Keep" the take's later verdicts are ignored.
            if (mismatchDismissed_) return;
            mismatch_ = verdict;
            showMismatch();
        });
    // The rail judges the take in the practice language under the learner's tolerance.
    if (config_.settings) {
        railSettingsSubs_.push_back(
            config_.settings->l2Language.listen([this](const QString&) { updateRail(); }));
        railSettingsSubs_.push_back(
            config_.settings->feedbackTolerance.listen([this](const FeedbackTolerance&) { updateRail(); }));
    }
    AppHealthNotifier& health = config_.health ? *config_.health : AppHealthNotifier::instance();
    healthSub_ = health.listen([this](const AppHealthValue&) {
        // The slow warm-up banner comes and goes with the engine's health.
        if (recording_ || shape_->warmupSlow) refresh();
    });
    // The learner's rebinding takes effect on the shown screen.
    if (config_.settings)
        schemeSub_ =
            config_.settings->shortcutOverrides.listen([this](const ShortcutScheme&) { installShortcuts(); });
    installShortcuts();
    dropBadge_ = new DroppedWavBadge([this] { session_->clearDroppedWav(); }, this);
    dropBadge_->hide();
    dropOverlay_ = new DropHoverOverlay(this);
    dropOverlay_->hide();
    refresh();
}

CaptureScreen::~CaptureScreen() {
    if (config_.shortcuts) config_.shortcuts->clearOwner(this);
    schemeSub_ = {};
    sessionSub_ = {};
    session_->dispose();
}

CaptureLayout CaptureScreen::layoutNow() const {
    return captureLayoutFor(size(), window()->width(), session_->stage());
}

bool CaptureScreen::hasRail() const {
    return rail_ != nullptr;
}

void CaptureScreen::redoTake() {
    (void)thenOn(session_->abandonTake(), this, [this] { (void)session_->startTake(); });
}

QString CaptureScreen::eyebrowText() const {
    return captureEyebrow(AppLocalizations::of(this), config_.mode, session_->stage());
}

QString CaptureScreen::titleText() const {
    return captureTitle(AppLocalizations::of(this), config_.mode, session_->stage(), config_.script);
}

bool CaptureScreen::autoStopOnSilence() const {
    return config_.settings ? config_.settings->autoStopOnSilence.value() : true;
}

CaptureScreen::Shape CaptureScreen::shapeNow() const {
    const CaptureStage stage = session_->stage();
    const CaptureLayout layout = captureLayoutFor(size(), window()->width(), stage);
    LiveTakeController* c = session_->controller();
    return {
        .stage = stage,
        .starting = c && c->isStarting(),
        .focus = layout.focus,
        .railShown = !layout.focus,
        .headerStackedBelow = layout.headerStackedBelow,
        // A refused upload says why in one place, its badge; the error line is the take's own.
        .error = session_->errorText(),
        .canRetry = c && c->canRetryFinish(),
        .engineBanner = session_->engineBannerText(),
        .micBanner = session_->micBannerText(AppLocalizations::of(this)),
        .warmupSlow = (stage == CaptureStage::recording || stage == CaptureStage::paused) &&
                      engineWarmupSlow(
                          (config_.health ? *config_.health : AppHealthNotifier::instance()).value().health ==
                              AppHealth::warming,
                          c ? c->elapsedMs() : 0),
        .stopping = session_->isStopping(),
        .compactActions = layout.compactBottomActions,
        .inlineViewControls = layout.scriptControlsInline};
}

QFuture<void> CaptureScreen::drillCaughtErrors() {
    // The take's practice language picks the drill content, not a fixed English one; only the
    // errors the rail counts are drilled.
    const QString language = config_.settings ? config_.settings->l2Language.value().trimmed() : QString();
    const QList<AccentMarker> markers =
        decoderWitnessSupportedMarkers(session_->stitched().accentMarkers, language);
    if (markers.isEmpty()) return QtFuture::makeReadyFuture();
    // The take ends (and is kept) before the drill opens: the drill's own speech never reaches it.
    session_->stopForCoveringScreen();
    return routeCaughtErrorsToDrill(markers, language, config_.drill, this);
}

void CaptureScreen::openCaughtWord(const AccentMarker& marker) {
    if (!config_.drill.openWord) return;
    // The coach opens over the screen and records the microphone itself: a take still
    // recording ends (and is kept) first, as under a page pushed over the screen.
    if (stage() == CaptureStage::recording || stage() == CaptureStage::countIn)
        session_->stopForCoveringScreen();
    config_.drill.openWord(marker);
}

void CaptureScreen::openLiveWord(int wordIndex) {
    if (!config_.openLiveWord || stage() != CaptureStage::paused) return;
    SettingsStore* settings = config_.settings;
    QString locale = settings ? settings->l2Language.value().trimmed() : QString();
    if (locale.isEmpty()) locale = QStringLiteral("en-US");
    const QString target = baseLanguageCode(locale, QStringLiteral("en"));
    const FeedbackTolerance tolerance =
        settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
    const PronunciationScoreThresholds thresholds =
        FeedbackDisplayProfile::forLanguage(target.toStdString(), tolerance).thresholds;
    const std::optional<QString> audio = session_->previewWavPath();
    LiveTakeController* c = session_->controller();
    const std::int64_t elapsed = c ? c->elapsedMs() : 0;
    const std::optional<std::chrono::milliseconds> duration =
        elapsed >= 1 ? std::optional(std::chrono::milliseconds(elapsed)) : std::nullopt;
    LiveCoachedWord word;
    word.learnerLanguage =
        baseLanguageCode(settings ? std::optional(settings->l1Language.value().trimmed()) : std::nullopt,
                         QStringLiteral("en"));
    word.targetLocale = locale;
    const StitchedResult& result = session_->stitched();
    word.data = wordCoachDataForStitched(word.learnerLanguage, result, locale, thresholds, audio, duration,
                                         wordIndex);
    if (!word.data) return;
    word.reviewItems =
        wordCoachReviewItemsForStitched(word.learnerLanguage, result, locale, thresholds, audio, duration);
    if (settings) word.phoneticType = settings->transcriptPhoneticType.value();
    config_.openLiveWord(word);
}

void CaptureScreen::refresh() {
    const Shape shape = shapeNow();
    if (!shape_ || !(*shape_ == shape)) rebuild(shape);
    updateLive();
    if (!dropBadge_) return;
    dropBadge_->setState(session_->droppedWavName(), session_->dropError());
    const bool badge = session_->droppedWavName() || session_->dropError();
    dropBadge_->setVisible(badge);
    // The column keeps the badge's corner free, so it never covers the record button.
    centerLayout_->setContentsMargins(0, 0, 0, badge ? dropBadge_->sizeHint().height() + 16 : 0);
    // A drag that outlives the ready stage (a take started by key) no longer offers the drop.
    if (shape.stage != CaptureStage::ready) setDropHovering(false);
    placeDropViews();
}

void CaptureScreen::placeDropViews() {
    dropOverlay_->setGeometry(rect());
    const QSize badge = dropBadge_->sizeHint();
    dropBadge_->setGeometry(16, height() - 16 - badge.height(), std::min(badge.width(), width() - 32),
                            badge.height());
    dropBadge_->raise();
    dropOverlay_->raise();
}

void CaptureScreen::setDropHovering(bool hovering) {
    if (dropOverlay_->isVisible() == hovering) return;
    dropOverlay_->setVisible(hovering);
    if (hovering) placeDropViews();
}

void CaptureScreen::rebuild(const Shape& shape) {
    const bool stageChanged = !shape_ || shape_->stage != shape.stage;
    const bool bodyKept =
        !stageChanged && body_ && shape_->starting == shape.starting && shape_->error == shape.error &&
        shape_->canRetry == shape.canRetry && shape_->focus == shape.focus &&
        // The record row gains or loses its microphone pill at 600.
        (shape.stage != CaptureStage::ready || shape_->compactActions == shape.compactActions);
    shape_ = shape;
    // The insights sheet belongs to the focus layout, whose pill opened it: the wide layout's
    // rail shows the same numbers, so the sheet goes with the layout (its opener, the screen,
    // stays).
    if (!shape.focus && insightsSheet_) insightsSheet_->finish(std::nullopt);
    QWidget* h = header_;
    retire(h);
    header_ = static_cast<DesktopHeader*>(buildHeader(shape));
    centerLayout_->insertWidget(0, header_);
    retire(banners_);
    banners_ = new QWidget(center_);
    auto* bl = new QVBoxLayout(banners_);
    bl->setContentsMargins(0, 0, 0, 0);
    if (shape.engineBanner)
        bl->addWidget(failureBanner(*shape.engineBanner, QStringLiteral("engine-failure-banner"), banners_));
    if (shape.micBanner)
        bl->addWidget(failureBanner(*shape.micBanner, QStringLiteral("capture-mic-banner"), banners_));
    if (shape.warmupSlow && !shape.engineBanner)
        bl->addWidget(failureBanner(engineWarmupSlowText(AppLocalizations::of(this)),
                                    QStringLiteral("engine-failure-banner"), banners_));
    banners_->setVisible(shape.engineBanner || shape.micBanner || shape.warmupSlow);
    centerLayout_->insertWidget(1, banners_);
    if (shape.stage != CaptureStage::recording && shape.stage != CaptureStage::paused) retire(toast_);
    if (stageChanged && shape.stage == CaptureStage::ready) {
        mismatchDismissed_ = false;
        mismatch_.reset();
    }
    // The count-in steps on the session's clock without telling its listeners.
    if (shape.stage == CaptureStage::countIn) {
        if (stageChanged) {
            Clock& clock = config_.clock ? *config_.clock : Clock::system();
            countInTick_ = clock.startTimer(
                50, [this] { updateLive(); }, true);
        }
    } else {
        countInTick_ = {};
    }
    if (!bodyKept) {
        retire(body_);
        body_ = buildBody(shape);
        centerLayout_->insertWidget(2, body_, 1);
    }
    retire(bottom_);
    QWidget* f = footer_;
    retire(f);
    footer_ = nullptr;
    const bool live = shape.stage == CaptureStage::recording || shape.stage == CaptureStage::paused;
    if (live) {
        const auto& l10n = AppLocalizations::of(this);
        const bool paused = shape.stage == CaptureStage::paused;
        const bool script = config_.mode == CaptureScreenMode::script;
        bottom_ = new QWidget(center_);
        auto* bottomLayout = new QVBoxLayout(bottom_);
        if (shape.compactActions)
            bottomLayout->setContentsMargins(20, 0, 20, 8);
        else
            bottomLayout->setContentsMargins(40, 0, 40, 12);
        QString pauseLabel = paused ? l10n.commonResume() : l10n.capturePause();
        if (!shape.compactActions) pauseLabel += QStringLiteral(" · Ctrl+R");
        SettingsStore* settings = config_.settings;
        if (paused)
            bottomLayout->addWidget(
                new PausedCaptureActions({.abandonLabel = l10n.captureAbandon(),
                                          .resumeLabel = pauseLabel,
                                          .stopLabel = l10n.captureStop(),
                                          .compact = shape.compactActions,
                                          .stopping = shape.stopping,
                                          .onAbandon = [this] { (void)session_->abandonTake(); },
                                          .onRedo = [this] { redoTake(); },
                                          .onResume = [this] { (void)session_->resumeRecording(); },
                                          .onStop = [this] { (void)session_->stopAndAnalyze(); }},
                                         bottom_));
        else
            bottomLayout->addWidget(new CaptureBottomActions(
                {.compactSpacing = shape.compactActions,
                 .paused = paused,
                 .busy = shape.stopping,
                 .pauseLabel = pauseLabel,
                 .stopLabel = l10n.captureStop(),
                 .showAutoStop = script && settings,
                 .showPause = true,
                 .autoStopEnabled = script && settings ? settings->autoStopOnSilence.value() : true,
                 .onAutoStopChanged = settings ? std::function<void(bool)>([settings](bool v) {
                     (void)settings->setAutoStopOnSilence(v);
                 })
                                               : std::function<void(bool)>(),
                 .onPauseToggle =
                     [this, paused] {
                         if (paused)
                             (void)session_->resumeRecording();
                         else
                             (void)session_->pauseRecording();
                     },
                 .onStop = [this] { (void)session_->stopAndAnalyze(); }},
                bottom_));
        centerLayout_->addWidget(bottom_);
        LiveTakeController* c = session_->controller();
        footer_ = new CaptureFooter(c ? &c->level() : &silentLevel_, center_);
        centerLayout_->addWidget(footer_);
    }
    // The rail: outside the focus layout only.
    if (shape.railShown && !rail_) {
        auto* rail = new CollapsibleRightRail(
            {.builder = [this](QWidget* parent, std::function<void()> collapse) -> QWidget* {
                 LiveTakeController* c = session_->controller();
                 std::function<void(const AccentMarker&)> open;
                 if (config_.drill.openWord) open = [this](const AccentMarker& m) { openCaughtWord(m); };
                 auto* content =
                     new CaptureRail({.inputLevel = c ? &c->level() : nullptr,
                                      .micQuality = c ? &c->micQuality() : nullptr,
                                      .onDrillCaughtErrors = [this] { (void)drillCaughtErrors(); },
                                      .onOpenCaughtWord = std::move(open),
                                      .onCollapse = std::move(collapse)},
                                     parent);
                 railContent_ = content;
                 updateRail();
                 return content;
             },
             .initiallyCollapsed = width() < 980,
             .expandedWidth = 280},
            this);
        rail->setObjectName(QStringLiteral("capture-rail"));
        static_cast<QHBoxLayout*>(layout())->addWidget(rail);
        rail_ = rail;
    } else if (!shape.railShown && rail_) {
        retire(rail_);
    }
}

QWidget* CaptureScreen::buildHeader(const Shape& shape) {
    const auto& l10n = AppLocalizations::of(this);
    const CaptureStage stage = shape.stage;
    const bool script = config_.mode == CaptureScreenMode::script;
    const bool live = stage == CaptureStage::recording || stage == CaptureStage::paused;
    QList<QWidget*> actions;
    if (live && shape.focus) {
        auto* insights = new CaptureCompactInsightsButton({}, 0, [this] { openInsights(); });
        insights_ = insights;
        actions << insights;
    }
    if (!(live && shape.focus)) {
        if (stage == CaptureStage::ready && !script) {
            actions << new TvButton(
                {.onPressed =
                     [this] {
                         const QString path =
                             config_.pickWav ? config_.pickWav()
                                             : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                            QStringLiteral("WAV (*.wav)"));
                         if (!path.isEmpty())
                             (void)session_->loadWavAsSource(path, QFileInfo(path).fileName());
                     },
                 .label = l10n.captureUploadWav(),
                 .kind = TvButtonKind::outline,
                 .key = QStringLiteral("capture-upload-wav")});
            actions << new TvButton({.onPressed =
                                         [this] {
                                             if (config_.onPickScript) config_.onPickScript();
                                         },
                                     .label = l10n.captureScript(),
                                     .kind = TvButtonKind::outline,
                                     .key = QStringLiteral("capture-practice-script")});
        } else if (stage != CaptureStage::ready) {
            auto* mode = new TvText({.text = script ? QStringLiteral("■ ") + l10n.captureScriptStage()
                                                    : QStringLiteral("● ") + l10n.captureFreeStage(),
                                     .style = tokens::tvMonoStyle().withSize(12),
                                     .color = onSurfaceVariant()});
            mode->setObjectName(QStringLiteral("capture-mode-label"));
            actions << mode;
        }
        // A script take's reading and review switches, behind "View" below 2200 wide.
        if (live && script && config_.settings)
            actions << new TakeViewMenu(
                {.groups = TakeViewGroups::scriptReader,
                 .display = TakeViewDisplay::fromSettings(*config_.settings),
                 .presentation = shape.inlineViewControls ? TakeViewPresentation::inlineControls
                                                          : TakeViewPresentation::menu,
                 .buttonKey = QStringLiteral("script-reader-view-menu"),
                 .contentKey = QStringLiteral("script-reader-view-menu-content"),
                 .parts = takeViewMenuParts(config_.settings),
                 .scopeSettings = config_.settings},
                this);
        if (stage == CaptureStage::countIn) {
            actions << new TvButton({.onPressed = [this] { session_->cancelCountIn(); },
                                     .label = l10n.captureCancelCountIn(QStringLiteral("Esc")),
                                     .kind = TvButtonKind::outline,
                                     .key = QStringLiteral("capture-cancel-count-in")});
        } else if (stage == CaptureStage::analyzing) {
            actions << new TvButton({.onPressed = [this] { session_->backToReady(); },
                                     .label = l10n.captureBackToReady(),
                                     .kind = TvButtonKind::primary,
                                     .key = QStringLiteral("capture-back-to-ready")});
        } else if (stage == CaptureStage::ready && shape.starting) {
            auto* busy =
                new TvText({.text = QStringLiteral("…"), .style = tokens::tvTheme().text.titleMedium});
            busy->setObjectName(QStringLiteral("capture-starting"));
            actions << busy;
        }
    }
    std::function<void()> back;
    if (script && config_.back) back = config_.back;
    auto* header = new DesktopHeader({.eyebrow = captureEyebrow(l10n, config_.mode, stage),
                                      .title = captureTitle(l10n, config_.mode, stage, config_.script),
                                      .actions = actions,
                                      .stackedBelowWidth = shape.headerStackedBelow,
                                      .back = back},
                                     center_);
    header->setObjectName(QStringLiteral("capture-header"));
    return header;
}

QWidget* CaptureScreen::buildRecordingBody(bool paused) {
    if (config_.mode == CaptureScreenMode::script && config_.script) {
        auto* reader = new ScriptReaderBody(
            *config_.script, [this] { session_->stopAndAnalyzeIfRecording(); }, center_);
        reader_ = reader;
        (void)paused;
        return reader;
    }
    auto* body = new RecordingBody(center_);
    recording_ = body;
    return body;
}

QWidget* CaptureScreen::buildBody(const Shape& shape) {
    recording_.clear();
    reader_.clear();
    countIn_.clear();
    LiveTakeController* c = session_->controller();
    switch (shape.stage) {
        case CaptureStage::ready:
            return new ReadyBody(
                {.script = config_.script,
                 .mode = config_.mode == CaptureScreenMode::script ? ReadyBodyMode::script
                                                                   : ReadyBodyMode::freeSpeech,
                 .starting = shape.starting,
                 .errorText = shape.error,
                 .canRetryFinish = shape.canRetry,
                 .onRecord = [this] { session_->beginCountIn(); },
                 .onRetryFinish = [this] { session_->retryFinish(); },
                 .onRetake =
                     [c] {
                         if (c) c->retake();
                     },
                 .micPill = shape.compactActions && config_.settings ? config_.micPill
                                                                     : std::function<QWidget*(QWidget*)>()},
                center_);
        case CaptureStage::countIn: {
            const QStringList live = session_->stitched().words;
            QStringList preview = live;
            if (preview.isEmpty() && config_.script) preview = config_.script->words;
            auto* overlay = new CountInOverlay(preview, QStringLiteral("Esc"), center_);
            countIn_ = overlay;
            return overlay;
        }
        case CaptureStage::recording:
        case CaptureStage::paused:
            return buildRecordingBody(shape.stage == CaptureStage::paused);
        case CaptureStage::analyzing: {
            // The paused body, dimmed and deaf, under the overlay.
            auto* holder = new QWidget(center_);
            holder->setObjectName(QStringLiteral("capture-analyzing-body"));
            auto* stack = new QStackedLayout(holder);
            stack->setStackingMode(QStackedLayout::StackAll);
            QWidget* dimmed = buildRecordingBody(true);
            auto* effect = new QGraphicsOpacityEffect(dimmed);
            effect->setOpacity(0.55);
            dimmed->setGraphicsEffect(effect);
            dimmed->setAttribute(Qt::WA_TransparentForMouseEvents);
            dimmed->setEnabled(false);
            auto* overlay = new AnalyzingOverlay(config_.engine ? *config_.engine : EngineState::instance(),
                                                 [this] { session_->cancelAnalyzing(); });
            stack->addWidget(dimmed);
            stack->addWidget(overlay);
            stack->setCurrentWidget(overlay);
            return holder;
        }
    }
    return new QWidget(center_);
}

void CaptureScreen::updateLive() {
    LiveTakeController* c = session_->controller();
    const CaptureStage stage = session_->stage();
    const bool paused = stage != CaptureStage::recording;
    const std::int64_t elapsed = c ? c->elapsedMs() : 0;
    if (countIn_ && session_->countIn()) countIn_->setRemaining(session_->countIn()->remaining());
    if (footer_) footer_->setState(stage == CaptureStage::recording, elapsed);
    if (recording_) {
        AppHealthNotifier& health = config_.health ? *config_.health : AppHealthNotifier::instance();
        recording_->setInputs({.stitched = session_->stitched(),
                               .paused = paused,
                               .pausedFlushing = paused && c && (c->isPausing() || c->isStopping()),
                               .starting = c && c->isStarting(),
                               .elapsedMs = elapsed,
                               .previewReady = session_->previewWavPath().has_value(),
                               .voiceDetected = c && c->voiceDetected(),
                               .health = health.value().health,
                               .settings = config_.settings,
                               .onWordTap = stage == CaptureStage::paused && config_.openLiveWord
                                                ? std::function<void(int)>([this](int i) { openLiveWord(i); })
                                                : std::function<void(int)>()});
    }
    if (reader_) {
        reader_->setInputs(
            {.stitched = session_->stitched(),
             .paused = paused,
             .elapsedMs = elapsed,
             .autoStopWhenDone = autoStopOnSilence(),
             .liveHighlight = config_.settings ? config_.settings->liveHighlightEnabled.value() : true});
    }
    updateRail();
}

void CaptureScreen::updateRail() {
    const CaptureStage stage = session_->stage();
    const StitchedResult& r = session_->stitched();
    const SubScores scores =
        deriveLiveSubScores(stage != CaptureStage::ready && stage != CaptureStage::countIn,
                            config_.mode == CaptureScreenMode::script, r);
    const QString language = config_.settings ? config_.settings->l2Language.value() : QString();
    if (railContent_) {
        const FeedbackTolerance tolerance =
            config_.settings ? config_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
        railContent_->setInputs(
            {.thresholds = FeedbackDisplayProfile::forLanguage(language.toStdString(), tolerance).thresholds,
             .languageCode = language,
             .utteranceScore = r.overallScore,
             .stableWordCount = r.stableWordCount,
             .accentMarkers = r.accentMarkers,
             .isRecording = stage == CaptureStage::recording,
             .subScores = scores});
    }
    if (insights_)
        insights_->setValues(scores, int(decoderWitnessSupportedMarkers(r.accentMarkers, language).size()));
}

void CaptureScreen::openInsights() {
    const CaptureStage stage = session_->stage();
    const StitchedResult& r = session_->stitched();
    insightsSheet_ = showCaptureInsightsSheet(
        this,
        {.subScores = deriveLiveSubScores(stage != CaptureStage::ready && stage != CaptureStage::countIn,
                                          config_.mode == CaptureScreenMode::script, r),
         .markers = r.accentMarkers,
         .listening = stage == CaptureStage::recording,
         .languageCode = config_.settings ? config_.settings->l2Language.value() : QString(),
         .onOpenWord = config_.drill.openWord ? std::function<void(const AccentMarker&)>(
                                                    [this](const AccentMarker& m) { openCaughtWord(m); })
                                              : std::function<void(const AccentMarker&)>()});
}

void CaptureScreen::showMismatch() {
    retire(toast_);
    const CaptureStage stage = session_->stage();
    if (!mismatch_ || (stage != CaptureStage::recording && stage != CaptureStage::paused)) return;
    const auto& l10n = AppLocalizations::of(this);
    const QList<LanguageEntry> registry =
        LanguageRegistry::isLoaded() ? LanguageRegistry::instance().entries : QList<LanguageEntry>{};
    const LauncherWorkspace workspace = LauncherWorkspace::fromSettings(config_.settings);
    const LanguageMismatchTexts texts =
        languageMismatchTexts(l10n, registry, mismatch_->language, workspace.targetLanguage);
    std::function<void()> onSwitch;
    if (texts.switchTarget) {
        onSwitch = [this, target = *texts.switchTarget] {
            dismissMismatch();
            // The take under way keeps its language; the next one uses the new one.
            if (config_.settings) (void)config_.settings->setL2Language(target);
        };
    }
    toast_ = new LanguageMismatchToast({.eyebrow = texts.eyebrow,
                                        .body = texts.body,
                                        .switchLabel = texts.switchLabel,
                                        .keepLabel = texts.keepLabel,
                                        .onSwitch = std::move(onSwitch),
                                        .onKeep = [this] { dismissMismatch(); }},
                                       center_);
    centerLayout_->insertWidget(2, toast_);
}

void CaptureScreen::dismissMismatch() {
    mismatchDismissed_ = true;
    mismatch_.reset();
    QTimer::singleShot(0, this, [this] { retire(toast_); });
}

void CaptureScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    refresh();
}

ShortcutBindings CaptureScreen::shortcutBindings() const {
    const ShortcutScheme scheme =
        config_.settings ? config_.settings->shortcutOverrides.value() : ShortcutScheme();
    // The window's keys may outlive the screen by a turn of the loop: they check it is there.
    QPointer<CaptureScreen> self(const_cast<CaptureScreen*>(this));
    const auto onSession = [self](void (CaptureSession::*op)()) {
        return [self, op] {
            if (self) (self->session_.get()->*op)();
        };
    };
    const std::vector<std::pair<ShortcutAction, std::function<void()>>> actions{
        {ShortcutAction::captureToggleTake, onSession(&CaptureSession::takeShortcut)},
        {ShortcutAction::captureRetake, onSession(&CaptureSession::retakeShortcut)},
        {ShortcutAction::captureToggleRecord,
         [self] {
             if (self) self->toggleRecordShortcut();
         }},
        {ShortcutAction::captureStopAnalyze, onSession(&CaptureSession::stopAndAnalyzeIfRecording)},
        {ShortcutAction::captureCancel, onSession(&CaptureSession::escapeShortcut)},
    };
    ShortcutBindings bindings;
    for (const auto& [action, callback] : actions)
        if (const std::optional<KeyChord> chord = scheme.activatorFor(action))
            bindings.emplace_back(*chord, callback);
    return bindings;
}

void CaptureScreen::toggleRecordShortcut() {
    const CaptureStage before = session_->stage();
    session_->toggleSpace();
    TvSnackBar::show(this,
                     before == CaptureStage::recording ? AppLocalizations::of(this).captureAnnounceStopped()
                                                       : AppLocalizations::of(this).captureAnnounceStarted(),
                     1200);
}

void CaptureScreen::installShortcuts() {
    for (QObject* s : ownShortcuts_) delete s;
    ownShortcuts_.clear();
    if (config_.shortcuts) {
        // Only the screen that shows owns the window's keys.
        if (isVisible()) config_.shortcuts->setBindings(this, shortcutBindings());
        return;
    }
    for (QShortcut* made : makeBindingShortcuts(this, shortcutBindings())) ownShortcuts_.push_back(made);
}

void CaptureScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    installShortcuts();
    // Opened from the navigation, the screen takes the keys at once, without a click.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
    });
}

void CaptureScreen::keyPressEvent(QKeyEvent* e) {
    // A key that reached the screen itself (no shortcut took it, as in a window that is not
    // active) acts as its binding would.
    if (const std::optional<KeyChord> pressed = chordFromKeyPress(e->key(), e->modifiers())) {
        for (const auto& [chord, callback] : shortcutBindings()) {
            if (ShortcutActivatorCodec::sameChord(chord, pressed) &&
                (chord.includeRepeats || !e->isAutoRepeat())) {
                callback();
                return;
            }
        }
    }
    QWidget::keyPressEvent(e);
}

void CaptureScreen::dragEnterEvent(QDragEnterEvent* e) {
    // Files are taken only while the screen is ready for a take.
    if (session_->stage() == CaptureStage::ready && e->mimeData()->hasUrls()) {
        e->acceptProposedAction();
        setDropHovering(true);
    }
}

void CaptureScreen::dragLeaveEvent(QDragLeaveEvent* e) {
    setDropHovering(false);
    QWidget::dragLeaveEvent(e);
}

void CaptureScreen::dropEvent(QDropEvent* e) {
    setDropHovering(false);
    if (session_->stage() != CaptureStage::ready) return;
    QList<CaptureSession::DroppedItem> items;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) items.append({url.toLocalFile(), QFileInfo(url.toLocalFile()).fileName()});
    if (items.isEmpty()) return;
    e->acceptProposedAction();
    (void)session_->handleWavDropped(items);
}

void CaptureScreen::hideEvent(QHideEvent* e) {
    if (config_.shortcuts) config_.shortcuts->clearOwner(this);
    // A page pushed over the screen hides it and ends its take; a minimised window (a
    // spontaneous hide) does not, nor does leaving the screen, which discards the take as its
    // disposal does (the screen is gone before the queued check runs).
    if (!e->spontaneous())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isVisible()) session_->stopForCoveringScreen();
            },
            Qt::QueuedConnection);
    QWidget::hideEvent(e);
}

void CaptureScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange && shape_) {
        const Shape s = *shape_;
        shape_.reset();
        QWidget* b = body_;
        retire(b);
        body_ = nullptr;
        rebuild(s);
        updateLive();
    }
    QWidget::changeEvent(e);
}

}  // namespace tarvello::app
