/*
 * Builds the pitch accent chart as one column of labels and wrapping rows of cards, thrown away
 * and built again from the stored config when the config, the language or the palette changes. The
 * entries from the catalog are split by pattern in the order of kPatternOrder, and a pattern
 * without entries gets no heading. Each card holds its own entry and callback, so a tap goes from
 * the card straight to the host. Whether a card is selected is settled when it is built, so a host
 * shows a new selection by calling setConfig again.
 */
#include "widgets/sound_charts/pitch_accent_chart_view.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "l10n/app_localizations.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/sound_charts/chart_cell.hpp"

namespace tarvello::app {
namespace {

// The last return stands for odaka and for any other name. rebuild() passes only names from
// kPatternOrder, so a pattern added there needs a branch here or it gets the odaka text.
QString patternDescription(const AppLocalizations& texts, const QString& pattern) {
    if (pattern == QLatin1String("heiban")) return texts.libraryPitchAccentHeiban();
    if (pattern == QLatin1String("atamadaka")) return texts.libraryPitchAccentAtamadaka();
    if (pattern == QLatin1String("nakadaka")) return texts.libraryPitchAccentNakadaka();
    return texts.libraryPitchAccentOdaka();
}

class PitchCard final : public QWidget {
  public:
    PitchCard(const PitchAccentEntry& entry, bool selected,
              std::function<void(const PitchAccentEntry&)> onSelect, QWidget* parent)
        : QWidget(parent), entry_(entry), selected_(selected), onSelect_(std::move(onSelect)) {
        setObjectName(QStringLiteral("pitch-accent-card-") + entry.id);
        // The width is fixed, so with 12 pixels of margin on each side the text has 168 - 24 = 144
        // pixels. The gloss cut below repeats these numbers and must change with them.
        setFixedWidth(168);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(entry.word + entry.particle);
        const LibraryPalette& palette = LibraryPalette::of(parent);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 10, 12, 10);
        col->setSpacing(6);
        auto* word = new QLabel(entry.word + entry.particle, this);
        word->setFont(soundChartFont(QStringLiteral("Noto Sans CJK JP"), 20, QFont::DemiBold));
        word->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(palette.ink)));
        col->addWidget(word);
        col->addWidget(new PitchStepLine(entry, 26, this));
        auto* gloss = new QLabel(this);
        gloss->setWordWrap(true);
        gloss->setFont(soundChartFont(QStringLiteral("Inter"), 12, QFont::Normal));
        // Measured with the font just set on the label, so setFont must come first. The budget is
        // two lines of 144 pixels, 288 in all, less two average characters for the space lost
        // where the line wraps: at 6 pixels a character that leaves 276.
        const QFontMetrics fm(gloss->font());
        // At most two lines, cut with an ellipsis.
        const QString two = TvText::elidedAtWord(fm, entry.gloss, 2 * (168 - 24) - fm.averageCharWidth() * 2);
        gloss->setText(two);
        // Caps the label at two lines and 2 spare pixels, so a gloss that still wraps to a third
        // line cannot make the card taller.
        gloss->setMaximumHeight(fm.lineSpacing() * 2 + 2);
        gloss->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(palette.inkSoft)));
        col->addWidget(gloss);
    }
    bool isSelected() const { return selected_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette.line, 1));
        p.setBrush(selected_ ? palette.surfaceAlt : palette.surface);
        // The half-pixel inset keeps the 1 pixel outline inside the widget, since a pen is centred
        // on the path it draws.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    // The tap counts on release and only inside the card, so a press dragged off the card selects
    // nothing. Without a callback it does nothing.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onSelect_)
            onSelect_(entry_);
    }

  private:
    PitchAccentEntry entry_;
    bool selected_;
    std::function<void(const PitchAccentEntry&)> onSelect_;
};

}  // namespace

PitchAccentChartView::PitchAccentChartView(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    // Must exist before rebuild(), which puts body_ into it. It stays for the life of the view
    // while body_ is replaced.
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void PitchAccentChartView::setConfig(Config config) {
    config_ = std::move(config);
    rebuild();
}

// Texts and colours are fixed in the labels when they are built, so a new language or palette
// shows only after a rebuild.
void PitchAccentChartView::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) rebuild();
}

void PitchAccentChartView::rebuild() {
    // Null on the first call, from the constructor. Deleting body_ also deletes its labels and
    // cards, so a pointer to one of them does not outlive a rebuild.
    if (body_) {
        layout_->removeWidget(body_);
        delete body_;
    }
    body_ = new QWidget(this);
    layout_->addWidget(body_);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const auto label = [&](const QString& text, int size, int weight, const QColor& color, bool centred,
                           const QString& key = {}) {
        auto* l = new QLabel(text, body_);
        l->setWordWrap(true);
        if (centred) l->setAlignment(Qt::AlignHCenter);
        l->setFont(soundChartFont(QStringLiteral("Inter"), size, weight));
        l->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(color)));
        if (!key.isEmpty()) l->setObjectName(key);
        col->addWidget(l);
        return l;
    };
    label(texts.libraryPitchAccentTitle(), 24, QFont::Bold, palette.ink, true,
          QStringLiteral("pitch-accent-title"));
    label(texts.libraryPitchAccentSubtitle(), 14, QFont::Normal, palette.inkSoft, true);
    label(texts.libraryPitchAccentByEar(), 13, QFont::Normal, palette.inkMuted, true,
          QStringLiteral("pitch-accent-no-verdict"));
    const QList<PitchAccentEntry> shown = config_.catalog.verifiedEntries();
    for (const QString& pattern : kPatternOrder) {
        QList<PitchAccentEntry> entries;
        // Keeps the catalog's order within a pattern. An entry whose pattern is not in
        // kPatternOrder matches no pass and is not shown.
        for (const PitchAccentEntry& e : shown)
            if (e.pattern == pattern) entries << e;
        if (entries.isEmpty()) continue;
        col->addSpacing(12);
        // The heading is the pattern's own name, the same in every language; only the description
        // under it is translated.
        label(pattern, 18, QFont::Bold, palette.ink, false,
              QStringLiteral("pitch-accent-section-") + pattern);
        label(patternDescription(texts, pattern), 13, QFont::Normal, palette.inkSoft, false);
        auto* wrap = new QWidget(body_);
        auto* flow = new FlowLayout(wrap, 8, 8, false);
        flow->setContentsMargins(0, 0, 0, 0);
        // The selected id is optional and is tested before it is read; without one no card is
        // selected.
        for (const PitchAccentEntry& e : entries)
            flow->addWidget(new PitchCard(e, config_.selectedEntryId && *config_.selectedEntryId == e.id,
                                          config_.onSelectEntry, wrap));
        col->addWidget(wrap);
    }
    // Takes up spare height at the bottom so the sections stay together at the top.
    col->addStretch(1);
}

}  // namespace tarvello::app
