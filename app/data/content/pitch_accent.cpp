#include "data/content/pitch_accent.hpp"

#include <QSet>

#include "data/content/content_assets.hpp"
#include "data/content/content_json.hpp"

namespace tarvello::app {
namespace {

using content::Json;
using content::quoted;
using content::textOrEmpty;

[[noreturn]] void accentFail(const QString& message) {
    throw PitchAccentFormatError(message.toStdString());
}

bool isSmallKana(QChar c) {
    static const QString small = QStringLiteral("ゃゅょぁぃぅぇぉャュョァィゥェォ");
    return small.contains(c);
}

PitchAccentEntry parseAccentEntry(const Json& element) {
    if (!element.is_object()) accentFail(QStringLiteral("Pitch-accent entry must be an object."));
    PitchAccentEntry entry;
    entry.id = textOrEmpty(element, "id");
    entry.word = textOrEmpty(element, "word");
    entry.kana = textOrEmpty(element, "kana");
    entry.particle = textOrEmpty(element, "particle");
    entry.gloss = textOrEmpty(element, "gloss");
    entry.contrastGroup = textOrEmpty(element, "contrastGroup");
    entry.status = textOrEmpty(element, "status");
    entry.pattern = textOrEmpty(element, "pattern");
    (void)content::optionalText(element, "rejectedReason");
    const auto accent = element.find("accentMora");
    const auto count = element.find("moraCount");
    const bool numbers = accent != element.end() && accent->is_number() && count != element.end() &&
                         count->is_number() && count->get<double>() >= 1.0;
    const bool strings = !entry.id.isEmpty() && !entry.word.isEmpty() && !entry.kana.isEmpty() &&
                         !entry.particle.isEmpty() && !entry.gloss.isEmpty() &&
                         !entry.contrastGroup.isEmpty() && !entry.status.isEmpty() &&
                         !entry.pattern.isEmpty();
    if (!numbers || !strings)
        accentFail(QStringLiteral("Invalid pitch-accent entry ") + quoted(entry.id) + ".");
    static const QStringList patterns{"heiban", "atamadaka", "nakadaka", "odaka"};
    if (!patterns.contains(entry.pattern))
        accentFail(QStringLiteral("Unknown pitch pattern ") + quoted(entry.pattern) + " on " +
                   quoted(entry.id) + ".");
    entry.accentMora = static_cast<int>(accent->get<double>());
    const int moraCount = static_cast<int>(count->get<double>());
    const QString implied = impliedPitchPattern(entry.accentMora, moraCount);
    if (entry.pattern != implied)
        accentFail(QStringLiteral("Pitch-accent entry %1 says %2 but accentMora %3 of %4 is %5.")
                       .arg(quoted(entry.id), entry.pattern)
                       .arg(entry.accentMora)
                       .arg(moraCount)
                       .arg(implied));
    return entry;
}

}  // namespace

QStringList splitMorae(const QString& kana) {
    QStringList morae;
    for (const QChar c : kana) {
        if (isSmallKana(c) && !morae.isEmpty())
            morae.last().append(c);
        else
            morae.append(QString(c));
    }
    return morae;
}

QStringList PitchAccentEntry::moraeWithParticle() const {
    QStringList morae = splitMorae(kana);
    morae.append(particle);
    return morae;
}

QList<bool> PitchAccentEntry::pitchShape() const {
    const qsizetype n = splitMorae(kana).size();
    QList<bool> shape;
    for (int i = 1; i <= n; ++i) {
        if (accentMora == 0)
            shape.append(i > 1);
        else if (i == 1)
            shape.append(accentMora == 1);
        else
            shape.append(i <= accentMora);
    }
    shape.append(accentMora == 0);
    return shape;
}

bool PitchAccentGroup::isTrainable() const {
    if (entries.size() < 2) return false;
    QSet<int> accents;
    for (const PitchAccentEntry& entry : entries) {
        if (!entry.isVerified()) return false;
        accents.insert(entry.accentMora);
    }
    return accents.size() >= 2;
}

QList<PitchAccentGroup> PitchAccentCatalog::trainableGroups() const {
    QList<PitchAccentGroup> out;
    for (const PitchAccentGroup& group : groups)
        if (group.isTrainable()) out.append(group);
    return out;
}

QList<PitchAccentEntry> PitchAccentCatalog::verifiedEntries() const {
    QList<PitchAccentEntry> out;
    for (const PitchAccentGroup& group : trainableGroups()) out.append(group.entries);
    return out;
}

QString impliedPitchPattern(int accentMora, int moraCount) {
    if (accentMora == 0) return QStringLiteral("heiban");
    if (accentMora == 1) return QStringLiteral("atamadaka");
    if (accentMora < moraCount) return QStringLiteral("nakadaka");
    return QStringLiteral("odaka");
}

PitchAccentCatalog parsePitchAccentCatalog(const QByteArray& json) {
    const Json root = content::decodeJson(json);
    if (!root.is_object()) accentFail(QStringLiteral("Pitch-accent root must be an object."));
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number() || version->get<double>() < 1.0)
        accentFail(QStringLiteral("Pitch-accent pack requires version >= 1."));
    const auto entries = root.find("entries");
    if (entries == root.end() || !entries->is_array())
        accentFail(QStringLiteral("Pitch-accent pack requires entries."));
    PitchAccentCatalog catalog;
    for (const Json& element : *entries) {
        PitchAccentEntry entry = parseAccentEntry(element);
        auto group = std::find_if(catalog.groups.begin(), catalog.groups.end(),
                                  [&](const PitchAccentGroup& g) { return g.id == entry.contrastGroup; });
        if (group == catalog.groups.end()) {
            catalog.groups.append({entry.contrastGroup, {}});
            group = catalog.groups.end() - 1;
        }
        group->entries.append(std::move(entry));
    }
    for (const char* key : {"language", "source", "license"}) (void)content::optionalText(root, key);
    return catalog;
}

PitchAccentRepository::PitchAccentRepository(QString languageCode, AssetLoader loader)
    : languageCode_(std::move(languageCode)), loader_(loader ? std::move(loader) : contentAssetLoader()) {}

QFuture<PitchAccentCatalog> PitchAccentRepository::load() const {
    PitchAccentCatalog catalog;
    try {
        const QString language = canonicalTargetLanguageCode(languageCode_);
        // The kana-chart fact of the content catalogue: Japanese alone.
        if (language == QLatin1String("ja-JP"))
            catalog = parsePitchAccentCatalog(loader_(QStringLiteral("assets/pitch_accent/pitch_accent.") +
                                                      language + QStringLiteral(".json")));
    } catch (...) {
        catalog = {};
    }
    return QtFuture::makeReadyFuture(catalog);
}

}  // namespace tarvello::app
