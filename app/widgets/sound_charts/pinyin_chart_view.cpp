#include "widgets/sound_charts/pinyin_chart_view.hpp"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <chrono>

#include "l10n/app_localizations.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/sound_charts/chart_cell.hpp"

namespace tarvello::app {
namespace {

QWidget* pinyinIContextBlock(QWidget* parent, const AppLocalizations& texts, const LibraryPalette& palette,
                             bool compact) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("pinyin-i-context-reference"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#pinyin-i-context-reference { background: %1; border: 1px solid %2; "
                                      "border-radius: 12px; }")
                           .arg(libraryCss(palette.surfaceAlt), libraryCss(palette.line)));
    auto* col = new QVBoxLayout(box);
    const int pad = compact ? 8 : 14;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(compact ? 2 : 4);
    auto* title = new QLabel(texts.pinyinIContextTitle(), box);
    title->setFont(soundChartFont(QStringLiteral("Inter"), compact ? 12 : 14, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(libraryCss(palette.ink)));
    col->addWidget(title);
    const std::pair<const char*, const char*> lines[] = {
        {"yi", "/i/"}, {"zi · ci · si", "/ɹ̩/"}, {"zhi · chi · shi · ri", "/ɻ̩/"}};
    for (const auto& [spellings, sound] : lines) {
        auto* l = new QLabel(
            QString::fromUtf8(spellings) + QStringLiteral("  ·  ") + QString::fromUtf8(sound), box);
        QFont f = soundChartIpaFont(compact ? 11 : 12);
        f.setStyleHint(QFont::Monospace);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(libraryCss(palette.inkSoft)));
        col->addWidget(l);
    }
    return box;
}

}  // namespace

PinyinChartView::PinyinChartView(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

void PinyinChartView::setConfig(Config config) {
    if (config_.header && config_.header != config.header) config_.header->deleteLater();
    config_ = std::move(config);
    rebuild();
}

QWidget* PinyinChartView::cellFor(const QString& unitId) const {
    return findChild<QWidget*>(QStringLiteral("pinyin-cell-") + unitId);
}

void PinyinChartView::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) rebuild();
}

void PinyinChartView::rebuild() {
    for (const Block& b : blocks_) {
        if (b.widget && b.widget != config_.header) delete b.widget;
        for (const auto& row : b.rows)
            for (QWidget* w : row) delete w;
    }
    blocks_.clear();
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    const bool compact = config_.compact;
    const FsrsTime now =
        config_.now
            ? config_.now()
            : std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    if (config_.header) {
        config_.header->setParent(this);
        config_.header->show();
        blocks_.push_back({config_.header, 0, {}, 24});
    }
    const SoundBank* bank = config_.soundBank ? &*config_.soundBank : nullptr;
    for (const PinyinChartSection& section : pinyinChartSections()) {
        auto* title = new QLabel(localizedChartSectionTitle(texts.interfaceTexts(), section.id), this);
        title->setObjectName(QStringLiteral("pinyin-section-") + section.id);
        title->setFont(soundChartFont(QStringLiteral("Inter"), compact ? 11 : 20,
                                      compact ? QFont::ExtraBold : QFont::Bold));
        title->setStyleSheet(
            QStringLiteral("color: %1;").arg(libraryCss(compact ? palette.inkMuted : palette.ink)));
        title->show();
        blocks_.push_back({title, 0, {}, 8});
        Block grid;
        grid.columns = section.columns;
        grid.gapAfter = compact ? 10 : 20;
        for (const auto& row : section.rows) {
            QList<QWidget*> cells;
            for (const std::optional<PinyinChartCell>& slot : row) {
                if (!slot) {
                    cells << nullptr;
                    continue;
                }
                const PinyinChartCell cell = *slot;
                const std::optional<QString> asset = pinyinCellAsset(cell, bank);
                const auto found = config_.progressByUnit.find(cell.unitId);
                const PinyinUnitProgress* progress =
                    found == config_.progressByUnit.end() ? nullptr : &found->second;
                const bool highlighted = config_.highlightedUnits.contains(cell.unitId);
                ChartCell::Look l;
                l.label = cell.pinyin;
                l.labelFont =
                    soundChartIpaFont(compact ? 15 : 20, highlighted ? QFont::ExtraBold : QFont::DemiBold);
                l.labelColor = asset ? palette.ink : palette.inkMuted;
                if (!compact) {
                    const std::optional<QString> asIn = cell.asIn();
                    l.secondLine = asIn ? texts.libraryChartAsIn(*asIn) : pinyinCellDescription(texts, cell);
                    QFont f = soundChartIpaFont(11);
                    f.setStyleHint(QFont::Monospace);
                    l.secondFont = f;
                    l.secondColor = palette.inkMuted;
                }
                if (const auto bar = pinyinBarLook(progress, now)) {
                    l.bar = bar->fraction;
                    l.barColor = bar->color;
                }
                l.trackColor = palette.line;
                l.outline = palette.line;
                l.fill = palette.surface;
                l.verticalPadding = compact ? 5 : 10;
                auto* w = new ChartCell(l, this);
                w->setObjectName(QStringLiteral("pinyin-cell-") + cell.unitId);
                if (!asset) {
                    w->setToolTip(texts.libraryChartNoAudio());
                } else {
                    w->setCursor(Qt::PointingHandCursor);
                    w->setFocusPolicy(Qt::TabFocus);
                    w->setAccessibleName(cell.pinyin);
                    auto tap = config_.onCellTap;
                    auto play = config_.onPlayAsset;
                    const QString path = *asset;
                    w->onTap = [tap, play, cell, path] {
                        if (tap)
                            tap(cell);
                        else if (play)
                            play(path);
                    };
                    if (cell.phoneme && config_.onOpenPhoneme) {
                        auto open = config_.onOpenPhoneme;
                        const QString phoneme = *cell.phoneme;
                        w->onLongPress = [open, phoneme] { open(phoneme); };
                    }
                }
                w->show();
                cells << w;
            }
            grid.rows << cells;
        }
        blocks_.push_back(grid);
        if (section.id == QLatin1String("Finals")) {
            QWidget* box = pinyinIContextBlock(this, texts, palette, compact);
            box->show();
            blocks_.back().gapAfter = 12;
            blocks_.push_back({box, 0, {}, compact ? 10 : 20});
        }
    }
    updateGeometry();
    place(width());
}

int PinyinChartView::placeAt(int width, bool apply) const {
    int y = 0;
    for (const Block& b : blocks_) {
        if (b.widget) {
            const int h = b.widget->hasHeightForWidth() ? b.widget->heightForWidth(width)
                                                        : b.widget->sizeHint().height();
            if (apply) b.widget->setGeometry(0, y, width, h);
            y += h + b.gapAfter;
            continue;
        }
        const PinyinGridMetrics m = pinyinGridMetrics(width, b.columns, config_.compact);
        for (const auto& row : b.rows) {
            int rowHeight = 0;
            double x = 0;
            for (QWidget* cell : row) {
                if (cell) {
                    const int h = cell->sizeHint().height();
                    rowHeight = std::max(rowHeight, h);
                    if (apply) cell->setGeometry(qRound(x), y, qRound(m.cellWidth), h);
                }
                x += m.cellWidth + m.gap;
            }
            y += rowHeight + qRound(m.gap);
        }
        y += b.gapAfter;
    }
    return y;
}

void PinyinChartView::place(int width) {
    (void)placeAt(width, true);
}

int PinyinChartView::heightForWidth(int width) const {
    return placeAt(width, false);
}

void PinyinChartView::resizeEvent(QResizeEvent*) {
    place(width());
}

}  // namespace tarvello::app
