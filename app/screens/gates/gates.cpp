/*
 * Decides what stands in front of the app while its dependencies, models and engine are not ready.
 * Two gates listen to a status and swap a stacked layout between a lazily built child and a screen
 * about the problem or the download. The child is built once and kept, while the screen in front
 * is deleted as soon as the status clears. The screens refill one column layout when their state
 * or the interface language changes, so pointers into the old rows must be dropped first. For a
 * recording surface, awaitEngineWarmupOrShowBlocker shows a modal sheet instead and answers
 * through a future that completes when the sheet closes.
 */
#include "screens/gates/gates.hpp"

#include "l10n/localization.hpp"
#include "screens/home/app_shell_frame.hpp"
#include "services/models/download_failure_text.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/language/language_pickers.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPromise>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

const AppLocalizations& textsOf(const QWidget* w) {
    return AppLocalizations::of(w);
}

// The look of one text line, filled by designated initialisers at the call sites. Those must name
// the fields in the order declared here, so moving a field breaks the callers that skip around it.
struct Line {
    double size = 16;
    int weight = 400;
    bool muted = false;
    bool wrap = true;
    bool centred = false;
    bool italic = false;
    // Zero means no limit; a number above zero also turns on eliding in line().
    int maxLines = 0;
    // Wins over `muted` when set; left empty, the line takes one of the two surface colours.
    ColorRole color;
    // Becomes the widget's object name; an empty key leaves the name unset.
    QString key;
};

// Builds the text widget used across these screens and hands it to `parent`, which owns it. The
// caller still has to put it into a layout.
TvText* line(QWidget* parent, const QString& text, Line look) {
    tokens::TvTextStyle style;
    style.size = look.size;
    style.weight = look.weight;
    // Large titles get tighter lines: a size of 48 uses a line height of 1.1, while 16 uses 1.4.
    style.height = look.size >= 40 ? 1.1 : 1.4;
    TvText::Config c{.text = text,
                     .style = style,
                     .color = look.color ? look.color : (look.muted ? onSurfaceVariant() : onSurface()),
                     .wrap = look.wrap,
                     .maxLines = look.maxLines,
                     .elide = look.maxLines > 0,
                     .alignment = (look.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter};
    auto* t = new TvText(std::move(c), parent);
    if (look.italic) {
        QFont f = t->font();
        f.setItalic(true);
        t->setFont(f);
    }
    if (!look.key.isEmpty()) t->setObjectName(look.key);
    return t;
}

// A full-window scrollable page with its content centred and at most `maxWidth` wide.
QVBoxLayout* centredPage(QWidget* page, int maxWidth) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* rows = new QHBoxLayout(body);
    rows->setContentsMargins(24, 24, 24, 24);
    // The width limit sits on this inner widget, not on the scrolled body, so the body can fill
    // the window while the text stays narrow.
    auto* column = new QWidget(body);
    column->setMaximumWidth(maxWidth);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* v = new QVBoxLayout;
    // Equal stretches above and below keep short content in the vertical middle; once the content
    // is taller than the window they shrink away and the area scrolls.
    v->addStretch(1);
    v->addWidget(column);
    v->addStretch(1);
    rows->addStretch(1);
    rows->addLayout(v, 100);
    rows->addStretch(1);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    body->setMaximumWidth(QWIDGETSIZE_MAX);
    // Callers fill this layout and can empty it again. Its parentWidget() is the inner column,
    // which the rebuilds use as parent for new lines.
    return col;
}

// Puts the text on the clipboard and adds a short confirmation at the end of the given layout. The
// copy comes before the null check, so it happens even when there is nowhere to show the note.
void copyThenTell(QWidget* owner, QVBoxLayout* where, const QString& text, const QString& message) {
    if (auto* clip = QGuiApplication::clipboard()) clip->setText(text);
    if (!owner || !where) return;
    auto* note = line(owner, message, {.size = 13, .muted = true, .key = QStringLiteral("gate-copied")});
    where->addWidget(note);
    // The note is the timer's context object: if a rebuild deletes it within the four seconds, the
    // timer goes with it and the lambda never touches a dead widget.
    QTimer::singleShot(4000, note, [note] { note->deleteLater(); });
}

// Empties a layout before it is filled again, with the widgets of nested rows.
void clearLayout(QLayout* layout) {
    // Taking index 0 until nothing is left works because each take shifts the remaining items
    // down.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so the old widget is hidden now or it would show
            // among the new ones. It must wait, because a rebuild can start inside the press
            // handler of a button that is being removed, as with the retry button in the warm-up
            // sheet.
            w->hide();
            w->deleteLater();
        }
        // A nested layout is its own item: its widgets are cleared first, then the delete below
        // frees the layout object itself.
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

}  // namespace

// A thin rounded bar; none is drawn as a moving stripe (indeterminate).
class SetupBar final : public QWidget {
  public:
    // Without a colour the fill follows the theme's primary, looked up at each paint, so a theme
    // change shows at the next repaint.
    SetupBar(std::optional<double> value, std::optional<QRgb> color, int height, QWidget* parent)
        : QWidget(parent), value_(value), color_(color) {
        setFixedHeight(height);
        setObjectName(QStringLiteral("setup-bar"));
    }
    std::optional<double> value() const { return value_; }
    void setLook(std::optional<double> value, std::optional<QRgb> color) {
        // Status updates can arrive often with the same numbers; leaving early spares a repaint.
        if (value == value_ && color == color_) return;
        value_ = value;
        color_ = color;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The scope can be null when no theme is found around the widget; fixed colours then stand
        // in for track and fill.
        const auto* scope = tokens::TvThemeScope::of(this);
        const QRgb track = scope ? scope->theme().scheme.surfaceContainerHighest : 0xFFE0E0E0;
        const QRgb fill = color_.value_or(scope ? scope->theme().scheme.primary : 0xFF202020);
        // Half the height as radius gives fully round ends: a bar 8 high uses 4.
        const double r = height() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(track));
        p.drawRoundedRect(rect(), r, r);
        const double v = value_.value_or(0.35);
        // With a value the fill starts at the left: 0.5 on a width of 200 covers 0 to 100. Without
        // one it covers a middle piece, from 60 to 130 on the same width.
        QRectF bar(value_ ? 0 : width() * 0.3, 0, width() * v, height());
        p.setBrush(QColor::fromRgba(fill));
        // At a value of 0 only the track is drawn.
        if (bar.width() > 0) p.drawRoundedRect(bar, r, r);
    }

  private:
    std::optional<double> value_;
    std::optional<QRgb> color_;
};

// The environment variable overrides the built-in address. An unset variable and one set to an
// empty text both read as empty, so both fall back.
QString supportAddress() {
    const QString fromEnv = qEnvironmentVariable("TARVELLO_SUPPORT_EMAIL");
    return fromEnv.isEmpty() ? QStringLiteral("support@tarvello.app") : fromEnv;
}

// Shows the support contact and a button that copies the debug details. The status is this
// widget's own copy from construction and does not follow later changes; the screens make a new
// widget when they rebuild.
ProvisioningSupportActions::ProvisioningSupportActions(FirstLaunchStatus status, bool centred,
                                                       QWidget* parent)
    : QWidget(parent), status_(std::move(status)) {
    setObjectName(QStringLiteral("provisioning-support"));
    const AppLocalizations& texts = textsOf(parent ? parent : this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(line(this, texts.provisioningContactSupport(supportAddress()),
                        {.size = 13, .muted = true, .centred = centred}));
    auto* copy = new TvButton(
        {.onPressed =
             [this, col] {
                 // The log snapshot is taken at the press, not at construction, so entries written
                 // while the screen was open are included. The copied text is also kept in
                 // `copied_`.
                 copied_ = buildProvisioningDebugInfo(status_, CaptureLog::instance().snapshot());
                 copyThenTell(this, col, copied_, textsOf(this).provisioningDebugCopied());
             },
         .label = texts.provisioningCopyDebugInfo(),
         .kind = TvButtonKind::ghost,
         .size = TvButtonSize::sm,
         .shrinkWrap = true,
         .key = QStringLiteral("provisioning-copy-debug")},
        this);
    col->addWidget(copy, 0, centred ? Qt::AlignHCenter : Qt::AlignLeft);
}

// Draws the models' state once from the list it is given. It does not listen for changes: the
// warm-up sheet replaces it with a new one at a redraw.
WarmupStageChecklist::WarmupStageChecklist(QList<ModelDownloadProgress> models, WarmupContext context,
                                           bool showHeadline, QWidget* parent)
    : QWidget(parent), progress_(warmupProgressOf(models)) {
    setObjectName(QStringLiteral("warmup-checklist"));
    const AppLocalizations& texts = textsOf(parent ? parent : this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (showHeadline) {
        col->addWidget(line(this, warmupHeadlineFor(texts, context),
                            {.size = 16, .weight = 600, .key = QStringLiteral("warmup-headline")}));
        col->addSpacing(4);
    }
    // The activity line is about the first model not yet done; when all are done there is none and
    // the line is left out. A model without a state word reads as starting.
    if (auto current = warmupCurrentOf(models)) {
        const QString state = warmupRowStateLabel(texts, *current).value_or(texts.setupModelStarting());
        auto* activity =
            line(this, texts.warmupActivityLine(firstLaunchModelLabel(texts, current->kind), state),
                 {.size = 14, .muted = true, .key = QStringLiteral("warmup-activity")});
        // Under a headline the line is indented by 24; without one it lines up with the left edge.
        activity->setContentsMargins(showHeadline ? 24 : 0, 0, 0, 0);
        col->addWidget(activity);
    }
    col->addSpacing(12);
    col->addWidget(new SetupBar(progress_, kSetupGreen, 6, this));
    if (!models.isEmpty()) {
        col->addSpacing(8);
        auto* ticks = new QHBoxLayout;
        ticks->setSpacing(16);
        for (const ModelDownloadProgress& m : models) {
            const bool done = warmupModelDone(m);
            // Done is tested before failed, here and for the mark, so a model that carries both
            // flags shows as done in green with a tick.
            const ColorRole color = done       ? fixedColor(kSetupGreen)
                                    : m.failed ? fixedColor(kSetupRed)
                                               : onSurfaceVariant();
            const QString mark = done       ? QStringLiteral("✓ ")
                                 : m.failed ? QStringLiteral("! ")
                                            : QStringLiteral("○ ");
            auto* tick =
                line(this, mark + firstLaunchModelLabel(texts, m.kind),
                     {.size = 14, .wrap = false, .color = color, .key = QStringLiteral("warmup-tick")});
            // Dynamic properties repeat the state on the widget, where it can be read without
            // parsing the mark in the text.
            tick->setProperty("done", done);
            tick->setProperty("failed", m.failed);
            ticks->addWidget(tick);
        }
        ticks->addStretch(1);
        col->addLayout(ticks);
    }
    if (auto note = warmupNote(texts, context)) {
        col->addSpacing(12);
        col->addWidget(line(
            this, *note, {.size = 14, .muted = true, .italic = true, .key = QStringLiteral("warmup-note")}));
    }
}

// Shown by the health gate when a dependency fails, or with a start-up cause that brings its own
// texts. The page is laid out at once and again when the log's path becomes known, so the user
// does not wait for the path. The log is not owned and must outlive the screen.
DependencyBlockedScreen::DependencyBlockedScreen(DependencyFailure failure, CaptureLog& log, QWidget* parent,
                                                 std::optional<StartupCause> startup, SettingsStore* settings)
    : QWidget(parent), failure_(std::move(failure)), startup_(std::move(startup)), log_(&log) {
    setObjectName(QStringLiteral("dependency-blocked"));
    addCornerLanguageSelector(this, settings, QStringLiteral("dependency-language-selector"));
    column_ = centredPage(this, 460);
    rebuild();
    // The path arrives later, and the screen may be gone by then; the guarded pointer turns null
    // in that case and the callback leaves. No path leaves the page as it is.
    QPointer<DependencyBlockedScreen> self(this);
    thenOn(log_->currentLogPath(), this, [self](const std::optional<QString>& path) {
        if (!self || !path) return;
        self->logPath_ = path;
        self->rebuild();
    });
}

void DependencyBlockedScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // On a turn of its own: the event is still on its way to the lines a rebuild replaces.
    if (e->type() == QEvent::LanguageChange) QTimer::singleShot(0, this, [this] { rebuild(); });
}

// Put together at each press, so it carries the newest log entries and the log path if it has
// arrived by then.
QString DependencyBlockedScreen::debugInfo() const {
    return buildDependencyDebugInfo(failure_, logPath_, log_->snapshot());
}

// Lays the whole page out from the current members and language. It can run again at will because
// it begins by emptying the column, which also removes a copied note still on show.
void DependencyBlockedScreen::rebuild() {
    clearLayout(column_);
    QWidget* host = column_->parentWidget();
    const AppLocalizations& texts = textsOf(this);
    column_->addWidget(line(host, QStringLiteral("⚠"),
                            {.size = 40, .color = [](const tokens::TvTheme& t) { return t.scheme.error; }}));
    column_->addSpacing(16);
    // A start-up cause supplies the title, the body and the error line below in place of the
    // dependency texts. The debug info is built from `failure_` in both cases.
    column_->addWidget(line(host, startup_ ? startup_->title : texts.dependencyBlockedTitle(),
                            {.size = 48, .weight = 700, .key = QStringLiteral("dependency-title")}));
    column_->addSpacing(16);
    column_->addWidget(
        line(host, startup_ ? startup_->body : texts.dependencyBlockedBody(), {.size = 16, .muted = true}));
    column_->addSpacing(12);
    // The start-up's own cause is its error, as its report names it.
    if (startup_)
        column_->addWidget(line(host, startup_->error,
                                {.size = 14, .muted = true, .key = QStringLiteral("startup-failed-error")}));
    else
        column_->addWidget(
            line(host, texts.dependencyBlockedComponent(dependencyComponentLabel(texts, failure_.component)),
                 {.size = 14, .muted = true, .key = QStringLiteral("dependency-component")}));
    column_->addSpacing(20);
    column_->addWidget(
        line(host, texts.provisioningContactSupport(supportAddress()), {.size = 14, .muted = true}));
    column_->addSpacing(12);
    column_->addWidget(new TvButton(
        {.onPressed =
             [this] { copyThenTell(this, column_, debugInfo(), textsOf(this).provisioningDebugCopied()); },
         .label = texts.provisioningCopyDebugInfo(),
         .key = QStringLiteral("dependency-copy-debug")},
        host));
    if (logPath_) {
        column_->addSpacing(16);
        // One text per line: the path stands on its own line, centred.
        auto* where = new QWidget(host);
        where->setObjectName(QStringLiteral("dependency-log"));
        auto* lines = new QVBoxLayout(where);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        // A long path is cut short on a narrow window rather than widening the page; the copy
        // button below gives it whole.
        for (const QString& part : texts.dependencyLogLocation(*logPath_).split(u'\n'))
            lines->addWidget(line(
                where, part, {.size = 14, .muted = true, .wrap = false, .centred = true, .maxLines = 1}));
        column_->addWidget(where);
        column_->addSpacing(8);
        // The button keeps its own copy of the path, so what it copies matches the text shown
        // above it.
        const QString path = *logPath_;
        column_->addWidget(new TvButton(
            {.onPressed =
                 [this, path] { copyThenTell(this, column_, path, textsOf(this).dependencyLogPathCopied()); },
             .label = texts.dependencyCopyLogPath(),
             .kind = TvButtonKind::ghost,
             .key = QStringLiteral("dependency-copy-log")},
            host));
    }
}

// Holds pointers to the check, the log and the settings without owning them, so they must outlive
// the gate. The child is not built here but by the factory, the first time follow() needs it.
DependencyHealthGate::DependencyHealthGate(DependencyHealthCheck& check, GateChildFactory child,
                                           CaptureLog& log, QWidget* parent, SettingsStore* settings)
    : QWidget(parent),
      check_(&check),
      factory_(std::move(child)),
      log_(&log),
      settings_(settings),
      stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("dependency-health-gate"));
    // Listening comes before the current value is applied, so a change is not lost between the
    // two. A repeated status does no harm, as follow() leaves what is already right in place.
    sub_ = check_->status.listen([this](const DependencyHealthStatus& s) { follow(s); });
    follow(check_->status.value());
    // The check runs after the first frame, so a healthy launch paints its child first.
    QTimer::singleShot(0, this, [this] { check_->start(); });
}

// Brings the stack in line with the status. No failure means the child is shown, which includes
// the time before the check has reported, so the app opens without waiting for it.
void DependencyHealthGate::follow(const DependencyHealthStatus& status) {
    if (status.failure) {
        // The first failure stays on show: a further failing status neither rebuilds the screen
        // nor changes its text.
        if (blocked_) return;
        blocked_ = new DependencyBlockedScreen(*status.failure, *log_, this, std::nullopt, settings_);
        stack_->addWidget(blocked_);
        stack_->setCurrentWidget(blocked_);
        return;
    }
    if (blocked_) {
        // The pointer is cleared at once, though the widget lives until the event loop runs, so a
        // new failure in between builds a fresh screen.
        blocked_->deleteLater();
        blocked_ = nullptr;
    }
    // Built once and kept in the stack when a failure covers it later, so the child's state
    // survives the blocked screen.
    if (!child_) {
        child_ = factory_(this);
        stack_->addWidget(child_);
    }
    stack_->setCurrentWidget(child_);
}

namespace {
// Keeps a selector in its screen's top right corner, over the page.
class CornerPlacer final : public QObject {
  public:
    // The selector is the parent, so the placer is deleted with it and Qt drops the event filter
    // by itself.
    CornerPlacer(QWidget* screen, QWidget* selector)
        : QObject(selector), screen_(screen), selector_(selector) {
        screen->installEventFilter(this);
        place();
    }
    void place() {
        // The size is settled before the move, as the position depends on the width. On a screen
        // 1000 wide without margins, a selector 120 wide lands at x 868 and y 12.
        selector_->adjustSize();
        const QMargins safe = screen_->contentsMargins();
        selector_->move(screen_->width() - safe.right() - 12 - selector_->width(), safe.top() + 12);
        // Page widgets created after the selector would otherwise lie over it and take its clicks.
        selector_->raise();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A page laid out again may have come up over the selector.
        if (watched == screen_ && (event->type() == QEvent::Resize ||
                                   event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
            place();
        // The filter only watches: returning true would swallow the resize and layout events the
        // screen itself needs.
        return false;
    }

  private:
    QWidget* screen_;
    QWidget* selector_;
};
}  // namespace

// Adds the language menu to a screen and returns it, or returns null and adds nothing when there
// are no settings. The selector belongs to the screen but points into the settings, which must
// therefore live longer.
UiLanguageSelector* addCornerLanguageSelector(QWidget* screen, SettingsStore* settings, const QString& key) {
    if (!settings) return nullptr;
    auto* selector = new UiLanguageSelector(
        {.uiLanguage = &settings->uiLanguage,
         .setUiLanguage = [settings](const QString& code) { (void)settings->setUiLanguage(code); }},
        screen);
    selector->setObjectName(key);
    // Not stored anywhere on purpose of ownership: its constructor makes it a child of the
    // selector.
    new CornerPlacer(screen, selector);
    return selector;
}

// Shows the model download, or its failure, from a status handed in by the gate. The gate pushes
// later statuses through setStatus(); `retry` is run by the button on the failed and offline
// pages.
ProvisioningScreen::ProvisioningScreen(FirstLaunchStatus status, std::function<void()> retry, QWidget* parent,
                                       SettingsStore* settings)
    : QWidget(parent), status_(std::move(status)), retry_(std::move(retry)) {
    setObjectName(QStringLiteral("provisioning-screen"));
    column_ = centredPage(this, 420);
    // Over the page, so the set-up can be read in the learner's language from its first screen.
    languageSelector_ =
        addCornerLanguageSelector(this, settings, QStringLiteral("provisioning-language-selector"));
    build(parent);
}

// Describes the page's structure as a text, so two statuses can be compared for needing the same
// widgets. An empty result stands for a page that is laid out anew each time. Two models of kinds
// 0 and 1, only the first with a known size, give "downloading|0:1|1:0".
QString ProvisioningScreen::layoutOf(const FirstLaunchStatus& status) {
    // The same page while one set of models downloads; a row gains or loses its size line, a
    // failure or a retry lays the page out anew.
    if (status.phase != FirstLaunchPhase::downloading) return {};
    QString shape = QStringLiteral("downloading");
    for (const ModelDownloadProgress& m : status.models)
        shape += QStringLiteral("|%1:%2").arg(int(m.kind)).arg(m.totalBytes > 0);
    return shape;
}

// Takes a new status and does the least work it allows: the same shape updates texts and bars in
// the existing rows, a different or empty one goes through build().
void ProvisioningScreen::setStatus(FirstLaunchStatus status) {
    status_ = std::move(status);
    const QString shape = layoutOf(status_);
    if (shape.isEmpty() || shape != shape_) {
        build(this);
        return;
    }
    // In place: the language selector, and its menu when it is open, stay as they are.
    const AppLocalizations& texts = textsOf(this);
    // Row and model are matched by index. That holds because an equal shape means the same kinds
    // in the same order, with size lines in the same places.
    for (std::size_t i = 0; i < rows_.size() && i < std::size_t(status_.models.size()); ++i) {
        const ModelRowLook look = modelRowLook(texts, status_.models[qsizetype(i)]);
        const Row& row = rows_[i];
        // Null for a model whose size was unknown when the row was built; learning the size
        // changes the shape and leads to a rebuild instead.
        if (row.bytes) row.bytes->setText(look.bytes);
        // The configuration is copied, changed and set again as one, so text and colour change
        // together and the rest of the look is kept.
        TvText::Config state = row.state->config();
        state.text = look.state;
        state.color = look.accent ? fixedColor(*look.accent) : onSurfaceVariant();
        row.state->setConfig(std::move(state));
        row.bar->setLook(look.barValue, look.accent);
    }
    if (hint_) hint_->setText(hintText(texts));
}

// Gives the line under the rows, with the total size when one is known. With a status total of 0
// and models of 600,000,000 and 80,000,000 bytes, 680,000,000 is formatted; when no size is known
// at all, the plain hint is used.
QString ProvisioningScreen::hintText(const AppLocalizations& texts) const {
    // The set-up's statuses carry their sizes in the rows; the total is theirs when the
    // status gives none.
    qint64 total = status_.bytesTotal;
    if (total < 1)
        for (const ModelDownloadProgress& m : status_.models) total += m.totalBytes;
    return total < 1 ? texts.setupDownloadHint()
                     : texts.setupDownloadSizeHint(formatSetupBytes(texts.localeName(), total));
}

void ProvisioningScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The page's texts are read as it is laid out: a new interface language lays it out again,
    // on a turn of its own, as the event is still on its way to the rows it replaces.
    if (e->type() == QEvent::LanguageChange) QTimer::singleShot(0, this, [this] { build(this); });
}

// Lays the page out from `status_`. The texts are looked up from the given widget, which is the
// parent during construction and the screen itself afterwards; null falls back to the screen.
void ProvisioningScreen::build(const QWidget* textsFrom) {
    clearLayout(column_);
    // The old rows and hint are only scheduled for deletion. Their pointers go now, with the shape
    // renewed, so that setStatus() cannot write into widgets that are on their way out.
    rows_.clear();
    hint_ = nullptr;
    shape_ = layoutOf(status_);
    const AppLocalizations& texts = textsOf(textsFrom ? textsFrom : this);
    QVBoxLayout* col = column_;
    QWidget* host = col->parentWidget();
    const FirstLaunchStatus& status = status_;
    const bool failed = status.phase == FirstLaunchPhase::failed;
    const bool offline = status.phase == FirstLaunchPhase::offline;
    // A transfer the server cut off half-way is neither offline nor a refused file.
    const bool interrupted = failed && isInterruptedDownloadFailure(status.error);
    // The interrupted case is also a failed one, so it has to be tested first or its own title
    // would never show.
    const QString title = offline       ? texts.setupOfflineTitle()
                          : interrupted ? texts.setupInterruptedTitle()
                          : failed      ? texts.setupFailedTitle()
                                        : texts.setupTitle();
    col->addWidget(
        line(host, title, {.size = 48, .weight = 700, .key = QStringLiteral("provisioning-title")}));
    col->addSpacing(16);
    if (failed || offline) {
        col->addWidget(line(host,
                            interrupted ? texts.setupInterruptedBody()
                            : failed    ? texts.setupFailedBody()
                                        : texts.setupOfflineBody(),
                            {.size = 16, .muted = true}));
        // Why a download failed, in the interface language, where the page's own title does
        // not say it already; the download's own words are in the log and the debug info below.
        const auto why =
            failed && !interrupted ? modelDownloadFailureReason(texts, status.error) : std::nullopt;
        // There is no reason line for an interrupted transfer, when offline, or when the error
        // yields no reason.
        if (why) {
            col->addSpacing(12);
            col->addWidget(line(
                host, texts.engineRuntimeModelDownloadFailed(*why),
                {.size = 14, .muted = true, .maxLines = 4, .key = QStringLiteral("provisioning-error")}));
        }
        col->addSpacing(20);
        col->addWidget(new TvButton({.onPressed = retry_,
                                     .label = texts.modelUpgradeRetry(),
                                     .key = QStringLiteral("provisioning-retry")},
                                    host));
        col->addSpacing(20);
        col->addWidget(new ProvisioningSupportActions(status, true, host));
        // Leaves `rows_` empty, `hint_` null and the shape empty, so the next status lays the page
        // out again.
        return;
    }
    for (const ModelDownloadProgress& m : status.models) {
        const ModelRowLook look = modelRowLook(texts, m);
        auto* row = new QWidget(host);
        row->setObjectName(QStringLiteral("provisioning-row"));
        auto* rv = new QVBoxLayout(row);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(0);
        auto* top = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        names->addWidget(line(row, firstLaunchModelLabel(texts, m.kind), {.size = 16, .wrap = false}));
        // Keeps plain pointers to the parts that change during a download. The widgets belong to
        // the row and stay valid until the next build.
        Row shown;
        if (m.totalBytes > 0) {
            shown.bytes = line(
                row, look.bytes,
                {.size = 14, .muted = true, .wrap = false, .key = QStringLiteral("provisioning-row-bytes")});
            names->addWidget(shown.bytes);
        }
        top->addLayout(names, 1);
        shown.state = line(row, look.state,
                           {.size = 14,
                            .wrap = false,
                            .color = look.accent ? fixedColor(*look.accent) : onSurfaceVariant(),
                            .key = QStringLiteral("provisioning-row-state")});
        // Aligned to the top so the state word stays level with the model's name when a size line
        // stands under it.
        top->addWidget(shown.state, 0, Qt::AlignRight | Qt::AlignTop);
        rv->addLayout(top);
        rv->addSpacing(8);
        shown.bar = new SetupBar(look.barValue, look.accent, 8, row);
        rv->addWidget(shown.bar);
        rows_.push_back(shown);
        col->addWidget(row);
        col->addSpacing(16);
    }
    hint_ = line(host, hintText(texts),
                 {.size = 14, .muted = true, .italic = true, .key = QStringLiteral("provisioning-hint")});
    col->addWidget(hint_);
}

// Wraps the app's main page behind the first-launch set-up. The set-up and the settings are not
// owned and must outlive the gate; the child is first built when a status lets it through.
ProvisioningGate::ProvisioningGate(FirstLaunchSetup& setup, GateChildFactory child, QWidget* parent,
                                   SettingsStore* settings)
    : QWidget(parent),
      setup_(&setup),
      settings_(settings),
      factory_(std::move(child)),
      stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("provisioning-gate"));
    // Subscribed before the current status is applied and before the set-up is started, so the
    // statuses that start() brings about reach follow().
    sub_ = setup_->status.listen([this](const FirstLaunchStatus& s) { follow(s); });
    follow(setup_->status.value());
    // start() neither runs twice nor again after ready.
    QTimer::singleShot(0, this, [this] { (void)setup_->start(); });
}

// Chooses between the set-up screen and the child. A first launch passes from idle without models,
// where nothing is added, through downloading, where the screen is built and then updated, to a
// status that no longer blocks, where the screen goes and the child appears.
void ProvisioningGate::follow(const FirstLaunchStatus& status) {
    // Idle says nothing of the models: before the set-up's first look, and while a Retry
    // starts over. Home comes only once they are known to be in place, so the gate keeps
    // what it shows (the set-up screen, or nothing yet) until the next status.
    if (status.phase == FirstLaunchPhase::idle && !status.modelsPresent) return;
    if (provisioningBlocks(status)) {
        // The screen stays through the statuses, its language selector with it.
        if (screen_) {
            screen_->setStatus(status);
            return;
        }
        screen_ = new ProvisioningScreen(
            status, [this] { (void)setup_->retry(); }, this, settings_);
        stack_->addWidget(screen_);
        stack_->setCurrentWidget(screen_);
        return;
    }
    if (screen_) {
        // Clearing the pointer here lets a later blocking status build a new screen rather than
        // update one awaiting deletion.
        screen_->deleteLater();
        screen_ = nullptr;
    }
    if (!child_) {
        child_ = factory_(this);
        stack_->addWidget(child_);
    }
    stack_->setCurrentWidget(child_);
}

// Shows one tip at a time and moves on by its own timer. `firstTip` lets a replaced carousel carry
// on where the last one stood, instead of starting over at each redraw of the sheet.
WarmupTipsCarousel::WarmupTipsCarousel(QWidget* parent, int firstTip) : QWidget(parent), tip_(firstTip) {
    setObjectName(QStringLiteral("warmup-tips"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    label_ = line(this, text(), {.size = 14, .muted = true, .key = QStringLiteral("warmup-tip")});
    column->addWidget(label_);
    auto* timer = new QTimer(this);
    timer->setInterval(kIntervalMs);
    connect(timer, &QTimer::timeout, this, &WarmupTipsCarousel::next);
    timer->start();
}

QString WarmupTipsCarousel::text() const {
    const AppLocalizations& texts = textsOf(this);
    const QStringList tips{texts.warmupTipShortReps(), texts.warmupTipNaturalPace(), texts.warmupTipColors(),
                           texts.warmupTipOnDevice()};
    // Wraps the counter into the list, below zero as well: 5 gives tip 1, and -1 gives tip 3 where
    // a bare remainder would stay negative. Both the divisor and the offset must match the number
    // of tips above.
    return tips[((tip_ % 4) + 4) % 4];
}

void WarmupTipsCarousel::next() {
    // The counter runs on without wrapping; text() reduces it when it is read.
    ++tip_;
    label_->setText(text());
}

// Either sign is enough: a warmed-up engine counts as ready even when the set-up's phase is still
// idle.
bool engineReadyForRecording(const FirstLaunchStatus& status, EngineWarmupState warmup) {
    return status.phase == FirstLaunchPhase::ready || warmup == EngineWarmupState::ready;
}

// The content of the dialog that holds a recording back until the engine is ready. Status changes
// and a timer both lead to redraw(), which rebuilds the sheet from the current values, and
// finish() reports the answer once. The set-up and the warm-up state are only pointed to and must
// outlive the sheet.
WarmupBlockerSheet::WarmupBlockerSheet(Env env, std::function<void(bool)> close, QWidget* parent)
    : QWidget(parent),
      env_(env),
      close_(std::move(close)),
      column_(new QVBoxLayout(this)),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("warmup-blocker"));
    column_->setContentsMargins(0, 0, 0, 0);
    // Taken before listening starts, so a first notice that brings no visible change is recognised
    // as such.
    signature_ = warmupStatusSignature(env_.setup->status.value(), env_.warmup->value());
    statusSub_ = env_.setup->status.listen([this](const FirstLaunchStatus&) { onStatus(); });
    warmupSub_ = env_.warmup->listen([this](EngineWarmupState) { onStatus(); });
    // tick() adds the same 5000 to the quiet time, so the two numbers must change together.
    timer_->setInterval(5000);
    connect(timer_, &QTimer::timeout, this, &WarmupBlockerSheet::tick);
    timer_->start();
    redraw();
}

WarmupBlockerSheet::~WarmupBlockerSheet() = default;

// Counts the time without visible progress and marks the sheet as stalled once the threshold is
// reached. With a threshold of 12000 ms this happens on the third tick, at 15000.
void WarmupBlockerSheet::tick() {
    if (closed_) return;
    quietMs_ += 5000;
    const FirstLaunchPhase phase = env_.setup->status.value().phase;
    // Stalling only makes sense while something is under way; ready, failed and offline have pages
    // of their own.
    if (phase != FirstLaunchPhase::downloading && phase != FirstLaunchPhase::warming &&
        phase != FirstLaunchPhase::idle)
        return;
    const bool nowStalled = quietMs_ >= env_.stallThresholdMs;
    // Only a change goes further, so the stall is logged once for each quiet spell and the sheet,
    // with its tips, is not rebuilt on each tick.
    if (nowStalled == stalled_) return;
    if (nowStalled && env_.log) {
        env_.log->log(QStringLiteral("engine.readiness.gate.stalled"),
                      {{"phase", firstLaunchPhaseName(phase)},
                       {"warmup", engineWarmupStateName(env_.warmup->value())},
                       {"quiet_ms", quietMs_}});
    }
    stalled_ = nowStalled;
    redraw();
}

// Serves both subscriptions. Notices that leave the signature unchanged are dropped before the
// clock is reset, so repeated identical statuses cannot hide a stall.
void WarmupBlockerSheet::onStatus() {
    if (closed_) return;
    const QString now = warmupStatusSignature(env_.setup->status.value(), env_.warmup->value());
    if (now == signature_) return;
    signature_ = now;
    quietMs_ = 0;
    stalled_ = false;
    redraw();
}

// Ends the sheet once; later calls do nothing, which matters because a ready sheet can have
// several closing timers queued after repeated redraws.
void WarmupBlockerSheet::finish(bool proceed) {
    if (closed_) return;
    // Set before the callback runs, with the timer and subscriptions stopped, so nothing redraws
    // the sheet while its dialog is being taken down.
    closed_ = true;
    timer_->stop();
    statusSub_.reset();
    warmupSub_.reset();
    if (close_) close_(proceed);
}

// Rebuilds the whole sheet: picks title, body and actions by state, then lays them out in one
// place at the end.
void WarmupBlockerSheet::redraw() {
    if (closed_) return;
    // The position has to be read before the layout is cleared, as that removes the carousel.
    if (carousel_) tip_ = carousel_->tip();
    clearLayout(column_);
    const AppLocalizations& texts = textsOf(this);
    const FirstLaunchStatus status = env_.setup->status.value();
    QString title;
    std::vector<QWidget*> actions;
    // These helpers use the local list and texts by reference and run only within this call. The
    // press handlers inside them run later, so they capture `this` alone.
    const auto goBack = [this, &actions, &texts] {
        actions.push_back(new TvButton({.onPressed = [this] { finish(false); },
                                        .label = texts.warmupGoBack(),
                                        .kind = TvButtonKind::ghost,
                                        .key = QStringLiteral("warmup-go-back")},
                                       this));
    };
    const auto failedActions = [this, &actions, &texts] {
        actions.push_back(new TvButton({.onPressed = [this] { finish(false); },
                                        .label = texts.commonCancel(),
                                        .kind = TvButtonKind::ghost,
                                        .key = QStringLiteral("warmup-cancel")},
                                       this));
        actions.push_back(new TvButton({.onPressed =
                                            [this] {
                                                // A new attempt starts with a full quiet period. The
                                                // redraw still shows the old phase; the retry that
                                                // follows changes it through the subscriptions.
                                                quietMs_ = 0;
                                                stalled_ = false;
                                                redraw();
                                                (void)env_.setup->retry();
                                            },
                                        .label = texts.modelUpgradeRetry(),
                                        .key = QStringLiteral("warmup-retry")},
                                       this));
    };
    QList<QWidget*> body;
    const auto text = [this](const QString& s, Line look = {.size = 15, .muted = true}) {
        return line(this, s, look);
    };
    // The order of the branches matters: ready, failed and offline come before the stalled flag,
    // so a final state is never shown as a stall, while a stall replaces the downloading and
    // preparing views.
    if (status.phase == FirstLaunchPhase::ready) {
        stateKey_ = QStringLiteral("ready");
        title = texts.engineStatusReady();
        body << text(texts.warmupReadyBody());
        // Drawn for one frame at least, then closed with a yes.
        QTimer::singleShot(0, this, [this] { finish(true); });
    } else if (status.phase == FirstLaunchPhase::failed || status.phase == FirstLaunchPhase::offline) {
        const bool failed = status.phase == FirstLaunchPhase::failed;
        stateKey_ = failed ? QStringLiteral("failed") : QStringLiteral("offline");
        title = failed ? texts.warmupFailedTitle() : texts.setupOfflineTitle();
        body << text(failed ? texts.warmupFailedBodyGeneric() : texts.setupOfflineBody())
             << new ProvisioningSupportActions(status, false, this);
        failedActions();
    } else if (stalled_) {
        stateKey_ = QStringLiteral("warmup-blocker-stalled");
        title = texts.warmupStalledTitle();
        body << text(texts.warmupStalledBody()) << new ProvisioningSupportActions(status, false, this);
        goBack();
        actions.push_back(new TvButton({.onPressed =
                                            [this] {
                                                // Restarts the quiet time without touching the
                                                // set-up; the stalled page returns if another full
                                                // threshold passes without a visible change.
                                                quietMs_ = 0;
                                                stalled_ = false;
                                                redraw();
                                            },
                                        .label = texts.warmupKeepWaiting(),
                                        .key = QStringLiteral("warmup-keep-waiting")},
                                       this));
    } else if (status.phase == FirstLaunchPhase::downloading) {
        stateKey_ = QStringLiteral("downloading");
        title = texts.setupTitle();
        const std::optional<int> percent = firstLaunchPercent(status);
        // Bar and label share the same whole percent: 42 fills 0.42 of the bar. Without a percent
        // the bar has no value and the label carries no number.
        body << new SetupBar(percent ? std::optional(*percent / 100.0) : std::nullopt, std::nullopt, 4, this);
        QString label = firstLaunchDownloadingLabel(texts, status.kind);
        if (percent) label += QStringLiteral("  ") + l10n::percentNumber(texts.localeName(), *percent);
        body << text(label, {.size = 15, .key = QStringLiteral("warmup-downloading")})
             << text(texts.warmupTakesTime(), {.size = 14, .muted = true, .italic = true});
        goBack();
    } else {
        // Takes the phases left over, such as warming and idle.
        stateKey_ = QStringLiteral("preparing");
        title = warmupHeadlineFor(texts, env_.context);
        // The checklist's own headline is turned off because the sheet's title already shows it.
        body << new WarmupStageChecklist(status.models, env_.context, false, this);
        auto* carousel = new WarmupTipsCarousel(this, tip_);
        carousel_ = carousel;
        body << carousel;
        goBack();
    }
    // Makes the state readable from outside as a property of the widget.
    setProperty("state", stateKey_);
    column_->addWidget(line(this, title, {.size = 22, .weight = 700, .key = QStringLiteral("warmup-title")}));
    column_->addSpacing(12);
    for (QWidget* w : body) {
        column_->addWidget(w);
        column_->addSpacing(12);
    }
    column_->addStretch(1);  // the content packs at the top, the actions at the bottom
    if (!actions.empty()) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        for (QWidget* a : actions) row->addWidget(a);
        column_->addLayout(row);
    }
}

// Answers whether the caller may start recording. When ready, the future is already complete with
// true and no dialog appears; otherwise the sheet decides. If the sheet is destroyed without
// closing, the promise goes with it and Qt cancels the future, so it then holds no result.
QFuture<bool> awaitEngineWarmupOrShowBlocker(QWidget* host, const QString& surface,
                                             WarmupBlockerSheet::Env env) {
    // A missing log is replaced by the shared one and written back into `env`, so the sheet logs
    // to the same place. The close callback keeps a reference to it, so the log must outlive the
    // dialog.
    CaptureLog& log = env.log ? *env.log : CaptureLog::instance();
    env.log = &log;
    if (engineReadyForRecording(env.setup->status.value(), env.warmup->value()))
        return QtFuture::makeReadyFuture(true);
    log.log(QStringLiteral("engine.readiness.gate.shown"),
            {{"surface", surface},
             {"phase", firstLaunchPhaseName(env.setup->status.value().phase)},
             {"warmup", engineWarmupStateName(env.warmup->value())}});
    (void)env.setup->start();
    // Shared because the callback is stored in a std::function, which must be copyable, while a
    // QPromise can only be moved.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    auto* card = new TvDialog({.width = 480, .scrollable = true});
    auto* hostDialog = new TvDialogHost(host ? host->window() : nullptr, card, false);
    hostDialog->setObjectName(QStringLiteral("warmup-blocker-dialog"));
    // The dialog may have been destroyed by the time the sheet closes; the guarded pointer makes
    // the clean-up below skip it then.
    QPointer<TvDialogHost> dialog(hostDialog);
    FirstLaunchSetup* setup = env.setup;
    card->setChild(new WarmupBlockerSheet(
        env,
        [dialog, promise, surface, setup, &log](bool proceed) {
            log.log(QStringLiteral("engine.readiness.gate.closed"),
                    {{"surface", surface},
                     {"proceed", proceed},
                     {"phase", firstLaunchPhaseName(setup->status.value().phase)}});
            // Exactly one result is added, as finish() of the sheet calls back only once. The
            // dialog is deleted later rather than here because this runs from inside the sheet it
            // contains.
            promise->addResult(proceed);
            promise->finish();
            if (dialog) dialog->deleteLater();
        },
        card));
    hostDialog->setModal(true);
    hostDialog->show();
    return result;
}

// Ties the sheet to the app's shared set-up, engine state and log. The launch context is read once
// at the call, while the others are pointers whose later values the sheet sees; the stall
// threshold keeps its default.
WarmupBlockerSheet::Env appWarmupBlockerEnv() {
    return {.setup = &FirstLaunchSetup::instance(),
            .warmup = &EngineState::instance().engineWarmupState,
            .context = EngineState::instance().launchWarmupContext.value(),
            .log = &CaptureLog::instance()};
}

}  // namespace tarvello::app
