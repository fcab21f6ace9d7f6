/*
 * Draws the sound catalogue: tiles grouped under section headers, plus the controls, footer and
 * train header around them. A new config for the section flow is matched against the widgets
 * already on screen, so tiles and headers are reused where they fit, and one placing routine then
 * measures or positions them. A tile paints most of itself but leaves the slip line and play
 * button to child widgets. Its painting, child placement and text rows depend on the form and on
 * one shared column calculation, so the slip line must be configured before the column is worked
 * out. Taps, keys and menu choices leave through callbacks held in the configs.
 */
#include "screens/sounds/sound_catalogue_tiles.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "screens/sounds/sound_card_panels.hpp"
#include "widgets/error_formatters.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/legend_items.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/sound_charts/chart_cell.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {
namespace {

// A missing count becomes 0, and a count above the int maximum is held there instead of wrapping
// in the cast.
int clampSlips(std::optional<qint64> slips) {
    return static_cast<int>(std::min<qint64>(slips.value_or(0), std::numeric_limits<int>::max()));
}

// Pixel sizes for one tile form: the outer padding, the side of the glyph box, the starting glyph
// text size and the side of the play button.
struct TileMetrics {
    int pad, box, glyphText, play;
};

TileMetrics metricsFor(SoundTileForm form) {
    switch (form) {
        case SoundTileForm::large:
            return {16, 84, 34, 40};
        case SoundTileForm::medium:
            return {14, 64, 26, 34};
        case SoundTileForm::compact:
            // Compact leaves the switch to share the final return, so a value outside the enum
            // also gets a result. Its play size is 0 because that form shows no button.
            break;
    }
    return {10, 44, 18, 0};
}

// Measures with the painter's current font, so the font must be set before the call or the text is
// cut at the wrong width.
void paintElided(QPainter& p, const QRect& r, const QString& s,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    p.drawText(r, align, TvText::elidedAtWord(p.fontMetrics(), s, r.width()));
}

// A label's colour through its palette: cheaper than a style sheet for the many section headers.
void inkLabel(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

}  // namespace

// Both children must exist before setConfig runs, because it configures them without a null check.
SoundTile::SoundTile(Config config, QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    play_ = new HearItIconButton({.icon = TvIcon::play}, this);
    slipLine_ = new SoundCardSlipLine({}, this);
    // The tile takes the taps and keys; the line only shows.
    slipLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setConfig(std::move(config));
}

void SoundTile::setConfig(Config config) {
    config_ = std::move(config);
    setObjectName(QStringLiteral("sound-tile-") + config_.entry.symbol);
    setAccessibleName(glyphLabel());
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The button's handler keeps its own copy of the callback, so it does not reach back into
    // config_ or the tile when pressed. A tile without onPlay still returns a finished future.
    auto play = config_.onPlay;
    play_->setConfig({.label = texts.soundCardPlaySound(),
                      .onPressed =
                          [play] {
                              if (play) play();
                              return QtFuture::makeReadyFuture();
                          },
                      .icon = TvIcon::play,
                      .key = QStringLiteral("sound-tile-play-") + config_.entry.symbol});
    // No box has size -1, so the next paint fits the glyph again. Without this a new symbol in a
    // box of the same size would keep the font fitted to the old one.
    glyphFor_ = -1;
    refreshSlipLine();
    update();
}

// Pushes count, texts and width to the child line, then places it. It runs on a new config, a
// resize and a language change, since each can alter the line's content or its row.
void SoundTile::refreshSlipLine() {
    // The lambda below holds this shared pointer, which keeps the texts alive for as long as the
    // line may ask for a plural form.
    const auto texts = sharedAppLocalizationsOf(this);
    slipLine_->setConfig(
        {.slipCount = clampSlips(config_.slips),
         .texts = {[texts](int n) { return texts->errorsXSlipsUpper(n); }, texts->errorsNoSlipsYetUpper()},
         .cardWidth = width()});
    // Has to follow the line's setConfig: column() uses the line's size hint to centre the rows,
    // and an old hint would put them off.
    const Column c = column();
    slipLine_->setGeometry(c.left, c.slipTop, c.width, slipLine_->sizeHint().height());
}

// Runs from paintEvent and does its work only when the box size has changed or setConfig has reset
// glyphFor_, so ordinary repaints skip the measuring loop.
void SoundTile::fitGlyph() {
    const TileMetrics m = metricsFor(form());
    if (glyphFor_ == m.box) return;
    glyphFor_ = m.box;
    // Scaled down to fit the box on one line.
    glyphFont_ = soundChartIpaFont(m.glyphText, QFont::DemiBold);
    const QString g = glyphLabel();
    // Keeps 10 pixels of the box free. In a large tile the text starts at 34 pixels and shrinks by
    // 1 until it is at most 74 wide. It stops at 7 pixels even if the text is still wider.
    while (QFontMetrics(glyphFont_).horizontalAdvance(g) > m.box - 10 && glyphFont_.pixelSize() > 7)
        glyphFont_.setPixelSize(glyphFont_.pixelSize() - 1);
}

// Read back from the child line, so it is the text as last configured there and not a second
// formatting of the count.
QString SoundTile::slipLabel() const {
    return slipLine_->text()->config().text;
}

// A role label takes the glyph box when there is one, and subtitle() then shows the symbol between
// slashes. Without a role label the symbol is in the box and the subtitle is the sound's family.
QString SoundTile::glyphLabel() const {
    return config_.roleLabel ? *config_.roleLabel
                             : QLatin1Char('/') + config_.entry.symbol + QLatin1Char('/');
}

QString SoundTile::subtitle() const {
    if (config_.roleLabel) return QLatin1Char('/') + config_.entry.symbol + QLatin1Char('/');
    return soundFamilyDisplay(AppLocalizations::of(this), config_.entry.familyKey, config_.entry.section);
}

// An empty result means there is no such row, and column() and paintEvent both test for it. With
// starter drills on, a count of 0 still has a text of its own, so the row stays.
QString SoundTile::clipLine() const {
    if (!config_.starterDrills) return {};
    const AppLocalizations& texts = AppLocalizations::of(this);
    return config_.clipCount == 0 ? texts.libraryNoStarterDrills()
                                  : texts.libraryStarterDrillsCount(config_.clipCount);
}

void SoundTile::resizeEvent(QResizeEvent*) {
    const SoundTileForm f = form();
    const TileMetrics m = metricsFor(f);
    play_->setVisible(f != SoundTileForm::compact);
    if (f != SoundTileForm::compact) {
        play_->setFixedSize(m.play, m.play);
        // Set against the right padding and centred vertically: a large tile 400 wide puts the
        // button at x = 400 - 16 - 40 = 344.
        play_->move(width() - m.pad - m.play, (height() - m.play) / 2);
    }
    refreshSlipLine();
}

void SoundTile::changeEvent(QEvent* e) {
    // The slip line keeps the texts from its last config and has to be given new ones. The painted
    // rows look theirs up at each paint.
    if (e->type() == QEvent::LanguageChange) refreshSlipLine();
    QWidget::changeEvent(e);
}

// Works out the rows to the right of the glyph box, from top to bottom: clips, slip line,
// subtitle, trend. refreshSlipLine and paintEvent both use it, which keeps the child line in the
// gap left between the painted rows.
SoundTile::Column SoundTile::column() const {
    const SoundTileForm f = form();
    const TileMetrics m = metricsFor(f);
    Column c{};
    c.left = m.pad + m.box + 12;
    // A large tile 400 wide gets left = 16 + 84 + 12 = 112 and right = 400 - 16 - 40 - 10 = 334,
    // so the column is 222 wide. A compact tile has no button to leave room for.
    const int right = f == SoundTileForm::compact ? width() - m.pad : width() - m.pad - m.play - 10;
    // The floor of 10 keeps the width positive on a very narrow tile.
    c.width = std::max(right - c.left, 10);
    const QFontMetrics small(
        soundChartFont(QStringLiteral("Inter"), f == SoundTileForm::large ? 13 : 12, QFont::Normal));
    const int slipHeight = slipLine_->sizeHint().height();
    const int trendHeight = f == SoundTileForm::compact ? 12 : 18;
    const bool clips = f != SoundTileForm::compact && !clipLine().isEmpty();
    // The 4 is the gap of 2 below the slip line and the 2 that paintEvent adds above the trend
    // line. A row added here must also be added to the y steps below, or the block is no longer
    // centred.
    int contentHeight = slipHeight + 4 + trendHeight;
    if (f != SoundTileForm::compact) contentHeight += small.height() + 2;
    if (clips) contentHeight += small.height() + 2;
    int y = (height() - contentHeight) / 2;
    // Set even when there is no clips row. It then equals slipTop, and paintEvent skips the row by
    // the same test.
    c.clipsTop = y;
    if (clips) y += small.height() + 2;
    c.slipTop = y;
    y += slipHeight + 2;
    c.subtitleTop = y;
    if (f != SoundTileForm::compact) y += small.height() + 2;
    c.trendTop = y;
    return c;
}

// Paints from back to front: card, glyph box, dot, glyph, text rows, trend line. The child widgets
// are drawn by Qt on top afterwards.
void SoundTile::paintEvent(QPaintEvent*) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    const SoundTileForm f = form();
    const TileMetrics m = metricsFor(f);
    // The slip line's mark tints the slip dot and the trend line too.
    const QColor slip = QColor::fromRgba(slipLine_->mark().color);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette.line, 1));
    p.setBrush(palette.surface);
    // The half pixel inset centres the 1 pixel outline on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

    // The glyph tile with its slip dot.
    const QRectF box(m.pad, (height() - m.box) / 2.0, m.box, m.box);
    p.setPen(Qt::NoPen);
    p.setBrush(soundGlyphSurface(this));
    p.drawRoundedRect(box, 10, 10);
    p.setBrush(slip);
    p.drawEllipse(QPointF(box.left() + 8, box.top() + 8), 3.5, 3.5);
    // Must come before setFont, since it may replace glyphFont_.
    fitGlyph();
    p.setFont(glyphFont_);
    p.setPen(palette.ink);
    p.drawText(box, Qt::AlignCenter, glyphLabel());

    // The text column; the slip line is a child laid over its row.
    const Column c = column();
    const QFont small =
        soundChartFont(QStringLiteral("Inter"), f == SoundTileForm::large ? 13 : 12, QFont::Normal);
    const int smallHeight = QFontMetrics(small).height();
    const QString clips = clipLine();
    // Set before the rows are drawn because paintElided measures with the painter's font.
    p.setFont(small);
    p.setPen(palette.inkSoft);
    if (f != SoundTileForm::compact && !clips.isEmpty())
        paintElided(p, QRect(c.left, c.clipsTop, c.width, smallHeight), clips);
    if (f != SoundTileForm::compact)
        paintElided(p, QRect(c.left, c.subtitleTop, c.width, smallHeight), subtitle());
    // The trend line across the column (a short one on a compact tile).
    const int trendHeight = f == SoundTileForm::compact ? 12 : 18;
    const double trendWidth = f == SoundTileForm::compact ? std::min(c.width, 64) : c.width;
    // A sound with no trend passes null. The points come back relative to the line's own corner,
    // so they are shifted to the column below.
    const QList<QPointF> points =
        soundTrendPoints(config_.trend ? &*config_.trend : nullptr, QSizeF(trendWidth, trendHeight));
    QPolygonF line;
    for (const QPointF& pt : points) line << pt + QPointF(c.left, c.trendTop + 2);
    p.setPen(QPen(slip, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
}

void SoundTile::mouseReleaseEvent(QMouseEvent* e) {
    // Opening on release lets the learner cancel: a press dragged off the tile and let go outside
    // does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && config_.onOpen)
        config_.onOpen();
}

void SoundTile::keyPressEvent(QKeyEvent* e) {
    // With no onOpen the key goes to the base class, which leaves it for the parent to handle.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Space) && config_.onOpen) return config_.onOpen();
    QWidget::keyPressEvent(e);
}

SoundSectionsFlow::SoundSectionsFlow(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sound-sections"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a parent layout ask heightForWidth, as the number of columns, and so the height,
    // depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setConfig(std::move(config));
}

// Rebuilds the sections from the new config while keeping widgets. Old tiles are pooled by symbol
// and old headers by key and text, the loop takes out what it can reuse, and the leftovers are
// deleted at the end.
void SoundSectionsFlow::setConfig(Config config) {
    config_ = std::move(config);
    // A multi hash, because a symbol may appear in more than one section and each appearance needs
    // its own tile.
    QMultiHash<QString, SoundTile*> pool;
    for (SoundTile* t : tiles_) pool.insert(t->config().entry.symbol, t);
    QHash<QString, QWidget*> headerPool;
    for (const Section& s : sections_)
        headerPool.insert(s.header->property("headerKey").toString(), s.header);
    // Clearing the lists deletes no widgets. The two pools now hold the pointers until they are
    // reused or deleted.
    sections_.clear();
    tiles_.clear();
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    for (const SoundLensSection& section : config_.sections) {
        // A header is kept by its key and its text; only a changed one is made anew.
        const QString title = localizedLensSectionTitle(texts, section.key);
        const QString count = texts.librarySectionSoundsCount(section.entries.size());
        // The count is part of the key, so a section going from 12 to 13 sounds gets a new header
        // while one with the same texts keeps its old one.
        const QString headerKey = section.key + QLatin1Char('|') + title + QLatin1Char('|') + count;
        // Taking the header out of the pool is what saves it from the deletion after the loop.
        QWidget* header = headerPool.take(headerKey);
        if (!header) {
            header = new QWidget(this);
            header->setObjectName(QStringLiteral("sound-section-") + section.key);
            header->setProperty("headerKey", headerKey);
            auto* row = new QHBoxLayout(header);
            row->setContentsMargins(0, 0, 0, 0);
            auto* titleLabel = new QLabel(title, header);
            titleLabel->setObjectName(QStringLiteral("sound-section-title"));
            titleLabel->setFont(soundChartFont(QStringLiteral("Inter"), 18, QFont::Bold));
            inkLabel(titleLabel, palette.ink);
            auto* countLabel = new QLabel(count, header);
            countLabel->setFont(soundChartFont(QStringLiteral("JetBrains Mono"), 11, QFont::DemiBold));
            inkLabel(countLabel, palette.inkMuted);
            row->addWidget(titleLabel);
            row->addStretch(1);
            row->addWidget(countLabel);
        }
        Section s{header, {}};
        for (const PhonemeInventoryEntry& e : section.entries) {
            SoundTile::Config t;
            t.entry = e;
            if (config_.lens == SoundLensId::pinyinRole) t.roleLabel = pinyinRoleLabel(e.symbol);
            const auto starter = config_.starterCounts.find(e.symbol);
            const int starters = starter == config_.starterCounts.end() ? 0 : starter->second;
            // A starter count of 2 or more wins; otherwise the catalogue's sentences are counted.
            // With 5 sentences in the catalogue, a starter count of 3 gives 3, while 1 or none
            // gives 5. The catalogue is asked for the drill target, or the symbol when that is
            // empty.
            t.clipCount = starters >= 2
                              ? starters
                              : static_cast<int>(
                                    config_.catalog
                                        .drillSentencesFor(e.drillTarget.isEmpty() ? e.symbol : e.drillTarget)
                                        .size());
            t.starterDrills = config_.starterDrills;
            // A symbol missing from the map leaves the slips unset, which the tile shows as 0. A
            // missing trend stays unset in the same way.
            if (auto it = config_.slips.find(e.symbol); it != config_.slips.end()) t.slips = it->second;
            if (auto it = config_.trends.find(e.symbol); it != config_.trends.end()) t.trend = it->second;
            // The handlers capture copies of the callback and the entry, so they stay valid after
            // config_ is replaced.
            auto open = config_.onOpen;
            auto play = config_.onPlay;
            t.onOpen = [open, e] {
                if (open) open(e);
            };
            t.onPlay = [play, e] {
                if (play) play(e);
            };
            SoundTile* tile = nullptr;
            if (auto it = pool.find(e.symbol); it != pool.end()) {
                tile = it.value();
                // Removed at once so that a second entry with the same symbol cannot be given this
                // tile too.
                pool.erase(it);
            }
            if (tile)
                tile->setConfig(std::move(t));
            else
                tile = new SoundTile(std::move(t), this);
            // A child made after its parent is already visible stays hidden until shown. The
            // headers are shown below for the same reason.
            tile->show();
            s.tiles << tile;
            tiles_ << tile;
        }
        sections_ << s;
    }
    // Only widgets that no new section took are left in the pools by now, so this has to wait
    // until the loop is done.
    for (SoundTile* unused : pool) delete unused;
    for (QWidget* unused : headerPool) delete unused;
    for (const Section& s : sections_) s.header->show();
    // Tells the parent layout that the height may have changed. The placing that follows is still
    // needed, because no resize event comes if the size stays the same.
    updateGeometry();
    (void)place(width(), true);
}

// Returns the first match in section order, or null when the symbol has no tile. Later tiles of a
// repeated symbol are not reached.
SoundTile* SoundSectionsFlow::tileFor(const QString& symbol) const {
    for (SoundTile* t : tiles_)
        if (t->config().entry.symbol == symbol) return t;
    return nullptr;
}

// Walks the sections and returns the total height, moving the widgets only when apply is set.
// Measuring and placing share this code so that the height given to the layout matches what is
// laid out.
int SoundSectionsFlow::place(int width, bool apply) const {
    const SoundTileGrid g = soundTileGridFor(width);
    int y = 0;
    for (const Section& s : sections_) {
        const int h = s.header->sizeHint().height();
        if (apply) s.header->setGeometry(0, y, width, h);
        y += h + 12;
        for (int i = 0; i < s.tiles.size(); ++i) {
            // Tiles fill row by row: with 3 columns, index 4 lands in column 1 of row 1, both
            // counted from 0.
            const int col = i % g.columns;
            const int row = i / g.columns;
            if (apply)
                s.tiles[i]->setGeometry(qRound(col * (g.tileWidth + g.gap)),
                                        qRound(y + row * (g.tileHeight + g.gap)), qRound(g.tileWidth),
                                        g.tileHeight);
        }
        // Rounds up, so 7 tiles in 3 columns take (7 + 2) / 3 = 3 rows.
        const int rows = (static_cast<int>(s.tiles.size()) + g.columns - 1) / g.columns;
        // Gaps lie only between rows: 3 rows take 3 tile heights and 2 gaps. A section without
        // tiles adds nothing here but keeps its header and spacing.
        y += rows > 0 ? qRound(rows * g.tileHeight + (rows - 1) * g.gap) : 0;
        y += 28;
    }
    return y;
}

int SoundSectionsFlow::heightForWidth(int width) const {
    return place(width, false);
}

// Uses a nominal width of 800. The real height comes from heightForWidth once the width is known.
QSize SoundSectionsFlow::sizeHint() const {
    return {800, place(800, false)};
}

void SoundSectionsFlow::resizeEvent(QResizeEvent*) {
    (void)place(width(), true);
}

// Offers the same lenses either as one popup menu or as a wrapping row of buttons. The new widget
// is a child of the parent, and the caller has to place it.
QWidget* makeSoundLensControl(QWidget* parent, const QList<SoundLensId>& offered, SoundLensId current,
                              bool menu, std::function<void(SoundLensId)> onChange) {
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const QList<SoundLensId> lenses = lensControlLenses(offered);
    if (menu) {
        return new TvPopupButton(
            {.itemBuilder =
                 [lenses, &texts] {
                     std::vector<TvPopupItem> items;
                     // The lens travels through the menu as its integer value, and onSelected
                     // casts it back.
                     for (SoundLensId l : lenses)
                         items.push_back({localizedLensTitle(texts, l), static_cast<int>(l)});
                     return items;
                 },
             .onSelected =
                 [onChange](const QVariant& v) {
                     if (onChange) onChange(static_cast<SoundLensId>(v.toInt()));
                 },
             .label = texts.libraryLensView(localizedLensTitle(texts, current)),
             .kind = TvButtonKind::outline,
             .size = TvButtonSize::sm,
             .key = QStringLiteral("sound-lens-menu")},
            parent);
    }
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("sound-lens-buttons"));
    auto* flow = new FlowLayout(box, 6, 6, false);
    flow->setContentsMargins(0, 0, 0, 0);
    for (SoundLensId l : lenses) {
        const bool on = l == current;
        // The button of the current lens gets a handler that does nothing, so pressing it again
        // does not report a change.
        flow->addWidget(
            new TvButton({.onPressed = on ? std::function<void()>([] {}) : [onChange, l] { onChange(l); },
                          .label = localizedLensTitle(texts, l),
                          .kind = on ? TvButtonKind::primary : TvButtonKind::outline,
                          .size = TvButtonSize::sm,
                          .shrinkWrap = true,
                          .key = QStringLiteral("sound-lens-%1").arg(static_cast<int>(l))},
                         box));
    }
    return box;
}

QString soundFilterChipLabel(const AppLocalizations& texts, const std::optional<QString>& selected) {
    const QString all = texts.librarySoundsFilterAllFamilies();
    if (!selected) return all;
    // Keeps the part of the all-families text before its first dot and puts the section's title
    // after it. "Filter · All families" with a section titled "Vowels" would give "Filter ·
    // Vowels". A text without a dot is kept whole.
    return all.section(QStringLiteral("·"), 0, 0).trimmed() + QStringLiteral(" · ") +
           localizedLensSectionTitle(texts, *selected);
}

QWidget* makeSoundFilterChip(QWidget* parent, const QStringList& keys, const std::optional<QString>& selected,
                             std::function<void(std::optional<QString>)> onChange) {
    return new TvPopupButton(
        soundFilterChipConfig(AppLocalizations::of(parent), keys, selected, std::move(onChange)), parent);
}

TvPopupButton::Config soundFilterChipConfig(const AppLocalizations& texts, const QStringList& keys,
                                            const std::optional<QString>& selected,
                                            std::function<void(std::optional<QString>)> onChange) {
    // A selected key that is not among the offered ones is shown as no selection. Only the label
    // changes; onChange is not called.
    const std::optional<QString> shown = selected && keys.contains(*selected) ? selected : std::nullopt;
    return TvPopupButton::Config(
        {.itemBuilder =
             [keys, &texts] {
                 std::vector<TvPopupItem> items;
                 // The first item carries a marker value, which onSelected turns into "no filter".
                 // The other items carry their section key.
                 items.push_back({texts.librarySoundsFilterAllFamilies(), kAllSectionsValue});
                 for (const QString& k : keys) items.push_back({localizedLensSectionTitle(texts, k), k});
                 return items;
             },
         .onSelected =
             [onChange](const QVariant& v) {
                 const QString key = v.toString();
                 // An empty value is neither the marker nor a key, so it is ignored and the
                 // current filter stays.
                 if (!onChange) return;
                 if (key == kAllSectionsValue)
                     onChange(std::nullopt);
                 else if (!key.isEmpty())
                     onChange(key);
             },
         .label = soundFilterChipLabel(texts, shown),
         .kind = TvButtonKind::outline,
         .size = TvButtonSize::sm,
         .enabled = !keys.isEmpty(),
         .key = QStringLiteral("sound-filter")});
}

SoundCatalogueFooter::SoundCatalogueFooter(const QString& languageName, int phonemes, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sound-catalogue-footer"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LibraryPalette& palette = LibraryPalette::of(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(16);
    auto* name = new QLabel(texts.librarySoundsHeaderPhonemes(languageName, phonemes), this);
    name->setObjectName(QStringLiteral("sound-catalogue-footer-phonemes"));
    name->setFont(soundChartFont(QStringLiteral("Inter"), 12, QFont::DemiBold));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(palette.ink)));
    // In a phone-width window the name takes two lines rather than pushing the legend out.
    name->setWordWrap(true);
    row->addWidget(name, 1);
    row->addStretch(1);
    // The colours come from slipMark for sample counts of 20, 6 and 0, so the legend follows that
    // function if its colours change.
    const std::pair<QRgb, QString> legend[] = {{slipMark(20).color, texts.librarySoundsLegendNeedsWork()},
                                               {slipMark(6).color, texts.librarySoundsLegendClose()},
                                               {slipMark(0).color, texts.librarySoundsLegendSolid()}};
    for (const auto& [color, text] : legend) {
        auto* dot = new QLabel(QStringLiteral("●"), this);
        dot->setStyleSheet(
            QStringLiteral("color: %1; font-size: 10px;").arg(libraryCss(QColor::fromRgba(color))));
        auto* l = new QLabel(text, this);
        l->setFont(soundChartFont(QStringLiteral("Inter"), 12, QFont::Normal));
        l->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(palette.inkSoft)));
        auto* item = new QHBoxLayout;
        item->setSpacing(5);
        item->addWidget(dot);
        item->addWidget(l);
        row->addLayout(item);
    }
}

void SoundCatalogueFooter::paintEvent(QPaintEvent*) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    QPainter p(this);
    QColor bg = palette.background;
    // Slightly translucent, so a trace of what lies behind the footer shows through. The palette
    // is read at each paint, unlike the label colours, which are set once in the constructor.
    bg.setAlphaF(0.96);
    p.fillRect(rect(), bg);
    p.setPen(QPen(palette.line, 1));
    p.drawLine(0, 0, width(), 0);
}

// Builds a centred title, subtitle and start button as a child of the parent. The key is passed to
// the button so that it can be told apart from others, and onStart is moved into it.
QWidget* makeSoundTrainHeader(QWidget* parent, const QString& title, const QString& subtitle,
                              const QString& cta, const QString& key, std::function<void()> onStart) {
    const LibraryPalette& palette = LibraryPalette::of(parent);
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);
    auto* t = new QLabel(title, box);
    t->setAlignment(Qt::AlignHCenter);
    t->setWordWrap(true);
    t->setFont(soundChartFont(QStringLiteral("Inter"), 24, QFont::Bold));
    t->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(palette.ink)));
    col->addWidget(t);
    auto* s = new QLabel(subtitle, box);
    s->setAlignment(Qt::AlignHCenter);
    s->setWordWrap(true);
    s->setFont(soundChartFont(QStringLiteral("Inter"), 14, QFont::Normal));
    s->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(palette.inkSoft)));
    col->addWidget(s);
    // The centre alignment keeps the button at its own width; without it the column would give it
    // the full width.
    col->addWidget(new TvButton({.onPressed = std::move(onStart),
                                 .label = cta,
                                 .kind = TvButtonKind::primary,
                                 .size = TvButtonSize::md,
                                 .prefixIcon = TvIcon::play,
                                 .shrinkWrap = true,
                                 .key = key},
                                box),
                   0, Qt::AlignHCenter);
    return box;
}

}  // namespace tarvello::app
