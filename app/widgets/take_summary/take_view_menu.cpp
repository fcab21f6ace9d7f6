#include "widgets/take_summary/take_view_menu.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tone/pinyin_annotation.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/settings/transcript_sound_control.hpp"
#include "widgets/take_summary/capture_controls.hpp"
#include "widgets/take_summary/feedback_tolerance_controls.hpp"
#include "widgets/take_summary/summary_support.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {

using namespace take_summary;

ReviewDisplaySettings readReviewDisplaySettings(const SettingsStore* s, const ReviewDisplayFallbacks& f) {
    if (!s)
        return {f.showIpa,         f.showAccents,  f.showWordScores,
                f.showComparisons, f.phoneticType, f.waveformZoom};
    return {s->transcriptSoundsOn.value(),       s->stressAccentsEnabled.value(),   s->showWordScores.value(),
            s->waveformComparisonLabels.value(), s->transcriptPhoneticType.value(), s->waveformZoom.value()};
}

// The store's setters are started and their futures dropped: the view rebuilds from the
// notifier, which the store sets before it writes.
void ReviewDisplayController::setShowIpa(bool v) {
    if (store_)
        (void)store_->setTranscriptSoundsOn(v);
    else
        fallbacks_.showIpa = v;
}
void ReviewDisplayController::setShowAccents(bool v) {
    if (store_)
        (void)store_->setStressAccentsEnabled(v);
    else
        fallbacks_.showAccents = v;
}
void ReviewDisplayController::setShowWordScores(bool v) {
    if (store_)
        (void)store_->setShowWordScores(v);
    else
        fallbacks_.showWordScores = v;
}
void ReviewDisplayController::setShowComparisons(bool v) {
    if (store_)
        (void)store_->setWaveformComparisonLabels(v);
    else
        fallbacks_.showComparisons = v;
}
void ReviewDisplayController::setPhoneticType(TranscriptPhoneticType v) {
    if (store_)
        (void)store_->setTranscriptPhoneticType(v);
    else
        fallbacks_.phoneticType = v;
}
void ReviewDisplayController::setWaveformZoom(double v) {
    if (store_)
        (void)store_->setWaveformZoom(v);
    else
        fallbacks_.waveformZoom = v;
}

namespace {

template <typename T>
TakeViewListenable listenable(Notifier<T>& n) {
    return [&n](std::function<void()> f) { return n.listen([f = std::move(f)](const T&) { f(); }); };
}

}  // namespace

std::vector<TakeViewListenable> takeViewListenables(SettingsStore& s) {
    return {listenable(s.liveFullErrors),        listenable(s.readingTextScale),
            listenable(s.reviewTextScale),       listenable(s.readingViewMode),
            listenable(s.transcriptSoundsOn),    listenable(s.transcriptPhoneticType),
            listenable(s.stressAccentsEnabled),  listenable(s.feedbackTolerance),
            listenable(s.intonationDisplayMode), listenable(s.l2Language)};
}

//                                          text  view  snd   aid   acc   into  tol   auto  live
const TakeViewGroups TakeViewGroups::freeSpeech{false, false, true, true, true, false, true, false, true};
const TakeViewGroups TakeViewGroups::scriptReader{true, true, true, true, true, true, true, false, true};
const TakeViewGroups TakeViewGroups::historyDetail{false, false, true, true, true, true, false, false, false};
const TakeViewGroups TakeViewGroups::wordPractice{false, false, true, false, false, true, true, true, false};
const TakeViewGroups TakeViewGroups::readingPractice{true, true, true, true, true, true, true, false, true};
const TakeViewGroups TakeViewGroups::drillPractice{false, false, true,  false, false,
                                                   true,  true,  false, false};

int TakeViewMenu::dropDownWidth(int windowWidth) {
    return std::clamp(windowWidth - 32, 240, 360);
}

namespace {

QWidget* labelled(const QString& text, QWidget* control, bool stacked) {
    auto* w = new QWidget;
    if (stacked) {
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto* l = label(text, 12, 600, onSurfaceVariant());
        auto c = l->config();
        c.style = c.style.withLetterSpacing(1.0);
        c.upperCase = true;
        l->setConfig(c);
        col->addWidget(l);
        col->addWidget(control);
    } else {
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* l = label(text, 14, 400, {}, true);
        auto c = l->config();
        c.maxLines = 2;
        l->setConfig(c);
        row->addWidget(l, 1, Qt::AlignVCenter);
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
    return w;
}

// A switch whose track turns brand green when on.
class GreenSwitch final : public QAbstractButton {
  public:
    GreenSwitch() {
        setCheckable(true);
        setFixedSize(44, 24);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = tokens::schemeOf(this);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(isChecked() ? 0xFF16D488 : s.surfaceContainerHighest));
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setBrush(QColor::fromRgba(isChecked() ? 0xFFFFFFFF : s.outline));
        const double d = height() - 6;
        p.drawEllipse(QRectF(isChecked() ? width() - d - 3 : 3, 3, d, d));
    }
};

// A labelled switch over one boolean setting, following its notifier.
class AutoplaySwitch final : public QWidget {
  public:
    AutoplaySwitch(const QString& key, const QString& text, Notifier<bool>& value,
                   std::function<void(bool)> set) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(label(text, 16), 1);
        auto* sw = new GreenSwitch;
        sw->setObjectName(key);
        sw->setAccessibleName(text);
        sw->setChecked(value.value());
        row->addWidget(sw);
        connect(sw, &QAbstractButton::clicked, this, [set = std::move(set)](bool on) { set(on); });
        sub_ = value.listen([sw](bool v) { sw->setChecked(v); });
    }

  private:
    Subscription sub_;
};

// Compact or full live sound comparison, following its notifier.
class LiveErrorsControl final : public QWidget {
  public:
    LiveErrorsControl(SettingsStore& store, const AppLocalizations& t) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        Segmented<bool>::Config c;
        c.options = {{false, t.liveErrorsCompact()}, {true, t.liveErrorsFull()}};
        c.value = store.liveFullErrors.value();
        c.onChanged = [&store](const bool& v) { (void)store.setLiveFullErrors(v); };
        c.key = QStringLiteral("live-errors");
        auto* seg = new Segmented<bool>(c);
        l->addWidget(seg);
        sub_ = store.liveFullErrors.listen([seg, c](bool v) mutable {
            c.value = v;
            seg->setConfig(c);
        });
    }

  private:
    Subscription sub_;
};

TranscriptSoundTexts soundTexts(const AppLocalizations& t) {
    return {t.reviewSounds(),     t.reviewSoundsTooltipOn(), t.reviewSoundsTooltipOff(),   t.reviewIpa(),
            t.reviewTranscript(), t.reviewShowIpaSymbols(),  t.reviewShowTransliteration()};
}

}  // namespace

QWidget* TakeViewMenu::buildControls(bool inMenu) {
    const auto t = textsOf(this);
    const TakeViewGroups& g = config_.groups;
    TakeViewDisplay& d = config_.display;
    SettingsStore* store = d.settings;
    SettingsStore* languageStore = store ? store : config_.scopeSettings;
    const std::optional<QString> language =
        languageStore ? std::optional<QString>(languageStore->l2Language.value()) : std::nullopt;
    std::vector<QWidget*> items;
    const auto noop = [](double) {};

    if (!inMenu && g.textSizes) {
        items.push_back(new ReadingTextSizeControl(
            {d.readingTextScale, d.onReadingTextScaleChanged ? d.onReadingTextScaleChanged : noop, false,
             t->takeViewReadCaption(), QStringLiteral("reading-text")}));
        items.push_back(new ReadingTextSizeControl(
            {d.reviewTextScale, d.onReviewTextScaleChanged ? d.onReviewTextScaleChanged : noop, false,
             t->takeViewReviewCaption(), QStringLiteral("review-text")}));
    }
    if (g.tolerance && d.onFeedbackToleranceChanged) {
        QWidget* control =
            new FeedbackToleranceControl({d.feedbackTolerance, d.onFeedbackToleranceChanged, false}, this);
        if (inMenu) control = labelled(t->feedbackToleranceLabel(), control, true);
        items.push_back(control);
    }
    if (inMenu && g.textSizes) {
        items.push_back(labelled(
            t->readingTextSizeLabel(),
            new ReadingTextSizeControl({d.readingTextScale,
                                        d.onReadingTextScaleChanged ? d.onReadingTextScaleChanged : noop,
                                        false, std::nullopt, QStringLiteral("menu-reading-text")}),
            false));
        items.push_back(labelled(
            t->reviewTextSizeLabel(),
            new ReadingTextSizeControl({d.reviewTextScale,
                                        d.onReviewTextScaleChanged ? d.onReviewTextScaleChanged : noop, false,
                                        std::nullopt, QStringLiteral("menu-review-text")}),
            false));
    }
    if (g.readingView && d.offeredReadingViewModes.size() > 1 && d.onReadingViewModeChanged) {
        Segmented<ReadingViewMode>::Config c;
        c.options = {{ReadingViewMode::overlay, t->readingViewOverlay()},
                     {ReadingViewMode::sideBySide, t->readingViewSideBySide()}};
        c.value = d.readingViewMode;
        c.onChanged = [f = d.onReadingViewModeChanged](const ReadingViewMode& m) { f(m); };
        c.key = QStringLiteral("reading-view-mode");
        items.push_back(new Segmented<ReadingViewMode>(c));
    }
    {
        TranscriptSoundControl::Config c;
        c.soundsOn = d.transcriptSoundsOn;
        c.onSoundsChanged = d.onTranscriptSoundsChanged ? d.onTranscriptSoundsChanged : [](bool) {};
        c.phoneticType = d.phoneticType;
        c.onPhoneticTypeChanged =
            d.onPhoneticTypeChanged ? d.onPhoneticTypeChanged : [](TranscriptPhoneticType) {};
        c.presentation = inMenu ? TranscriptSoundControlPresentation::explanatory
                                : TranscriptSoundControlPresentation::compact;
        c.texts = soundTexts(*t);
        auto* w = new TranscriptSoundControl(c);
        w->setObjectName(QStringLiteral("take-view-sounds"));
        items.push_back(w);
    }
    if (g.liveErrors && store) {
        auto* w = labelled(t->liveErrorsLabel(), new LiveErrorsControl(*store, *t), false);
        w->setObjectName(QStringLiteral("take-view-live-errors"));
        items.push_back(w);
    }
    if (g.readingAid && language && config_.parts.hasReadingAid && config_.parts.hasReadingAid(*language) &&
        config_.parts.readingAidToggle)
        if (QWidget* w = config_.parts.readingAidToggle(store, inMenu)) items.push_back(w);
    if (g.accents && !isMandarinTargetLanguage(language) && d.onStressAccentsChanged &&
        config_.parts.accentsToggle)
        if (QWidget* w = config_.parts.accentsToggle(d.stressAccentsEnabled, d.onStressAccentsChanged))
            items.push_back(w);
    if (g.intonation && config_.parts.intonationControl)
        if (QWidget* w = config_.parts.intonationControl(store, inMenu)) items.push_back(w);
    if (g.autoplay && store) {
        items.push_back(new AutoplaySwitch(QStringLiteral("practice-autoplay-toggle"),
                                           t->practiceAutoplayExampleLabel(), store->wordPracticeAutoplay,
                                           [store](bool v) { (void)store->setWordPracticeAutoplay(v); }));
        items.push_back(new AutoplaySwitch(QStringLiteral("practice-autoplay-mine-toggle"),
                                           t->practiceAutoplayMineLabel(), store->practiceAutoplayMine,
                                           [store](bool v) { (void)store->setPracticeAutoplayMine(v); }));
    }
    for (const auto& extra : config_.extraControls)
        if (QWidget* w = extra ? extra() : nullptr) items.push_back(w);

    auto* column = new QWidget;
    if (!config_.contentKey.isEmpty()) column->setObjectName(config_.contentKey);
    if (inMenu) {
        auto* col = new QVBoxLayout(column);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(usesDropDown(window()->width()) ? 12 : 16);
        for (QWidget* w : items) col->addWidget(w);
    } else {
        auto* flow = new FlowLayout(column, 8, 8, true);
        for (QWidget* w : items) flow->addWidget(w);
    }
    return column;
}

namespace {

// The drop-down panel: surface colour, outline-variant border, radius 16, padding 16.
class DropDownPanel final : public QWidget {
  public:
    explicit DropDownPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("take-view-menu-panel"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = tokens::schemeOf(this);
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.setBrush(QColor::fromRgba(s.surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

class DialogHeader final : public QWidget {
  public:
    DialogHeader(const QString& title, std::function<void()> onClose) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 8, 10);
        row->addWidget(label(title, 16, 700, fixedColor(0xFF0E8A5A)), 1);
        auto* close = new TvButton({.onPressed = std::move(onClose),
                                    .label = QString(),
                                    .kind = TvButtonKind::ghost,
                                    .size = TvButtonSize::sm,
                                    .prefixIcon = TvIcon::close,
                                    .shrinkWrap = true,
                                    .key = QStringLiteral("take-view-dialog-close")});
        row->addWidget(close);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFD8FBE8));
        p.drawRoundedRect(rect(), 12, 12);
    }
};

}  // namespace

TakeViewMenu::TakeViewMenu(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("take-view-menu"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (config_.presentation == TakeViewPresentation::inlineControls) {
        l->addWidget(buildControls(false));
        return;
    }
    const auto t = textsOf(parent);
    auto* button = new TvButton({.onPressed = [this] { pressViewButton(); },
                                 .label = t->wordCoachView(),
                                 .kind = TvButtonKind::outline,
                                 .size = TvButtonSize::sm,
                                 .prefixIcon = TvIcon::more,
                                 .shrinkWrap = true,
                                 .key = config_.buttonKey});
    l->addWidget(button, 0, Qt::AlignLeft);
}

TakeViewMenu::~TakeViewMenu() {
    closeDropDown();
    if (dialog_) dialog_->deleteLater();
}

void TakeViewMenu::closeDropDown() {
    if (dropDown_) dropDown_->deleteLater();
    dropDown_ = nullptr;
}

void TakeViewMenu::pressViewButton() {
    QWidget* win = window();
    if (!usesDropDown(win->width())) {
        auto* card = new TvDialog({.width = 560, .scrollable = true});
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(16);
        auto* host = new TvDialogHost(win, card);
        col->addWidget(new DialogHeader(textsOf(this)->wordCoachView(), [host] { host->reject(); }));
        col->addWidget(buildControls(true));
        card->setChild(body);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setObjectName(QStringLiteral("take-view-dialog"));
        dialog_ = host;
        host->open();
        return;
    }
    if (dropDown_) return closeDropDown();
    auto* panel = new DropDownPanel(win);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(1, 1, 1, 1);
    // The controls scroll inside the panel when they are taller than the room below the button.
    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("take-view-menu-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(15, 15, 15, 15);
    col->addWidget(buildControls(true));
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    const int w = dropDownWidth(win->width());
    panel->setFixedWidth(w);
    // Below the button, kept inside the window; taps elsewhere reach what is under them.
    QPoint at = mapTo(win, QPoint(0, height() + 4));
    at.setX(std::clamp(at.x(), 16, std::max(16, win->width() - w - 16)));
    // The wrapping controls know their height only for a width.
    const int contentHeight =
        2 + (col->hasHeightForWidth() ? col->totalHeightForWidth(w - 2) : col->totalSizeHint().height());
    const int room = std::max(120, win->height() - at.y() - 16);
    panel->resize(w, std::min(contentHeight, room));
    panel->move(at);
    panel->raise();
    panel->show();
    dropDown_ = panel;
}

}  // namespace tarvello::app
