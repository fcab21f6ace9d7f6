/*
 * Loads planner input for the active workspace and redraws everything under the chrome from it. A
 * load, a pick, a basket change or a crossing of the width limit ends in rebuild(), which throws
 * the old widgets away and creates new ones from input_, planner_, selected_, basket_ and stage_.
 * Widgets thus hold no state of their own; a handler changes a field and then rebuilds. The three
 * panels may be built only in the ready stage, since they read the loaded input.
 */
#include "screens/training_hub/workbench_screen.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/ipa_validation.hpp"
#include "l10n/localization.hpp"
#include "util/core/then_on.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"

namespace tarvello::app {
namespace {

// Sets the font in pixels and keeps the background transparent, so the fill that a surrounding Box
// paints shows behind the text.
QLabel* label(const QString& text, const QColor& color, int px, QWidget* parent, bool bold = false,
              const QString& family = QStringLiteral("Inter")) {
    auto* l = new QLabel(text, parent);
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(libraryCss(color)));
    return l;
}

// A rounded box; tappable when given an action.
class Box final : public QWidget {
  public:
    // An empty onTap makes a plain box: the cursor stays as it was and a release does nothing.
    Box(QColor fill, QColor border, double radius, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), fill_(fill), border_(border), radius_(radius), onTap_(std::move(onTap)) {
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the one-pixel border, which is centred on the path, inside
        // the widget; without it the outer half of the straight edges would be cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        p.fillPath(path, fill_);
        p.setPen(QPen(border_, 1));
        p.drawPath(path);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Qt sends the release to the widget that was pressed even if the pointer has left it, so
        // the bounds check lets the user cancel a tap by dragging away.
        if (onTap_ && rect().contains(e->pos())) onTap_();
    }

  private:
    QColor fill_, border_;
    double radius_;
    std::function<void()> onTap_;
};

QString kindText(const AppLocalizations& texts, TrainingSetItemKind kind) {
    switch (kind) {
        case TrainingSetItemKind::phonemeDrill:
            return texts.workbenchKindDrill();
        case TrainingSetItemKind::minimalPair:
            return texts.workbenchKindPair();
        // Scripts and pasted text share one label, given after the switch.
        case TrainingSetItemKind::scriptReading:
        case TrainingSetItemKind::pastedText:
            break;
    }
    return texts.workbenchKindScript();
}

QLabel* kindPill(const AppLocalizations& texts, TrainingSetItemKind kind, QWidget* parent) {
    auto* pill = new QLabel(kindText(texts, kind), parent);
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setPixelSize(10);
    f.setBold(true);
    pill->setFont(f);
    pill->setStyleSheet(
        QStringLiteral("color: #0A3A2A; background: #D8FBE8; border-radius: 4px; padding: 3px 7px;"));
    // The fixed policy keeps the pill at the size of its text when the row around it grows.
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

// A panel with its header: the title on the left, a summary at the end.
QWidget* panel(const QString& title, const QString& summary, const QString& key, QWidget* content,
               QWidget* parent) {
    const LibraryPalette& palette = LibraryPalette::of(parent);
    // The header is built through a callback that gets its owner widget. It captures the texts and
    // the palette by value, so it does not depend on this function's arguments still being alive
    // when it runs.
    auto* p = new LibraryPanel({.header =
                                    [title, summary, key, palette](QWidget* owner) {
                                        auto* row = new QWidget(owner);
                                        auto* h = new QHBoxLayout(row);
                                        h->setContentsMargins(0, 0, 0, 0);
                                        auto* t = label(title, palette.inkMuted, 13, row, true,
                                                        QStringLiteral("JetBrains Mono"));
                                        QFont f = t->font();
                                        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
                                        t->setFont(f);
                                        t->setObjectName(key + QStringLiteral("-title"));
                                        // The title takes the spare width, which pushes the
                                        // summary to the far end.
                                        h->addWidget(t, 1);
                                        auto* s = label(summary, palette.inkMuted, 14, row);
                                        s->setObjectName(key + QStringLiteral("-summary"));
                                        h->addWidget(s);
                                        return row;
                                    },
                                .padding = {16, 16, 16, 16},
                                .borderRadius = 12,
                                .gap = 12},
                               content, parent);
    p->setObjectName(key);
    return p;
}

}  // namespace

// The order matters: run_ and host_ must exist before the chrome that receives them, and load()
// comes last because its first rebuild already uses both.
WorkbenchScreen::WorkbenchScreen(Env env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("workbench-screen"));
    // Gives loaded() a finished future until load() puts the real one in its place.
    loaded_ = QtFuture::makeReadyFuture();
    const AppLocalizations& texts = AppLocalizations::of(parent);
    run_ = new TvButton({.label = texts.libraryRunDrill(),
                         .kind = TvButtonKind::primary,
                         .prefixIcon = TvIcon::bolt,
                         .shrinkWrap = true,
                         .key = QStringLiteral("workbench-run-drill-set")},
                        this);
    host_ = new QWidget(this);
    new QVBoxLayout(host_);
    host_->layout()->setContentsMargins(0, 0, 0, 0);
    chrome_ = new LibraryChrome({.eyebrow = texts.workbenchEyebrow(),
                                 .title = texts.workbenchTitle(),
                                 .actions = {run_},
                                 .onBack = env_.onBack},
                                host_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrome_);
    if (env_.settings) {
        workspaceListener_ = std::make_unique<ActiveWorkspaceListenable>(*env_.settings);
        // The workspace is read before the subscription is made, so the first load already asks
        // for the current workspace and not the default one.
        workspace_ = workspaceListener_->workspace();
        workspaceSubscription_ =
            workspaceListener_->listen([this] { updateActiveWorkspace(workspaceListener_->workspace()); });
    }
    if (env_.libraryRevision)
        revisionSubscription_ = env_.libraryRevision->listen([this](std::int64_t) { load(); });
    load();
}

WorkbenchScreen::~WorkbenchScreen() = default;

// The pick and the basket belong to the previous workspace's sounds, so both are emptied before
// the load; otherwise the rebuild after it would apply them to the new material.
void WorkbenchScreen::updateActiveWorkspace(const ActiveWorkspace& workspace) {
    workspace_ = workspace;
    selected_.reset();
    basket_.clear();
    load();
}

// Drops the old input at once, shows the loading mark, then asks for new material. Calls may
// overlap, and only the latest one may change the screen.
void WorkbenchScreen::load() {
    // Each load remembers its own number. If load 1 is still running when load 2 starts,
    // generation_ is 2, so the result of load 1 no longer matches and is ignored, whichever
    // finishes first.
    const int generation = ++generation_;
    stage_ = Stage::loading;
    input_.reset();
    planner_.reset();
    rebuild();
    QFuture<TrainingSetPlannerInput> future;
    try {
        // A missing loader and a loader that throws both become a failed future, so the
        // continuation below is the single place that decides between ready and unavailable.
        if (!env_.loadInput) throw std::runtime_error("no practice material");
        future = env_.loadInput(workspace_);
    } catch (...) {
        future = QtFuture::makeExceptionalFuture<TrainingSetPlannerInput>(std::current_exception());
    }
    loaded_ = thenOn(future, this, [this, generation](QFuture<TrainingSetPlannerInput> done) {
        if (generation != generation_) return;
        try {
            // result() rethrows a failure from the loader, and the catch turns that, or a throw
            // while the planner is built, into the unavailable stage. The stage becomes ready only
            // after input_ and planner_ are both set.
            input_ = done.result();
            planner_ = std::make_unique<TrainingSetPlanner>(*input_);
            stage_ = Stage::ready;
        } catch (...) {
            stage_ = Stage::unavailable;
        }
        rebuild();
    });
}

// While no input is loaded, only an explicit pick can give a target.
std::optional<QString> WorkbenchScreen::targetSound() const {
    return workbenchTargetSound(input_ ? &*input_ : nullptr, selected_);
}

// Gives none until the planner exists, and also when neither a pick nor the input offers a sound.
// The search runs anew on each call.
std::optional<TrainingSet> WorkbenchScreen::matchesSet() const {
    const auto target = targetSound();
    if (!target || !planner_) return std::nullopt;
    return planner_->forSelectedSound(*target);
}

// A filled basket replaces the target's matches entirely. During loading it still gives a set, but
// one without items, because the planner is null then.
std::optional<TrainingSet> WorkbenchScreen::drillSet() const {
    if (basket_.isEmpty()) return matchesSet();
    return workbenchBasketSet(planner_.get(), basket_, AppLocalizations::of(this).workbenchBasketTitle());
}

// Changes the target only. With sounds in the basket the drill set stays the same and just the
// matches and the highlighted row follow the pick.
void WorkbenchScreen::select(const QString& symbol) {
    selected_ = symbol;
    rebuild();
}

// Taking out a present symbol and appending an absent one keeps the basket free of duplicates and
// in the order of adding, which is also the order of the set's items.
void WorkbenchScreen::toggle(const QString& symbol) {
    if (basket_.contains(symbol))
        basket_.removeAll(symbol);
    else
        basket_.append(symbol);
    rebuild();
}

// The set is worked out again at the press, so it reflects the current basket. A set with target
// sounds is launched by those sounds, not by its listed items; a basket's set always has them,
// since they are the basket itself.
void WorkbenchScreen::startDrillSet() {
    const auto set = drillSet();
    if (!set || set->items.isEmpty()) return;
    if (!set->targetSounds.isEmpty())
        (void)env_.launcher.launchSounds(this, set->targetSounds);
    else
        (void)env_.launcher.launchSet(this, *set);
}

void WorkbenchScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool wide = workbenchIsWide(window()->width());
    // Only a change of arrangement rebuilds, for example from 1079 to 1080 pixels; other resizes
    // leave the existing widgets to their layouts.
    if (wide != wide_) {
        wide_ = wide;
        rebuild();
    }
}

// Clears host_, updates the run button, then fills host_ with either a message or the three
// panels. It must run after each change of state, as nothing else refreshes the widgets.
void WorkbenchScreen::rebuild() {
    // Read from the window, not from this widget, and refreshed here too because a rebuild can
    // come without a resize.
    wide_ = workbenchIsWide(window()->width());
    auto* layout = static_cast<QVBoxLayout*>(host_->layout());
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget goes through deleteLater because a rebuild often starts inside a click handler of one
    // of these very widgets, and deleting it there would destroy the object still running. Hiding
    // it keeps it from showing until then.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const auto set = drillSet();
    const bool startable = stage_ == Stage::ready && set && !set->items.isEmpty();
    // The run button sits in the chrome, outside host_, so it survives. Its config is copied and
    // only the handler replaced, which keeps label, icon and key; an empty handler stands for
    // nothing to start.
    TvButton::Config runConfig = run_->config();
    runConfig.onPressed =
        startable ? std::function<void()>([this] { startDrillSet(); }) : std::function<void()>{};
    run_->setConfig(std::move(runConfig));
    const LibraryPalette& palette = LibraryPalette::of(this);
    // Returning here protects the panels: errorsPanel dereferences input_, which is empty during
    // loading and after a failed load.
    if (stage_ != Stage::ready) {
        QWidget* centre = nullptr;
        if (stage_ == Stage::loading) {
            centre = label(QStringLiteral("…"), palette.inkMuted, 16, host_);
            centre->setObjectName(QStringLiteral("workbench-loading"));
        } else {
            centre =
                label(AppLocalizations::of(this).workbenchPracticeUnavailable(), palette.inkSoft, 16, host_);
            centre->setObjectName(QStringLiteral("workbench-unavailable"));
        }
        // The cast holds because both branches create the widget with label(), which returns a
        // QLabel.
        static_cast<QLabel*>(centre)->setAlignment(Qt::AlignCenter);
        layout->addWidget(centre, 1);
        return;
    }
    auto* body = new QWidget(host_);
    body->setObjectName(wide_ ? QStringLiteral("workbench-wide") : QStringLiteral("workbench-stacked"));
    // The outer panels have fixed widths and the middle one takes the rest. On a screen 1080 wide
    // that is 1080 − 80 for margins − 32 for spacing − 600 for the outer panels = 368 pixels.
    if (wide_) {
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(40, 8, 40, 40);
        row->setSpacing(16);
        QWidget* errors = errorsPanel(body);
        errors->setFixedWidth(280);
        row->addWidget(errors, 0, Qt::AlignTop);
        row->addWidget(matchesPanel(body), 1, Qt::AlignTop);
        QWidget* drills = drillSetPanel(body);
        drills->setFixedWidth(320);
        row->addWidget(drills, 0, Qt::AlignTop);
        layout->addWidget(body, 1);
        return;
    }
    auto* scroll = new QScrollArea(host_);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column follow the viewport's width, which fits with the horizontal bar being
    // switched off; only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 8, 24, 40);
    column->setSpacing(16);
    column->addWidget(errorsPanel(body));
    column->addWidget(matchesPanel(body));
    column->addWidget(drillSetPanel(body));
    // The stretch takes up spare height so that short panels stay at the top.
    column->addStretch(1);
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}

// Builds one tappable row per sound, with a separate button for the basket. Needs input_ to be
// loaded.
QWidget* WorkbenchScreen::errorsPanel(QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    const WorkbenchErrorRows rows = workbenchErrorRows(*input_, texts);
    const auto target = targetSound();
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const WorkbenchSoundRow& r : rows.rows) {
        const bool isTarget = target && *target == r.symbol;
        const bool inBasket = basket_.contains(r.symbol);
        // The handlers outlive the loop and the local rows, so they capture their own copy of the
        // symbol.
        const QString symbol = r.symbol;
        auto* box = new Box(
            isTarget ? QColor::fromRgba(0xFFD8FBE8) : palette.surfaceAlt,
            isTarget ? QColor::fromRgba(0xFF16D488) : palette.line, 12, [this, symbol] { select(symbol); },
            content);
        box->setObjectName(QStringLiteral("workbench-sound-") + r.symbol);
        // Exposes the highlight as a property, so it can be read without comparing colours.
        box->setProperty("target", isTarget);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        auto* sym =
            label(QStringLiteral("/%1/").arg(r.symbol), isTarget ? QColor::fromRgba(0xFF0A3A2A) : palette.ink,
                  18, box, true, QStringLiteral("JetBrains Mono"));
        // The labels let mouse events through, so a click on the text reaches the Box and picks
        // the sound. The toggle button is not transparent: it handles its own click, and adding a
        // sound does not also pick it.
        sym->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(sym);
        auto* family = label(r.familyLabel, palette.inkSoft, 14, box);
        family->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A small explicit minimum lets a long family name be squeezed instead of forcing the row
        // wider than the fixed panel.
        family->setMinimumWidth(20);
        row->addWidget(family, 1);
        auto* count = label(QString::number(r.count), palette.inkMuted, 12, box, false,
                            QStringLiteral("JetBrains Mono"));
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(count);
        auto* toggleButton = new QToolButton(box);
        toggleButton->setObjectName(QStringLiteral("workbench-toggle-") + r.symbol);
        toggleButton->setText(inBasket ? QStringLiteral("−") : QStringLiteral("+"));
        toggleButton->setToolTip(inBasket ? texts.workbenchRemoveFromSet() : texts.workbenchAddToSet());
        toggleButton->setAutoRaise(true);
        toggleButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 1.5px solid %1; "
                                                   "border-radius: 10px; min-width: 18px; min-height: 18px; "
                                                   "font-weight: 700; }")
                                        .arg(libraryCss(palette.inkSoft)));
        connect(toggleButton, &QToolButton::clicked, this, [this, symbol] { toggle(symbol); });
        row->addWidget(toggleButton);
        column->addWidget(box);
    }
    column->addSpacing(8);
    // The note tells the learner what the numbers mean, since without slips they are sentence
    // counts.
    auto* note = label(rows.fromSlips ? texts.workbenchSlipCountsNote() : texts.workbenchNoRecentSlips(),
                       palette.inkMuted, 11, content);
    note->setWordWrap(true);
    column->addWidget(note);
    // The total adds up the listed rows, at most five, so it is not the sum over all sounds in the
    // input.
    return panel(texts.workbenchYourErrors(), texts.workbenchTotalCount(rows.total()),
                 QStringLiteral("workbench-errors"), content, parent);
}

// Lists what the planner finds for the target, all of it and regardless of the basket.
QWidget* WorkbenchScreen::matchesPanel(QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    const auto target = targetSound();
    const auto matches = matchesSet();
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // No target and a target without material look the same here; the title below still tells them
    // apart.
    if (!matches || matches->items.isEmpty()) {
        auto* empty = label(texts.workbenchNoAlphaSafe(), palette.inkMuted, 14, content);
        empty->setWordWrap(true);
        column->addWidget(empty);
    } else {
        for (const TrainingSetItem& item : matches->items) {
            // The empty action makes these rows plain boxes that cannot be tapped.
            auto* box = new Box(palette.surfaceAlt, palette.line, 12, {}, content);
            box->setObjectName(QStringLiteral("workbench-material-") + item.id);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(16, 16, 16, 16);
            row->setSpacing(12);
            row->addWidget(kindPill(texts, item.kind, box), 0, Qt::AlignTop);
            auto* texts_ = new QVBoxLayout;
            texts_->setSpacing(3);
            texts_->addWidget(label(item.title, palette.ink, 16, box, true));
            auto* sub = label(item.subtitle, palette.inkMuted, 14, box);
            sub->setWordWrap(true);
            // Caps the wrapped subtitle at two lines with two pixels to spare: with a line spacing
            // of 17 that is 36 pixels. Further text is cut off.
            sub->setMaximumHeight(QFontMetrics(sub->font()).lineSpacing() * 2 + 2);
            texts_->addWidget(sub);
            row->addLayout(texts_, 1);
            QStringList hits;
            for (const auto& hit : item.hits) hits << phonemeHitDisplayLabel(hit.first, hit.second);
            auto* hitText = label(hits.join(' '), QColor::fromRgba(0xFF0E8A5A), 11, box, true,
                                  QStringLiteral("JetBrains Mono"));
            // The hits stay at the top right, while the title and subtitle take the spare width.
            row->addWidget(hitText, 0, Qt::AlignTop);
            column->addWidget(box);
        }
    }
    return panel(target ? texts.workbenchMatchingSymbol(*target) : texts.workbenchMatchingMaterial(),
                 texts.workbenchItemsCount(matches ? static_cast<int>(matches->items.size()) : 0),
                 QStringLiteral("workbench-matches"), content, parent);
}

// Previews what a start would run. With an empty basket drillSet() falls back to the target's
// matches, so this panel then shows the first of the same items as the matches panel.
QWidget* WorkbenchScreen::drillSetPanel(QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    const auto set = drillSet();
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!set || set->items.isEmpty()) {
        auto* empty = label(texts.workbenchAddTargetOrChoose(), palette.inkMuted, 14, content);
        empty->setWordWrap(true);
        column->addWidget(empty);
    } else {
        // The preview stops at six rows, though the set may be longer: three sounds with three
        // items each make nine. The duration in the header is asked of the whole set.
        for (int i = 0; i < set->items.size() && i < 6; ++i) {
            const TrainingSetItem& item = set->items[i];
            auto* row = new QWidget(content);
            row->setObjectName(QStringLiteral("workbench-set-item-") + item.id);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(8);
            h->addWidget(kindPill(texts, item.kind, row));
            auto* title = label(item.title, palette.inkSoft, 14, row);
            title->setMinimumWidth(20);
            h->addWidget(title, 1);
            column->addWidget(row);
        }
    }
    column->addSpacing(16);
    // The same test on the items as for the run button in the chrome, so both buttons are active
    // or inactive together.
    const bool startable = set && !set->items.isEmpty();
    column->addWidget(
        new TvButton({.onPressed = startable ? std::function<void()>([this] { startDrillSet(); })
                                             : std::function<void()>{},
                      .label = texts.workbenchStartDrill(),
                      .kind = TvButtonKind::primary,
                      .prefixIcon = TvIcon::play,
                      .key = QStringLiteral("workbench-start-drill")},
                     content));
    // Only a basket's set passes its title on; for the target's matches the property is an empty
    // string.
    const QString title = set && !basket_.isEmpty() ? set->title : QString();
    auto* p = panel(texts.workbenchDrillSet(),
                    texts.durationMinutes(workbenchMinutes(set ? set->estimatedSeconds() : 0)),
                    QStringLiteral("workbench-drill-set"), content, parent);
    p->setProperty("setTitle", title);
    return p;
}

}  // namespace tarvello::app
