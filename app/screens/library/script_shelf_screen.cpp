/*
 * Shows the script shelf and keeps it in step with the filter, the loaded data and the practice
 * language. reload fetches the data, showShelf adopts it, refilter derives the visible entries and
 * level groups from it, and buildMoreCards creates their cards page by page as the user scrolls.
 * Chips and search change only the shared filter and refilter, while starring, deleting and saving
 * write to a store first and then reload. Asynchronous callbacks mostly hold a guarded pointer to
 * the screen, because it can be gone when they run.
 */
#include "screens/library/script_shelf_screen.hpp"

#include "data/cefr_levels.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/shell_controls.hpp"
#include "screens/library/find_text_dialog.hpp"
#include "screens/library/generate_text_dialog.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_search_field.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// Also colours the star of a starred card, so a change here shows on chips and cards alike.
constexpr QRgb kShelfAccent = 0xFF16D488;
constexpr QRgb kShelfChipFill = 0xFFD8FBE8;
constexpr QRgb kShelfChipInk = 0xFF0A3A2A;

// A pill of the category and level rows.
class ShelfChip final : public QPushButton {
  public:
    // The predicate is asked at once through refresh and again after later filter changes, so what
    // it reads must be valid now and for the chip's whole life.
    ShelfChip(const QString& key, const QString& label, std::function<bool()> selected,
              std::function<void()> onTap, QWidget* parent)
        : QPushButton(label, parent), isSelected_(std::move(selected)) {
        setObjectName(key);
        // Qt flips a checkable button by itself on a click. The tap handlers end in rebuildChips,
        // whose refresh sets the check back to what the filter says.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
        refresh();
    }
    // Follows the filter: checked and coloured as it says now.
    void refresh() {
        // setChecked does not emit clicked, so following the filter cannot trigger the tap handler
        // again.
        selected_ = isSelected_();
        setChecked(selected_);
        restyle();
    }

  protected:
    void changeEvent(QEvent* event) override {
        QPushButton::changeEvent(event);
        // A theme change arrives as a palette change, and the colours written into the style sheet
        // would otherwise stay those of the old theme.
        if (event->type() == QEvent::PaletteChange) restyle();
    }

  private:
    void restyle() {
        const auto& scheme = tokens::schemeOf(this);
        const LibraryPalette& p = LibraryPalette::of(this);
        // A selected chip uses fixed colours in every theme; an unselected one takes its fill,
        // border and ink from the current theme.
        const QString fill =
            libraryCss(QColor::fromRgba(selected_ ? kShelfChipFill : scheme.surfaceContainerLow));
        const QString border = libraryCss(QColor::fromRgba(selected_ ? kShelfAccent : scheme.outlineVariant));
        const QString ink = selected_ ? libraryCss(QColor::fromRgba(kShelfChipInk)) : libraryCss(p.inkMuted);
        const QString css =
            QStringLiteral(
                "QPushButton{border-radius:15px;padding:5px 14px;font-size:13px;"
                "background:%1;border:1px solid %2;color:%3;font-weight:%4;}")
                .arg(fill, border, ink, selected_ ? QStringLiteral("700") : QStringLiteral("500"));
        // A style sheet changes the palette, which comes back here: apply changes only.
        if (css != styleSheet()) setStyleSheet(css);
    }
    // Asks the filter instead of holding a second copy of the choice, so a chip cannot drift from
    // it.
    std::function<bool()> isSelected_;
    // The last answer, kept so that a palette change can restyle without asking again.
    bool selected_ = false;
};

// One entry: title, summary and meta painted on a library surface; star and (for imported
// texts) delete as buttons; a tap elsewhere starts reading.
class ShelfScriptCard final : public QWidget {
  public:
    // The rows are laid out for this height: title from 14 to 36, summary from 40 to 60, meta from
    // 72 to 100 and the buttons from 68 to 104. Another height moves only the meta and the
    // buttons, which are placed from the bottom edge.
    static constexpr int kHeight = 112;

    // The card copies the entry and shows the star as it is now. It has no way to update either;
    // toggling a star reloads the shelf, which builds new cards.
    ShelfScriptCard(const BundledScript& entry, bool starred, const AppLocalizations& t,
                    std::function<void()> onOpen, std::function<void()> onStar,
                    std::function<void()> onDelete, QWidget* parent)
        : QWidget(parent), entry_(entry), onOpen_(std::move(onOpen)) {
        setObjectName(QStringLiteral("script-card-") + entry.script.id);
        setFixedHeight(kHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(entry.script.title);
        auto* star = new QToolButton(this);
        star->setObjectName(QStringLiteral("script-star-") + entry.script.id);
        star->setAutoRaise(true);
        star->setText(starred ? QStringLiteral("★") : QStringLiteral("☆"));
        star->setToolTip(starred ? t.libraryStarRemoveTooltip() : t.libraryStarAddTooltip());
        // A palette, not a style sheet: cards are built on every keystroke of the search.
        QPalette colours = star->palette();
        colours.setColor(QPalette::ButtonText,
                         starred ? QColor::fromRgba(kShelfAccent) : LibraryPalette::of(parent).inkMuted);
        star->setPalette(colours);
        QFont glyph = star->font();
        glyph.setPixelSize(20);
        star->setFont(glyph);
        star->setProperty("starred", starred);
        connect(star, &QToolButton::clicked, this, [onStar = std::move(onStar)] { onStar(); });
        star_ = star;
        // Only imported texts get a delete button. For other types delete_ stays null, which
        // resizeEvent has to check.
        if (entry.type == u"imported-text") {
            auto* remove = new QToolButton(this);
            remove->setObjectName(QStringLiteral("script-delete-") + entry.script.id);
            remove->setAutoRaise(true);
            // 40 pixels at a ratio of 2 make a 20 by 20 icon in painter coordinates, so the 16 by
            // 16 drawing below has a margin of 2 on each side.
            QPixmap glyph(40, 40);
            glyph.setDevicePixelRatio(2);
            glyph.fill(Qt::transparent);
            {
                // The inner block ends the painter before the pixmap is handed to the icon.
                QPainter painter(&glyph);
                painter.setRenderHint(QPainter::Antialiasing);
                paintIcon(painter, TvIcon::deleteBin, QRectF(2, 2, 16, 16),
                          LibraryPalette::of(parent).inkSoft);
            }
            remove->setIcon(QIcon(glyph));
            remove->setToolTip(t.libraryDeleteTextTooltip());
            // An icon button says what it does to a screen reader as to a pointer.
            remove->setAccessibleName(t.libraryDeleteTextTooltip());
            connect(remove, &QToolButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
            delete_ = remove;
        }
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        // Leaves 12 to the right edge and 8 to the bottom edge: with a width of 600 the star spans
        // 552 to 588.
        star_->setGeometry(width() - 48, height() - 44, 36, 36);
        // The delete icon follows the imported meta on its line.
        if (delete_) delete_->setGeometry(metaRect().right() + 4, height() - 44, 36, 36);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must fall inside the card, so pressing and dragging off cancels the tap.
        // Left clicks on the star and delete buttons are taken by those child buttons and do not
        // open the text.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_)
            onOpen_();
    }
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& p = LibraryPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset centres the one-pixel outline on the pixels and keeps it from being
        // cut at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.fillPath(path, p.surface);
        painter.setPen(QPen(p.line, 1));
        painter.drawPath(path);
        // 16 on each side. The title gives up another 40 below.
        const int w = width() - 32;
        QFont title(QStringLiteral("Inter"));
        title.setPixelSize(16);
        title.setWeight(QFont::Bold);
        painter.setFont(title);
        painter.setPen(p.ink);
        painter.drawText(QRect(16, 14, w - 40, 22), Qt::AlignLeft | Qt::AlignVCenter,
                         TvText::elidedAtWord(QFontMetrics(title), entry_.script.title, w - 40));
        QFont body(QStringLiteral("Inter"));
        body.setPixelSize(13);
        painter.setFont(body);
        painter.setPen(p.inkSoft);
        // Without a summary the text itself stands in; simplified turns its line breaks into
        // spaces, since only one line is drawn.
        const QString summary = entry_.summary.isEmpty() ? entry_.script.text.simplified() : entry_.summary;
        painter.drawText(QRect(16, 40, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         TvText::elidedAtWord(QFontMetrics(body), summary, w));
        painter.setFont(metaFont());
        painter.setPen(p.inkMuted);
        const QRect line = metaRect();
        if (imported())
            paintIcon(painter, TvIcon::globe, QRectF(16, line.center().y() - 7, 14, 14), p.inkMuted);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, elidedMeta());
    }

  private:
    bool imported() const { return entry_.type == u"imported-text"; }
    QFont metaFont() const {
        QFont meta(QStringLiteral("JetBrains Mono"));
        meta.setPixelSize(11);
        return meta;
    }
    // Level and target duration for built-in and pasted texts, source and licence for imported
    // ones. An empty source or licence is left out together with its separator, and with both
    // empty the line has no text.
    QString metaText() const {
        if (!imported())
            return entry_.level + QStringLiteral(" · ") +
                   AppLocalizations::of(this).durationSeconds(entry_.durationSecTarget);
        QStringList parts;
        if (!entry_.source.isEmpty()) parts << entry_.source;
        if (!entry_.license.isEmpty()) parts << entry_.license;
        return parts.join(QStringLiteral(" · "));
    }
    // The meta line's room: after the globe for imported texts, and before the delete icon and
    // the star, which stay on the card.
    int metaRoom() const { return width() - 32 - 96 - (imported() ? 20 : 0); }
    QString elidedMeta() const {
        return TvText::elidedAtWord(QFontMetrics(metaFont()), metaText(), std::max(0, metaRoom()));
    }
    // Shared by painting and resizeEvent so that the delete button always sits beside the text as
    // drawn. The width is that of the elided text, not of the room, which keeps the button close
    // to a short line.
    QRect metaRect() const {
        const int left = imported() ? 36 : 16;
        const int textWidth = QFontMetrics(metaFont()).horizontalAdvance(elidedMeta());
        return QRect(left, height() - 40, std::min(textWidth, std::max(0, metaRoom())), 28);
    }

    BundledScript entry_;
    std::function<void()> onOpen_;
    QToolButton* star_;
    QToolButton* delete_ = nullptr;
};

QLabel* shelfLabel(const QString& text, const QColor& color, int px, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:%3;").arg(libraryCss(color)).arg(px).arg(weight));
    return label;
}

// The danger-toned question before an imported text is removed; true only for Delete.
QFuture<bool> confirmShelfDelete(QWidget* over, const AppLocalizations& t, const QString& title) {
    // QPromise can only be moved, while the answer callback is copied into several handlers; the
    // shared pointer lets them all complete the same promise.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* card = new TvDialog({.width = 460});
    auto* host = new TvDialogHost(over->window(), card, true);
    host->setObjectName(QStringLiteral("shelf-delete-dialog"));
    QPointer<TvDialogHost> dialog(host);
    // Both buttons and the closing of the dialog end here. The first answer counts: after Delete,
    // a later finished signal finds the future complete and returns, so it cannot turn the answer
    // into a no.
    const auto answer = [dialog, promise](bool yes) {
        if (promise->future().isFinished()) return;
        promise->addResult(yes);
        promise->finish();
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    // Dismissing the dialog without pressing a button counts as a no, so the caller gets an answer
    // in that case too.
    QObject::connect(host, &QDialog::finished, host, [answer] { answer(false); });
    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new TvDialogHeader({.title = t.libraryDeleteTextTitle(),
                                       .icon = TvIcon::close,
                                       .tone = TvDialogTone::danger,
                                       .titleSize = 22},
                                      content);
    column->addWidget(header);
    column->addSpacing(header->bottomGap());
    auto* body = shelfLabel(t.libraryDeleteTextBody(title),
                            QColor::fromRgba(tokens::schemeOf(over).onSurfaceVariant), 14, 400, content);
    body->setObjectName(QStringLiteral("shelf-delete-body"));
    column->addWidget(body);
    column->addSpacing(20);
    column->addWidget(
        new TvDialogActions({new TvDialogButton({.label = t.commonCancel(),
                                                 .onPressed = [answer] { answer(false); },
                                                 .kind = TvDialogButtonKind::text,
                                                 .key = QStringLiteral("shelf-delete-cancel")}),
                             new TvDialogButton({.label = t.libraryDeleteTextConfirm(),
                                                 .onPressed = [answer] { answer(true); },
                                                 .kind = TvDialogButtonKind::danger,
                                                 .key = QStringLiteral("shelf-delete-confirm")})},
                            content));
    card->setChild(content);
    // Opening does not wait for the user. The future is returned pending and completes with the
    // answer.
    host->open();
    return promise->future();
}

}  // namespace

ScriptShelfScreen::ScriptShelfScreen(ScriptShelfEnv env, ScriptShelfParams params, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), params_(std::move(params)) {
    setObjectName(QStringLiteral("script-shelf-screen"));
    // Set before adoptSettings runs, which seeds the level from the settings only when no initial
    // level was given.
    if (params_.initialLevel) filter_.level = normalizePracticeLevel(params_.initialLevel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("script-shelf-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    page_ = new QVBoxLayout(content);
    page_->setContentsMargins(0, 0, 0, 40);
    page_->setSpacing(12);
    // A fixed place at the top of the page: buildHeader replaces the header inside it without
    // touching the rest of the layout.
    headerSlot_ = new QWidget(content);
    auto* headerLayout = new QVBoxLayout(headerSlot_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    page_->addWidget(headerSlot_);

    auto* padded = [&] {
        auto* w = new QWidget(content);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(40, 0, 40, 0);
        l->setSpacing(12);
        return w;
    }();
    page_->addWidget(padded);
    // The cast relies on the lambda above having installed a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(padded->layout());
    search_ = new TvSearchField({.hint = texts().libraryScriptSearchHint(),
                                 .onChanged = [this](const QString& text) { setSearchText(text); },
                                 .onClear = [this] { setSearchText(QString()); },
                                 .size = TvButtonSize::md,
                                 .fieldKey = QStringLiteral("script-shelf-search"),
                                 .clearKey = QStringLiteral("script-shelf-search-clear")},
                                padded);
    column->addWidget(search_);
    // The clear button only while the field holds text.
    if (QAbstractButton* clear = search_->clearButton()) clear->setVisible(false);
    categoryRow_ = new QWidget(padded);
    // The layout installs itself on the row; buildChips later adds its chips through the row's
    // layout().
    new FlowLayout(categoryRow_, 8, 8, true);
    levelRow_ = new QWidget(padded);
    new FlowLayout(levelRow_, 8, 8, true);
    column->addWidget(categoryRow_);
    column->addWidget(levelRow_);
    list_ = new QWidget(padded);
    list_->setObjectName(QStringLiteral("script-shelf-list"));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 8, 0, 0);
    listLayout_->setSpacing(10);
    column->addWidget(list_);
    page_->addStretch(1);
    scroll_->setWidget(content);
    // Loads ahead of the end: with a maximum of 2000, the next page of cards is built once the
    // value passes 1400, before the user reaches the last card.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value > scroll_->verticalScrollBar()->maximum() - 600) buildMoreCards();
    });

    // The offer can change while the shelf is open. The header is rebuilt only when the answer
    // differs from the one it was built with, and a generator dialog still waiting for the offer
    // gets another try.
    if (env_.generationOffer)
        subscriptions_.push_back(env_.generationOffer->listen([this](bool) {
            if (generationOffered() != headerOffered_) buildHeader();
            scheduleStartDialogs();
        }));
    // The settings come first, because the chips read the level and reload reads the language they
    // set. The refilter before the load puts up the loading mark, as there is no data yet.
    adoptSettings();
    buildHeader();
    buildChips();
    refilter();
    reload();
    scheduleStartDialogs();
}

ScriptShelfScreen::~ScriptShelfScreen() = default;

const AppLocalizations& ScriptShelfScreen::texts() const {
    return AppLocalizations::of(this);
}

QDateTime ScriptShelfScreen::now() const {
    // A supplied clock takes precedence, which lets the caller fix the times and ids of stored
    // texts.
    return env_.now ? env_.now() : QDateTime::currentDateTime();
}

bool ScriptShelfScreen::generationOffered() const {
    // Needs the offer, its current value and a generator; without any one of them the action stays
    // hidden.
    return env_.generationOffer && env_.generationOffer->value() && env_.generator;
}

void ScriptShelfScreen::adoptSettings() {
    SettingsStore* store = env_.settings;
    // Without a settings store the shelf works with US English and no given practice level.
    const QString language = store ? store->l2Language.value() : QStringLiteral("en-US");
    practiceLevel_ =
        normalizePracticeLevel(store ? std::optional(store->targetProficiencyLevel.value()) : std::nullopt);
    // A shelf opened without a level starts at the learner's, once.
    if (!levelSeeded_ && !params_.initialLevel) {
        // The flag keeps a later call from overriding a level the learner has chosen or cleared
        // since.
        filter_.level = practiceLevel_;
        levelSeeded_ = true;
    }
    language_ = language;
    // Subscribes once, and only to the language. A repeated report of the same code is ignored, so
    // it causes no second load. practiceLevel_ is not followed and keeps the value read above.
    if (store && !languageSubscription_)
        languageSubscription_.emplace(store->l2Language.listen([this](const QString& code) {
            if (code == language_) return;
            language_ = code;
            reload();
        }));
}

void ScriptShelfScreen::buildHeader() {
    const AppLocalizations& t = texts();
    // Remembers the answer this header is built with; the offer listener compares against it to
    // avoid needless rebuilds.
    headerOffered_ = generationOffered();
    // Deleted later rather than at once, since the rebuild may run while an event of the old
    // header is still being handled.
    if (header_) header_->deleteLater();
    QList<QWidget*> actions;
    if (env_.finder)
        actions << new TvButton({.onPressed = [this] { findText(); },
                                 .label = t.findTextTitle(),
                                 .kind = TvButtonKind::outline,
                                 .prefixIcon = TvIcon::menuBook,
                                 .key = QStringLiteral("shelf-find-text")});
    if (headerOffered_)
        actions << new TvButton({.onPressed = [this] { generateText(); },
                                 .label = t.bookActionGenerate(),
                                 .kind = TvButtonKind::outline,
                                 .prefixIcon = TvIcon::autoAwesome,
                                 .key = QStringLiteral("shelf-generate-text")});
    actions << new TvButton({.onPressed =
                                 [this] {
                                     if (env_.pasteCustom) env_.pasteCustom();
                                 },
                             .label = t.commonPasteOwn(),
                             .kind = TvButtonKind::primary,
                             .prefixIcon = TvIcon::plus,
                             .key = QStringLiteral("shelf-paste-own")});
    // Narrow windows fold the actions into one menu.
    auto* menu = new TvPopupButton({.itemBuilder =
                                        [this] {
                                            // The texts and the offer are looked up when the
                                            // builder is called, not when the header is created.
                                            // The numbers 0, 1 and 2 are the link to onSelected,
                                            // so both places must change together.
                                            const AppLocalizations& t = texts();
                                            std::vector<TvPopupItem> items{{t.commonPasteOwn(), 0}};
                                            if (env_.finder) items.push_back({t.findTextTitle(), 1});
                                            if (generationOffered())
                                                items.push_back({t.bookActionGenerate(), 2});
                                            return items;
                                        },
                                    .onSelected =
                                        [this](const QVariant& v) {
                                            if (v.toInt() == 0 && env_.pasteCustom) env_.pasteCustom();
                                            if (v.toInt() == 1) findText();
                                            if (v.toInt() == 2) generateText();
                                        },
                                    .label = t.commonPasteOwn(),
                                    .kind = TvButtonKind::secondary,
                                    .prefixIcon = TvIcon::plus,
                                    .key = QStringLiteral("script-shelf-actions-menu")});
    DesktopHeader::Config c{.eyebrow = t.libraryShelvesEyebrow(),
                            .title = t.libraryPickScriptTitle(),
                            .actions = actions,
                            .compactActions = QList<QWidget*>{menu},
                            .compactActionsWidth = 700,
                            .stackedBelowWidth = 880,
                            .back = params_.onBack};
    header_ = new DesktopHeader(std::move(c), headerSlot_);
    header_->setObjectName(QStringLiteral("script-shelf-header"));
    headerSlot_->layout()->addWidget(header_);
}

void ScriptShelfScreen::rebuildChips() {
    // Refreshes the chips in place. This runs inside a chip's own click, where deleting and
    // recreating the chips would destroy the sender. ShelfChip has no Q_OBJECT, so findChildren
    // looks for QPushButton and the cast picks out the chips.
    for (QWidget* row : {categoryRow_, levelRow_})
        for (auto* button : row->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (auto* chip = dynamic_cast<ShelfChip*>(button)) chip->refresh();
}

void ScriptShelfScreen::buildChips() {
    const AppLocalizations& t = texts();
    // Only on construction and a change of language, never from a chip's own click.
    for (QWidget* row : {categoryRow_, levelRow_})
        qDeleteAll(row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    const auto addChip = [](QWidget* row, const QString& key, const QString& label,
                            std::function<bool()> selected, std::function<void()> tap) {
        auto* chip = new ShelfChip(key, label, std::move(selected), std::move(tap), row);
        row->layout()->addWidget(chip);
        chip->show();
    };
    // What every chip does after changing the filter: recolour the chips, then rebuild the list
    // from the data already loaded.
    const auto changed = [this] {
        rebuildChips();
        refilter();
    };
    // Makes a tap handler for one category. A tap on the chosen category clears it, and a tap on
    // another replaces it, so at most one is active.
    const auto toggle = [this, changed](const QString& category) {
        return [this, category, changed] {
            filter_.category = filter_.category == category ? std::nullopt : std::optional<QString>(category);
            changed();
        };
    };
    // Makes the matching predicate. With no category chosen, the comparison is false for each of
    // them and only "All" is lit.
    const auto isCategory = [this](const QString& category) {
        return [this, category] { return filter_.category == category; };
    };
    // Clears the category alone; starred, level and search stay as they are.
    addChip(
        categoryRow_, QStringLiteral("shelf-category-All"), t.libraryFilterAll(),
        [this] { return !filter_.category; },
        [this, changed] {
            filter_.category.reset();
            changed();
        });
    using namespace shelf_category;
    // Split in two lists because the starred chip stands between them. The ids are captured by
    // value, so the handlers do not depend on these local arrays.
    const std::pair<QString, QString> before[] = {{imported, t.libraryFilterImported()},
                                                  {twisters, t.libraryFilterTwisters()}};
    for (const auto& [id, label] : before)
        addChip(categoryRow_, "shelf-category-" + id, label, isCategory(id), toggle(id));
    addChip(
        categoryRow_, QStringLiteral("shelf-starred"), QStringLiteral("★ ") + t.libraryFilterStarred(),
        [this] { return filter_.starredOnly; },
        [this, changed] {
            // Starred is a switch of its own and combines with any category: with Twisters also
            // chosen, only starred twisters remain.
            filter_.starredOnly = !filter_.starredOnly;
            changed();
        });
    const std::pair<QString, QString> rest[] = {{warmups, t.libraryFilterWarmups()},
                                                {pitches, t.libraryFilterPitches()},
                                                {standup, t.libraryFilterStandup()},
                                                {newscast, t.libraryFilterNewscast()},
                                                {monologue, t.libraryFilterMonologue()}};
    for (const auto& [id, label] : rest)
        addChip(categoryRow_, "shelf-category-" + id, label, isCategory(id), toggle(id));
    addChip(
        levelRow_, QStringLiteral("shelf-level-all"), t.libraryShelfAllLevels(),
        [this] { return !filter_.level; },
        [this, changed] {
            filter_.level.reset();
            changed();
        });
    // As with categories, a second tap on the same level goes back to all levels.
    for (const QString& level : shelfLevels())
        addChip(
            levelRow_, "shelf-level-" + level, level, [this, level] { return filter_.level == level; },
            [this, level, changed] {
                filter_.level = filter_.level == level ? std::nullopt : std::optional<QString>(level);
                changed();
            });
}

void ScriptShelfScreen::setSearchText(const QString& text) {
    // Also ends the loop through the field: setText below may report the change back here, and by
    // then the filter already holds the same text. The filter must therefore be set before the
    // field.
    if (filter_.search == text) return;
    filter_.search = text;
    if (search_->lineEdit()->text() != text) search_->lineEdit()->setText(text);
    if (QAbstractButton* clear = search_->clearButton()) clear->setVisible(!text.isEmpty());
    refilter();
}

void ScriptShelfScreen::refilter() {
    const AppLocalizations& t = texts();
    // takeAt hands the layout item to the caller, and deleting the item does not delete its
    // widget, so the two are disposed of separately.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) retireWidget(w);
        delete item;
    }
    // Goes together with emptying the list: buildMoreCards resumes from this count and would
    // otherwise skip the first cards.
    built_ = 0;
    // True only until the first load ends. During later reloads data_ keeps the old entries, so
    // the list stays visible until the new ones arrive.
    if (!data_) {
        shown_.clear();
        groups_.clear();
        auto* busy = shelfLabel(QStringLiteral("…"), LibraryPalette::of(this).inkMuted, 20, 400, list_);
        busy->setObjectName(QStringLiteral("script-shelf-loading"));
        busy->setAlignment(Qt::AlignCenter);
        listLayout_->addWidget(busy);
        // A child created under a parent that is already visible starts hidden and has to be
        // shown.
        busy->show();
        return;
    }
    // Both results are kept: shown_ feeds the twister mix and the count of cards to build, groups_
    // gives the order of the cards. groupShelf puts each entry in exactly one group, so the two
    // always hold the same number.
    shown_ = filterShelf(data_->entries, data_->starred, filter_);
    groups_ = groupShelf(shown_);
    const LibraryPalette& p = LibraryPalette::of(this);
    if (shown_.isEmpty()) {
        const QString query = filter_.search.trimmed();
        // A search text decides first: with starred on and a query typed, the message names the
        // query. Starred without a query has its own message, and what remains gets the one naming
        // the practice language.
        const QString message =
            filter_.starredOnly && query.isEmpty() ? t.libraryShelfNoStarredMatches()
            : !query.isEmpty()
                ? t.libraryShelfNoScriptsMatch(query)
                : t.libraryShelfNoScriptsBundled(l10n::languageDisplayName(t.localeName(), language_));
        auto* empty = shelfLabel(message, p.inkMuted, 15, 500, list_);
        empty->setObjectName(QStringLiteral("script-shelf-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(160);
        listLayout_->addWidget(empty);
        empty->show();
        return;
    }
    // Placed above the cards, and only when there are some, as an empty result has returned before
    // this point.
    if (filter_.category == shelf_category::pitches) {
        auto* bar = new QWidget(list_);
        bar->setObjectName(QStringLiteral("shelf-pitches-help"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(shelfLabel(t.libraryPitchesHelpBody(), p.inkSoft, 14, 500, bar), 1);
        row->addWidget(new TvButton({.onPressed =
                                         [this] {
                                             if (env_.openMyPitch) env_.openMyPitch();
                                         },
                                     .label = t.libraryPitchesOpenMyPitch(),
                                     .kind = TvButtonKind::ghost,
                                     .size = TvButtonSize::sm,
                                     .suffixIcon = TvIcon::expandMore,
                                     .key = QStringLiteral("shelf-open-my-pitch")},
                                    bar));
        listLayout_->addWidget(bar);
        bar->show();
    }
    // The mix draws from shown_, so the level, the search and the starred switch narrow it as
    // well. The counts are upper limits: "10" with 4 twisters shown reads 4.
    if (filter_.category == shelf_category::twisters) {
        auto* bar = new QWidget(list_);
        bar->setObjectName(QStringLiteral("shelf-twister-mix"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(shelfLabel(t.libraryTwisterMixTitle(), p.ink, 14, 700, bar), 1);
        for (int count : {3, 5, 10, 15})
            row->addWidget(new TvButton({.onPressed = [this, count] { startTwisterMix(count); },
                                         .label = t.libraryTwisterMixLines(count),
                                         .kind = TvButtonKind::outline,
                                         .size = TvButtonSize::sm,
                                         .key = QStringLiteral("shelf-twister-%1").arg(count)},
                                        bar));
        listLayout_->addWidget(bar);
        bar->show();
        bar->show();
    }
    buildMoreCards();
}

void ScriptShelfScreen::buildMoreCards() {
    // Callers may ask at any time; before the first load and after the last card this does
    // nothing.
    if (!data_ || built_ >= shown_.size()) return;
    const AppLocalizations& t = texts();
    const LibraryPalette& p = LibraryPalette::of(this);
    // Walk the groups to the next unbuilt card; a group's header goes before its first card.
    int index = 0;
    // Fixed before the loop, because built_ grows with each card and a limit computed from it
    // inside would never be reached.
    const int until = built_ + kCardsPerPage;
    // The index runs across all groups. With groups of 3 and 5 and built_ at 4, indexes 0 to 3 are
    // passed over and building resumes with the second card of the second group, whose header
    // already stands.
    for (const ShelfLevelGroup& group : groups_) {
        for (qsizetype i = 0; i < group.entries.size(); ++i, ++index) {
            if (index < built_) continue;
            if (index >= until) return;
            if (i == 0) {
                auto* header = new QWidget(list_);
                header->setObjectName(QStringLiteral("shelf-level-header-") + group.level);
                auto* row = new QHBoxLayout(header);
                row->setContentsMargins(0, 12, 0, 2);
                row->setSpacing(10);
                const QString name = group.level == kShelfOtherLevel ? t.libraryShelfOtherLevels()
                                                                     : t.libraryShelfLevel(group.level);
                row->addWidget(shelfLabel(name, p.ink, 15, 800, header));
                // The size of the whole group, including cards not built yet, so the number does
                // not change while scrolling.
                row->addWidget(
                    shelfLabel(QString::number(group.entries.size()), p.inkMuted, 13, 500, header));
                auto* rule = new QFrame(header);
                rule->setFixedHeight(1);
                rule->setStyleSheet(QStringLiteral("background:%1;").arg(libraryCss(p.line)));
                row->addWidget(rule, 1);
                listLayout_->addWidget(header);
                header->show();
            }
            // Copies, since the card's callbacks keep them after a refilter has replaced the
            // groups.
            const BundledScript entry = group.entries[i];
            const QString id = entry.script.id;
            auto* card = new ShelfScriptCard(
                entry, data_->starred.contains(id), t,
                [this, script = entry.script] { startReading(script); }, [this, id] { toggleStar(id); },
                [this, entry] { deleteImported(entry); }, list_);
            listLayout_->addWidget(card);
            card->show();
            // Counted card by card, so the next call starts right after this one, even in the
            // middle of a group.
            built_ = index + 1;
        }
    }
}

void ScriptShelfScreen::reload() {
    // Each load takes a new number and only the latest may deliver. If the language changes while
    // a load is running, the older result arrives with a lower number and is dropped, whichever
    // finishes first.
    const int generation = ++loadGeneration_;
    QPointer<ScriptShelfScreen> self(this);
    const auto adopt = [self, generation](ShelfData data) {
        if (!self || generation != self->loadGeneration_) return;
        self->showShelf(std::move(data));
    };
    // A failed load is adopted as an empty shelf, which replaces the loading mark with the empty
    // message.
    onFailedOn(thenOn(loadShelf(env_.sources, language_), this, adopt), this,
               [adopt](const std::exception&) { adopt({}); });
}

void ScriptShelfScreen::showShelf(ShelfData data) {
    // Only the data is replaced. The filter survives, and the cards start again from the first
    // page.
    data_ = std::move(data);
    refilter();
}

void ScriptShelfScreen::startReading(const Script& script) {
    if (env_.startReading) env_.startReading(script);
}

void ScriptShelfScreen::toggleStar(const QString& scriptId) {
    PreferenceStore* prefs = env_.sources.prefs;
    if (!prefs) return;
    // Read afresh: another screen may have starred meanwhile.
    QSet<QString> ids = StarredScriptStore::load(*prefs);
    // remove returns true when the id was there, which takes the star away; otherwise the id is
    // inserted.
    if (!ids.remove(scriptId)) ids.insert(scriptId);
    QPointer<ScriptShelfScreen> self(this);
    // Reloads only after the save, so that the load reads the new set.
    thenOn(StarredScriptStore::save(*prefs, ids), this, [self] {
        if (self) self->reload();
    });
}

void ScriptShelfScreen::deleteImported(const BundledScript& entry) {
    // Repeats the type check behind the card's button, so a built-in or pasted text cannot be
    // removed this way.
    if (entry.type != u"imported-text" || !env_.sources.ownTexts) return;
    QPointer<ScriptShelfScreen> self(this);
    // A copy for the callbacks: the entry belongs to the card, and a reload can replace the card
    // while the question is open.
    const Script script = entry.script;
    thenOn(confirmShelfDelete(this, texts(), script.title), this, [self, script](bool yes) {
        if (!self || !yes) return;
        // The screen is checked again after the deletion, which can finish later than the screen
        // lives. The deletion itself does not depend on that.
        thenOn(self->env_.sources.ownTexts->deletePassage(script.id), self.data(), [self, script] {
            if (!self) return;
            self->reload();
            TvSnackBar::show(self, QStringLiteral("Deleted \"%1\".").arg(script.title), 4000);
        });
    });
}

void ScriptShelfScreen::startTwisterMix(int count) {
    const AppLocalizations& t = texts();
    // The title callback may hold a reference to the texts because twisterMix calls it before
    // returning. The mix goes straight to reading and is not stored; with nothing to read, the tap
    // has no effect.
    const auto mix = twisterMix(shown_, count, random_, QDateTime::currentMSecsSinceEpoch(),
                                [&t](int n) { return t.libraryTwisterMixReadingTitle(n); });
    if (mix) startReading(*mix);
}

QString ScriptShelfScreen::targetLevel() const {
    // The level chosen on the chips, or the learner's practice level while all levels are shown.
    // New texts are stored with it and the generator starts from it.
    return normalizePracticeLevel(filter_.level ? filter_.level : std::optional(practiceLevel_));
}

QFuture<Script> ScriptShelfScreen::saveImported(const TextFinderImport& import) {
    // The missing store is reported through the future, so callers handle it like a failed save.
    if (!env_.sources.ownTexts)
        return QtFuture::makeExceptionalFuture<Script>(
            std::make_exception_ptr(std::runtime_error("no store")));
    const PastedPassage passage = importedPassage(import, language_, targetLevel(), now());
    const QString title = import.proposal.title;
    QFuture<void> saved = env_.sources.ownTexts->save(passage);
    // Only after a successful save does the shelf move to Imported, where the new text belongs,
    // and reload to pick it up.
    thenOn(saved, this, [this, title] {
        filter_.category = shelf_category::imported;
        rebuildChips();
        reload();
        TvSnackBar::show(this, texts().findTextImportedSnack(title), 4000);
    });
    // The saved text is the caller's even when the shelf has gone meanwhile.
    return thenOn(saved, nullptr, [passage] { return toBundledScript(passage).script; });
}

QFuture<Script> ScriptShelfScreen::saveGeneratedText(const QString& title, const QString& text) {
    if (!env_.sources.ownTexts)
        return QtFuture::makeExceptionalFuture<Script>(
            std::make_exception_ptr(std::runtime_error("no store")));
    // Language and level are those at the moment of saving. Unlike saveImported, this leaves the
    // shelf as it is; generateText switches the category and reloads once the dialog has returned
    // the script.
    const PastedPassage passage = generatedPassage(title, text, language_, targetLevel(), now());
    return env_.sources.ownTexts->save(passage).then([passage] { return toBundledScript(passage).script; });
}

void ScriptShelfScreen::findText() {
    if (!env_.finder) return;
    QPointer<ScriptShelfScreen> self(this);
    FindTextDialog::Config c;
    c.finder = env_.finder;
    c.languageCode = language_;
    c.prefs = env_.sources.prefs;
    // The dialog keeps this callback and may call it after the screen is gone; it then gets a
    // failed future instead of reaching a deleted object.
    c.importText = [self](const TextFinderImport& import) {
        return self ? self->saveImported(import)
                    : QtFuture::makeExceptionalFuture<Script>(
                          std::make_exception_ptr(std::runtime_error("gone")));
    };
    // Without a script from the dialog nothing is opened. A text imported there has already been
    // added to the shelf by saveImported.
    thenOn(openFindTextDialog(this, std::move(c)), this, [self](std::optional<Script> script) {
        if (self && script) self->startReading(*script);
    });
}

void ScriptShelfScreen::generateText() {
    if (!env_.generator) return;
    QPointer<ScriptShelfScreen> self(this);
    // Without a source of hints an empty list is used at once, so the dialog opens by the same
    // path either way.
    const auto hints =
        env_.commonErrorHints ? env_.commonErrorHints() : QtFuture::makeReadyFuture(QStringList());
    // The dialog opens only when the hints have arrived, and the language and level are read then,
    // not at the tap. The screen may have closed in the meantime.
    thenOn(hints, this, [self](QStringList words) {
        if (!self) return;
        GenerateTextDialog::Config c;
        c.generator = self->env_.generator;
        c.languageCode = self->language_;
        c.errorWords = words;
        c.level = self->targetLevel();
        c.settings = self->env_.settings;
        c.save = [self](const QString& title, const QString& text) {
            return self ? self->saveGeneratedText(title, text)
                        : QtFuture::makeExceptionalFuture<Script>(
                              std::make_exception_ptr(std::runtime_error("gone")));
        };
        thenOn(openGenerateTextDialog(self, std::move(c)), self.data(), [self](std::optional<Script> script) {
            if (!self || !script) return;
            // Moves the shelf to where the new text is listed before reading starts, so it is
            // there when the learner comes back.
            self->filter_.category = shelf_category::imported;
            self->rebuildChips();
            self->reload();
            self->startReading(*script);
        });
    });
}

void ScriptShelfScreen::scheduleStartDialogs() {
    // Called from the constructor and on each change of the offer; once the requested dialogs have
    // been opened, no further timer is started.
    const bool finder = params_.openFinderOnStart && !finderOpened_;
    const bool generator = params_.openGeneratorOnStart && !generatorOpened_;
    if (!finder && !generator) return;
    QPointer<ScriptShelfScreen> self(this);
    // A zero timer waits for the event loop, so no dialog opens from within the constructor.
    // Several timers may be queued, so the conditions are tested again when each one runs.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (self->params_.openFinderOnStart && !self->finderOpened_) {
            // Set before opening, so that another queued timer does not open the finder a second
            // time. One run opens at most one dialog, the finder before the generator.
            self->finderOpened_ = true;
            self->findText();
        } else if (self->params_.openGeneratorOnStart && !self->generatorOpened_ &&
                   self->generationOffered()) {
            // Reached only once generation is offered. Until then the flag stays false, which lets
            // the offer listener try again later.
            self->generatorOpened_ = true;
            self->generateText();
        }
    });
}

void ScriptShelfScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Builds the next page if cards are left, so a list too short to scroll can still grow when
    // the screen is shown.
    buildMoreCards();
}

void ScriptShelfScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Header, chips and list take their texts when they are created, so they are built anew.
        // The loaded data and the filter stay, and the new chips read their state from the filter.
        buildHeader();
        buildChips();
        refilter();
    }
}

}  // namespace tarvello::app
