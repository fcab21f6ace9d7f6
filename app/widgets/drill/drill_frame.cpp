/*
 * Paints the drill card and styles its captions, looking up LibraryPalette from the widget itself
 * so that colours come from the tree it stands in. The card does this at each paint; the caption
 * copies the colour into its own palette and so has to look again when it is polished, shown or
 * given another parent. The box for an unavailable lane fixes its colours when it is made, so a
 * new theme needs a new box.
 */
#include "widgets/drill/drill_frame.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

ExerciseCard::ExerciseCard(QWidget* content, QMargins padding, QWidget* parent)
    : QWidget(parent), content_(content) {
    setObjectName(QStringLiteral("exercise-card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    // Null content gives an empty card; otherwise the layout makes the card the content's parent
    // and owner.
    if (content_) layout->addWidget(content_);
}

void ExerciseCard::paintEvent(QPaintEvent*) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel in on each side, the 1-wide outline centred on this path stays inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, palette.surface);
    p.setPen(QPen(palette.line, 1));
    p.drawPath(path);
}

ExerciseEyebrow::ExerciseEyebrow(const QString& caption, QWidget* parent, bool upperCase)
    : QLabel(parent), caption_(caption), upperCase_(upperCase) {
    setObjectName(QStringLiteral("exercise-eyebrow"));
    recase();
    QFont f(tokens::kFamilyMono);
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(10);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    setFont(f);
    restyle();
}

bool ExerciseEyebrow::event(QEvent* event) {
    // The palette is read where the caption is drawn, so it follows the theme of its window.
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show ||
        event->type() == QEvent::ParentChange)
        restyle();
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LocaleChange) recase();
    return QLabel::event(event);
}

// Starts from caption_, not from the text shown, since capitals can't be turned back and a new
// locale may need others: Turkish writes i as İ.
void ExerciseEyebrow::recase() {
    setText(upperCase_ ? upperCaseKeepingIpa(caption_, textLocaleOf(this).bcp47Name()) : caption_);
}

// setPalette sends PaletteChange, which event() doesn't act on, so this can't call itself.
void ExerciseEyebrow::restyle() {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, LibraryPalette::of(this).inkMuted);
    setPalette(pal);
}

QLabel* drillLaneUnavailable(const QString& label, QWidget* parent) {
    const LibraryPalette& palette = LibraryPalette::of(parent);
    auto* box = new QLabel(
        label + QStringLiteral(" · ") + AppLocalizations::of(parent).wordCoachNativeUnavailable(), parent);
    box->setObjectName(QStringLiteral("drill-lane-unavailable"));
    box->setWordWrap(true);
    box->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:10px;padding:18px;"
                                      "font-family:'JetBrains Mono';font-size:12px;font-weight:700;")
                           .arg(libraryCss(palette.inkMuted), libraryCss(palette.sunken)));
    return box;
}

}  // namespace tarvello::app
