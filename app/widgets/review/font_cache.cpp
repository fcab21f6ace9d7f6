#include "widgets/review/font_cache.hpp"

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
