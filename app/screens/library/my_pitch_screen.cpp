/*
 * Shows a learner's pitches as pinned cards and a grid, with filters beside or above them, and
 * carries out the pin, archive, move, folder and edit actions. Control runs in a loop: `reload`
 * reads the library, `adopt` drops results of older loads, `showData` stores the data and
 * `rebuildBody` builds the widgets anew. Actions write to the store and then call `reload` again,
 * so cards are not patched in place. The filter and search text live in the screen and outlast a
 * rebuild. Asynchronous answers check a QPointer first, since the screen can be gone when they
 * arrive.
 */
#include "screens/library/my_pitch_screen.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "l10n/localization.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/home/shell_controls.hpp"
#include "screens/library/my_pitch_dialogs.hpp"
#include "screens/library/pitch_cards.hpp"
#include "screens/library/pitch_detail_screen.hpp"
#include "screens/library/pitch_editor_dialog.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/states/states.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_search_field.hpp"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// Fills both a rail row under a drag and a selected chip.
constexpr QRgb kRailMint = 0xFFD8FBE8;
constexpr QRgb kRailBrand = 0xFF16D488;
// One gap for columns and rows. The grid's `buildUntil`, `place` and `resizeEvent` all compute
// with it and must agree, or the fixed height would no longer match where the cards lie.
constexpr int kGridGap = 12;

// Colour, size and weight go into a style sheet fixed at creation. An empty `family` leaves the
// inherited font. Word wrap is on, and a caller that needs a single line turns it off afterwards.
QLabel* pitchLabel(const QString& text, const QColor& color, int px, int weight, QWidget* parent,
                   const QString& family = QString()) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QString css =
        QStringLiteral("color:%1;font-size:%2px;font-weight:%3;").arg(libraryCss(color)).arg(px).arg(weight);
    if (!family.isEmpty()) css += QStringLiteral("font-family:'%1';").arg(family);
    label->setStyleSheet(css);
    return label;
}

// `compact` follows the window's height, not its width; `relayoutHeader` works it out.
QString countText(const AppLocalizations& t, int count, bool compact) {
    return compact ? t.myPitchTextCount(count) : t.myPitchCountBlurb(count);
}

// A panel with a hairline on its right edge (the rail).
class RailPanel final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), LibraryPalette::of(this).line);
    }
};

// The header band with a hairline along its bottom.
class HeaderPanel final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), LibraryPalette::of(this).line);
    }
};

// One filter of the rail: icon, label and count, a folder's menu, and a drop target for cards.
class RailRow final : public QWidget {
  public:
    // The row knows nothing of the screen, just these callbacks. `pitchById` is a lookup and not a
    // stored list because a drag carries an id, to be resolved against the data the screen holds
    // at that moment. The rename and delete callbacks are used by folder rows alone.
    RailRow(PitchFilterItem item, bool selected,
            std::function<std::optional<PastedPassage>(const QString&)> pitchById,
            std::function<void()> onTap, std::function<void(const PastedPassage&)> onDrop,
            std::function<void()> onRename, std::function<void()> onDelete, QWidget* parent)
        : QWidget(parent),
          item_(std::move(item)),
          selected_(selected),
          pitchById_(std::move(pitchById)),
          onTap_(std::move(onTap)),
          onDrop_(std::move(onDrop)) {
        setObjectName(QStringLiteral("my-pitch-filter-") + item_.key);
        setAccessibleName(item_.label);
        setProperty("count", item_.count);
        setProperty("selected", selected_);
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
        // Set on all rows, because `accepts` decides at drag time; rows other than folders turn
        // the drag away there.
        setAcceptDrops(true);
        // `more_` stays null for rows that are not folders; resizing and painting test it to know
        // whether a button needs room.
        if (item_.isFolder) {
            const AppLocalizations& t = AppLocalizations::of(parent);
            auto* more = new QToolButton(this);
            more->setObjectName(QStringLiteral("my-pitch-folder-actions-") + item_.key);
            more->setText(QStringLiteral("⋯"));
            more->setToolTip(t.myPitchFolderActions());
            more->setAutoRaise(true);
            more->setPopupMode(QToolButton::InstantPopup);
            more->setStyleSheet(QStringLiteral("QToolButton{color:%1;font-size:16px;border:none;}"
                                               "QToolButton::menu-indicator{image:none;width:0;}")
                                    .arg(libraryCss(LibraryPalette::of(parent).inkSoft)));
            auto* menu = new QMenu(more);
            menu->setObjectName(QStringLiteral("my-pitch-folder-menu-") + item_.key);
            QAction* rename = menu->addAction(t.myPitchRenameFolder());
            rename->setObjectName(QStringLiteral("rename"));
            connect(rename, &QAction::triggered, this, [onRename = std::move(onRename)] { onRename(); });
            QAction* remove = menu->addAction(t.myPitchDeleteFolder());
            remove->setObjectName(QStringLiteral("delete"));
            connect(remove, &QAction::triggered, this, [onDelete = std::move(onDelete)] { onDelete(); });
            more->setMenu(menu);
            more_ = more;
        }
    }
    const PitchFilterItem& item() const { return item_; }
    // Whether a dragged pitch may land here: folders only, never the pitch's own.
    bool accepts(const QMimeData* mime) const {
        // Filters such as all or pinned are not places, so nothing can be dropped on them.
        if (!item_.isFolder) return false;
        const auto id = pitchIdFromMime(mime);
        if (!id) return false;
        const auto pitch = pitchById_(*id);
        // An id that the loaded data does not hold gives no pitch and is refused. Names are
        // compared trimmed and lower-cased, so a pitch filed under "sales" cannot be dropped on
        // "Sales".
        return pitch && !sameFolderName(pitch->folder, item_.key);
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        // The button lies outside any layout: at a row width of 200 it covers 166 to 196, and the
        // count painted in `paintEvent` ends at 162.
        if (more_) more_->setGeometry(width() - 34, 4, 30, 32);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the row is not a tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Refusing here means that Qt offers this row no drop for the drag. An accepted drag keeps
        // the highlight until it leaves or drops.
        if (!accepts(event->mimeData())) return event->ignore();
        event->acceptProposedAction();
        hovered_ = true;
        update();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        hovered_ = false;
        update();
    }
    void dropEvent(QDropEvent* event) override {
        // Qt sends no leave event after a drop, so the highlight is cleared here, before a refusal
        // can return. The check is repeated because the pitches may have changed during the drag;
        // it also ensures that the id dereferenced below is present.
        hovered_ = false;
        update();
        if (!accepts(event->mimeData())) return event->ignore();
        event->acceptProposedAction();
        if (const auto pitch = pitchById_(*pitchIdFromMime(event->mimeData())); pitch && onDrop_)
            onDrop_(*pitch);
    }
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& p = LibraryPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A drag over the row outranks selection; a row with neither keeps alpha 0 and draws no
        // background.
        QColor fill = Qt::transparent;
        if (hovered_)
            fill = QColor::fromRgba(kRailMint);
        else if (selected_)
            fill = p.surface;
        if (fill.alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(path, fill);
        }
        paintPitchFilterIcon(painter, item_.icon, QRectF(10, 11, 18, 18), selected_ ? p.ink : p.inkSoft);
        const QFont label =
            pitchFont(QStringLiteral("Inter"), 14, selected_ ? QFont::ExtraBold : QFont::Medium);
        const QFont count = pitchFont(QStringLiteral("JetBrains Mono"), 11, QFont::Normal);
        const int countWidth = QFontMetrics(count).horizontalAdvance(QString::number(item_.count));
        // Right edge of the count: 38 px leave room for the menu button, 10 px are the plain
        // margin.
        const int right = width() - (more_ ? 38 : 10);
        painter.setFont(count);
        painter.setPen(p.inkMuted);
        painter.drawText(QRect(right - countWidth, 0, countWidth, height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(item_.count));
        painter.setFont(label);
        painter.setPen(selected_ ? p.ink : p.inkSoft);
        // What is left between the icon column and the count, less an 8 px gap. At width 240
        // without a menu and with a count 14 px wide, `right` is 230 and the label gets 230 - 14 -
        // 8 - 38 = 170 px; a longer label is elided.
        const int labelWidth = right - countWidth - 8 - 38;
        painter.drawText(QRect(38, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         TvText::elidedAtWord(QFontMetrics(label), item_.label, labelWidth));
    }

  private:
    PitchFilterItem item_;
    // Fixed for the row's life; choosing another filter builds new rows.
    bool selected_;
    bool hovered_ = false;
    std::function<std::optional<PastedPassage>(const QString&)> pitchById_;
    std::function<void()> onTap_;
    std::function<void(const PastedPassage&)> onDrop_;
    QToolButton* more_ = nullptr;
};

// A choice chip of the narrow layout's filter row.
class FilterChip final : public QPushButton {
  public:
    // The look is fixed from `selected` at creation, as the style sheet has no rule for the
    // checked state. Clicking the chosen chip unchecks it for a moment; the rebuild after the tap
    // replaces it with a chip that is checked again.
    FilterChip(const PitchFilterItem& item, bool selected, std::function<void()> onTap, QWidget* parent)
        : QPushButton(item.label, parent) {
        setObjectName(QStringLiteral("my-pitch-chip-") + item.key);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        const LibraryPalette& p = LibraryPalette::of(parent);
        setStyleSheet(
            QStringLiteral("QPushButton{border-radius:15px;padding:5px 14px;font-size:13px;background:%1;"
                           "border:1px solid %2;color:%3;font-weight:%4;}")
                .arg(libraryCss(selected ? QColor::fromRgba(kRailMint) : p.surface),
                     libraryCss(selected ? QColor::fromRgba(kRailBrand) : p.line),
                     libraryCss(selected ? QColor::fromRgba(0xFF0A3A2A) : p.inkSoft),
                     selected ? QStringLiteral("700") : QStringLiteral("500")));
        connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }
};

}  // namespace

// ---- The grid ----

PitchGrid::PitchGrid(QList<PastedPassage> pitches, Factory factory, QWidget* parent)
    : QWidget(parent), pitches_(std::move(pitches)), factory_(std::move(factory)) {
    setObjectName(QStringLiteral("my-pitch-grid"));
    // The height is not left to the layout: `resizeEvent` fixes it from the number of rows, so the
    // scroll area has its full length before all the cards exist.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Each bound belongs to the wider form: 980 gives three columns and 979 two, 640 gives two and 639
// one. The result is at least 1, so it can be divided by.
int PitchGrid::columnsFor(int width) {
    return width >= 980 ? 3 : width >= 640 ? 2 : 1;
}

// Null also for a pitch whose card has not been built yet, so null does not mean that the pitch is
// missing.
QWidget* PitchGrid::cardAt(int index) const {
    return index >= 0 && index < static_cast<int>(cards_.size()) ? cards_[index] : nullptr;
}

// Builds cards lazily down to `y`, in the grid's own coordinates. The reach only grows, so
// scrolling back up destroys nothing. Cards are made in pitch order, which keeps `cards_[i]` the
// card of `pitches_[i]`; `place` and `cardAt` rely on that.
void PitchGrid::buildUntil(int y) {
    builtUntil_ = std::max(builtUntil_, y);
    const int cols = columns();
    const int rowHeight = PitchCard::kHeight + kGridGap;
    // The row that the depth falls in is included, hence + 1. If a card and its gap took 200 px,
    // 600 would ask for 600 / 200 + 1 = 4 rows, or 12 cards in three columns. A depth of zero or
    // less, as when the grid starts below the view, still builds one row.
    const int rows = builtUntil_ <= 0 ? 1 : builtUntil_ / rowHeight + 1;
    const int wanted = std::min<int>(static_cast<int>(pitches_.size()), rows * cols);
    bool added = false;
    while (static_cast<int>(cards_.size()) < wanted) {
        // The number of cards built so far is also the index of the next pitch.
        QWidget* card = factory_(pitches_[static_cast<int>(cards_.size())], this);
        cards_.push_back(card);
        added = true;
    }
    if (added) place();
}

// Positions follow from the index alone. At width 1000 with three columns a cell is (1000 - 24) /
// 3 = 325 px wide and the columns start at 0, 337 and 674; the pixel lost to rounding stays free
// at the right.
void PitchGrid::place() {
    const int cols = columns();
    const int cellWidth = (width() - (cols - 1) * kGridGap) / cols;
    for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
        const int row = i / cols, col = i % cols;
        cards_[i]->setGeometry(col * (cellWidth + kGridGap), row * (PitchCard::kHeight + kGridGap), cellWidth,
                               PitchCard::kHeight);
        // A child added to a parent that is already visible stays hidden until it is shown.
        cards_[i]->show();
    }
}

void PitchGrid::resizeEvent(QResizeEvent*) {
    const int cols = columns();
    // Rounded up: 7 pitches in three columns give (7 + 2) / 3 = 3 rows, with two gaps between them
    // and none after the last.
    const int rows = (static_cast<int>(pitches_.size()) + cols - 1) / cols;
    const int height = rows == 0 ? 0 : rows * PitchCard::kHeight + (rows - 1) * kGridGap;
    // Fixing the height can cause another resize event; the comparison ends that recursion.
    if (minimumHeight() != height) setFixedHeight(height);
    // With more columns the same depth needs more cards. `place` runs again afterwards because
    // `buildUntil` places only when it has added some, and the cell width may have changed without
    // that.
    buildUntil(builtUntil_);
    place();
}

// ---- The screen ----

MyPitchScreen::MyPitchScreen(MyPitchEnv env, MyPitchParams params, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), params_(std::move(params)) {
    setObjectName(QStringLiteral("my-pitch-screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Comes first, because loading and laying out write to the count, search field and header made
    // here.
    buildHeader();
    outer->addWidget(header_);
    notice_ = pitchLabel(AppLocalizations::of(this).myPitchHistoryUnreadable(), QColor::fromRgba(0xFF8A5D00),
                         13, 600, this);
    notice_->setObjectName(QStringLiteral("my-pitch-history-unreadable"));
    notice_->setContentsMargins(40, 8, 40, 0);
    // Hidden until a load reports that the takes could not be read; `showData` decides again after
    // each load it accepts.
    notice_->hide();
    outer->addWidget(notice_);
    bodyHost_ = new QWidget(this);
    bodyHost_->setObjectName(QStringLiteral("my-pitch-body"));
    auto* hostLayout = new QVBoxLayout(bodyHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bodyHost_, 1);
    // Comes after the header, notice and body host, since a load started from here draws into
    // them. The check that follows starts a load only if none is running or done, so the library
    // is not read twice.
    workspaceDependenciesChanged(env_.settings);
    if (!loading_ && !loaded_) reload();
    rebuildBody();
    scheduleInitialNewPitch();
}

// Callers may still be waiting on `currentData` when the screen goes. Their promises are completed
// with the data last held, which may be empty, so that the futures finish normally instead of
// being cancelled.
MyPitchScreen::~MyPitchScreen() {
    for (auto& promise : waiting_) {
        promise->addResult(data_);
        promise->finish();
    }
}

// A clock given in `env_` replaces the system time; pinning and archiving take their change time
// from here.
QDateTime MyPitchScreen::now() const {
    return env_.now ? env_.now() : QDateTime::currentDateTime();
}

QList<PastedPassage> MyPitchScreen::visible() const {
    return visiblePitches(data_, filter_, search_text_);
}

// Makes the header's widgets without a layout; `relayoutHeader` arranges them at the end and can
// do so again later. Texts and colours come from the parent when there is one, otherwise from the
// screen itself.
void MyPitchScreen::buildHeader() {
    const AppLocalizations& t = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const LibraryPalette& p = LibraryPalette::of(parentWidget() ? parentWidget() : this);
    header_ = new HeaderPanel(this);
    header_->setObjectName(QStringLiteral("my-pitch-header"));
    title_ = pitchLabel(t.navMyPitch(), p.ink, 30, 800, header_);
    title_->setObjectName(QStringLiteral("my-pitch-title"));
    count_ = pitchLabel(countText(t, 0, false), p.inkSoft, 14, 400, header_);
    count_->setObjectName(QStringLiteral("my-pitch-count"));
    search_ = new TvSearchField({.hint = t.myPitchSearchHint(),
                                 .onChanged = [this](const QString& text) { setSearchText(text); },
                                 .onSubmitted = [this](const QString& text) { setSearchText(text); },
                                 .onClear = [this] { setSearchText(QString()); },
                                 .size = TvButtonSize::md,
                                 .fieldKey = QStringLiteral("my-pitch-search"),
                                 .clearKey = QStringLiteral("my-pitch-search-clear")},
                                header_);
    newPitch_ = new TvButton({.onPressed = [this] { editPitch(); },
                              .label = t.myPitchNewPitch(),
                              .kind = TvButtonKind::primary,
                              .size = TvButtonSize::lg,
                              .prefixIcon = TvIcon::plus,
                              .key = QStringLiteral("my-pitch-new-pitch")},
                             header_);
    // The field starts empty; `setSearchText` shows the button once there is text.
    if (search_->clearButton()) search_->clearButton()->hide();
    relayoutHeader();
}

// Arranges the same widgets in three shapes: a column whose search field fills its row, a column
// with a fixed 280 px field when the window is narrow and low, and a single row otherwise. Sizes
// come from the window, so the thresholds do not depend on how much of it the screen gets.
void MyPitchScreen::relayoutHeader() {
    const QWidget* win = window();
    const int w = win ? win->width() : width();
    const int h = win ? win->height() : height();
    const bool narrow = w < kNarrowWindowWidth;
    const bool compact = h < kCompactWindowHeight;
    // Before the first layout the stored flags say nothing, so that call goes through; later calls
    // do work only when a threshold is crossed.
    if (header_->layout() && narrow == narrow_ && compact == compact_) return;
    narrow_ = narrow;
    compact_ = compact;
    // A widget holds one layout at a time, so the old one has to go first. Deleting it frees the
    // nested layouts but leaves the title, count, field and button alive as children of the
    // header.
    delete header_->layout();
    const auto titleBox = [this] {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(title_);
        box->addWidget(count_);
        return box;
    };
    // The wording depends on `compact_`, so it is set here as well as when data arrives.
    count_->setText(countText(AppLocalizations::of(this), activePitchCount(data_), compact_));
    count_->setProperty("count", activePitchCount(data_));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    if (narrow_ && !compact_) {
        // Undoes an earlier setFixedWidth, which had set both limits to 280; the stretch could not
        // widen the field otherwise.
        search_->setMinimumWidth(0);
        search_->setMaximumWidth(QWIDGETSIZE_MAX);
        controls->addWidget(search_, 1);
    } else {
        search_->setFixedWidth(280);
        controls->addWidget(search_);
    }
    controls->addWidget(newPitch_);
    if (narrow_) {
        auto* column = new QVBoxLayout(header_);
        column->setContentsMargins(24, 20, 24, 16);
        column->setSpacing(12);
        column->addLayout(titleBox());
        column->addLayout(controls);
    } else {
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(40, 24, 40, 20);
        row->setSpacing(24);
        row->addLayout(titleBox(), 1);
        row->addLayout(controls);
    }
}

void MyPitchScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayoutHeader();
    const QWidget* win = window();
    const bool rail = (win ? win->width() : width()) >= kRailWindowWidth;
    // Rebuilt only when the width crosses the rail threshold, so other resizes keep the scroll
    // position and the cards built so far. A larger view may still uncover missing cards, hence
    // `ensureCards` after this in either case.
    if (rail != railLayout_) rebuildBody();
    ensureCards();
}

void MyPitchScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        if (!header_) return;
        const AppLocalizations& t = AppLocalizations::of(this);
        title_->setText(t.navMyPitch());
        if (event->type() != QEvent::LanguageChange) return;
        search_->lineEdit()->setPlaceholderText(t.myPitchSearchHint());
        // Changes a copy of the current config, so that the click handler, icon and key carry over
        // with the new label.
        TvButton::Config c = newPitch_->config();
        c.label = t.myPitchNewPitch();
        newPitch_->setConfig(c);
        // Filter labels and headings take their texts while being built, so a new language needs a
        // new body.
        rebuildBody();
    }
}

void MyPitchScreen::updateActiveWorkspace(const ActiveWorkspace& workspace) {
    workspace_ = workspace;
    // The old filter can name a folder that the new workspace does not have, so it falls back to
    // all; the search text is kept.
    filter_ = pitch_filter::all;
    reload();
}

// Starts a load and shows the loading state at once. Loads may overlap; each takes a new number,
// and `adopt` lets through the latest one alone. `data_` keeps the old content meanwhile, but
// callers of `currentData` wait for the new.
void MyPitchScreen::reload() {
    const int generation = ++generation_;
    loading_ = true;
    QPointer<MyPitchScreen> self(this);
    const QFuture<PitchLibraryData> load = loadPitchLibrary({env_.store, env_.openLibrary}, workspace_);
    // Takes the future itself and not its value, so that a failed or cancelled load still reaches
    // `adopt`. Otherwise `loading_` would stay set and waiting callers would get no answer.
    thenOn(load, this, [self, generation](QFuture<PitchLibraryData> done) {
        if (!self) return;
        PitchLibraryData data;
        try {
            // The future has already finished, so this does not block; it rethrows the load's
            // exception inside the try block.
            done.waitForFinished();
            if (!done.isCanceled()) data = done.result();
        } catch (...) {
            // A failed load shows the empty data.
        }
        self->adopt(generation, std::move(data));
    });
    if (bodyHost_) rebuildBody();
}

void MyPitchScreen::adopt(int generation, PitchLibraryData data) {
    // If load 1 ends after load 2 has started, 1 differs from 2 and its data is dropped;
    // `loading_` stays set until load 2 arrives.
    if (generation != generation_) return;
    showData(std::move(data));
}

// The order matters: data and flags first, then the widgets, then the waiting callers. A caller
// that asks `currentData` again from within its answer then gets the new data at once.
void MyPitchScreen::showData(PitchLibraryData data) {
    data_ = std::move(data);
    loaded_ = true;
    loading_ = false;
    count_->setText(countText(AppLocalizations::of(this), activePitchCount(data_), compact_));
    count_->setProperty("count", activePitchCount(data_));
    notice_->setVisible(data_.historyUnreadable);
    rebuildBody();
    // Moved out before answering, because an answer may run code that adds to `waiting_`, which
    // would upset a loop over the member itself.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& promise : waiting) {
        promise->addResult(data_);
        promise->finish();
    }
}

// Answers at once while idle. During a load it returns a future that `showData` completes, or the
// destructor if the screen closes first. The editor and the move dialog go through here, so they
// do not start from a folder list that is about to be replaced.
QFuture<PitchLibraryData> MyPitchScreen::currentData() {
    if (!loading_) return QtFuture::makeReadyFuture(data_);
    auto promise = std::make_shared<QPromise<PitchLibraryData>>();
    promise->start();
    waiting_.push_back(promise);
    return promise->future();
}

// Rebuilds the whole body, as the marking of the chosen row or chip is fixed when it is built. A
// click on such a row must defer this call, since the row is retired here.
void MyPitchScreen::setFilter(const QString& key) {
    filter_ = key;
    rebuildBody();
}

void MyPitchScreen::setSearchText(const QString& text) {
    // Ends the round trip: setting the field's text below may report the change back here, with
    // the same text already stored.
    if (search_text_ == text) return;
    search_text_ = text;
    if (search_->lineEdit()->text() != text) search_->lineEdit()->setText(text);
    // The clear button only while there is something to clear.
    if (search_->clearButton()) search_->clearButton()->setVisible(!text.isEmpty());
    // The filters do not depend on the search, so they stay in place with their scroll position.
    rebuildList();
}

// Replaces the body as a whole and picks its form: the loading state, the rail beside the list, or
// chips above the list.
void MyPitchScreen::rebuildBody() {
    if (!bodyHost_) return;
    if (body_) retireWidget(body_);
    // These pointed into the old body. `ensureCards`, called on scrolling and resizing, relies on
    // `grid_` and `listScroll_` being null while there is no list.
    body_ = nullptr;
    rail_ = nullptr;
    grid_ = nullptr;
    listScroll_ = nullptr;
    const QWidget* win = window();
    railLayout_ = (win ? win->width() : width()) >= kRailWindowWidth;
    body_ = new QWidget(bodyHost_);
    body_->setObjectName(QStringLiteral("my-pitch-body-content"));
    bodyHost_->layout()->addWidget(body_);
    // A reload shows the loading state too, although the old data is still held.
    if (!loaded_ || loading_) {
        auto* l = new QVBoxLayout(body_);
        auto* busy = new LoadingState({.key = QStringLiteral("my-pitch-loading")}, body_);
        l->addWidget(busy);
        body_->show();
        return;
    }
    QBoxLayout* layout = railLayout_ ? static_cast<QBoxLayout*>(new QHBoxLayout(body_))
                                     : static_cast<QBoxLayout*>(new QVBoxLayout(body_));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Needs the layout to be set on `body_`: chips are added to it in there and so land above the
    // list that follows. The rail is merely left in `rail_` and added further down.
    buildFilters(body_);
    listScroll_ = new QScrollArea(body_);
    listScroll_->setObjectName(QStringLiteral("my-pitch-list-scroll"));
    listScroll_->setWidgetResizable(true);
    listScroll_->setFrameShape(QFrame::NoFrame);
    listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(listScroll_);
    list_->setObjectName(QStringLiteral("my-pitch-list"));
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(railLayout_ ? 28 : 24, 20, railLayout_ ? 40 : 24, 40);
    listLayout_->setSpacing(12);
    listScroll_->setWidget(list_);
    // Scrolling is what makes the grid build further cards.
    connect(listScroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ensureCards(); });
    if (railLayout_) layout->addWidget(rail_);
    layout->addWidget(listScroll_, 1);
    rebuildList();
    body_->show();
}

// Labels and counts come from the loaded data and not from the search, so they need no update
// while the learner types.
void MyPitchScreen::buildFilters(QWidget* host) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const QList<PitchFilterItem> items = pitchFilterItems(data_, t);
    if (railLayout_) {
        auto* panel = new RailPanel(host);
        panel->setObjectName(QStringLiteral("my-pitch-rail"));
        panel->setFixedWidth(kRailWidth);
        auto* column = new QVBoxLayout(panel);
        // The right margin is one pixel wider than the left, which leaves room for the hairline
        // that RailPanel paints in its last column.
        column->setContentsMargins(12, 16, 13, 16);
        column->setSpacing(2);
        auto* rows = new QWidget(panel);
        rows->setAutoFillBackground(false);
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(2);
        QPointer<MyPitchScreen> self(this);
        // Searches `data_` at call time, so a drag is matched against the pitches held then. An
        // unknown id, or a screen that is gone, gives none.
        const auto pitchById = [self](const QString& id) -> std::optional<PastedPassage> {
            if (!self) return std::nullopt;
            for (const PastedPassage& p : self->data_.pitches)
                if (p.id == id) return p;
            return std::nullopt;
        };
        for (const PitchFilterItem& item : items) {
            auto* row = new RailRow(
                item, item.key == filter_, pitchById,
                [self, key = item.key] {
                    // Deferred to the event loop: `setFilter` retires this very row, whose mouse
                    // event would still be running. The second check covers the time between the
                    // tap and the timer.
                    if (self)
                        QTimer::singleShot(0, self.data(), [self, key] {
                            if (self) self->setFilter(key);
                        });
                },
                [self, key = item.key](const PastedPassage& pitch) {
                    if (self) self->movePitchToFolder(pitch, key);
                },
                [self, item] {
                    if (self) self->renameFolder(item);
                },
                [self, item] {
                    // The item is captured by copy, with the count that the delete question will
                    // show.
                    if (self) self->deleteFolder(item);
                },
                rows);
            rowsLayout->addWidget(row);
        }
        rowsLayout->addStretch(1);
        auto* scroll = new QScrollArea(panel);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(rows);
        column->addWidget(scroll, 1);
        column->addSpacing(8);
        column->addWidget(new TvButton({.onPressed = [this] { newFolder(); },
                                        .label = t.myPitchNewFolder(),
                                        .kind = TvButtonKind::outline,
                                        .size = TvButtonSize::sm,
                                        .prefixIcon = TvIcon::plus,
                                        .key = QStringLiteral("my-pitch-new-folder")},
                                       panel));
        rail_ = panel;
        return;
    }
    auto* scroll = new QScrollArea(host);
    scroll->setObjectName(QStringLiteral("my-pitch-chips"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The row fills the width when it fits and scrolls only when it does not.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->horizontalScrollBar()->setFixedHeight(6);
    scroll->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget(scroll);
    row->setAutoFillBackground(false);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(24, 12, 24, 8);
    rowLayout->setSpacing(8);
    QPointer<MyPitchScreen> self(this);
    for (const PitchFilterItem& item : items)
        rowLayout->addWidget(new FilterChip(
            item, item.key == filter_,
            [self, key = item.key] {
                // Deferred as in the rail, since the tap replaces the chip that is sending it.
                if (self)
                    QTimer::singleShot(0, self.data(), [self, key] {
                        if (self) self->setFilter(key);
                    });
            },
            row));
    rowLayout->addStretch(1);
    scroll->setWidget(row);
    // The height of the chips plus 12 px, which takes in the 6 px scroll bar when the row is too
    // wide.
    scroll->setFixedHeight(row->sizeHint().height() + 12);
    host->layout()->addWidget(scroll);
}

// Replaces the cards and headings without touching the filters. It runs for a new search text and
// as the last part of `rebuildBody`.
void MyPitchScreen::rebuildList() {
    if (!listLayout_ || !list_) return;
    // `takeAt` hands over the layout item, which has to be deleted here. The widget is not owned
    // by that item and is retired separately; a stretch has none.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) retireWidget(w);
        delete item;
    }
    grid_ = nullptr;
    const AppLocalizations& t = AppLocalizations::of(this);
    const LibraryPalette& p = LibraryPalette::of(this);
    const QList<PastedPassage> shown = visible();
    QPointer<MyPitchScreen> self(this);
    // With nothing to show the pinned strip is left out too, and `grid_` stays null, so
    // `ensureCards` returns at once.
    if (shown.isEmpty()) {
        auto* empty = new QWidget(list_);
        empty->setObjectName(QStringLiteral("my-pitch-empty"));
        auto* l = new QVBoxLayout(empty);
        l->setContentsMargins(0, 60, 0, 0);
        l->setSpacing(16);
        auto* text = pitchLabel(t.myPitchEmptyText(), p.inkSoft, 15, 500, empty);
        text->setObjectName(QStringLiteral("my-pitch-empty-text"));
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        l->addWidget(new TvButton({.onPressed =
                                       [self] {
                                           if (self) self->editPitch();
                                       },
                                   .label = t.myPitchNewPitch(),
                                   .kind = TvButtonKind::primary,
                                   .prefixIcon = TvIcon::plus,
                                   .key = QStringLiteral("my-pitch-empty-new-pitch")},
                                  empty),
                     0, Qt::AlignHCenter);
        listLayout_->addWidget(empty);
        listLayout_->addStretch(1);
        empty->show();
        return;
    }
    // Read once and copied into the cards of this build, so that they all follow the same limits.
    const PronunciationScoreThresholds thresholds = pitchRingThresholds(env_.settings);
    // The closures hold their own copy of the pitch as it was when its card was made, so they stay
    // usable after `data_` has been replaced.
    const auto actionsFor = [self](const PastedPassage& pitch) {
        PitchCardActions a;
        a.open = [self, pitch] {
            if (self) self->openPitch(pitch);
        };
        a.practise = [self, pitch] {
            if (self) self->practice(pitch);
        };
        // Each action rebuilds the list, which retires the card it came from: run it after the click.
        a.togglePin = [self, pitch] {
            QTimer::singleShot(0, self.data(), [self, pitch] {
                if (self) self->togglePinned(pitch);
            });
        };
        a.move = [self, pitch] {
            QTimer::singleShot(0, self.data(), [self, pitch] {
                if (self) self->movePitchWithMenu(pitch);
            });
        };
        a.archive = [self, pitch] {
            QTimer::singleShot(0, self.data(), [self, pitch] {
                if (self) self->archive(pitch);
            });
        };
        return a;
    };
    // Taken from the loaded data and not from `shown`: filter and search do not thin out the
    // strip, and a pinned pitch that passes them appears both here and in the grid.
    const QList<PastedPassage> pinned = pinnedPitches(data_);
    if (!pinned.isEmpty()) {
        listLayout_->addWidget(pitchLabel(t.myPitchFilterPinned(), p.ink, 16, 800, list_));
        auto* strip = new QScrollArea(list_);
        strip->setObjectName(QStringLiteral("my-pitch-pinned-strip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->viewport()->setAutoFillBackground(false);
        auto* row = new QWidget(strip);
        row->setAutoFillBackground(false);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(12);
        for (const PastedPassage& pitch : pinned)
            rowLayout->addWidget(
                new PinnedPitchCard(pitch, data_.takesOf(pitch.id), thresholds, actionsFor(pitch), row));
        rowLayout->addStretch(1);
        // This area is not set to resize its widget, so `setWidget` gives the row its size hint;
        // the cards have to be in it by now.
        strip->setWidget(row);
        // The 14 px below the cards leave room for the horizontal scroll bar.
        strip->setFixedHeight(PinnedPitchCard::kHeight + 14);
        listLayout_->addWidget(strip);
    }
    auto* heading = new QWidget(list_);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 6, 0, 0);
    headingRow->addWidget(pitchLabel(t.myPitchFilterAll(), p.ink, 16, 800, heading), 1);
    // Counts what passes the filter and the search, unlike the header's count, which covers all
    // pitches that are not archived.
    auto* visibleCount = pitchLabel(t.myPitchVisibleCount(int(shown.size())), p.inkMuted, 12, 500, heading,
                                    QStringLiteral("JetBrains Mono"));
    visibleCount->setWordWrap(false);
    visibleCount->setObjectName(QStringLiteral("my-pitch-visible-count"));
    headingRow->addWidget(visibleCount);
    listLayout_->addWidget(heading);
    // The grid calls its factory later too, while scrolling, so it is given the address of the
    // member and nothing local to this function. `showData` follows new data with a new body, so
    // one grid does not mix cards of two loads.
    const PitchLibraryData* data = &data_;
    grid_ = new PitchGrid(
        shown,
        [data, thresholds, actionsFor](const PastedPassage& pitch, QWidget* parent) -> QWidget* {
            return new PitchCard(pitch, data->takesOf(pitch.id), thresholds, actionsFor(pitch), parent);
        },
        list_);
    listLayout_->addWidget(grid_);
    listLayout_->addStretch(1);
    // When the list is already on screen, new children start hidden. Direct children are enough,
    // since showing a parent brings up what is inside it.
    for (QWidget* w : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->show();
    ensureCards();
}

void MyPitchScreen::ensureCards() {
    if (!grid_ || !listScroll_) return;
    // Cards in view, and once the list scrolls a screenful more ahead.
    const int value = listScroll_->verticalScrollBar()->value();
    const int ahead = value > 0 ? 600 : 0;
    // At least 600 px count as visible, because the viewport may not have its final size while the
    // body is being built.
    const int viewportBottom = value + std::max(listScroll_->viewport()->height(), 600);
    // Converts from the list's coordinates to the grid's. Scrolled to 500 with a 700 px viewport
    // and the grid at y 180, the depth is 500 + 700 + 600 - 180 = 1620; unscrolled it is 700 - 180
    // = 520.
    grid_->buildUntil(viewportBottom + ahead - grid_->y());
}

void MyPitchScreen::scheduleInitialNewPitch() {
    if (!params_.openNewPitchOnStart || initialScheduled_) return;
    // Set before the timer fires, so that a second call cannot queue a second editor.
    initialScheduled_ = true;
    QPointer<MyPitchScreen> self(this);
    // Waits for the event loop so that the constructor can finish first. The owner is told before
    // the editor opens, and `editPitch` in turn waits for the running load.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (self->params_.onInitialNewPitchHandled) self->params_.onInitialNewPitchHandled();
        self->editPitch();
    });
}

// Without `existing` the editor makes a new pitch. It opens once the data is there, because it
// needs the folder list; during a load the click therefore takes effect later.
void MyPitchScreen::editPitch(const std::optional<PastedPassage>& existing) {
    QPointer<MyPitchScreen> self(this);
    thenOn(currentData(), this, [self, existing](const PitchLibraryData& data) {
        if (!self) return;
        PitchEditorConfig c;
        c.existing = existing;
        c.folders = data.folders;
        c.language = self->workspace_.l2Code;
        c.settings = self->env_.settings;
        // A folder made from the editor goes through `askForFolderName` and is stored at once,
        // even if the pitch is not saved afterwards.
        c.onCreateFolder = [self](const QString& title, const QString& action, const QString& initial) {
            return self ? self->askForFolderName(title, action, initial)
                        : QtFuture::makeReadyFuture(std::optional<QString>());
        };
        // Runs when the editor saves, possibly long after it was opened, so store, language and
        // clock are read from the screen at that time. With the screen gone it returns a failed
        // future, so the text does not pass for saved.
        c.save = [self, existing](const PitchEditResult& result) -> QFuture<void> {
            if (!self)
                return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("gone")));
            PitchStoreRequest r;
            r.result = result;
            r.existing = existing;
            // After a switch of the practice language this is the new one.
            r.language =
                self->env_.settings ? self->env_.settings->l2Language.value() : self->workspace_.l2Code;
            r.store = self->env_.store;
            r.titleInvoker = self->env_.titleInvoker;
            r.now = self->env_.now;
            return storePitchEdit(r).then([](const PastedPassage&) {});
        };
        // No result means that the editor was left without an answer, so there is nothing to load
        // again.
        thenOn(openPitchEditor(self, std::move(c)), self.data(),
               [self](std::optional<PitchEditResult> result) {
                   if (self && result) self->reload();
               });
    });
}

// Flips the flag of the pitch as the card knew it and saves a copy with a new change time. The
// reload then moves the card, as the store puts pinned pitches first and sorts by last change.
void MyPitchScreen::togglePinned(const PastedPassage& pitch) {
    if (!env_.store) return;
    QPointer<MyPitchScreen> self(this);
    thenOn(env_.store->save(
               pitch.copyWith({.pinned = !pitch.pinned, .updatedAt = PassageTime::localFrom(now())})),
           this, [self] {
               if (self) self->reload();
           });
}

// Works in both directions: an archived pitch comes back when this is called on it. The change
// time is renewed here too.
void MyPitchScreen::archive(const PastedPassage& pitch) {
    if (!env_.store) return;
    QPointer<MyPitchScreen> self(this);
    thenOn(env_.store->save(
               pitch.copyWith({.archived = !pitch.archived, .updatedAt = PassageTime::localFrom(now())})),
           this, [self] {
               if (self) self->reload();
           });
}

// A blank folder name counts as no folder. Nothing is written when the target matches the present
// folder apart from case and outer spaces: a pitch in "Sales" sent to " sales" stays as it is, and
// so does one without a folder sent to none.
void MyPitchScreen::movePitchToFolder(const PastedPassage& pitch, const std::optional<QString>& folder) {
    const std::optional<QString> target = nonEmptyFolder(folder);
    if (sameFolderName(pitch.folder, target) || !env_.store) return;
    QPointer<MyPitchScreen> self(this);
    thenOn(env_.store->moveToFolder(pitch.id, target), this, [self] {
        if (self) self->reload();
    });
}

void MyPitchScreen::movePitchWithMenu(const PastedPassage& pitch) {
    QPointer<MyPitchScreen> self(this);
    thenOn(currentData(), this, [self, pitch](const PitchLibraryData& data) {
        if (!self) return;
        QStringList options = sortedFolderNames(data.folders);
        // The pitch's own folder may be absent from the list; it is added so that the dialog can
        // show it as the current choice.
        if (pitch.folder && !options.contains(*pitch.folder))
            options = sortedFolderNames(options << *pitch.folder);
        // The move dialog calls this for its new-folder entry; with the screen gone it answers
        // none at once, which the dialog treats as cancelled.
        const auto ask = [self]() {
            return self ? self->askForFolderName() : QtFuture::makeReadyFuture(std::optional<QString>());
        };
        thenOn(askPitchMoveTarget(self, options, pitch.folder.value_or(QString()), ask), self.data(),
               [self, pitch](std::optional<QString> chosen) {
                   if (!self || !chosen) return;
                   // The dialog uses an empty string for no folder, which becomes an empty
                   // optional here; a cancelled dialog has already returned above.
                   self->movePitchToFolder(pitch, chosen->isEmpty() ? std::nullopt : chosen);
               });
    });
}

// Asks for a name, stores the folder and answers when the store has finished. Two asynchronous
// steps lie in between, so the result goes through a promise of its own, and each path below ends
// in one call of `answer`. Cancel, a blank name and a failed save all come out as none.
QFuture<std::optional<QString>> MyPitchScreen::askForFolderName(const QString& title,
                                                                const QString& actionLabel,
                                                                const QString& initialValue) {
    // Without a title or action, the dialog asks for a new folder.
    const AppLocalizations& t = AppLocalizations::of(this);
    const QString shownTitle = title.isEmpty() ? t.myPitchNewFolder() : title;
    const QString shownAction = actionLabel.isEmpty() ? t.myPitchCreate() : actionLabel;
    QPointer<MyPitchScreen> self(this);
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    const auto answer = [promise](std::optional<QString> name) {
        promise->addResult(name);
        promise->finish();
    };
    // Takes the finished future rather than its value, so that a dialog cancelled without any
    // result also leads to an answer.
    thenOn(askPitchFolderName(this, shownTitle, shownAction, initialValue), this,
           [self, answer](QFuture<std::optional<QString>> done) {
               std::optional<QString> name;
               if (done.isFinished() && !done.isCanceled() && done.resultCount() > 0)
                   name = nonEmptyFolder(done.result());
               if (!name || !self || !self->env_.store) return answer(std::nullopt);
               // Registered at once: the folder exists whether or not the caller's action completes.
               onFailedOn(
                   thenOn(self->env_.store->saveFolder(*name), self.data(), [answer, name] { answer(name); }),
                   self.data(), [answer](const std::exception&) { answer(std::nullopt); });
           });
    return promise->future();
}

// The folder is stored by the time the name arrives, so the reload finds it. The filter is set
// directly, without `setFilter`, because the reload rebuilds the body anyway.
void MyPitchScreen::newFolder() {
    QPointer<MyPitchScreen> self(this);
    thenOn(askForFolderName(), this, [self](std::optional<QString> name) {
        if (!self || !name) return;
        self->filter_ = *name;
        self->reload();
    });
}

// Uses the bare name dialog, because `askForFolderName` would store the new name as a further
// folder. The comparison with the old name is exact, so changing "work" to "Work" counts as a
// rename.
void MyPitchScreen::renameFolder(const PitchFilterItem& item) {
    QPointer<MyPitchScreen> self(this);
    const QString old = item.key;
    thenOn(askPitchFolderName(this, AppLocalizations::of(this).myPitchRenameFolder(),
                              AppLocalizations::of(this).myPitchRename(), old),
           this, [self, old](std::optional<QString> answer) {
               const auto name = nonEmptyFolder(answer);
               if (!self || !name || *name == old || !self->env_.store) return;
               thenOn(self->env_.store->renameFolder(old, *name), self.data(), [self, old, name] {
                   if (!self) return;
                   // The filter is the folder's name, so it has to follow the rename; otherwise
                   // the view would keep filtering by a name that is gone.
                   if (self->filter_ == old) self->filter_ = *name;
                   self->reload();
               });
           });
}

// The count in the question is the one shown on the row. If the deleted folder was the chosen
// filter, the view goes back to all; another filter stays.
void MyPitchScreen::deleteFolder(const PitchFilterItem& item) {
    QPointer<MyPitchScreen> self(this);
    const QString name = item.key;
    thenOn(confirmPitchFolderDelete(this, name, item.count), this, [self, name](bool yes) {
        if (!self || !yes || !self->env_.store) return;
        thenOn(self->env_.store->deleteFolder(name), self.data(), [self, name] {
            if (!self) return;
            if (self->filter_ == name) self->filter_ = pitch_filter::all;
            self->reload();
        });
    });
}

// Hands the pitch on as a script through the environment's callback; without that callback the
// button does nothing.
void MyPitchScreen::practice(const PastedPassage& pitch) {
    if (env_.practise) env_.practise(this, toBundledScript(pitch).script);
}

void MyPitchScreen::openPitch(const PastedPassage& pitch) {
    QPointer<MyPitchScreen> self(this);
    PitchDetailEnv d;
    d.pitch = pitch;
    // Passed on as a future, so the page can open while a load is still running.
    d.data = currentData();
    d.settings = env_.settings;
    d.practise = [self](const PastedPassage& p) {
        if (self) self->practice(p);
    };
    // The editor gets the pitch as it was when the page was opened.
    d.edit = [self, pitch] {
        if (self) self->editPitch(pitch);
    };
    // The callbacks below need the page, which is built from them. They share this holder, filled
    // in right after the page exists; as a QPointer it turns null when the page is destroyed, and
    // late calls then do nothing.
    auto page = std::make_shared<QPointer<QWidget>>();
    d.openTake = [self, page](const Capture& take) {
        if (self && self->env_.openTake && *page) self->env_.openTake(*page, take);
    };
    // Looks up the navigator when called, because the page is not in the shell yet while this is
    // set up.
    d.back = [page] {
        if (auto* nav = *page ? ShellNavigator::of(*page) : nullptr) nav->pop();
    };
    // The screen is the page's first parent. A `pushPage` given from outside takes precedence over
    // the shell's own navigation.
    auto* detail = new PitchDetailScreen(std::move(d), this);
    *page = detail;
    if (env_.pushPage)
        env_.pushPage(this, detail);
    else
        (void)pushShellScreen(this, NavItem::myPitch, detail);
}

}  // namespace tarvello::app
