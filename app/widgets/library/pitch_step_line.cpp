#include "widgets/library/pitch_step_line.hpp"

#include <QPainter>

#include <algorithm>

#include "widgets/library/library_look.hpp"

namespace tarvello::app {
namespace {

QFont moraFont() {
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setPixelSize(12);
    return f;
}

constexpr int kBarWidth = 14, kBarHeight = 2, kBarMargin = 2, kColumnPad = 2;

}  // namespace

QList<PitchStepLine::Column> PitchStepLine::columnsFor(const PitchAccentEntry& entry) {
    const QStringList morae = entry.moraeWithParticle();
    const QList<bool> shape = entry.pitchShape();
    const qsizetype n = std::min(morae.size(), shape.size());
    QList<Column> out;
    for (qsizetype i = 0; i < n; ++i)
        out.append({morae[i], shape[i], !entry.particle.isEmpty() && i == morae.size() - 1});
    return out;
}

PitchStepLine::PitchStepLine(const PitchAccentEntry& entry, int height, QWidget* parent)
    : QWidget(parent), columns_(columnsFor(entry)), height_(height) {
    setObjectName(QStringLiteral("pitch-step-line"));
    setAccessibleName(entry.kana + entry.particle + QStringLiteral(" ") + entry.pattern);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PitchStepLine::sizeHint() const {
    const QFontMetrics m(moraFont());
    int width = 0;
    for (const Column& c : columns_) width += std::max(kBarWidth, m.horizontalAdvance(c.mora)) + kColumnPad;
    return {width, height_};
}

void PitchStepLine::paintEvent(QPaintEvent*) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    QPainter p(this);
    p.setFont(moraFont());
    const QFontMetrics m(p.font());
    int x = 0;
    for (const Column& c : columns_) {
        const int w = std::max(kBarWidth, m.horizontalAdvance(c.mora));
        // A high mora hangs from the top under its bar; a low one stands on the bottom over it.
        const int barY = c.high ? kBarMargin : height() - kBarMargin - kBarHeight;
        p.fillRect(QRect(x, barY, kBarWidth, kBarHeight), QColor::fromRgba(0xFF16D488));
        const int textY = c.high ? barY + kBarHeight + kBarMargin : barY - kBarMargin - m.height();
        p.setPen(c.particle ? palette.inkSoft : palette.ink);
        p.drawText(QRect(x, textY, w, m.height()), Qt::AlignLeft | Qt::AlignVCenter, c.mora);
        x += w + kColumnPad;
    }
}

}  // namespace tarvello::app
