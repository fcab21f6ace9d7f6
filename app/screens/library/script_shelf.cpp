/*
 * Joins the learner's own texts with the bundled scripts into one list and then filters, groups or
 * mixes that list. loadShelf produces the entries and the starred ids together; filterShelf and
 * groupShelf take them as arguments and return new lists, so the caller owns the state. Category
 * and level matching sit in small predicates that the filter and the grouping use. The remaining
 * functions turn an imported or generated text into a passage ready to be stored, and fetch error
 * words as hints for text generation.
 */
#include "screens/library/script_shelf.hpp"

#include "engine/dao/error_library.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "services/own_texts/paste_text_analyzer.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/prefs/preference_store.hpp"
#include "util/core/future_chain.hpp"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace tarvello::app {

namespace {

// A script belongs to the category when its id contains at least one of the keywords.
struct ShelfCategoryRule {
    QString id;
    QStringList keywords;
};

const QList<ShelfCategoryRule>& shelfCategoryRules() {
    // Being local to the function, the table copies the category ids on the first call, not during
    // static initialisation. Imported has no row because shelfCategoryMatches decides it by entry
    // type.
    static const QList<ShelfCategoryRule> rules{
        {shelf_category::twisters, {"twister"}},
        {shelf_category::warmups, {"warmup"}},
        {shelf_category::pitches, {"pitch", "investor", "elevator"}},
        {shelf_category::standup, {"standup", "weekly"}},
        {shelf_category::newscast, {"newscast"}},
        {shelf_category::monologue, {"monologue"}},
    };
    return rules;
}

bool shelfIdHasKeyword(const QString& id, const QString& category) {
    // The first rule with this category gives the answer. A category without a rule falls through
    // to false.
    for (const ShelfCategoryRule& rule : shelfCategoryRules()) {
        if (rule.id != category) continue;
        // Script ids are matched lower-cased; the keywords are lower case already.
        return std::any_of(rule.keywords.begin(), rule.keywords.end(),
                           [&](const QString& k) { return id.contains(k, Qt::CaseInsensitive); });
    }
    return false;
}

}  // namespace

const QStringList& shelfLevels() {
    // Lowest level first. groupShelf uses the positions as group indexes and lets the first match
    // win, so the order is part of its result.
    static const QStringList levels{"A1", "A2", "B1", "B2", "C1"};
    return levels;
}

QSet<QString> StarredScriptStore::load(const PreferenceStore& prefs) {
    // A key that was never stored reads as no stars, and a repeated id collapses in the set.
    const QStringList stored = prefs.getStringList(QString::fromLatin1(kKey)).value_or(QStringList());
    return QSet<QString>(stored.begin(), stored.end());
}

QFuture<void> StarredScriptStore::save(PreferenceStore& prefs, const QSet<QString>& ids) {
    // A QSet iterates in no fixed order; sorting makes equal sets store equal lists.
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return prefs.setStringList(QString::fromLatin1(kKey), sorted);
}

bool shelfLevelMatches(const QString& label, const QString& level) {
    // A plain substring test with both sides upper-cased, so a label "b1" covers "B1". An empty
    // level would match every label.
    return label.toUpper().contains(level.toUpper());
}

bool shelfCategoryMatches(const BundledScript& entry, const QString& category) {
    // Imported looks at the type alone and a pasted text counts as a pitch whatever its id; the
    // rest goes by the id, so "weekly-update" falls under Standup.
    if (category == shelf_category::imported) return entry.type == u"imported-text";
    if (category == shelf_category::pitches && entry.type == u"user-paste") return true;
    return shelfIdHasKeyword(entry.script.id, category);
}

QList<BundledScript> filterShelf(const QList<BundledScript>& entries, const QSet<QString>& starred,
                                 const ShelfFilter& filter) {
    // A search of blanks only becomes empty and filters nothing.
    const QString query = filter.search.trimmed();
    QList<BundledScript> out;
    out.reserve(entries.size());
    for (const BundledScript& e : entries) {
        if (e.type == u"diagnostic") continue;
        if (filter.starredOnly && !starred.contains(e.script.id)) continue;
        if (filter.category && !shelfCategoryMatches(e, *filter.category)) continue;
        // Pasted texts pass any level filter: with B2 chosen, one labelled "custom" stays in the
        // list, and groupShelf then puts it under "Other".
        if (filter.level && e.type != u"user-paste" && !shelfLevelMatches(e.level, *filter.level)) continue;
        // One hit in the title, the summary or the full text is enough to keep the entry.
        if (!query.isEmpty() && !e.script.title.contains(query, Qt::CaseInsensitive) &&
            !e.summary.contains(query, Qt::CaseInsensitive) &&
            !e.script.text.contains(query, Qt::CaseInsensitive))
            continue;
        out.append(e);
    }
    return out;
}

QList<ShelfLevelGroup> groupShelf(const QList<BundledScript>& entries) {
    QList<ShelfLevelGroup> groups;
    // Creates the groups at indexes 0 to 4 for A1 to C1 and at 5 for "Other", matching the index
    // computed below.
    for (const QString& level : shelfLevels()) groups.append({level, {}});
    groups.append({kShelfOtherLevel, {}});
    for (const BundledScript& e : entries) {
        // Starts at the "Other" index and stops at the first level that matches: "B1–B2" gives 2
        // and lands under B1 only, so an entry is never listed twice.
        qsizetype at = shelfLevels().size();
        for (qsizetype i = 0; i < shelfLevels().size(); ++i)
            if (shelfLevelMatches(e.level, shelfLevels()[i])) {
                at = i;
                break;
            }
        groups[at].entries.append(e);
    }
    // Empty groups go only after filling, since removing them earlier would shift the indexes.
    groups.removeIf([](const ShelfLevelGroup& g) { return g.entries.isEmpty(); });
    return groups;
}

std::optional<Script> twisterMix(const QList<BundledScript>& shown, int count, QRandomGenerator& random,
                                 qint64 nowMs, const std::function<QString(int)>& title) {
    // The shuffle works on a copy, so the shelf keeps its order.
    QList<BundledScript> copy = shown;
    std::shuffle(copy.begin(), copy.end(), random);
    // Asking for 15 with 4 shown takes 4. A count of zero or less, or an empty shelf, ends without
    // a mix.
    const qsizetype taken = std::min<qsizetype>(count, copy.size());
    if (taken <= 0) return std::nullopt;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList pieces;
    for (qsizetype i = 0; i < taken; ++i) {
        // Line breaks inside a text become single spaces, which leaves the blank line between
        // pieces as the only break. Texts of blanks only are dropped.
        QString text = copy[i].script.text.trimmed().replace(spaces, QStringLiteral(" "));
        if (!text.isEmpty()) pieces << text;
    }
    const QString joined = pieces.join(QStringLiteral("\n\n"));
    if (joined.isEmpty()) return std::nullopt;
    return Script(QStringLiteral("twister-mix-%1").arg(nowMs), joined, title(static_cast<int>(taken)));
}

QFuture<ShelfData> loadShelf(const ShelfSources& sources, const QString& languageCode) {
    QObject* context = QCoreApplication::instance();
    auto builtIns = sources.loadScripts ? sources.loadScripts(languageCode)
                                        : QtFuture::makeReadyFuture(QList<BundledScript>());
    // The callbacks below keep these as plain pointers, so both stores must outlive the load.
    PastedPassageStore* store = sources.ownTexts;
    PreferenceStore* prefs = sources.prefs;
    return chainFuture(builtIns, context, [store, prefs, languageCode](QList<BundledScript> scripts) {
        const QSet<QString> starred = prefs ? StarredScriptStore::load(*prefs) : QSet<QString>();
        auto own = store ? store->load() : QtFuture::makeReadyFuture(QList<PastedPassage>());
        // A failed load of the own texts is not handled here but passes to the returned future;
        // the caller decides what a failure shows.
        return own.then([scripts, starred, languageCode](const QList<PastedPassage>& passages) {
            ShelfData data;
            data.starred = starred;
            data.entries.reserve(passages.size() + scripts.size());
            // Archived passages and other languages are left out. The whole code is compared
            // without regard to case: "en-us" equals "en-US", but "en" does not.
            for (const PastedPassage& p : passages)
                if (!p.archived && p.languageCode.compare(languageCode, Qt::CaseInsensitive) == 0)
                    data.entries.append(toBundledScript(p));
            data.entries.append(scripts);
            return data;
        });
    });
}

QString importId(const TextFinderImport& import, qint64 ms) {
    return QStringLiteral("imported-%1-%2-%3").arg(import.proposal.sourceId, import.proposal.id).arg(ms);
}

PastedPassage importedPassage(const TextFinderImport& import, const QString& languageCode,
                              const QString& level, const QDateTime& now) {
    // The id and the analyzer's clock come from the same instant, so the milliseconds in the id
    // agree with the time the analyzer sees.
    const PasteTextAnalyzer analyzer([now] { return now; }, importId(import, now.toMSecsSinceEpoch()));
    const PastedPassage passage = analyzer.analyze(languageCode, import.text, import.proposal.title).passage;
    return passage.copyWith({.folder = QStringLiteral("Imported texts"),
                             .level = level,
                             .license = import.proposal.license,
                             .sourceLabel = import.proposal.sourceLabel,
                             .sourceUrl = import.proposal.pageUrl.toString(),
                             .tags = QStringList{QStringLiteral("imported"), import.proposal.sourceId}});
}

PastedPassage generatedPassage(const QString& title, const QString& text, const QString& languageCode,
                               const QString& level, const QDateTime& now) {
    const PasteTextAnalyzer analyzer([now] { return now; },
                                     QStringLiteral("generated-%1").arg(now.toMSecsSinceEpoch()));
    const PastedPassage passage = analyzer.analyze(languageCode, text, title).passage;
    // Carries the tag "imported" beside "generated". No source page is set, unlike for an import.
    return passage.copyWith({.folder = QStringLiteral("Generated texts"),
                             .level = level,
                             .license = QStringLiteral("On-device generated text"),
                             .sourceLabel = QStringLiteral("Generated"),
                             .tags = QStringList{QStringLiteral("imported"), QStringLiteral("generated")}});
}

QFuture<QStringList> loadPracticeTextCommonErrorHints(
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary,
    const std::optional<QString>& languageCode, const std::optional<QString>& workspaceId) {
    if (!openLibrary) return QtFuture::makeReadyFuture(QStringList());
    const std::optional<std::string> language =
        languageCode ? std::optional<std::string>(languageCode->toStdString()) : std::nullopt;
    const std::optional<std::string> workspace =
        workspaceId ? std::optional<std::string>(workspaceId->toStdString()) : std::nullopt;
    QFuture<std::shared_ptr<ErrorLibrary>> opening;
    // An opener can throw before it returns a future. The failure handlers below see only failed
    // futures, so this case is caught here.
    try {
        opening = openLibrary();
    } catch (...) {
        return QtFuture::makeReadyFuture(QStringList());
    }
    // The query's callbacks hold the shared pointer, which keeps the library alive until the words
    // have arrived. unwrap flattens the nested future, so the last handler also covers an opening
    // that failed.
    return opening
        .then([language, workspace](std::shared_ptr<ErrorLibrary> library) {
            return library->queryTopWords(language, workspace, false, 15)
                .then([library](const std::vector<WordAggregate>& words) {
                    (void)library->close();
                    QStringList tokens;
                    for (const WordAggregate& w : words) tokens << QString::fromStdString(w.token);
                    return tokens;
                })
                .onFailed([library] {
                    (void)library->close();
                    return QStringList();
                });
        })
        .unwrap()
        .onFailed([] { return QStringList(); });
}

}  // namespace tarvello::app
