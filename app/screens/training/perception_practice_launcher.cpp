/*
 * Builds a day's listening questions and runs them as a practice session.
 * launchPerceptionPractice() loads the set, then hands the session runner a builder that creates
 * the screen and ties its callbacks to the session host, turning answers into attempts. Loading is
 * asynchronous, and its failures end as an empty set, which the launcher reports as unavailable.
 * The preview goes through the same loader and seed function, so its choices come from the same
 * kind of set as the session's.
 */
#include "screens/training/perception_practice_launcher.hpp"

#include <QPointer>

#include "data/content/minimal_pairs.hpp"
#include "data/content/pitch_accent.hpp"
#include "screens/home/shell_env.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/training/perception_practice_screen.hpp"
#include "util/core/then_on.hpp"
#include "widgets/word_coach/sequential_reference_player.hpp"

namespace tarvello::app {
namespace {

// Adapts the sequential reference player to the interface the practice screens play through. Calls
// are forwarded to the player; the adapter adds the notifier that the player reports its renders
// to.
class EnginePerceptionAudio final : public PerceptionAudio {
  public:
    EnginePerceptionAudio(const QString& language, std::shared_ptr<NativeSynthesizer> synthesizer,
                          const SettingsStore* settings)
        : player_(
              language, std::move(synthesizer),
              SequentialReferencePlayerOptions{
                  .gap = std::chrono::milliseconds(PerceptionPracticeScreen::kGapMs), .settings = settings}) {
        player_.reportRendersTo(renders_);
    }
    // Asks the player to stop before the members are destroyed, without waiting for the returned
    // future.
    ~EnginePerceptionAudio() override { (void)player_.stop(); }
    QFuture<void> prime(const QString& text, const QString& key) override { return player_.prime(text, key); }
    QFuture<void> playWord(const QString& text, const QString& key) override {
        return player_.playWord(text, std::nullopt, key);
    }
    QFuture<void> playEachSound(const QStringList& texts, const QString& key) override {
        return player_.playEachSound(texts, key);
    }
    QFuture<void> stop() override { return player_.stop(); }
    Notifier<std::optional<SynthesizeResponse>>* renders() override { return &renders_; }

  private:
    // Must stay declared before player_: members are destroyed in reverse order, so the notifier
    // outlives the player that reports to it.
    Notifier<std::optional<SynthesizeResponse>> renders_{std::nullopt};
    SequentialReferencePlayer player_;
};

}  // namespace

// Month and day together reach at most 1231, below the 10000 step of the year, so two different
// days never share a seed. The first factor is widened to 64 bits, which carries the whole sum.
std::int64_t perceptionSeedFor(const QDate& day) {
    return std::int64_t(day.year()) * 10000 + day.month() * 100 + day.day();
}

// status, score and passed all derive from the one flag, so they can't disagree: a right answer is
// "passed" with 100, a wrong one "failed" with 0. Wrong answers are still scored and counted.
// Spoken time is 0 because the learner only listens.
PracticeAttempt perceptionAttempt(const PerceptionItem& item, bool correct) {
    PracticeAttempt attempt;
    attempt.status = correct ? QStringLiteral("passed") : QStringLiteral("failed");
    attempt.target = item.label;
    attempt.score = correct ? 100 : 0;
    nlohmann::json contrast = nlohmann::json::array();
    // The JSON library expects UTF-8, which toStdString() produces, so phonetic symbols survive
    // the conversion.
    for (const QString& symbol : item.contrast) contrast.push_back(symbol.toStdString());
    attempt.payload = {{"item_id", item.id.toStdString()},
                       {"task", perceptionTaskName(item.task).toStdString()},
                       {"contrast", contrast},
                       {kAttemptEvidenceKey, "perception"}};
    attempt.passed = correct;
    attempt.scored = true;
    attempt.counted = true;
    attempt.spokenMs = 0;
    return attempt;
}

// Failures reach the caller as an empty set, never as an exception. The try block handles a throw
// while the load is being started; onFailed handles a failed load and a throw inside the
// continuation.
QFuture<PerceptionSet> loadPerceptionSet(const QString& language, int count, const QStringList& focusSounds,
                                         std::int64_t seed, const AssetLoader& assets) {
    QFuture<MinimalPairCatalog> pairs;
    try {
        pairs = MinimalPairRepository(language, assets).load();
    } catch (...) {
        return QtFuture::makeReadyFuture(PerceptionSet{});
    }
    return pairs
        .then(QtFuture::Launch::Sync,
              [language, count, focusSounds, seed, assets](const MinimalPairCatalog& catalog) {
                  // result() waits for the accents and rethrows their failure, so a failed accent
                  // load also ends in the empty set, even though the pairs were loaded.
                  const PitchAccentCatalog accents = PitchAccentRepository(language, assets).load().result();
                  return buildPerceptionSet(catalog, count, focusSounds, seed,
                                            pitchAccentPerceptionGroups(accents));
              })
        .onFailed([] { return PerceptionSet{}; });
}

std::unique_ptr<PerceptionAudio> enginePerceptionAudio(const QString& language,
                                                       std::shared_ptr<NativeSynthesizer> synthesizer,
                                                       const SettingsStore* settings) {
    // Without a synthesizer there is no playback object at all; callers have to handle null.
    if (!synthesizer) return nullptr;
    return std::make_unique<EnginePerceptionAudio>(language, std::move(synthesizer), settings);
}

// The inner step returns a future of its own, either a ready "unavailable" or the running session,
// and unwrap() flattens the two so the caller waits for a single outcome.
OutcomeFuture launchPerceptionPractice(QWidget* context, int count, const QStringList& focusSounds,
                                       const ExerciseSpec& spec, const PerceptionLaunchEnv& env) {
    const LauncherWorkspace workspace = LauncherWorkspace::fromSettings(env.settings);
    const QDate today = env.today ? env.today() : QDate::currentDate();
    // The context widget may be deleted while the catalogue loads. The guard then turns null, and
    // the session isn't started.
    QPointer<QWidget> guard(context);
    QFuture<PerceptionSet> loading =
        loadPerceptionSet(workspace.targetLanguage, count, focusSounds, perceptionSeedFor(today), env.assets);
    return loading
        .then(QtFuture::Launch::Sync,
              [guard, env, workspace, focusSounds, spec](const PerceptionSet& set) -> OutcomeFuture {
                  if (set.isEmpty() || !guard) return QtFuture::makeReadyFuture(ExerciseOutcome::unavailable);
                  QStringList labels;
                  for (const PerceptionItem& item : set.items) labels.append(item.label);
                  const QString language = workspace.targetLanguage;
                  // The builder is stored and run by the session code, so it captures copies and
                  // not references to this continuation's arguments.
                  PracticeSessionHost::Builder builder = [set, env, language](QWidget* parent,
                                                                              PracticeSessionHost& host) {
                      PerceptionPracticeScreen::Config c;
                      c.set = set;
                      c.language = language;
                      // The screen's callbacks hold the host weakly: an answer or a finish that
                      // arrives after the host has gone is ignored.
                      QPointer<PracticeSessionHost> h(&host);
                      c.onHeard = [h](const PerceptionItem& item, bool correct) {
                          if (h) h->recordAttempt(perceptionAttempt(item, correct));
                          return QtFuture::makeReadyFuture();
                      };
                      c.onFinished = [h](int, int) {
                          if (h) h->finish();
                      };
                      // Takes the rewards known now; later changes arrive through the
                      // rewardsChanged connection below.
                      c.rewards = host.rewards();
                      c.settings = env.settings;
                      c.final = true;
                      // A supplied playback factory wins over the synthesizer. With neither,
                      // makeAudio stays empty.
                      if (env.makeAudio) {
                          c.makeAudio = [make = env.makeAudio, language] { return make(language); };
                      } else if (env.synthesizer) {
                          // synth() is called when the screen asks for its audio, not at launch,
                          // so the synthesizer is fetched no earlier than needed.
                          c.makeAudio = [synth = env.synthesizer, language, settings = env.settings] {
                              return enginePerceptionAudio(language, synth(), settings);
                          };
                      }
                      auto* screen = new PerceptionPracticeScreen(std::move(c), parent);
                      QPointer<PerceptionPracticeScreen> s(screen);
                      // The screen is the connection's context object, so Qt drops the connection
                      // when the screen is destroyed.
                      QObject::connect(&host, &PracticeSessionHost::rewardsChanged, screen, [s, h] {
                          if (s && h) s->setRewards(h->rewards());
                      });
                      return screen;
                  };
                  return runPracticeSession(guard, QStringLiteral("perception_practice"), std::move(builder),
                                            labels, static_cast<int>(set.items.size()),
                                            QStringLiteral("perception_practice"), env.settings, spec,
                                            ExerciseTier::sound, workspace, {.targetPhonemes = focusSounds});
              })
        .unwrap();
}

// A count of 0 or less in the spec means 10 questions; a count of 6 stays 6. For equal language,
// count, focus sounds and day, the loader gets the same arguments here as at launch, apart from
// the assets, which are left at their default.
QFuture<QList<QStringList>> perceptionPreviewChoices(const ExerciseSpec& spec, const QString& language) {
    const int count = spec.itemCount > 0 ? spec.itemCount : 10;
    return loadPerceptionSet(language, count, spec.targetPhonemes, perceptionSeedFor(QDate::currentDate()))
        .then(QtFuture::Launch::Sync, [](const PerceptionSet& set) {
            QList<QStringList> choices;
            for (const PerceptionItem& item : set.items) choices.append(item.choices);
            return choices;
        });
}

}  // namespace tarvello::app
