#pragma once

// One app preference row per target language, "sound_mastery.<language>", holding a JSON
// object of phoneme → SoundMastery.

#include <QFuture>
#include <QString>

#include <map>
#include <memory>
#include <string>

#include "engine/dao/error_library.hpp"
#include "engine/scoring/diagnostic.hpp"

namespace tarvello::app {

class SoundMasteryStore {
  public:
    explicit SoundMasteryStore(std::shared_ptr<ErrorLibrary> library) : library_(std::move(library)) {}

    static std::string keyForLanguage(const QString& language);

    // Empty when nothing is stored or the value is not an object; members that are not objects
    // are skipped; a member of the wrong type fails the read.
    QFuture<std::map<QString, SoundMastery>> load(const QString& language);
    // Replaces the language's stored set.
    QFuture<void> save(const QString& language, const std::map<QString, SoundMastery>& mastery);
    // Sets the given sounds and keeps every other stored sound as it was.
    QFuture<void> merge(const QString& language, const std::map<QString, SoundMastery>& mastery);

  private:
    std::shared_ptr<ErrorLibrary> library_;
};

}  // namespace tarvello::app
