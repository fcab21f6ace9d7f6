#include "data/content/syllable_bank.hpp"

#include <QSet>
#include <cmath>

#include "data/content/content_assets.hpp"
#include "data/content/content_json.hpp"

namespace tarvello::app {

using content::Json;

namespace {

const QString kSyllablesManifest = QStringLiteral("assets/syllables/manifest.json");

// A value's text form: a text as it is, a whole number as its decimal digits, null as the empty
// text, anything else as its JSON.
QString textForm(const Json& value) {
    if (value.is_string()) return content::toQString(value);
    if (value.is_null()) return {};
    if (value.is_number_integer() || value.is_number_unsigned()) return QString::fromStdString(value.dump());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
    }
    return QString::fromStdString(value.dump());
}

QString textAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? QString() : textForm(*it);
}

// The trimmed text of the first key's value, else of the second's, else the empty text.
QString stringAt(const Json& object, const char* key, const char* second = nullptr) {
    for (const char* k : {key, second}) {
        if (!k) continue;
        const auto it = object.find(k);
        if (it != object.end() && !it->is_null()) return textForm(*it).trimmed();
    }
    return {};
}

// An array under `key` of `object` as text elements; absent or null: empty; else a type error.
QStringList textArray(const Json& object, const char* key) {
    QStringList out;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return out;
    if (!it->is_array()) throw content::ContentTypeError(key, "an array");
    for (const Json& element : *it) out.append(textForm(element));
    return out;
}

std::optional<SyllableGrid> parseGrid(const QString& language, const Json& value) {
    if (!value.is_object()) return std::nullopt;
    QList<SyllableEntry> entries;
    if (const auto syllables = value.find("syllables"); syllables != value.end() && !syllables->is_null()) {
        if (!syllables->is_array()) throw content::ContentTypeError("syllables", "an array");
        for (const Json& element : *syllables) {
            if (!element.is_object()) continue;
            const auto status = element.find("status");
            if (status == element.end() || !status->is_string() || *status != "verified") continue;
            if (auto entry = SyllableEntry::tryParse(element)) entries.append(std::move(*entry));
        }
    }
    if (entries.isEmpty()) return std::nullopt;
    SyllableGrid grid;
    grid.language = language;
    grid.entries = std::move(entries);
    const auto layout = value.find("grid");
    if (layout != value.end() && !layout->is_null()) {
        if (!layout->is_object()) throw content::ContentTypeError("grid", "an object");
        QSet<QString> used;
        for (const SyllableEntry& e : grid.entries) used.insert(e.row);
        for (const QString& row : textArray(*layout, "rows"))
            if (used.contains(row)) grid.rows.append(row);
        for (const QString& row : textArray(*layout, "extraRows"))
            if (used.contains(row)) grid.extraRows.append(row);
        grid.columns = textArray(*layout, "columns");
    }
    grid.promptMetadata = SyllablePromptMetadata::fromJson(value);
    return grid;
}

std::optional<QHash<QString, SyllableGrid>>& cache() {
    static std::optional<QHash<QString, SyllableGrid>> grids;
    return grids;
}

// A manifest that cannot be read or decoded is no manifest; a type error goes on to the caller.
QHash<QString, SyllableGrid> readManifest(const AssetLoader& loader) {
    QByteArray text;
    try {
        text = (loader ? loader : contentAssetLoader())(kSyllablesManifest);
    } catch (...) {
        return {};
    }
    return parseSyllableManifest(text);
}

}  // namespace

SyllablePromptMetadata SyllablePromptMetadata::fromJson(const Json& language) {
    SyllablePromptMetadata m;
    if (!language.is_object()) return m;
    m.characterName = stringAt(language, "character", "characterName");
    m.personaId = stringAt(language, "personaId", "persona_id");
    if (m.personaId.isEmpty()) m.personaId = stringAt(language, "persona");
    for (const char* key : {"synthesisSeed", "synthesis_seed"}) {
        const auto it = language.find(key);
        if (it == language.end() || it->is_null()) continue;
        if (it->is_number()) {
            const double d = it->get<double>();
            if (std::isfinite(d)) m.synthesisSeed = static_cast<qint64>(std::trunc(d));
        }
        break;
    }
    return m;
}

std::optional<SyllableEntry> SyllableEntry::tryParse(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    SyllableEntry e;
    e.id = textAt(element, "id");
    e.grapheme = textAt(element, "grapheme");
    e.asset = textAt(element, "asset");
    if (e.id.isEmpty() || e.grapheme.isEmpty() || e.asset.isEmpty()) return std::nullopt;
    e.romanization = textAt(element, "romanization");
    e.row = textAt(element, "row");
    e.column = textAt(element, "column");
    e.expectedIpa = textAt(element, "expectedIpa");
    e.consonant = textAt(element, "consonant");
    return e;
}

const SyllableEntry* SyllableGrid::entryAt(const QString& row, const QString& column) const {
    for (const SyllableEntry& e : entries)
        if (e.row == row && e.column == column) return &e;
    return nullptr;
}

const SyllableEntry* SyllableGrid::entryById(const QString& id) const {
    for (const SyllableEntry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

QHash<QString, SyllableGrid> parseSyllableManifest(const QByteArray& text) {
    Json root;
    try {
        root = content::decodeJson(text);
    } catch (const Json::exception&) {
        return {};
    }
    if (!root.is_object()) return {};
    QHash<QString, SyllableGrid> grids;
    const auto languages = root.find("languages");
    if (languages == root.end() || languages->is_null()) return grids;
    if (!languages->is_object()) throw content::ContentTypeError("languages", "an object");
    for (auto it = languages->begin(); it != languages->end(); ++it) {
        const QString language = QString::fromStdString(it.key());
        if (auto grid = parseGrid(language, it.value())) grids.insert(language, std::move(*grid));
    }
    return grids;
}

SyllableBankRepository::SyllableBankRepository(AssetLoader loader) : loader_(std::move(loader)) {}

QFuture<QHash<QString, SyllableGrid>> SyllableBankRepository::loadAll() const {
    if (!loader_ && cache()) return QtFuture::makeReadyFuture(*cache());
    try {
        QHash<QString, SyllableGrid> grids = readManifest(loader_);
        if (!loader_) cache() = grids;
        return QtFuture::makeReadyFuture(std::move(grids));
    } catch (...) {
        return QtFuture::makeExceptionalFuture<QHash<QString, SyllableGrid>>(std::current_exception());
    }
}

QFuture<SyllableGrid> SyllableBankRepository::load(const QString& languageCode) const {
    QString key;
    try {
        key = canonicalTargetLanguageCode(languageCode);
    } catch (...) {
        key = languageCode;
    }
    return loadAll().then(QtFuture::Launch::Sync,
                          [key](const QHash<QString, SyllableGrid>& grids) { return grids.value(key); });
}

void SyllableBankRepository::resetCache() {
    cache().reset();
}

}  // namespace tarvello::app
