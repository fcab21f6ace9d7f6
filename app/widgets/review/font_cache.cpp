#include "widgets/review/font_cache.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tarvello::app {

double CachedFont::width(const QString& text) const {
    if (const auto it = widths_.constFind(text); it != widths_.constEnd()) return *it;
    if (widths_.size() > 20000) widths_.clear();
    const double w = metrics.horizontalAdvance(text);
    widths_.insert(text, w);
    return w;
}

const QStaticText& CachedFont::staticText(const QString& text) const {
    if (const auto it = texts_.constFind(text); it != texts_.constEnd()) return *it;
    if (texts_.size() > 4000) texts_.clear();
    QStaticText t(text);
    t.setTextFormat(Qt::PlainText);
    t.prepare(QTransform(), font);
    return *texts_.insert(text, std::move(t));
}

std::shared_ptr<const QTextLayout> CachedFont::layout(const QString& text) const {
    if (const auto it = layouts_.constFind(text); it != layouts_.constEnd()) return *it;
    // A few long takes' worth of runs; emptied rather than aged, as the other caches here.
    if (layouts_.size() > 4000) layouts_.clear();
    auto made = std::make_shared<QTextLayout>(text, font);
    made->setCacheEnabled(true);
    made->beginLayout();
    made->createLine();
    made->endLayout();
    return *layouts_.insert(text, std::move(made));
}

double CachedFont::layoutWidth(const QString& text) const {
    const auto made = layout(text);
    return made->lineCount() > 0 ? made->lineAt(0).horizontalAdvance() : 0;
}

namespace {

// A character whose shaping depends on its neighbours only through pair kerning.
bool pairShaped(QChar c) {
    if (c.isSurrogate() || c.isNonCharacter() || c.isSpace() || c.unicode() < 0x20) return false;
    switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
    }
    switch (c.script()) {
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Common:
            return true;
        default:
            return false;
    }
}

}  // namespace

double CachedFont::shapedWidth(const QString& text) const {
    QTextLayout made(text, font);
    made.beginLayout();
    const QTextLine line = made.createLine();
    made.endLayout();
    return line.isValid() ? line.horizontalAdvance() : 0;
}

double CachedFont::advance(const QString& text) const {
    if (text.isEmpty()) return 0;
    // A take repeats its words: each is summed once.
    if (const auto it = advances_.constFind(text); it != advances_.constEnd()) return *it;
    if (advances_.size() > 20000) advances_.clear();
    if (text.size() > 64 || !std::all_of(text.begin(), text.end(), pairShaped))
        return *advances_.insert(text, layoutWidth(text));
    if (charAdvances_.size() > 4000) charAdvances_.clear();
    if (pairKerning_.size() > 20000) pairKerning_.clear();
    auto single = [this](QChar c) {
        if (const auto it = charAdvances_.constFind(c.unicode()); it != charAdvances_.constEnd()) return *it;
        return *charAdvances_.insert(c.unicode(), shapedWidth(QString(c)));
    };
    double w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        w += single(text[i]);
        if (i == 0) continue;
        const quint32 key = (quint32(text[i - 1].unicode()) << 16) | text[i].unicode();
        auto it = pairKerning_.constFind(key);
        if (it == pairKerning_.constEnd())
            it = pairKerning_.insert(key,
                                     shapedWidth(text.mid(i - 1, 2)) - single(text[i - 1]) - single(text[i]));
        w += *it;
    }
    return *advances_.insert(text, w);
}

const CachedFont& cachedFont(const tokens::TvTextStyle& style) {
    // Few styles are ever in use at once; a short list searched in order is enough. Entries
    // live as long as the process: a painter holds one while it looks up the next.
    static std::vector<std::pair<tokens::TvTextStyle, std::unique_ptr<CachedFont>>> cache;
    for (const auto& [key, font] : cache)
        if (key == style) return *font;
    QFont font = style.font();
    cache.emplace_back(style, std::make_unique<CachedFont>(font));
    return *cache.back().second;
}

}  // namespace tarvello::app
