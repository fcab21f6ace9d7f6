/*
 * Turns the lexicon's JSON text into lookup tables and keeps one loaded copy for the process.
 * Parsing goes through small helpers that throw with the path of the offending member, so a bad
 * asset fails as a whole. A load parses the text, attaches the pinyin dictionary and fills a
 * function-local slot; the view holder starts that load and publishes its result through a
 * notifier. The slot and the loading flag are plain statics without a lock, so the callers must
 * stay on one thread.
 */
#include "tone/mandarin_lexicon.hpp"

#include <QPromise>
#include <nlohmann/json.hpp>

#include "data/prosody/bundle/prosody_asset_loader.hpp"
#include "data/prosody/records/json_reading.hpp"
#include "tarvello_mandarin_readings/han_script.hpp"

namespace tarvello::app {
namespace {

using Json = nlohmann::ordered_json;  // polyphone contexts keep the asset's order

// The returned reference points into `object`, which must outlive it. `number_float` stands for
// any number here: the parser gives 3 an integer type and 3.0 a float type, and a plain type
// comparison would refuse the first.
const Json& member(const Json& object, const char* key, Json::value_t type, const QString& where) {
    const auto found = object.find(key);
    const bool ok = found != object.end() &&
                    (type == Json::value_t::number_float ? found->is_number() : found->type() == type);
    if (!ok) {
        throw JsonTypeError(where + QStringLiteral(": \"") + QLatin1String(key) +
                            QStringLiteral("\" missing or of the wrong type"));
    }
    return *found;
}

QString textMember(const Json& object, const char* key, const QString& where) {
    return QString::fromStdString(member(object, key, Json::value_t::string, where).get<std::string>());
}

MandarinReading readingOf(const Json& value, const QString& where) {
    if (!value.is_object()) throw JsonTypeError(where + QStringLiteral(" is not an object"));
    const double tone = member(value, "tone", Json::value_t::number_float, where).get<double>();
    return {textMember(value, "pinyin", where), truncateToInt(tone)};
}

// Only an absent key gives null. A key that is present with another type, a JSON null included,
// still throws through `member`.
const Json* optionalMember(const Json& object, const char* key, Json::value_t type, const QString& where) {
    const auto found = object.find(key);
    if (found == object.end()) return nullptr;
    return &member(object, key, type, where);
}

// Handed out by reference so that `loadFromAsset` can fill it; empty until a load has succeeded.
std::shared_ptr<const MandarinLexicon>& loadedLexicon() {
    static std::shared_ptr<const MandarinLexicon> lexicon;
    return lexicon;
}

bool& lexiconLoading() {
    static bool loading = false;
    return loading;
}

}  // namespace

MandarinLexicon MandarinLexicon::fromJsonString(const QByteArray& json) {
    // The last argument turns parse exceptions off: broken text comes back as a discarded value,
    // which the check below reports as a format error.
    const Json root = Json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    const auto version = root.is_object() ? root.find("version") : root.end();
    // The order of these tests matters: `version` may be dereferenced only once it is known not to
    // be the end iterator.
    if (root.is_discarded() || !root.is_object() || version == root.end() || !version->is_number() ||
        truncateToInt(version->get<double>()) != 2) {
        throw MandarinLexiconFormatError();
    }
    MandarinLexicon lexicon;
    const QString top = QStringLiteral("mandarin lexicon");
    lexicon.provider = textMember(root, "provider", top);
    lexicon.providerVersion = textMember(root, "provider_version", top);
    const Json& entries = member(root, "entries", Json::value_t::object, top);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        lexicon.entries.insert(key, readingOf(it.value(), QStringLiteral("entry ") + key));
    }
    if (const Json* polyphones = optionalMember(root, "polyphones", Json::value_t::object, top)) {
        for (auto it = polyphones->begin(); it != polyphones->end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            const QString where = QStringLiteral("polyphone ") + key;
            if (!it.value().is_object()) throw JsonTypeError(where + QStringLiteral(" is not an object"));
            MandarinPolyphoneRule rule;
            // A rule must have `contexts`, though it may be empty; only its `default` may be left
            // out.
            const Json& contexts = member(it.value(), "contexts", Json::value_t::object, where);
            for (auto c = contexts.begin(); c != contexts.end(); ++c) {
                const QString context = QString::fromStdString(c.key());
                rule.contexts.append(
                    {context, readingOf(c.value(), where + QStringLiteral(" context ") + context)});
            }
            if (const Json* fallback = optionalMember(it.value(), "default", Json::value_t::object, where)) {
                rule.defaultReading = readingOf(*fallback, where + QStringLiteral(" default"));
            }
            lexicon.polyphones.insert(key, std::move(rule));
        }
    }
    if (const Json* repeated = optionalMember(root, "reduplication_neutral", Json::value_t::array, top)) {
        for (const Json& character : *repeated) {
            if (!character.is_string())
                throw JsonTypeError(QStringLiteral("reduplication_neutral holds a non-text"));
            lexicon.reduplicationNeutral.insert(QString::fromStdString(character.get<std::string>()));
        }
    }
    return lexicon;
}

// Only the dictionary's address is kept, so it must outlive the returned lexicon and every copy
// made of that.
MandarinLexicon MandarinLexicon::withPronunciation(const MandarinPinyinDictionary& pronunciation) const {
    MandarinLexicon copy = *this;
    copy.dictionary = &pronunciation;
    return copy;
}

AssetLoader MandarinLexicon::defaultLoader() {
    return prosodyAssetLoader();
}

// The future is already finished when it is returned, and an error from the loader or the parser
// travels inside it instead of being thrown here. Once a lexicon is held, `loader` is not called
// again, even if it is a different one.
QFuture<std::shared_ptr<const MandarinLexicon>> MandarinLexicon::loadFromAsset(const AssetLoader& loader) {
    // The asset is small: read on the calling thread, like the other reference assets.
    QPromise<std::shared_ptr<const MandarinLexicon>> promise;
    promise.start();
    try {
        if (!loadedLexicon()) {
            const MandarinLexicon parsed = fromJsonString(loader(QString::fromLatin1(kMandarinLexiconAsset)));
            // Assigned last, after parsing and attaching succeeded, so a throw on the way leaves
            // the slot empty.
            loadedLexicon() = std::make_shared<const MandarinLexicon>(
                parsed.withPronunciation(MandarinPinyinDictionary::instance()));
        }
        promise.addResult(loadedLexicon());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}

// Curated rules are tried first, under each fold variant of the word. The dictionary is asked only
// about a single character, counted in code points because a rare Han character can take two
// QChars.
bool MandarinLexicon::hasPolyphoneRuleFor(const QString& word) const {
    for (const QString& variant : mandarin::hanFoldVariants(word)) {
        if (polyphones.contains(variant)) return true;
    }
    if (dictionary != nullptr && word.toUcs4().size() == 1) return dictionary->isPolyphone(word);
    return false;
}

Notifier<std::shared_ptr<const MandarinLexicon>>& PinyinLexicon::value() {
    static Notifier<std::shared_ptr<const MandarinLexicon>> lexicon;
    return lexicon;
}

void PinyinLexicon::ensureLoaded(const AssetLoader& loader) {
    if (value().value() || lexiconLoading()) return;
    // This must come before the load: the future returned is already finished, so the continuation
    // runs inside the `then` call. Set afterwards, the flag would stay true, and after a failure
    // each later call would return at the check above.
    lexiconLoading() = true;
    MandarinLexicon::loadFromAsset(loader)
        .then([](std::shared_ptr<const MandarinLexicon> lexicon) {
            lexiconLoading() = false;
            value().set(std::move(lexicon));
        })
        .onFailed([] { lexiconLoading() = false; });
}

}  // namespace tarvello::app
