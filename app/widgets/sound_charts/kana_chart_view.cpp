#include "widgets/sound_charts/kana_chart_view.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/sound_charts/chart_cell.hpp"

namespace tarvello::app {

KanaChartView::KanaChartView(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (config_.header) {
        config_.header->setParent(this);
        layout_->addWidget(config_.header);
        layout_->addSpacing(24);
    }
    rebuild();
}

void KanaChartView::setConfig(Config config) {
    QWidget* oldHeader = config_.header;
    config_ = std::move(config);
    if (config_.header != oldHeader) {
        if (oldHeader) oldHeader->deleteLater();
        while (layout_->count() > 0) delete layout_->takeAt(0);
        if (config_.header) {
            config_.header->setParent(this);
            layout_->addWidget(config_.header);
            layout_->addSpacing(24);
        }
        body_ = nullptr;
    }
    rebuild();
}

QWidget* KanaChartView::cellFor(const QString& kana) const {
    return body_ ? body_->findChild<QWidget*>(QStringLiteral("kana-cell-") + kana) : nullptr;
}

void KanaChartView::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) rebuild();
}

void KanaChartView::rebuild() {
    if (body_) {
        layout_->removeWidget(body_);
        delete body_;
    }
    body_ = new QWidget(this);
    layout_->addWidget(body_);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    const QColor primary = QColor::fromRgba(tokens::tvThemeOf(this).scheme.primary);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(config_.compact ? 4 : 6);
    for (const KanaChartSection& section : kanaChartSections()) {
        auto* title = new QLabel(localizedChartSectionTitle(texts.interfaceTexts(), section.id), body_);
        title->setObjectName(QStringLiteral("kana-section-") + section.id);
        title->setFont(soundChartFont(QStringLiteral("Inter"), 14, QFont::DemiBold));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(palette.inkSoft)));
        column->addWidget(title);
        for (const auto& row : section.rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            for (const std::optional<KanaChartCell>& slot : row) {
                if (!slot) {
                    // An empty slot keeps its share of the width so the columns line up.
                    auto* gap = new QWidget(body_);
                    gap->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                    line->addWidget(gap, 1);
                    continue;
                }
                const KanaChartCell cell = *slot;
                const std::optional<QString> asset = kanaCellAsset(cell, config_.syllableGrid);
                const auto found = config_.progressByUnit.find(cell.kana);
                const KanaUnitProgress* progress =
                    found == config_.progressByUnit.end() ? nullptr : &found->second;
                const KanaCellLook look = kanaCellLook(asset.has_value(), progress);
                ChartCell::Look l;
                l.label = cell.kana;
                l.labelFont = soundChartFont(QStringLiteral("Noto Sans CJK JP"), config_.compact ? 18 : 26,
                                             QFont::Bold);
                l.labelColor = look.ink == KanaCellLook::Ink::primary ? primary
                               : look.ink == KanaCellLook::Ink::text  ? palette.ink
                                                                      : palette.inkSoft;
                if (!config_.compact) {
                    l.secondLine = cell.romaji;
                    l.secondFont = soundChartFont(QStringLiteral("Inter"), 12, QFont::Normal);
                    l.secondColor = palette.inkSoft;
                }
                l.bar = look.barFraction;
                l.barColor = look.mastered ? primary : palette.inkMuted;
                l.trackColor = palette.line;
                l.outline = palette.line;
                if (config_.highlightedUnits.contains(cell.kana)) {
                    l.fill = primary;
                    l.fill.setAlphaF(0.06);
                } else {
                    l.fill = Qt::transparent;
                }
                l.verticalPadding = config_.compact ? 4 : 10;
                auto* w = new ChartCell(l, body_);
                w->setObjectName(QStringLiteral("kana-cell-") + cell.kana);
                if (look.tappable) {
                    w->setAccessibleName(cell.kana + QLatin1Char(' ') + cell.romaji);
                    w->setFocusPolicy(Qt::TabFocus);
                    w->setCursor(Qt::PointingHandCursor);
                    auto tap = config_.onCellTap;
                    auto play = config_.onPlayAsset;
                    const QString path = *asset;
                    w->onTap = [tap, play, cell, path] {
                        if (tap) tap(cell);
                        if (play) play(path);
                    };
                }
                line->addWidget(w, 1);
            }
            column->addLayout(line);
        }
        column->addSpacing(config_.compact ? 8 : 16);
    }
}

}  // namespace tarvello::app
