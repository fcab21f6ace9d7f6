#include "widgets/take_history/history_list.hpp"

#include <algorithm>

#include "data/language_registry.hpp"

namespace tarvello::app {

namespace {

QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

QLatin1String captureModeName(CaptureMode mode) {
    switch (mode) {
        case CaptureMode::freeSpeech:
            return QLatin1String("freeSpeech");
        case CaptureMode::scriptReading:
            return QLatin1String("scriptReading");
        case CaptureMode::overlay:
            return QLatin1String("overlay");
        case CaptureMode::drill:
            return QLatin1String("drill");
    }
    return QLatin1String("");
}

bool sameCapture(const Capture& a, const Capture& b) {
    return a.id ? a.id == b.id : a == b;
}

template <class Keep>
CapturesByDay filterDays(const CapturesByDay& days, Keep keep) {
    CapturesByDay out;
    out.reserve(days.size());
    for (const auto& [day, captures] : days) {
        std::vector<Capture> kept;
        for (const Capture& c : captures) {
            if (keep(c)) kept.push_back(c);
        }
        out.emplace_back(day, std::move(kept));  // an emptied day vanishes in pagination
    }
    return out;
}

}  // namespace

std::vector<Capture> capturesNewestFirst(const CapturesByDay& days) {
    std::vector<const std::pair<QDateTime, std::vector<Capture>>*> order;
    order.reserve(days.size());
    std::size_t total = 0;
    for (const auto& d : days) {
        order.push_back(&d);
        total += d.second.size();
    }
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first > b->first; });
    std::vector<Capture> out;
    out.reserve(total);
    for (const auto* d : order) {
        const auto from = out.size();
        out.insert(out.end(), d->second.begin(), d->second.end());
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                         [](const Capture& a, const Capture& b) { return a.startedAt > b.startedAt; });
    }
    return out;
}

namespace {

// The page arithmetic; `at(i)` gives the i-th take of the newest-first list.
template <class At>
HistoryPage pageOf(int n, int pageIndex, At at) {
    if (n == 0) return {};
    HistoryPage page;
    page.total = n;
    page.pageCount = (n - 1) / kHistoryPageSize + 1;
    page.pageIndex = std::clamp(pageIndex, 0, page.pageCount - 1);
    page.start = page.pageIndex * kHistoryPageSize;
    page.end = std::min(page.start + kHistoryPageSize, n);
    std::vector<Capture> shown;
    shown.reserve(static_cast<std::size_t>(page.end - page.start));
    for (int i = page.start; i < page.end; ++i) shown.push_back(at(i));
    page.days = groupCapturesByDay(shown);
    return page;
}

}  // namespace

HistoryPage paginateHistory(const CapturesByDay& days, int pageIndex) {
    const std::vector<Capture> all = capturesNewestFirst(days);
    return pageOf(static_cast<int>(all.size()), pageIndex, [&](int i) -> const Capture& { return all[i]; });
}

std::optional<Capture> selectedVisibleIn(const std::optional<Capture>& selected, const CapturesByDay& days) {
    if (selected) {
        for (const auto& [day, captures] : days) {
            for (const Capture& c : captures) {
                if (sameCapture(*selected, c)) return c;
            }
        }
    }
    for (const auto& [day, captures] : days) {
        if (!captures.empty()) return captures.front();
    }
    return std::nullopt;
}

namespace {

// The lower-cased texts a search looks in, one line each.
QString searchText(const Capture& c) {
    const QString started =
        c.startedAt.isValid() ? c.startedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                              : QString();
    const QString fields[] = {
        QString::fromStdString(c.title), text(c.l1Code), text(c.l2Code), text(c.sourceMode),
        captureModeName(c.captureMode),  started};
    QStringList lines;
    for (const QString& f : fields) lines << f.toLower();
    return lines.join(QLatin1Char('\n'));
}

bool searchTextMatches(const QString& haystack, const QString& lowerQuery) {
    // A query never matches across two fields.
    if (lowerQuery.contains(QLatin1Char('\n'))) return false;
    return haystack.contains(lowerQuery);
}

}  // namespace

bool captureMatchesSearch(const Capture& c, const QString& lowerQuery) {
    return searchTextMatches(searchText(c), lowerQuery);
}

CapturesByDay filterBySearch(const CapturesByDay& days, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return days;
    return filterDays(days, [&](const Capture& c) { return captureMatchesSearch(c, q); });
}

QString canonicalHistoryLanguageCode(const QString& code) {
    if (!LanguageRegistry::isLoaded()) return code.trimmed();
    return canonicalTargetLanguageCode(LanguageRegistry::instance(), code);
}

std::map<QString, int> historyLanguageCounts(const CapturesByDay& days) {
    std::map<QString, int> counts;
    for (const auto& [day, captures] : days) {
        for (const Capture& c : captures) {
            const QString code = text(c.l2Code).trimmed();
            if (!code.isEmpty()) ++counts[canonicalHistoryLanguageCode(code)];
        }
    }
    return counts;
}

std::optional<QString> filterKeyLanguageCode(const QString& key) {
    static const QString prefix = QStringLiteral("language:");
    if (!key.startsWith(prefix)) return std::nullopt;
    return key.mid(prefix.size());
}

QString validHistoryFilterKey(const QString& key, const std::map<QString, int>& counts) {
    if (key == QLatin1String("current") || key == QLatin1String("all")) return key;
    if (const auto code = filterKeyLanguageCode(key);
        code && counts.contains(canonicalHistoryLanguageCode(*code))) {
        return key;
    }
    return QStringLiteral("current");
}

QString effectiveHistoryFilterKey(const QString& storedKey, const std::map<QString, int>& counts) {
    if (counts.size() < 2) return QStringLiteral("all");
    return validHistoryFilterKey(storedKey, counts);
}

namespace {

// The normalised canonical language a filter key keeps; none keeps every take.
std::optional<QString> wantedLanguage(const QString& filterKey, const QString& currentLanguage) {
    if (filterKey == QLatin1String("all")) return std::nullopt;
    const QString chosen = filterKey == QLatin1String("current")
                               ? currentLanguage
                               : filterKeyLanguageCode(filterKey).value_or(QString());
    if (chosen.trimmed().isEmpty()) return std::nullopt;
    return LanguageRegistry::normalize(canonicalHistoryLanguageCode(chosen));
}

QString takeLanguage(const Capture& c) {
    return LanguageRegistry::normalize(canonicalHistoryLanguageCode(text(c.l2Code)));
}

}  // namespace

CapturesByDay filterByLanguage(const CapturesByDay& days, const QString& filterKey,
                               const QString& currentLanguage) {
    const auto wanted = wantedLanguage(filterKey, currentLanguage);
    if (!wanted) return days;
    return filterDays(days, [&](const Capture& c) { return takeLanguage(c) == *wanted; });
}

HistoryList::HistoryList(CapturesByDay days) : days_(std::move(days)), counts_(historyLanguageCounts(days_)) {
    // Sorted once per load; a view change only filters these and copies the 20 shown.
    std::vector<const Capture*> ordered;
    std::vector<std::pair<QDateTime, const std::vector<Capture>*>> order;
    for (const auto& [day, captures] : days_) order.emplace_back(day, &captures);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [day, captures] : order) {
        const auto from = ordered.size();
        for (const Capture& c : *captures) ordered.push_back(&c);
        std::stable_sort(ordered.begin() + static_cast<std::ptrdiff_t>(from), ordered.end(),
                         [](const Capture* a, const Capture* b) { return a->startedAt > b->startedAt; });
    }
    newestFirst_.reserve(ordered.size());
    for (const Capture* c : ordered) newestFirst_.push_back({c, takeLanguage(*c)});
}

HistoryPage HistoryList::page(const HistoryView& view) const {
    const auto wanted =
        wantedLanguage(effectiveHistoryFilterKey(view.filterKey, counts_), view.currentLanguage);
    const QString query = view.searchQuery.trimmed().toLower();
    if (!wanted && query.isEmpty()) {
        return pageOf(static_cast<int>(newestFirst_.size()), view.pageIndex,
                      [&](int i) -> const Capture& { return *newestFirst_[i].capture; });
    }
    if (!query.isEmpty() && searchTexts_.empty()) {
        // Built on the first search only: writing every take's local time is the costly part.
        searchTexts_.reserve(newestFirst_.size());
        for (const Entry& e : newestFirst_) searchTexts_.push_back(searchText(*e.capture));
    }
    std::vector<const Capture*> kept;
    for (std::size_t i = 0; i < newestFirst_.size(); ++i) {
        const Entry& e = newestFirst_[i];
        if (wanted && e.language != *wanted) continue;
        if (!query.isEmpty() && !searchTextMatches(searchTexts_[i], query)) continue;
        kept.push_back(e.capture);
    }
    return pageOf(static_cast<int>(kept.size()), view.pageIndex,
                  [&](int i) -> const Capture& { return *kept[i]; });
}

CapturesByDay historyDaysFrom(const std::vector<CaptureDay>& groups) {
    CapturesByDay days;
    days.reserve(groups.size());
    for (const CaptureDay& g : groups) days.emplace_back(g.day, g.captures);
    return days;
}

}  // namespace tarvello::app
