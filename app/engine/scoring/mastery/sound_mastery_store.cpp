#include "engine/scoring/mastery/sound_mastery_store.hpp"

#include <QCoreApplication>

namespace tarvello::app {

std::string SoundMasteryStore::keyForLanguage(const QString& language) {
    return "sound_mastery." + language.toStdString();
}

QFuture<std::map<QString, SoundMastery>> SoundMasteryStore::load(const QString& language) {
    return library_->queryAppPreference(keyForLanguage(language))
        .then([](const std::optional<AppPreferenceRow>& row) {
            std::map<QString, SoundMastery> out;
            if (!row || !row->value || !row->value->is_object()) return out;
            for (const auto& [phoneme, value] : row->value->items())
                if (value.is_object()) out[QString::fromStdString(phoneme)] = SoundMastery::fromJson(value);
            return out;
        });
}

QFuture<void> SoundMasteryStore::save(const QString& language,
                                      const std::map<QString, SoundMastery>& mastery) {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    for (const auto& [phoneme, m] : mastery) value[phoneme.toStdString()] = m.toJson();
    return library_->setAppPreference(keyForLanguage(language), value);
}

QFuture<void> SoundMasteryStore::merge(const QString& language,
                                       const std::map<QString, SoundMastery>& mastery) {
    // Read and write happen one after the other on the UI thread; callers await each update.
    auto library = library_;
    return load(language)
        .then(QCoreApplication::instance(),
              [library, language, mastery](std::map<QString, SoundMastery> stored) {
                  for (const auto& [phoneme, m] : mastery) stored[phoneme] = m;
                  return SoundMasteryStore(library).save(language, stored);
              })
        .unwrap();
}

}  // namespace tarvello::app
