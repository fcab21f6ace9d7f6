#include "data/content/minimal_pairs.hpp"

#include <QPromise>

#include "data/content/content_assets.hpp"
#include "data/content/content_json.hpp"
#include "data/content/drill_content.hpp"
#include "data/ipa_validation.hpp"

namespace tarvello::app {
namespace {

using content::Json;
using content::optionalText;
using content::quoted;
using content::textOrEmpty;

[[noreturn]] void pairFail(const QString& message) {
    throw MinimalPairFormatError(message.toStdString());
}

// A fraction is dropped, so 1.7 reads as 1 and 0.5 as 0.
bool pairVersionAtLeastOne(const Json& root) {
    const auto version = root.find("version");
    return version != root.end() && version->is_number() && version->get<double>() >= 1.0;
}

MinimalPairItem parsePairItem(const Json& element, const QString& language) {
    if (!element.is_object()) pairFail(QStringLiteral("Minimal-pair item must be an object."));
    MinimalPairItem item{textOrEmpty(element, "left"), textOrEmpty(element, "right"),
                         textOrEmpty(element, "leftIpa"), textOrEmpty(element, "rightIpa")};
    if (item.left.isEmpty() || item.right.isEmpty() || item.leftIpa.isEmpty() || item.rightIpa.isEmpty())
        pairFail(QStringLiteral("Minimal-pair item is missing text or IPA."));
    if (!isIpaTextForLanguage(item.leftIpa, language) || !isIpaTextForLanguage(item.rightIpa, language))
        pairFail(QStringLiteral("Unsupported minimal-pair IPA for ") + quoted(item.left + "/" + item.right) +
                 ".");
    return item;
}

MinimalPairGroup parsePairGroup(const Json& element, const QString& language) {
    if (!element.is_object()) pairFail(QStringLiteral("Minimal-pair group must be an object."));
    const auto members = element.find("members");
    if (members == element.end() || !members->is_array() || members->size() < 2)
        pairFail(QStringLiteral("Minimal-pair group needs at least two members."));
    MinimalPairGroup group;
    QStringList seen;
    bool repeats = false;
    for (const Json& m : *members) {
        if (!m.is_object()) pairFail(QStringLiteral("Minimal-pair member must be an object."));
        MinimalPairMember member{textOrEmpty(m, "text"), textOrEmpty(m, "ipa")};
        if (member.text.isEmpty() || member.ipa.isEmpty())
            pairFail(QStringLiteral("Minimal-pair member is missing text or IPA."));
        if (!isIpaTextForLanguage(member.ipa, language))
            pairFail(QStringLiteral("Unsupported minimal-pair IPA for ") + quoted(member.text) + " (" +
                     member.ipa + ").");
        if (seen.contains(member.text))
            repeats = true;
        else
            seen.append(member.text);
        group.members.append(member);
    }
    if (repeats) pairFail(QStringLiteral("Minimal-pair group repeats a word: ") + seen.join(", ") + ".");
    return group;
}

MinimalPairSet parsePairSet(const Json& element, const QString& catalogLanguage) {
    if (!element.is_object()) pairFail(QStringLiteral("Minimal-pair set must be an object."));
    MinimalPairSet set;
    set.id = textOrEmpty(element, "id");
    const auto pairs = element.find("pairs");
    const auto groups = element.find("groups");
    if (pairs != element.end() && !pairs->is_array())
        pairFail(QStringLiteral("Minimal-pair set ") + quoted(set.id) + " has a non-list \"pairs\".");
    if (groups != element.end() && !groups->is_array())
        pairFail(QStringLiteral("Minimal-pair set ") + quoted(set.id) + " has a non-list \"groups\".");
    set.language = optionalText(element, "language").value_or(catalogLanguage);
    set.axis = textOrEmpty(element, "axis");
    set.level = textOrEmpty(element, "level");
    set.source = textOrEmpty(element, "source");
    set.license = textOrEmpty(element, "license");
    set.status = textOrEmpty(element, "status");
    set.note = textOrEmpty(element, "note");
    const auto contrast = element.find("contrast");
    if (contrast != element.end() && contrast->is_array()) set.contrast = content::stringElements(*contrast);
    const auto kind = element.find("kind");
    set.kind = kind != element.end() && kind->is_string() && kind->get<std::string>() == "length"
                   ? QStringLiteral("length")
                   : QStringLiteral("segment");
    const bool invalid = set.id.isEmpty() || set.axis.isEmpty() || set.level.isEmpty() ||
                         set.source.isEmpty() || set.license.isEmpty() || set.status.isEmpty() ||
                         set.contrast.size() < 2 || (pairs == element.end() && groups == element.end());
    if (invalid) pairFail(QStringLiteral("Invalid minimal-pair set ") + quoted(set.id) + ".");
    if (pairs != element.end())
        for (const Json& item : *pairs) set.pairs.append(parsePairItem(item, catalogLanguage));
    if (groups != element.end())
        for (const Json& group : *groups) set.groups.append(parsePairGroup(group, catalogLanguage));
    return set;
}

}  // namespace

QList<MinimalPairItem> MinimalPairGroup::pairs() const {
    QList<MinimalPairItem> out;
    for (qsizetype i = 0; i < members.size(); ++i)
        for (qsizetype j = i + 1; j < members.size(); ++j)
            out.append({members[i].text, members[j].text, members[i].ipa, members[j].ipa});
    return out;
}

bool MinimalPairSet::isLengthContrast() const {
    if (kind == QLatin1String("length")) return true;
    if (contrast.size() != 2) return false;
    const QString mark(QChar(0x02D0));
    return contrast[0] + mark == contrast[1] || contrast[1] + mark == contrast[0];
}

QList<MinimalPairItem> MinimalPairSet::everyPair() const {
    QList<MinimalPairItem> out = pairs;
    for (const MinimalPairGroup& group : groups) out.append(group.pairs());
    return out;
}

QList<MinimalPairGroup> MinimalPairSet::contrastGroups() const {
    QList<MinimalPairGroup> out;
    for (const MinimalPairItem& pair : pairs)
        out.append({{{pair.left, pair.leftIpa}, {pair.right, pair.rightIpa}}});
    out.append(groups);
    return out;
}

QString minimalPairKey(const QString& setId, int position) {
    return setId + QLatin1Char('#') + QString::number(position);
}

MinimalPairCatalog MinimalPairCatalog::withoutUnavailablePairs(const QSet<QString>& unavailable,
                                                               bool unrenderable) const {
    if (unavailable.isEmpty() && !unrenderable) return *this;
    MinimalPairCatalog out{version, language, {}};
    if (unrenderable) return out;
    for (const MinimalPairSet& set : sets) {
        MinimalPairSet kept = set;
        kept.pairs.clear();
        for (int i = 0; i < set.pairs.size(); ++i)
            if (!unavailable.contains(minimalPairKey(set.id, i))) kept.pairs.append(set.pairs[i]);
        if (!kept.everyPair().isEmpty()) out.sets.append(std::move(kept));
    }
    return out;
}

QList<MinimalPairSet> MinimalPairCatalog::setsForFocusSounds(const QStringList& sounds) const {
    if (sounds.isEmpty()) return sets;
    QList<MinimalPairSet> out;
    for (const MinimalPairSet& set : sets) {
        for (const QString& sound : sounds) {
            if (set.contrast.contains(sound)) {
                out.append(set);
                break;
            }
        }
    }
    return out;
}

QList<MinimalPairSet> MinimalPairCatalog::lengthSets() const {
    QList<MinimalPairSet> out;
    for (const MinimalPairSet& set : sets)
        if (set.isLengthContrast() && !set.everyPair().isEmpty()) out.append(set);
    return out;
}

MinimalPairCatalog parseMinimalPairCatalog(const QByteArray& json, const QString& fallbackLanguage) {
    const Json root = content::decodeJson(json);
    if (!root.is_object()) pairFail(QStringLiteral("Minimal-pair root must be an object."));
    if (!pairVersionAtLeastOne(root)) pairFail(QStringLiteral("Minimal-pair catalog requires version >= 1."));
    MinimalPairCatalog catalog;
    catalog.version = static_cast<int>(root.at("version").get<double>());
    catalog.language = optionalText(root, "language").value_or(fallbackLanguage);
    const auto sets = root.find("sets");
    if (sets == root.end() || !sets->is_array())
        pairFail(QStringLiteral("Minimal-pair catalog requires sets."));
    for (const Json& element : *sets) catalog.sets.append(parsePairSet(element, catalog.language));
    return catalog;
}

TeachingAudioAvailability teachingAudioAvailability(const QByteArray& manifest, const QString& language) {
    const Json root = content::decodeJson(manifest);
    if (!root.is_object()) return {true, {}};
    const std::string lang = drillAssetLanguage(language).toStdString();
    TeachingAudioAvailability out;
    const auto unrenderable = root.find("unrenderable");
    out.unrenderable =
        unrenderable != root.end() && unrenderable->is_object() && unrenderable->contains(lang);
    const auto unavailable = root.find("unavailablePairs");
    if (unavailable != root.end() && unavailable->is_object()) {
        const auto entry = unavailable->find(lang);
        if (entry != unavailable->end() && entry->is_object())
            for (auto it = entry->begin(); it != entry->end(); ++it)
                out.unavailablePairs.insert(QString::fromStdString(it.key()));
    }
    return out;
}

MinimalPairRepository::MinimalPairRepository(QString languageCode, AssetLoader loader)
    : languageCode_(std::move(languageCode)), loader_(loader ? std::move(loader) : contentAssetLoader()) {}

QFuture<MinimalPairCatalog> MinimalPairRepository::load() const {
    QPromise<MinimalPairCatalog> promise;
    promise.start();
    try {
        const QString language = drillAssetLanguage(languageCode_);
        const MinimalPairCatalog catalog = parseMinimalPairCatalog(
            loader_(QStringLiteral("assets/minimal_pairs.") + language + QStringLiteral(".json")), language);
        MinimalPairCatalog shown;
        try {
            const TeachingAudioAvailability audio = teachingAudioAvailability(
                loader_(QStringLiteral("assets/onboarding_examples/manifest.json")), language);
            shown = catalog.withoutUnavailablePairs(audio.unavailablePairs, audio.unrenderable);
        } catch (...) {
            // Without the manifest no pair is known to have its audio.
            shown = catalog.withoutUnavailablePairs({}, true);
        }
        promise.addResult(std::move(shown));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}

OnboardingExampleAudio OnboardingExampleAudio::fromManifestJson(const QByteArray& text) {
    OnboardingExampleAudio out;
    Json root;
    try {
        root = content::decodeJson(text);
    } catch (...) {
        return out;
    }
    if (!root.is_object()) return out;
    const auto entries = root.find("entries");
    if (entries == root.end() || !entries->is_object()) return out;
    for (auto language = entries->begin(); language != entries->end(); ++language) {
        if (!language->is_object()) continue;
        QHash<QString, QString> words;
        for (auto word = language->begin(); word != language->end(); ++word) {
            if (!word->is_object()) continue;
            const auto file = word->find("file");
            if (file == word->end() || !file->is_string() || file->get_ref<const std::string&>().empty())
                continue;
            words.insert(QString::fromStdString(word.key()),
                         QStringLiteral("assets/onboarding_examples/") + content::toQString(*file));
        }
        if (!words.isEmpty()) out.clips.insert(QString::fromStdString(language.key()), words);
    }
    return out;
}

QFuture<OnboardingExampleAudio> OnboardingExampleAudio::load(const AssetLoader& loader) {
    static std::optional<OnboardingExampleAudio> shared;
    if (!shared) {
        try {
            shared = fromManifestJson((loader ? loader : contentAssetLoader())(
                QStringLiteral("assets/onboarding_examples/manifest.json")));
        } catch (...) {
            shared = OnboardingExampleAudio{};
        }
    }
    return QtFuture::makeReadyFuture(*shared);
}

std::optional<QString> OnboardingExampleAudio::assetFor(const QString& language, const QString& word) const {
    const QString lang = language == QLatin1String("en-GB") || language == QLatin1String("en-AU")
                             ? QStringLiteral("en-US")
                             : language;
    const auto words = clips.constFind(lang);
    if (words == clips.constEnd()) return std::nullopt;
    const auto clip = words->constFind(word);
    if (clip == words->constEnd()) return std::nullopt;
    return *clip;
}

}  // namespace tarvello::app
