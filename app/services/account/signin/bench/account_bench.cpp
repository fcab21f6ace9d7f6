// What signing in costs the start and the feedback form: `initialize` with a stored
// session revalidated against a local account server, and one report queued into a full
// queue (the list is read, trimmed and written back whole).
#include "services/account/signin/auth_controller.hpp"
#include "services/account/signin/pronunciation_feedback_queue.hpp"
#include "services/account/signin/tests/signin_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/fake_account_server.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

namespace tarvello::app {
namespace {

// Both benchmarks share one application object, since Qt allows a single one per process. It keeps
// references to argc and argv, so these are static as well, and it is never deleted.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "account_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

void InitializeWithStoredSession(benchmark::State& state) {
    application();
    // The order of these locals matters: the store points to the secrets and the preferences, so
    // they are declared before it and destroyed after it.
    QTemporaryDir dir;
    testsupport::ThreadedLocalHttpServer http;
    testsupport::FakeAccountServer fake(http.server());
    fake.addUser({"u1", "ann@example.org", "pw-ann", "Ann"});
    PreferenceStore prefs(dir.filePath("prefs.json"));
    signin_test::MemorySecrets secrets;
    AccountSessionStore store(secrets, prefs);
    const AccountApiConfig config{http.server().url(QString()), "stable"};
    {
        // One real sign-in fills the store before timing starts. This controller ends with its
        // block, so the loop has only the stored session to work from.
        auto first = AuthController::create(config, {&store, &prefs, nullptr, nullptr, nullptr});
        if (!signin_test::await(first->signIn("ann@example.org", "pw-ann")).user) {
            state.SkipWithError("sign-in failed");
            return;
        }
    }
    // An iteration covers building a controller and its client, reading the store and the round
    // trips of the revalidation.
    for (auto _ : state) {
        auto c = AuthController::create(config, {&store, &prefs, nullptr, nullptr, nullptr});
        signin_test::await(c->initialize());
        if (!c->user()) state.SkipWithError("not signed in after initialize");
    }
}
// Measured in wall time because the run mostly waits for the server's replies, which CPU time
// would leave out.
BENCHMARK(InitializeWithStoredSession)->Unit(benchmark::kMillisecond)->UseRealTime();

void EnqueueIntoAFullQueue(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("prefs.json"));
    PronunciationFeedbackQueue queue(prefs);
    const QJsonObject report{{"syncId", "0f6c1a52-5d0b-4a7e-9a52-64b1c0d2f8e1"},
                             {"createdAt", "2026-12-17T20:00:00.000Z"},
                             {"appVersion", "1.4.0+12"},
                             {"reason", "wrong_verdict"},
                             {"word", "grenouille"},
                             {"targetLanguage", "fr-FR"},
                             {"l1Language", "en"},
                             {"l2Level", "B1"},
                             {"selectedSounds", QJsonArray{QJsonObject{{"ipa", "u"}, {"score", 41}}}},
                             {"payload", QJsonObject{{"takeId", 812}, {"wordIndex", 3}}}};
    // Filled before the loop, so that the cheaper calls on a shorter list stay out of the
    // measurement.
    for (int i = 0; i < PronunciationFeedbackQueue::kCapacity; ++i) (void)queue.enqueue(report);
    for (auto _ : state) benchmark::DoNotOptimize(queue.enqueue(report));
    // Outside the timed loop: pending preference writes are waited for while the temporary folder
    // still exists, as it is removed when this function returns.
    signin_test::await(prefs.flush());
}
BENCHMARK(EnqueueIntoAFullQueue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvello::app
