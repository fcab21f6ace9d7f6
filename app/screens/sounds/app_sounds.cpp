/*
 * Fills a SoundsServices with callbacks that open the error library and the sound drill, count
 * starter syllables, launch kana, pinyin and starter exercises, and speak a word. The three
 * launches share launchKind, which turns a kind id into an exercise spec. The callbacks hold
 * pointers to the messenger, account and launcher table, so those must outlive the returned
 * services.
 */
#include "screens/sounds/app_sounds.hpp"

#include "engine/dao/error_library.hpp"
#include "screens/sound_drill/app_drill.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/exercise_kind.hpp"
#include "services/exercises/exercise_plan.hpp"
#include "services/exercises/syllable_sets.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

QFuture<ExerciseOutcome> launchKind(QWidget* context, const QString& kindId, const QStringList& targets,
                                    const ExerciseLaunchers& launchers) {
    const std::optional<ExerciseKind> kind = exerciseKindById(kindId);
    // An unknown id comes back as a finished future with unavailable, so callers need no separate
    // error path.
    if (!kind) return QtFuture::makeReadyFuture(ExerciseOutcome::unavailable);
    ExerciseSpec spec = ExerciseSpec::standalone(*kind);
    spec.targetPhonemes = targets;
    return launchExerciseSpec(context, spec, launchers, {.askForConfiguration = false});
}

}  // namespace

SoundsServicesPtr appSoundsServices(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                                    SettingsStore* settings, const ExerciseLaunchers& launchers) {
    auto s = std::make_shared<SoundsServices>();
    channels::BinaryMessenger* host = &messenger;
    const ActiveAccount* acc = &account;
    const ExerciseLaunchers* table = &launchers;
    s->settings = settings;
    s->openLibrary = [host, acc] { return ErrorLibrary::open(*acc, *host); };
    s->openDrill = [host, acc, settings](QWidget* context, const QString& phoneme,
                                         const DrillCatalog& catalog, int startIndex) {
        openAppSoundDrill(context, *host, *acc, settings, phoneme, catalog, startIndex);
    };
    s->launchKana = [table](QWidget* context) {
        return launchKind(context, QStringLiteral("kana.chart"), {}, *table);
    };
    s->launchPinyin = [table](QWidget* context, const std::optional<SoundBank>&) {
        // The sound bank is ignored: the chart launches with no targets.
        return launchKind(context, QStringLiteral("pinyin.chart"), {}, *table);
    };
    s->starterCount = [](const QString& language, const QStringList& focus) {
        // result() waits for the load, so the future returned is already finished; a load or count
        // that throws gives 0.
        try {
            return QtFuture::makeReadyFuture(
                starterSyllableCount(SyllableBankRepository().load(language).result(), focus));
        } catch (...) {
            return QtFuture::makeReadyFuture(0);
        }
    };
    s->launchStarters = [table](QWidget* context, const QStringList& focus) {
        return launchKind(context, QStringLiteral("sound.starter"), focus, *table);
    };
    // A pitch-accent word through the drill's voice, kept alive until it has played.
    s->speak = [host, acc](const QString& language, const QString& text) {
        auto tts = std::shared_ptr<DrillTts>(appDrillServices(*host, *acc).makeTts(language));
        // A language without a voice gives a finished future, so the caller sees silence rather
        // than an error.
        if (!tts) return QtFuture::makeReadyFuture();
        // The application is the context, so the continuation does not depend on a screen staying
        // open.
        return thenOn(tts->speak(text, QStringLiteral("pitch-accent"), 1.0), QCoreApplication::instance(),
                      [tts](QFuture<void>) {});
    };
    return s;
}

}  // namespace tarvello::app
