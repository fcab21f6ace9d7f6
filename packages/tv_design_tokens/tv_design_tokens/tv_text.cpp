/*
 * Lays out and paints a text label, on one line or wrapped, with optional upper case, line limit
 * and an ellipsis placed between words. A new configuration drops the cached measurements and
 * tells the parent layout, which then asks for the hints; these are computed on demand and kept
 * until the next change. Measuring and painting break lines with the same font, wrap mode and line
 * height, and must stay in step or the text will not fit the height reserved for it. The locale
 * comes from the widget tree and affects both upper-casing and where a text may be cut.
 */
#include "tv_design_tokens/tv_text.hpp"
#include "tv_design_tokens/ui_thread.hpp"
#include "tv_kit_base/sentence_case.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tarvello::app {

ColorRole onSurface() {
    return [](const tokens::TvTheme& t) { return t.scheme.onSurface; };
}
ColorRole onSurfaceVariant() {
    return [](const tokens::TvTheme& t) { return t.scheme.onSurfaceVariant; };
}
ColorRole fixedColor(QRgb argb) {
    return [argb](const tokens::TvTheme&) { return argb; };
}

QLocale textLocaleOf(const QWidget* widget) {
    // Takes the locale of the nearest widget, starting with this one, on which one was set
    // explicitly; without any, the application's default is used.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_SetLocale)) return w->locale();
    return QLocale();
}

TvText::TvText(Config config, QWidget* parent) : QWidget(parent) {
    requireUiThread(this, "constructed", "TvText");
    setConfig(std::move(config));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TvText::setConfig(Config config) {
    // The colour role is a function and cannot be compared: always take the new
    // config and repaint; measure again only when what decides the size changed.
    const bool sameSize = config == config_;
    config_ = std::move(config);
    // Painted text: screen readers (and whole-app tests) read it through the accessible name.
    setAccessibleName(config_.text);
    update();
    if (sameSize) return;
    // The old measurements must go before updateGeometry, or the layout would be answered from the
    // previous text or font.
    measured_ = {};
    font_ = config_.style.font();
    setFont(font_);
    // Wrapped text grows with its lines (a fixed vertical policy would cap it at the
    // one-width hint).
    QSizePolicy policy(config_.elide || config_.wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                       config_.wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(config_.wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

// Works on a copy, because setConfig compares the new configuration with the stored one to see
// whether the size changed.
void TvText::setText(const QString& text) {
    auto c = config_;
    c.text = text;
    setConfig(std::move(c));
}

QString TvText::shownText() const {
    return config_.upperCase ? upperCaseKeepingIpa(config_.text, textLocaleOf(this).bcp47Name())
                             : config_.text;
}

void TvText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    const auto type = event->type();
    // The measured text depends on the locale only through upper-casing. A new parent counts as
    // well, since the locale may be inherited from it.
    if (!config_.upperCase ||
        (type != QEvent::LocaleChange && type != QEvent::LanguageChange && type != QEvent::ParentChange))
        return;
    measured_ = {};
    updateGeometry();
    update();
}

QColor TvText::currentColor() const {
    const auto& theme = tokens::tvThemeOf(this);
    QColor c = tokens::color(config_.color ? config_.color(theme) : theme.scheme.onSurface);
    // The opacity multiplies the colour's own alpha: 0.5 with an opacity of 0.5 gives 0.25.
    c.setAlphaF(c.alphaF() * config_.opacity);
    return c;
}

int TvText::lineHeight() const {
    // A negative value means not measured yet. The larger of the style's line height and the
    // font's height is rounded up, so 19.2 becomes 20.
    if (measured_.lineHeight < 0)
        measured_.lineHeight = static_cast<int>(
            std::ceil(std::max(config_.style.lineHeightPx(), QFontMetricsF(font_).height())));
    return measured_.lineHeight;
}

QSize TvText::sizeHint() const {
    if (measured_.hint) return *measured_.hint;
    const QFontMetricsF fm(font_);
    // Rounding up plus one spare pixel keeps the text from being cut at its own hint: an advance
    // of 100.3 gives 102.
    const int w = static_cast<int>(std::ceil(fm.horizontalAdvance(shownText()))) + 1;
    measured_.hint =
        config_.wrap ? QSize(std::min(w, 480), heightForWidth(std::min(w, 480))) : QSize(w, lineHeight());
    return *measured_.hint;
}

QSize TvText::minimumSizeHint() const {
    // Text that can wrap or be elided may shrink to no width at all; other text insists on its
    // full hint.
    if (config_.elide || config_.wrap) return {0, config_.wrap ? lineHeight() : lineHeight()};
    return sizeHint();
}

int TvText::heightForWidth(int width) const {
    if (!config_.wrap) return lineHeight();
    // A small ring of recent widths, as layouts tend to ask for the same few repeatedly. Once it
    // is full, the entry at next, the oldest, is overwritten.
    for (int i = 0; i < measured_.filled; ++i)
        if (measured_.heights[i].first == width) return measured_.heights[i].second;
    const int height = measuredHeightForWidth(width);
    measured_.heights[measured_.next] = {width, height};
    measured_.next = (measured_.next + 1) % int(measured_.heights.size());
    measured_.filled = std::min(measured_.filled + 1, int(measured_.heights.size()));
    return height;
}

int TvText::measuredHeightForWidth(int width) const {
    QTextLayout layout(shownText(), font_);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // Each line needs its width before the next is created, since that decides where the next
        // one starts. The minimum of 1 keeps a zero or negative width out of the layout.
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    if (config_.maxLines > 0) lines = std::min(lines, config_.maxLines);
    // Empty text still takes up one line.
    return std::max(1, lines) * lineHeight();
}

void TvText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(currentColor());
    const QString text = shownText();
    const int lh = lineHeight();
    if (!config_.wrap) {
        const QString shown =
            config_.elide ? elidedAtWord(QFontMetrics(font_), text, width(), textLocaleOf(this).bcp47Name())
                          : text;
        p.drawText(rect(), static_cast<int>(config_.alignment) | Qt::TextSingleLine, shown);
        return;
    }
    QTextLayout layout(text, font_);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    std::vector<std::pair<int, int>> ranges;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1, width()));
        ranges.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const int count = config_.maxLines > 0 ? std::min<int>(config_.maxLines, ranges.size()) : ranges.size();
    const QFontMetrics fm(font_);
    for (int i = 0; i < count; ++i) {
        QString part = text.mid(ranges[i].first, ranges[i].second);
        const bool last = i == count - 1 && count < static_cast<int>(ranges.size());
        // The last visible line gets all the remaining text, not just its own range, so that it
        // overflows and receives an ellipsis. With maxLines 2 and five lines, that is everything
        // from the second line's start.
        if (last) part = elidedAtWord(fm, text.mid(ranges[i].first), width(), textLocaleOf(this).bcp47Name());
        const QRect r(0, i * lh, width(), lh);
        p.drawText(r, static_cast<int>(config_.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                   part.trimmed());
    }
}

qsizetype TvText::lineBreakAtOrBefore(const QString& text, qsizetype at, const QString& localeName) {
    // Positions at or beyond either end need no search and come back unchanged.
    if (at <= 0 || at >= text.size()) return at;
    // Japanese breaks between its phrases ("単語を|つかむ"), not between any two characters.
    QByteArray name = localeName.toUtf8();
    if (localeName.startsWith(u"ja")) name += "@lw=phrase";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> lines(
        icu::BreakIterator::createLineInstance(icu::Locale(name.constData()), status));
    // Without a break iterator, the cut goes just after the last space before it: "ab cd" at 4
    // gives 3. With no space the result is 0.
    if (U_FAILURE(status) || !lines) return text.lastIndexOf(u' ', at - 1) + 1;
    // ICU and QString both count UTF-16 units, so positions can be passed between them unchanged.
    const icu::UnicodeString whole(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    lines->setText(whole);
    if (lines->isBoundary(int32_t(at))) return at;
    const int32_t before = lines->preceding(int32_t(at));
    return before == icu::BreakIterator::DONE ? 0 : before;
}

QString TvText::elidedAtWord(const QFontMetrics& metrics, const QString& text, int width,
                             const QString& localeName) {
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    const QChar ellipsis(0x2026);
    // Text that fits, or a cut that does not end in an ellipsis, is returned as it is.
    if (cut == text || !cut.endsWith(ellipsis)) return cut;
    qsizetype kept = cut.size() - 1;
    if (kept <= 0 || kept >= text.size()) return cut;
    // A word that ends where the cut falls stays whole before a mark that cannot open a line ("word…"
    // for "word, more").
    const bool wordEnds = text[kept - 1].isLetterOrNumber() && !text[kept].isLetterOrNumber() &&
                          !text[kept].isMark() && !text[kept].isSpace();
    // For "hello world" cut to "hello wor…", kept goes from 9 back to 6; the trailing space is
    // then removed, giving "hello…".
    if (!wordEnds) kept = lineBreakAtOrBefore(text, kept, localeName);
    QString whole = text.left(kept);
    while (!whole.isEmpty() && (whole.back().isSpace() || whole.back() == u'·')) whole.chop(1);
    // Inside a word only where not one word fits whole.
    return whole.isEmpty() ? cut : whole + ellipsis;
}

void TvText::setVisible(bool visible) {
    // The thread check comes before the base call, so it runs before any widget state changes.
    requireUiThread(this, visible ? "shown" : "hidden");
    QWidget::setVisible(visible);
}

}  // namespace tarvello::app
