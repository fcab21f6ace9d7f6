#pragma once
// What the sound card and the sounds catalogue reach outside themselves: the learner's database,
// the clip player, the feature flags, the content assets and the practice they start. The App
// fills it once (appSoundsServices); tests give fakes.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "data/content/drill_content.hpp"
#include "data/content/sound_bank.hpp"
#include "data/language_registry.hpp"
#include "services/exercises/exercise_dispatch.hpp"

class QWidget;

namespace tarvello::app {

class ErrorLibrary;
class HistoryAudioPlayer;
class SettingsStore;

struct SoundsServices {
    SettingsStore* settings = nullptr;
    // A fresh handle on the learner's database; each use closes its own handle.
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    // The player of clips (5 s stall timeout); none: the App's take player.
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;
    // An app-configuration flag; none: the loaded configuration's.
    std::function<bool(const QString& feature)> featureEnabled;
    // Where the content assets are read from; none: the App's compiled-in assets.
    AssetLoader assets;
    // Pushes a page over `context` inside the shell (none: the shell's navigator under its
    // active destination) and pops the page a widget is on.
    std::function<void(QWidget* context, QWidget* page)> pushPage;
    std::function<void(QWidget* page)> popPage;
    // The sound drill of `phoneme` from the sentence at `startIndex`; none: no drill can start.
    std::function<void(QWidget* context, const QString& phoneme, const DrillCatalog& catalog, int startIndex)>
        openDrill;
    // The syllable-bank starter set of a focus, counted and run; none: the language has no bank.
    std::function<QFuture<int>(const QString& language, const QStringList& focus)> starterCount;
    std::function<QFuture<ExerciseOutcome>(QWidget* context, const QStringList& focus)> launchStarters;
    // Kana and pinyin training; each completes when the learner is back.
    std::function<QFuture<ExerciseOutcome>(QWidget* context)> launchKana;
    std::function<QFuture<ExerciseOutcome>(QWidget* context, const std::optional<SoundBank>& bank)>
        launchPinyin;
    // Speaks a text in a language through the engine's voice; completes when it has played.
    std::function<QFuture<void>(const QString& language, const QString& text)> speak;

    bool isFeatureEnabled(const QString& feature) const;
    AssetLoader assetLoader() const;
    std::unique_ptr<HistoryAudioPlayer> player() const;
    void push(QWidget* context, QWidget* page) const;
    void pop(QWidget* page) const;
};

using SoundsServicesPtr = std::shared_ptr<const SoundsServices>;

inline const QString kStarterDrillsFlag = QStringLiteral("soundCard.starterDrills");
inline const QString kWorkbenchFlag = QStringLiteral("library.workbench");

}  // namespace tarvello::app
