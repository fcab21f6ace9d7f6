#pragma once

// The script shelf's data: the built-in scripts of the target language joined with the
// learner's own texts (pasted, imported, generated), the starred ids, the category, level,
// starred and search filters, the level groups, the random tongue-twister mix, and storing
// an imported or generated text so that it joins the shelf.

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "data/prosody/scripts/bundled_script.hpp"
#include "services/own_texts/pasted_passage.hpp"
#include "services/own_texts/text_finder.hpp"

namespace tarvello::app {

class ErrorLibrary;
class PastedPassageStore;
class PreferenceStore;

// The loaded shelf: own entries first, then the built-ins in asset order. Empty stands for a
// failed or missing load.
struct ShelfData {
    QList<BundledScript> entries;
    QSet<QString> starred;
};

// The starred script ids, shared by every account and the guest.
class StarredScriptStore {
  public:
    static constexpr const char* kKey = "scriptShelf.starredScriptIds";
    static QSet<QString> load(const PreferenceStore& prefs);
    // Stored as a list in ascending order, replacing the previous one.
    static QFuture<void> save(PreferenceStore& prefs, const QSet<QString>& ids);
};

// The category ids of the shelf's chips ("All" is no category).
namespace shelf_category {
inline const QString imported = QStringLiteral("Imported");
inline const QString twisters = QStringLiteral("Twisters");
inline const QString warmups = QStringLiteral("Warmups");
inline const QString pitches = QStringLiteral("Pitches");
inline const QString standup = QStringLiteral("Standup");
inline const QString newscast = QStringLiteral("Newscast");
inline const QString monologue = QStringLiteral("Monologue");
}  // namespace shelf_category

// A1 … C1: the shelf's level chips and groups; "Other" holds every other label.
const QStringList& shelfLevels();
inline const QString kShelfOtherLevel = QStringLiteral("Other");

struct ShelfFilter {
    std::optional<QString> category;
    bool starredOnly = false;
    std::optional<QString> level;
    QString search;
    bool operator==(const ShelfFilter&) const = default;
};

// Whether a level label covers a level ("B1–B2" covers B1 and B2; "custom" none).
bool shelfLevelMatches(const QString& label, const QString& level);
bool shelfCategoryMatches(const BundledScript& entry, const QString& category);
// The entries that pass every filter, in their loaded order; "diagnostic" entries never do.
QList<BundledScript> filterShelf(const QList<BundledScript>& entries, const QSet<QString>& starred,
                                 const ShelfFilter& filter);

struct ShelfLevelGroup {
    QString level;  // "A1" … "C1" or "Other"
    QList<BundledScript> entries;
};
// Each entry under the first level its label matches, else "Other"; empty groups left out.
QList<ShelfLevelGroup> groupShelf(const QList<BundledScript>& entries);

// A reading of up to `count` shown entries in random order, one blank line between them; none
// when no text results. `title` makes the title from the number taken.
std::optional<Script> twisterMix(const QList<BundledScript>& shown, int count, QRandomGenerator& random,
                                 qint64 nowMs, const std::function<QString(int)>& title);

// Where the shelf's texts come from.
struct ShelfSources {
    std::function<QFuture<QList<BundledScript>>(const QString& languageCode)> loadScripts;
    PastedPassageStore* ownTexts = nullptr;
    PreferenceStore* prefs = nullptr;
};
QFuture<ShelfData> loadShelf(const ShelfSources& sources, const QString& languageCode);

// "imported-{sourceId}-{proposalId}-{ms}".
QString importId(const TextFinderImport& import, qint64 ms);
// The own text an import is stored as: analysed, tagged "imported" and the source, filed in
// "Imported texts", with the source's label, page, licence and the level.
PastedPassage importedPassage(const TextFinderImport& import, const QString& languageCode,
                              const QString& level, const QDateTime& now);
// The own text a generated passage is stored as ("generated-{ms}", folder "Generated texts").
PastedPassage generatedPassage(const QString& title, const QString& text, const QString& languageCode,
                               const QString& level, const QDateTime& now);

// The tokens of the learner's 15 most frequent error words in a language and workspace; any
// failure gives none. The library is closed whenever it was opened.
QFuture<QStringList> loadPracticeTextCommonErrorHints(
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary,
    const std::optional<QString>& languageCode, const std::optional<QString>& workspaceId);

}  // namespace tarvello::app
