/*
 * Shows the learner's stored slips as a header, a strip of tabs and the body of the selected tab,
 * and hands words to the training callbacks in env_. reload() starts a load under a new generation
 * number, and rebuild() draws whatever state holds at that moment: loading, unavailable or the
 * loaded view. When a load finishes, its result is stored and drawn only if its number is still
 * the current one. Training actions on the learner's words wait for the current load through
 * withView() and reload once the session ends. Parts are replaced rather than updated, so
 * callbacks that touch the screen after waiting check a QPointer to it first.
 */
#include "screens/errors/errors_screen.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "screens/errors/errors_tabs.hpp"
#include "screens/home/desktop_header.hpp"
#include "services/config/app_config.hpp"
#include "services/exercises/content_helpers.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/states/states.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

// Measured against two widths: that of the window for narrow_, and that of the content without its
// margins for compactBody_. A screen filling a 640-pixel window is not narrow, yet its content of
// 576 pixels is compact.
constexpr int kNarrowBelow = 600;

// Fixed names for object names, kept apart from the translated labels. The switch has no default,
// so a compiler can warn when a new tab is not handled; grammar breaks out to the final return,
// which the function needs anyway.
QString tabName(ErrorsTab tab) {
    switch (tab) {
        case ErrorsTab::commonWords:
            return QStringLiteral("commonWords");
        case ErrorsTab::words:
            return QStringLiteral("words");
        case ErrorsTab::sounds:
            return QStringLiteral("sounds");
        case ErrorsTab::grammar:
            break;
    }
    return QStringLiteral("grammar");
}

QString tabLabel(ErrorsTab tab, const AppLocalizations& t) {
    switch (tab) {
        case ErrorsTab::commonWords:
            return t.errorsCommonWords();
        case ErrorsTab::words:
            return t.errorsTabWords();
        case ErrorsTab::sounds:
            return t.errorsTabSounds();
        case ErrorsTab::grammar:
            break;
    }
    return t.errorsTabGrammar();
}

QString tabDescription(ErrorsTab tab, const AppLocalizations& t) {
    switch (tab) {
        case ErrorsTab::commonWords:
            return t.errorsCommonWordsDesc();
        case ErrorsTab::words:
            return t.errorsTabWordsDesc();
        case ErrorsTab::sounds:
            return t.errorsTabSoundsDesc();
        case ErrorsTab::grammar:
            break;
    }
    return t.errorsTabGrammarDesc();
}

// The selected tint: green at 8% (10% in a dark theme) over the surface container.
QColor selectedTint(const tokens::TvColorScheme& scheme) {
    const QColor base = QColor::fromRgba(scheme.surfaceContainer);
    const QColor green = QColor::fromRgba(kErrorsGreen);
    const double a = scheme.isDark() ? 0.10 : 0.08;
    // The mix is computed here instead of painting with transparency, so the result is opaque and
    // does not depend on what lies underneath. A base channel of 1.0 and a green channel of 0.5
    // give 0.96 at a share of 0.08.
    return QColor::fromRgbF(base.redF() * (1 - a) + green.redF() * a,
                            base.greenF() * (1 - a) + green.greenF() * a,
                            base.blueF() * (1 - a) + green.blueF() * a);
}

// One tab of the strip: label and count, the description when wide, green when selected.
class ErrorsTabButton final : public ErrorsTapArea {
  public:
    // The texts are looked up once, through the parent. That is enough because a button lives only
    // until the next rebuild().
    ErrorsTabButton(ErrorsTab tab, bool selected, std::int64_t count, bool compact,
                    std::function<void()> onTap, QWidget* parent)
        : ErrorsTapArea(std::move(onTap), parent), selected_(selected), compact_(compact), count_(count) {
        const AppLocalizations& t = AppLocalizations::of(parent);
        label_ = tabLabel(tab, t);
        description_ = tabDescription(tab, t);
        setObjectName(QStringLiteral("errors-tab-") + tabName(tab));
        setAccessibleName(label_);
        // Selection and count are set as dynamic properties so that they can be read from outside,
        // where this class is not visible.
        setProperty("selected", selected);
        setProperty("count", QVariant::fromValue(qint64(count)));
        setFixedHeight(compact ? 44 : 62);
        if (compact) {
            // Room for its own label and count where it has it; a narrow strip elides.
            const QFont label = tokens::TvTextStyle{}.withSize(13).withWeight(700).font();
            const QFont digits = tokens::tvMonoStyle().withSize(12).withWeight(700).font();
            // 28 is the 14-pixel padding on both sides, 8 the gap before the count, and 6 covers
            // the 5 pixels by which the painted box is inset. A label of 60 and a count of 20 need
            // 122 pixels, so the minimum of 144 holds; a label of 120 makes the button 182 wide.
            const int natural = QFontMetrics(label).horizontalAdvance(label_) +
                                QFontMetrics(digits).horizontalAdvance(QString::number(count)) + 28 + 8 + 6;
            setFixedWidth(std::max(144, natural));
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
        // The half pixel places the 1-pixel outline on pixel centres, which keeps it sharp under
        // antialiasing.
        const QRectF box = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        if (selected_) {
            p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
            p.setBrush(selectedTint(scheme));
            p.drawRoundedRect(box, 10, 10);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(kErrorsGreen));
            p.drawRoundedRect(QRectF(box.left() + 14, box.top(), 28, 2), 1, 1);
        }
        const QColor muted = QColor::fromRgba(scheme.onSurfaceVariant);
        const QColor ink = selected_ ? QColor::fromRgba(scheme.onSurface) : muted;
        const QFont label = labelFont();
        QFont count = countFont();
        const QString countText = QString::number(count_);
        const int left = int(box.left()) + 14;
        // A compact button centres its single line, at 27 for a height of 44. The wide one fixes
        // it at 30 to leave room for the description 18 pixels lower.
        const int baseline = compact_ ? height() / 2 + 5 : 30;
        p.setFont(label);
        p.setPen(ink);
        const QString shown = shownLabel();
        p.drawText(QPoint(left, baseline), shown);
        p.setFont(count);
        p.setPen(selected_ ? QColor::fromRgba(kErrorsGreen) : muted);
        // Placed after the label as shown, not after the full label, so the count stays beside a
        // cut label. shownLabel() has already kept its room free.
        p.drawText(QPoint(left + QFontMetrics(label).horizontalAdvance(shown) + 8, baseline), countText);
        if (!compact_) {
            QColor d = muted;
            if (!selected_) d.setAlphaF(0.7);
            p.setPen(d);
            QFont desc = tokens::tvMonoStyle().withSize(10).font();
            p.setFont(desc);
            p.drawText(QPoint(left, baseline + 18),
                       TvText::elidedAtWord(QFontMetrics(desc), description_, int(box.width()) - 28));
        }
    }

    void resizeEvent(QResizeEvent* event) override {
        ErrorsTapArea::resizeEvent(event);
        // What the tab paints, for the tests that read it.
        setProperty("shownLabel", shownLabel());
    }

  private:
    QFont labelFont() const {
        return tokens::TvTextStyle{}.withSize(compact_ ? 13 : 15).withWeight(700).font();
    }
    QFont countFont() const {
        return tokens::tvMonoStyle().withSize(compact_ ? 12 : 13).withWeight(700).font();
    }
    // The label as its room beside the count holds it.
    QString shownLabel() const {
        const int countWidth = QFontMetrics(countFont()).horizontalAdvance(QString::number(count_));
        // Subtracts the box inset of 5, the padding of 28, the count and its gap of 8. A 144-pixel
        // button with a 20-pixel count leaves 83 pixels for the label. buildTabStrip() reckons
        // with the same amounts, so both have to change together.
        const int labelRoom = width() - 5 - 28 - countWidth - 8;
        return TvText::elidedAtWord(QFontMetrics(labelFont()), label_, std::max(0, labelRoom));
    }

    bool selected_, compact_;
    std::int64_t count_;
    QString label_, description_;
};

// A rounded box tinted like a selected tab.
class TintBox final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
        p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
        p.setBrush(selectedTint(scheme));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// A thin line above the footer's row.
class FooterBar final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
        p.fillRect(rect(), QColor::fromRgba(scheme.surface));
        p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(scheme.outlineVariant));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kErrorsGreen));
        // The dot ends 32 pixels from the left edge, and the 44-pixel left margin in buildFooter()
        // keeps the text clear of it.
        p.drawEllipse(QPointF(28, height() / 2.0), 4, 4);
    }
};

// A part being replaced leaves the tree at once (lookups no longer find it) and is deleted once
// the event that replaced it, possibly one of its own, has been handled.
void retire(QWidget* w) {
    // Hidden before it is detached, since a widget without a parent is a window of its own.
    // Deletion is deferred because the caller may be running inside a click on this very widget,
    // and a plain delete would pull it from under its own handler.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

// A green, bold line of text that is one tap target.
class LinkText final : public ErrorsTapArea {
  public:
    LinkText(const QString& text, std::function<void()> onTap, QWidget* parent)
        : ErrorsTapArea(std::move(onTap), parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->addWidget(new TvText({.text = text,
                                   .style = tokens::TvTextStyle{}.withSize(13).withWeight(700),
                                   .color = fixedColor(0xFF0E8A5A),
                                   .elide = true},
                                  this));
        // The visible text belongs to a child, so the tap area needs a name of its own for
        // assistive technology.
        setAccessibleName(text);
    }
};

class WaveIcon final : public QWidget {
  public:
    WaveIcon(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, TvIcon::graphicEq, QRectF(rect()), QColor::fromRgba(kErrorsGreen));
    }
};

}  // namespace

// Bases are initialised before members, so the listener reads env.libraryRevision before env is
// moved into env_. Without a revision in env, the screen listens to the process-wide one.
ErrorsScreen::ErrorsScreen(Env env, QWidget* parent)
    : QWidget(parent),
      LibraryRevisionListener(env.libraryRevision ? *env.libraryRevision
                                                  : LibraryEvents::instance().libraryRevision),
      env_(std::move(env)) {
    setObjectName(QStringLiteral("errors-screen"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Comes before anything that asks rules(), whose answer depends on the workspace's target
    // language.
    if (env_.settings) workspace_ = ActiveWorkspace::fromSettings(*env_.settings);
    workspaceDependenciesChanged(env_.settings);
    // A request made while the screen was not shown is honoured now.
    if (const std::optional<ErrorsTab> asked = errorsTabRequest().value()) {
        // The wish is fitted to the tabs allowed now, then cleared so that it is honoured only
        // once.
        tab_ = effectiveErrorsTab(*asked, rules());
        errorsTabRequest().set(std::nullopt);
    }
    // Both width flags are set before reload(), because the header and body it builds take their
    // layout from them.
    narrow_ = narrowWindow();
    compactBody_ = contentWidth() < kNarrowBelow;
    reload();
    // Subscribed last, so that clearing the request above does not call back into a screen still
    // being built.
    request_ = errorsTabRequest().listen([this](const std::optional<ErrorsTab>&) { applyTabRequest(); });
}

ErrorsScreen::~ErrorsScreen() {
    *alive_ = false;
}

// Being alive is not enough. Callbacks go on to read translated texts, so a screen outside any
// localisation scope counts as not mounted too.
bool ErrorsScreen::mounted() const {
    return *alive_ && LocalizationScope::nearest(this) != nullptr;
}

// A feature test supplied in env_ decides alone; the app's configuration is asked only when there
// is none.
bool ErrorsScreen::flag(const QString& feature) const {
    return env_.featureEnabled ? env_.featureEnabled(feature)
                               : AppConfig::effective().isFeatureEnabled(feature);
}

// Worked out afresh on each call, because the workspace can change during the screen's life.
ErrorsTabRules ErrorsScreen::rules() const {
    const bool common = env_.commonWordsSupported ? env_.commonWordsSupported(workspace_.l2Code)
                                                  : CommonVocabularyRepository::supports(workspace_.l2Code);
    return {.commonWordsSupported = common, .grammarEnabled = flag(kErrorsGrammarFlag)};
}

// tab_ keeps what was chosen, and this gives what may be shown under the present rules. They can
// differ, for instance when grammar is chosen while its flag is off, so code that draws should ask
// here and not read tab_.
ErrorsTab ErrorsScreen::effectiveTab() const {
    return effectiveErrorsTab(tab_, rules());
}

QList<ErrorsTab> ErrorsScreen::tabs() const {
    return errorsTabList(rules());
}

bool ErrorsScreen::narrowWindow() const {
    const QWidget* w = window();
    // An embedded screen goes by its window's width. When it is the window itself, window()
    // returns this screen and its own width counts.
    return (w && w != this ? w->width() : width()) < kNarrowBelow;
}

// Draws from the view already held and starts no load. It is usually called from a tab button that
// rebuild() is about to replace, which retire() allows for.
void ErrorsScreen::selectTab(ErrorsTab tab) {
    if (tab_ == tab) return;
    tab_ = tab;
    rebuild();
}

void ErrorsScreen::applyTabRequest() {
    const std::optional<ErrorsTab> asked = errorsTabRequest().value();
    if (!asked) return;
    // Clearing the value may notify this method again; that inner call finds no request and
    // returns at the test above.
    errorsTabRequest().set(std::nullopt);
    if (!mounted()) return;
    const ErrorsTab next = effectiveErrorsTab(*asked, rules());
    if (next != tab_) selectTab(next);
}

void ErrorsScreen::updateActiveWorkspace(const ActiveWorkspace& workspace) {
    workspace_ = workspace;
    // The new target language may have no common words, so a tab that is no longer allowed gives
    // way to the words tab before anything is drawn.
    if (!errorsTabAllowed(tab_, rules())) tab_ = ErrorsTab::words;
    reload();
}

void ErrorsScreen::onLibraryRevisionChanged() {
    reload();
}

// The filter is part of the load request, so a change needs a new load and not just a new drawing.
void ErrorsScreen::setHideFunctionWords(bool hide) {
    if (hide == hideFunctionWords_) return;
    hideFunctionWords_ = hide;
    reload();
}

// Purely a matter of display, so the tab is told directly and nothing is loaded. The wide layout
// shows the last-seen time regardless of this flag, and only the narrow one follows it.
void ErrorsScreen::setShowLastSeen(bool show) {
    if (show == showLastSeen_) return;
    showLastSeen_ = show;
    if (wordsTab_) wordsTab_->setShowLastSeen(narrow_ ? showLastSeen_ : true);
    rebuildHeader();
}

void ErrorsScreen::reload() {
    ++loads_;
    // Tells this load from later ones. If load 4 is still running when load 5 starts, load 4 finds
    // generation_ at 5 when it finishes, and its result is dropped.
    const int generation = ++generation_;
    // Dropped at once, so that the rebuild below shows the loading state and not the lists of the
    // previous workspace or filter.
    view_.reset();
    failure_.clear();
    if (!env_.commonWords) {
        // The ranking of a pair's words is the same for every reload: made once per screen.
        auto repository = std::make_shared<CommonVocabularyRepository>();
        auto ranked = std::make_shared<QHash<QString, QFuture<QList<CommonVocabularyWord>>>>();
        // Stored in env_, so later reloads find it set and skip this block. The lambda owns the
        // repository and the table through shared pointers and does not refer to the screen.
        env_.commonWords = [repository, ranked](const QString& native, const QString& target) {
            const QString key = native + QLatin1Char('|') + target;
            auto found = ranked->find(key);
            // A ranking still running or finished well is handed out again, so "de|en-US" is
            // ranked once however often the screen reloads. Only one that finished with a failure
            // is asked for anew.
            if (found == ranked->end() || (found->isFinished() && failureOf(*found)))
                found = ranked->insert(key, repository->ranked(native, target));
            return *found;
        };
    }
    // load_ and the callback below refer to the same outcome, so actions waiting on the current
    // load and the screen itself settle on one result.
    const SharedOutcome<ErrorsView> load;
    load_ = load;
    whenDone<ErrorsView>(
        loadErrorsView(env_.openLibrary, {.workspace = workspace_, .hideFunctionWords = hideFunctionWords_},
                       env_.commonWords),
        processContext(), [load](QFuture<ErrorsView> done) {
            // This step does not refer to the screen, so the outcome is settled even if the screen
            // closes in the meantime.
            if (std::exception_ptr failure = failureOf(done)) return load.fail(failure);
            load.complete(done.result());
        });
    // Draws the loading state from the load_ just set; the callback below draws again once there
    // is a result.
    rebuild();
    QPointer<ErrorsScreen> self(this);
    whenDone<ErrorsView>(load.future(), processContext(), [self, generation](QFuture<ErrorsView> done) {
        // An older load that completes later is no longer shown.
        if (!self || generation != self->generation_ || !self->mounted()) return;
        // The learner reads that the list cannot be shown in their words; what the library said goes to
        // the log.
        if (std::exception_ptr failure = failureOf(done)) {
            self->failure_ = exceptionText(failure);
            CaptureLog::instance().log(QStringLiteral("errors.load.failed"), {{"error", self->failure_}});
        } else
            self->view_ = done.result();
        // Reached by success and failure alike, since buildBody() chooses between the lists and
        // the unavailable message.
        self->rebuild();
    });
}

int ErrorsScreen::contentWidth() const {
    // Subtracts the side margins that buildBody() sets: a width of 900 leaves 836, and a narrow
    // 500 leaves 468. The answer depends on narrow_, which therefore has to be current before this
    // is called.
    return width() - 2 * (narrow_ ? 16 : 32);
}

void ErrorsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool narrow = narrowWindow();
    const bool compactBody = contentWidth() < kNarrowBelow;
    // A rebuild throws the tab away with whatever the learner had scrolled to, so it happens only
    // when one of the two limits is crossed, not at each step of a drag.
    if (narrow == narrow_ && compactBody == compactBody_) return;
    narrow_ = narrow;
    // Read again because the margins depend on narrow_, which may just have changed. The first
    // reading may have used the old margins, but in that case narrow already differs and the test
    // above lets it through.
    compactBody_ = contentWidth() < kNarrowBelow;
    rebuild();
}

void ErrorsScreen::rebuild() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window,
                 QColor::fromRgba(tokens::schemeOf(parentWidget() ? parentWidget() : this).surface));
    setPalette(pal);
    rebuildHeader();
    // Retired and not deleted, as the call may come from a button inside the old body.
    if (body_) retire(body_);
    // Both pointers lead into the body just retired. Cleared here and set again by buildBody()
    // where the tab calls for it, they cannot lead setShowLastSeen() or the card swap to a widget
    // that is going away.
    wordsTab_ = nullptr;
    practiceCard_ = nullptr;
    body_ = buildBody(this);
    // The header sits at index 0, so appending puts the body below it, and the stretch gives it
    // all the height left over.
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
}

void ErrorsScreen::rebuildHeader() {
    const AppLocalizations& t = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const ErrorsTab tab = effectiveTab();
    QList<QWidget*> actions;
    // Only the words tab has view options. A narrow header folds the filter and the last-seen
    // switch into one menu, while the wide one shows the filter as its own pill and needs no
    // switch.
    if (tab == ErrorsTab::words && narrow_) {
        actions << new TvPopupButton(
            {.itemBuilder =
                 [this, &t] {
                     // Looked up when the builder runs rather than when the header is made, as are
                     // the flags behind the tick marks.
                     const AppLocalizations& texts = AppLocalizations::of(this);
                     return std::vector<TvPopupItem>{
                         {(hideFunctionWords_ ? QStringLiteral("✓ ") : QString()) +
                              texts.errorsFilterHideCommon(),
                          QStringLiteral("hide")},
                         {(showLastSeen_ ? QStringLiteral("✓ ") : QString()) + texts.errorsShowLastSeen(),
                          QStringLiteral("lastSeen")}};
                 },
             .onSelected =
                 [this](const QVariant& v) {
                     // The menu items carry their names as values. Each choice toggles its flag,
                     // and the setters then redraw what depends on it.
                     if (v.toString() == QLatin1String("hide"))
                         setHideFunctionWords(!hideFunctionWords_);
                     else
                         setShowLastSeen(!showLastSeen_);
                 },
             .label = t.wordCoachView(),
             .tooltip = t.wordCoachView(),
             .key = QStringLiteral("errors-view-pill")});
    } else if (tab == ErrorsTab::words) {
        auto* filter = new TvPopupButton(
            {.itemBuilder =
                 [this] {
                     const AppLocalizations& texts = AppLocalizations::of(this);
                     // The item carries the value to be set, the opposite of the present one.
                     // Choosing it while function words are shown hands true straight to
                     // setHideFunctionWords().
                     return std::vector<TvPopupItem>{
                         {(hideFunctionWords_ ? QStringLiteral("✓ ") : QString()) +
                              texts.errorsFilterHideCommon(),
                          !hideFunctionWords_}};
                 },
             .onSelected = [this](const QVariant& v) { setHideFunctionWords(v.toBool()); },
             .label = hideFunctionWords_ ? t.errorsFilterCommonHidden() : t.errorsFilterAll(),
             .tooltip = t.errorsFilterTooltip(),
             .key = QStringLiteral("errors-filter-pill")});
        filter->setMaximumWidth(320);
        actions << filter;
        actions << new TvButton({.onPressed = [] {},
                                 .label = t.errorsSortCount(),
                                 .kind = TvButtonKind::outline,
                                 .size = TvButtonSize::sm,
                                 .shrinkWrap = true,
                                 .key = QStringLiteral("errors-sort-pill")});
    }
    // The returned future is for callers that want to wait; the button has no use for it.
    actions << new TvButton({.onPressed = [this] { (void)train(); },
                             .label = t.errorsTrain(),
                             .size = TvButtonSize::sm,
                             .shrinkWrap = true,
                             .key = QStringLiteral("errors-train")});
    auto* header =
        new DesktopHeader({.eyebrow = t.errorsLibraryTaxonomy(),
                           .title = tab == ErrorsTab::commonWords ? t.navErrors() : t.errorsMostCommon(),
                           .actions = actions},
                          this);
    header->setObjectName(QStringLiteral("errors-header"));
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Later headers take the old one's place in the layout, so the header stays above the body.
    // The old one is retired because it may hold the very menu whose choice led here.
    if (header_) {
        column->replaceWidget(header_, header);
        retire(header_);
    } else {
        column->insertWidget(0, header);
    }
    header_ = header;
}

QWidget* ErrorsScreen::buildBody(QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(parent);
    // Loading is shown only while the load is open and has left neither a view nor a failure. A
    // failed load falls through to the unavailable message.
    if (load_ && !load_->isSettled() && !view_ && failure_.isEmpty())
        return new LoadingState({.message = t.errorsLoading(), .key = QStringLiteral("errors-loading")},
                                parent);
    if (!view_)
        return new EmptyState({.title = t.errorsUnavailable(),
                               .icon = TvIcon::info,
                               .key = QStringLiteral("errors-unavailable")},
                              parent);
    // From here on view_ is set, which the builders called below rely on when they dereference it.
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("errors-body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* inner = new QWidget(body);
    auto* innerColumn = new QVBoxLayout(inner);
    const int side = narrow_ ? 16 : 32;
    innerColumn->setContentsMargins(side, 4, side, 0);
    innerColumn->setSpacing(12);
    innerColumn->addWidget(buildTabStrip(inner));
    const ErrorsTab tab = effectiveTab();
    // The card offers training, so it is left out when there are neither slips nor own words to
    // train.
    if (tab == ErrorsTab::words && (!view_->overview.topWords.empty() || !view_->myWords.empty())) {
        practiceCard_ = buildPracticeCard(inner);
        innerColumn->addWidget(practiceCard_);
    }
    innerColumn->addWidget(buildTabBody(inner), 1);
    column->addWidget(inner, 1);
    if (flag(kErrorsWorkbenchFlag) && tab != ErrorsTab::commonWords) column->addWidget(buildFooter(body));
    return body;
}

QWidget* ErrorsScreen::buildTabStrip(QWidget* parent) {
    const std::map<ErrorsTab, std::int64_t> counts = errorsTabCounts(*view_, flag(kErrorsGrammarFlag));
    const ErrorsTab selected = effectiveTab();
    // The wide strip shares its width among the tabs: where a label would not fit its share
    // whole (German "Details", cut to "De…"), the strip scrolls sideways with each tab at its own
    // width instead.
    bool compact = contentWidth() < kNarrowBelow;
    if (!compact) {
        const AppLocalizations& t = AppLocalizations::of(parent);
        const QFontMetrics label(tokens::TvTextStyle{}.withSize(15).withWeight(700).font());
        const QFontMetrics digits(tokens::tvMonoStyle().withSize(13).withWeight(700).font());
        const QList<ErrorsTab> all = tabs();
        // An even share after the 8-pixel gaps: 836 pixels and four tabs give (836 - 24) / 4 = 203
        // each. The lower bound of 1 prevents a division by zero for an empty list.
        const int share = (contentWidth() - 8 * (int(all.size()) - 1)) / std::max<int>(1, int(all.size()));
        for (ErrorsTab tab : all) {
            const auto found = counts.find(tab);
            // Uses the fonts of the wide button and the amounts that ErrorsTabButton sets aside,
            // so a label judged to fit here is not cut when painted. A tab without an entry in the
            // counts is measured with a 0, as it is shown.
            const int natural =
                label.horizontalAdvance(tabLabel(tab, t)) +
                digits.horizontalAdvance(QString::number(found == counts.end() ? 0 : found->second)) + 28 +
                8 + 5;
            // One label that does not fit makes the whole strip compact, so that wide and compact
            // buttons are never mixed.
            compact = compact || natural > share;
        }
    }
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("errors-tab-strip"));
    strip->setProperty("compact", compact);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(compact ? 6 : 8);
    for (ErrorsTab tab : tabs()) {
        const auto found = counts.find(tab);
        auto* button = new ErrorsTabButton(
            tab, tab == selected, found == counts.end() ? 0 : found->second, compact,
            [this, tab] { selectTab(tab); }, strip);
        // Wide tabs divide the row evenly through their stretch. Compact ones have a fixed width
        // and take none.
        row->addWidget(button, compact ? 0 : 1);
    }
    if (!compact) return strip;
    // Takes up the spare width, so that compact tabs stay together at the left.
    row->addStretch(1);
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("errors-tab-strip-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip fill a viewport that is wide enough, and keeps it at its minimum width, and
    // so scrollable, in one that is not.
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(54);
    scroll->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    scroll->setWidget(strip);
    return scroll;
}

QWidget* ErrorsScreen::buildPracticeCard(QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(parent);
    // Goes by the width of the content, not of the window, so the card can be small in a window
    // that is not narrow.
    const bool wide = contentWidth() >= kNarrowBelow;
    const bool hasMyWords = !view_->myWords.empty();
    auto* card = new TintBox(parent);
    card->setObjectName(QStringLiteral("errors-practice-card"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(wide ? 20 : 12, wide ? 16 : 10, wide ? 20 : 12, wide ? 16 : 10);
    row->setSpacing(wide ? 16 : 10);
    row->addWidget(new WaveIcon(wide ? 28 : 20, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new TvText({.text = t.practiceCardTitle(),
                                 .style = tokens::TvTextStyle{}.withSize(wide ? 16 : 14).withWeight(700),
                                 .elide = true},
                                card));
    if (wide)
        texts->addWidget(new TvText({.text = t.practiceCardBody(),
                                     .style = tokens::TvTextStyle{}.withSize(13),
                                     .color = onSurfaceVariant(),
                                     .wrap = true},
                                    card));
    auto* link = new LinkText(
        t.practiceCardHistoryLink(), [this] { openTrainingHistory(); }, card);
    link->setObjectName(QStringLiteral("practice-card-history"));
    texts->addWidget(link, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    // With no own words the button gets an empty callback and so has nothing to run. Its label
    // depends on the width, which is why the accessible name is set separately and stays the same
    // in both layouts.
    auto* mine =
        new TvButton({.onPressed = hasMyWords ? std::function<void()>([this] { (void)trainMyWords(); })
                                              : std::function<void()>(),
                      .label = wide ? t.errorsTrainMyWords() : t.wordPracticeModeCustom(),
                      .kind = TvButtonKind::outline,
                      .size = wide ? TvButtonSize::md : TvButtonSize::sm,
                      .key = QStringLiteral("practice-card-my-words")},
                     card);
    mine->setAccessibleName(t.errorsTrainMyWords());
    auto* cta = new TvButton({.onPressed = [this] { (void)train(); },
                              .label = t.practiceCardCta(),
                              .size = wide ? TvButtonSize::md : TvButtonSize::sm,
                              .key = QStringLiteral("practice-card-cta")},
                             card);
    // Both buttons take the wider one's width: hints of 130 and 170 pixels make both 170, so they
    // line up in any language.
    const int buttonWidth = std::max(mine->sizeHint().width(), cta->sizeHint().width());
    mine->setFixedWidth(buttonWidth);
    cta->setFixedWidth(buttonWidth);
    buttons->addWidget(mine);
    buttons->addWidget(cta);
    row->addLayout(buttons);
    return card;
}

QWidget* ErrorsScreen::buildFooter(QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(parent);
    auto* bar = new FooterBar(parent);
    bar->setObjectName(QStringLiteral("errors-drill-plan-footer"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(44, 12, 24, 12);
    row->setSpacing(12);
    auto* line = new TvText({.text = t.errorsTrainTopN(5, tabLabel(effectiveTab(), t).toLower()),
                             .style = tokens::TvTextStyle{}.withSize(13),
                             .color = onSurfaceVariant(),
                             .elide = true},
                            bar);
    line->setObjectName(QStringLiteral("errors-drill-plan-text"));
    // With its width hint ignored, the line takes what the button leaves and is elided there,
    // where a long translation would otherwise widen the whole footer.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(line, 1);
    row->addWidget(new TvButton({.onPressed =
                                     [this] {
                                         if (env_.buildDrillSet) env_.buildDrillSet(this);
                                     },
                                 .label = t.errorsBuildDrillSet(),
                                 .size = TvButtonSize::sm,
                                 .shrinkWrap = true,
                                 .key = QStringLiteral("errors-build-drill-set")},
                                bar));
    return bar;
}

// Must be called with view_ set. The lists are passed to the new tab, which is why a changed view
// normally means a new body.
QWidget* ErrorsScreen::buildTabBody(QWidget* parent) {
    const ErrorsView& view = *view_;
    switch (effectiveTab()) {
        case ErrorsTab::grammar:
            return new GrammarTab({.patterns = view.overview.grammarPatterns, .now = env_.now}, parent);
        case ErrorsTab::sounds:
            return new SoundsTab({.byFamily = view.overview.byFamily,
                                  .onOpenSound = [this](const QString& phoneme) { openSoundCard(phoneme); },
                                  .now = env_.now},
                                 parent);
        case ErrorsTab::commonWords: {
            QPointer<ErrorsScreen> self(this);
            return new CommonWordsTab({.words = view.commonWords,
                                       .nativeLanguage = workspace_.l1Code,
                                       .targetLanguage = workspace_.l2Code,
                                       .onPractise =
                                           [self](const CommonVocabularyWord& word) {
                                               // The trainer takes word aggregates, so the ranked
                                               // word is converted and sent as a list of one. No
                                               // reload follows, unlike practising a word from the
                                               // words tab.
                                               if (self && self->env_.trainWords)
                                                   (void)self->env_.trainWords(self, self->workspace_,
                                                                               {word.toPracticeAggregate()});
                                           },
                                       .onTrain =
                                           [self] {
                                               if (self) (void)self->trainCommonWords();
                                           }},
                                      parent);
        }
        case ErrorsTab::words:
            break;
    }
    // English stands in when the screen runs without a settings store.
    QString language = QStringLiteral("en");
    if (env_.settings) language = env_.settings->l2Language.value();
    // The tab is thrown away at every rebuild, so the only-my-words choice is kept on the screen
    // and given to the next tab. The pointer is kept as well, for setShowLastSeen() to reach the
    // tab directly.
    wordsTab_ = new WordsTab({.words = view.overview.topWords,
                              .onPractise = [this](const WordAggregate& word) { (void)practise(word); },
                              .practisedKeys = view.practisedKeys,
                              .personalKeys = view.personalKeys,
                              .onlyMyWords = onlyMyWords_,
                              .onOnlyMyWordsChanged = [this](bool on) { onlyMyWords_ = on; },
                              .onSetMyWord = [this](const WordAggregate& word,
                                                    bool add) { return setPersonalTrainingWord(word, add); },
                              .showLastSeen = narrow_ ? showLastSeen_ : true,
                              .languageCode = language,
                              .now = env_.now},
                             parent);
    return wordsTab_;
}

void ErrorsScreen::showMessage(const QString& text, int ms) {
    // Takes down the message still showing, so that the newest result is read at once.
    TvSnackBar::hideIn(this);
    TvSnackBar::show(this, text, ms);
}

// Waits for the load in progress instead of starting another, so a button pressed while the list
// is loading acts on the list that arrives. `then` is called only for a mounted screen and may use
// it without a further test; `failed` may be empty.
void ErrorsScreen::withView(std::function<void(const ErrorsView&)> then, std::function<void()> failed) {
    QPointer<ErrorsScreen> self(this);
    whenDone<ErrorsView>(currentLoad(), processContext(), [self, then, failed](QFuture<ErrorsView> done) {
        if (!self || !self->mounted()) return;
        if (failureOf(done)) {
            if (failed) failed();
            return;
        }
        then(done.result());
    });
}

QFuture<void> ErrorsScreen::train() {
    Completer<void> out;
    QPointer<ErrorsScreen> self(this);
    withView(
        [self, out](const ErrorsView& view) {
            // Common words come from a ranking and not from the learner's slips, so they have
            // their own choice of words, and no reload follows.
            if (self->effectiveTab() == ErrorsTab::commonWords) {
                whenDone<void>(self->trainCommonWords(), processContext(),
                               [out](QFuture<void>) { out.complete(); });
                return;
            }
            // Either callback is enough to train. Without both, or without words, the learner gets
            // a message and the future completes normally, since nothing went wrong.
            if (view.overview.topWords.empty() || (!self->env_.trainWords && !self->env_.planWords)) {
                self->showMessage(AppLocalizations::of(self).practiceNoWords(), 4000);
                return out.complete();
            }
            QFuture<void> session;
            if (self->env_.planWords) {
                // The learner chooses how many and how.
                const QList<WordAggregate> all(view.overview.topWords.begin(), view.overview.topWords.end());
                // The chooser is preferred when there is one and receives the full list, not a
                // shortened one.
                session = self->env_.planWords(self, self->workspace_, all);
            } else {
                // Without a chooser, the ten most frequent, as the take's word dialog ticks.
                const auto end = view.overview.topWords.begin() +
                                 std::min<std::ptrdiff_t>(10, std::ssize(view.overview.topWords));
                // The end was limited to the size of the list, so seven words give all seven, and
                // forty give the first ten.
                session = self->env_.trainWords(self, self->workspace_,
                                                QList<WordAggregate>(view.overview.topWords.begin(), end));
            }
            // The session's own outcome is not looked at: ended or failed, it may have changed the
            // library, so the lists are read again. The screen may have closed during the session,
            // hence the check.
            whenDone<void>(session, processContext(), [self, out](QFuture<void>) {
                if (self && self->mounted()) self->reload();
                out.complete();
            });
        },
        [out] { out.complete(); });
    return out.future();
}

QFuture<void> ErrorsScreen::trainCommonWords() {
    // Reads the view directly and does not wait for a load. While one is running there is no view,
    // so the list is empty and the learner gets the message below.
    const QList<CommonVocabularyWord> common = view_ ? view_->commonWords : QList<CommonVocabularyWord>();
    if (common.isEmpty() || !env_.trainWords) {
        showMessage(AppLocalizations::of(this).errorsCommonUnavailable(), 4000);
        return QtFuture::makeReadyFuture();
    }
    QList<WordAggregate> all;
    for (const CommonVocabularyWord& w : common) all << w.toPracticeAggregate();
    // Without a chooser the first ten are trained; mid() simply returns fewer when the list is
    // shorter.
    if (!env_.chooseCommonWords) return env_.trainWords(this, workspace_, all.mid(0, 10));
    Completer<void> out;
    QPointer<ErrorsScreen> self(this);
    // Copied so that the training uses the workspace the words were offered for, even if the
    // learner switches while the chooser is open.
    const ActiveWorkspace workspace = workspace_;
    whenDone<QList<WordAggregate>>(
        env_.chooseCommonWords(workspace, all), processContext(),
        [self, out, workspace](QFuture<QList<WordAggregate>> chosen) {
            // A failed choice is treated like an empty one: both end quietly without a session.
            const QList<WordAggregate> words = failureOf(chosen) ? QList<WordAggregate>() : chosen.result();
            if (!self || !self->mounted() || words.isEmpty()) return out.complete();
            whenDone<void>(self->env_.trainWords(self, workspace, words), processContext(),
                           [out](QFuture<void>) { out.complete(); });
        });
    return out.future();
}

QFuture<void> ErrorsScreen::trainMyWords() {
    Completer<void> out;
    QPointer<ErrorsScreen> self(this);
    withView(
        [self, out](const ErrorsView& view) {
            // No message is needed for an empty list, because the practice card gives its button
            // no action in that case.
            if (view.myWords.empty() || !self->env_.trainWords) return out.complete();
            // A copy, as the view is only passed by reference for the length of this call.
            const QList<WordAggregate> words(view.myWords.begin(), view.myWords.end());
            whenDone<void>(self->env_.trainWords(self, self->workspace_, words), processContext(),
                           [self, out](QFuture<void>) {
                               if (self && self->mounted()) self->reload();
                               out.complete();
                           });
        },
        [out] { out.complete(); });
    return out.future();
}

QFuture<void> ErrorsScreen::practise(const WordAggregate& word) {
    if (!env_.practiseWord) return QtFuture::makeReadyFuture();
    Completer<void> out;
    QPointer<ErrorsScreen> self(this);
    whenDone<void>(env_.practiseWord(this, workspace_, word), processContext(), [self, out](QFuture<void>) {
        // Practising may change the counts and the practised marks, so the lists are read again
        // afterwards.
        if (self && self->mounted()) self->reload();
        out.complete();
    });
    return out.future();
}

// Stores the change and then adjusts the view in memory, so the list does not fall back to the
// loading state for a single word. The future fails when the load or the storing failed, which
// lets the words tab tell the two results apart.
QFuture<void> ErrorsScreen::setPersonalTrainingWord(const WordAggregate& word, bool add) {
    Completer<void> out;
    QPointer<ErrorsScreen> self(this);
    const auto failed = [self, out](std::exception_ptr failure) {
        if (self) self->showMessage(AppLocalizations::of(self).myWordsUpdateFailed(), 2000);
        // withView() reports a failed load without its exception, so failure can be null here; the
        // future still needs one to fail with.
        out.fail(failure ? failure : std::make_exception_ptr(std::runtime_error("no library")));
    };
    withView(
        [self, out, word, add, failed](const ErrorsView& view) {
            const ActiveWorkspace workspace = self->workspace_;
            QFuture<void> stored;
            // The call may throw before it has a future to return. Turning that into a failed
            // future lets both kinds of failure reach the one handler below.
            try {
                if (self->env_.setPersonalWord)
                    stored = self->env_.setPersonalWord(add, word, workspace, view.personalKeys);
                else
                    stored = app::setPersonalTrainingWord(add, QString::fromStdString(word.expectedIpa),
                                                          workspace.l2Code, self->env_.openLibrary,
                                                          view.personalKeys,
                                                          QString::fromStdString(word.token), workspace.id);
            } catch (...) {
                stored = failedFuture<void>(std::current_exception());
            }
            // Remembered at the moment of storing. If a reload starts before the store answers,
            // the numbers differ and the older view is not put over the newer load.
            const int generation = self->generation_;
            whenDone<void>(
                stored, processContext(),
                [self, out, word, add, failed, view, generation](QFuture<void> done) {
                    if (std::exception_ptr failure = failureOf(done)) return failed(failure);
                    // The change is stored although the screen has gone, so this counts as success
                    // and only the drawing is left out.
                    if (!self) return out.complete();
                    ErrorsView next = view;
                    next.myWords = myWordsAfterChange(view.myWords, word, add);
                    // The updated view becomes the current load without reading the database again.
                    if (generation == self->generation_) {
                        // load_ and view_ have to change together: withView() serves the next
                        // action from the first, and the builders draw from the second. With only
                        // view_ changed, training My words would still use the old list.
                        SharedOutcome<ErrorsView> updated;
                        updated.complete(next);
                        self->load_ = updated;
                        self->view_ = next;
                        // Only the card is exchanged here. A full rebuild would also replace the
                        // words tab, in which the learner has just pressed a button, and lose its
                        // place in the list.
                        if (self->effectiveTab() == ErrorsTab::words && self->body_) {
                            // The layout that holds the card, reached through the card's parent,
                            // or null when no card is on screen.
                            auto* column = static_cast<QVBoxLayout*>(
                                self->practiceCard_ ? self->practiceCard_->parentWidget()->layout()
                                                    : nullptr);
                            const bool wanted = !next.overview.topWords.empty() || !next.myWords.empty();
                            if (self->practiceCard_ && column) {
                                // Built anew because the card decides at construction whether its
                                // My words button has an action, and that changes with the first
                                // word added or the last one removed.
                                QWidget* card = self->buildPracticeCard(self->practiceCard_->parentWidget());
                                column->replaceWidget(self->practiceCard_, card);
                                retire(self->practiceCard_);
                                self->practiceCard_ = card;
                            } else if (wanted) {
                                // No card exists yet, as when both lists were empty before this
                                // word was added, so the body is rebuilt to make room for one.
                                self->rebuild();
                            }
                        }
                    }
                    const QString token = QString::fromStdString(word.token);
                    const AppLocalizations& texts = AppLocalizations::of(self);
                    self->showMessage(add ? texts.myWordsAdded(token) : texts.myWordsRemoved(token), 2000);
                    out.complete();
                });
        },
        [failed] { failed(nullptr); });
    return out.future();
}

void ErrorsScreen::openSoundCard(const QString& phoneme) {
    if (!env_.openSoundCard) return;
    ErrorsSoundCardRequest request;
    request.phoneme = phoneme;
    // Defaults for a screen without settings. With settings, a blank code keeps them too, and a
    // code is trimmed before use, so " de " becomes "de". The accent and the workspace are filled
    // in only when there are settings to read them from.
    request.languageCode = QStringLiteral("en-US");
    request.sourceLanguageCode = QStringLiteral("en");
    if (SettingsStore* s = env_.settings) {
        if (const QString l2 = s->l2Language.value().trimmed(); !l2.isEmpty()) request.languageCode = l2;
        if (const QString l1 = s->l1Language.value().trimmed(); !l1.isEmpty())
            request.sourceLanguageCode = l1;
        request.accentCode = s->accent.value();
        request.workspaceId = ActiveWorkspace::fromSettings(*s).id;
    }
    (void)env_.openSoundCard(this, request);
}

void ErrorsScreen::openTrainingHistory() {
    if (env_.openTrainingHistory) env_.openTrainingHistory(this);
}

}  // namespace tarvello::app
