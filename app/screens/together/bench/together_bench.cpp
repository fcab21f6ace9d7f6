// The Together screen's first paint from the cached overview with 200 partners and 50
// invitations (Circle, and Invites), and decoding that cache at start.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "screens/together/social_scope.hpp"
#include "screens/together/together_screen.hpp"
#include "services/account/social/social_service.hpp"
#include "services/prefs/preference_store.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace {

using namespace tarvello::app;

// Builds the same large overview for the benchmarks, with gaps left in on purpose: some partners
// have no week and some invitations have no note, so both the filled and the empty paths are
// decoded and painted.
SocialOverview bigOverview() {
    SocialOverview o;
    SocialProfile p;
    p.person = {"ana", "Ana", "rose", std::nullopt, {"de"}};
    o.profile = p;
    o.allowance.remaining = 3;
    o.allowance.canCreateNow = true;
    o.allowance.progress = {{"rhythm", 2, 5, 2, true, 10, 3}};
    const QDateTime at = QDateTime::currentDateTime();
    for (int i = 0; i < 200; ++i) {
        SocialFriend f;
        f.person = {QStringLiteral("partner%1").arg(i),
                    QStringLiteral("Partner %1").arg(i),
                    i % 2 ? "teal" : "amber",
                    std::nullopt,
                    {"fr", "en"}};
        // Multiples of 5 get no standing, which leaves 40 of the 200 partners without a week.
        // Partner 61 gets {1, 1, 5}.
        if (i % 5) f.week = WeekStanding{i % 60, i % 20, i % 7};
        f.since = at;
        o.friends.append(f);
    }
    for (int i = 0; i < 50; ++i) {
        SocialInvite inv;
        inv.code = QStringLiteral("CODE%1").arg(i);
        inv.url = QStringLiteral("https://tarvello.app/i/CODE%1").arg(i);
        // Cycles through the enum values 0 to 3, so invitation 6 gets value 2.
        inv.status = static_cast<InviteStatus>(i % 4);
        inv.expiresAt = at.addDays(20);
        // 33 invitations carry a note; the 17 whose index is a multiple of 3, 0 included, do not.
        if (i % 3) inv.note = QStringLiteral("For friend %1").arg(i);
        o.invites.append(inv);
    }
    o.ownWeek = {30, 12, 4};
    return o;
}

void BM_DecodeCachedOverview(benchmark::State& state) {
    // Encoded once before the loop, so the time measured is that of decoding alone.
    const QByteArray text = encodeOverviewCache(bigOverview());
    for (auto _ : state) {
        // The dereference counts on text that decodes, which holds as long as the encoder and the
        // decoder agree.
        const SocialOverview o = SocialOverview::fromJson(*decodeJsonText(text));
        benchmark::DoNotOptimize(o.friends.size());
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_DecodeCachedOverview)->Unit(benchmark::kMillisecond);

// Shared body of both paint benchmarks. The preferences are filled before the service is built on
// them, and the service is in its scope before a screen looks for it.
void firstPaint(benchmark::State& state, TogetherSegment segment) {
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("preferences.json"));
    (void)prefs.setString("guestsocial.overview.v1", QString::fromUtf8(encodeOverviewCache(bigOverview())));
    (void)prefs.setString("guestsocial.overview.at.v1",
                          QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    // A session on an origin nobody answers: available, and fresh, so nothing is fetched.
    AccountApiClient api(AccountApiConfig{QStringLiteral("http://127.0.0.1:9"), "stable"}, {});
    api.restoreSession(SessionTokens{"tok"});
    // The prefix returned here has to match the start of the two keys written above, or the
    // service would find no cache.
    SocialService service(api, LivePrefixedPrefs(prefs, [] { return QStringLiteral("guest"); }));
    // Declared after the service, so the window and the raw service pointer in its scope go first
    // at the end.
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    SocialScope::install(&window, &service);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 900);
    QImage image(1280, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto* screen = new TogetherScreen(&window);
        // A new screen starts on Circle, so that run makes no extra call.
        if (segment != TogetherSegment::circle) screen->selectSegment(segment);
        layout->addWidget(screen);
        window.show();
        screen->show();
        // No event loop runs here, so the layout is activated by hand to size the new screen
        // before it is rendered.
        window.layout()->activate();
        // Guards against timing an empty page. The rest of the body still runs after the error, so
        // the screen is deleted on that path too.
        if (!screen->findChild<QWidget*>(segment == TogetherSegment::circle ? "together-circle"
                                                                            : "together-invites"))
            state.SkipWithError("the segment was not built");
        QPainter painter(&image);
        window.render(&painter);
        painter.end();
        // Tearing the screen down is not part of a first paint, so the clock stands still for it.
        state.PauseTiming();
        delete screen;
        // Objects given to deleteLater would otherwise pile up across iterations, as no event loop
        // collects them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_FirstPaintCircle(benchmark::State& state) {
    firstPaint(state, TogetherSegment::circle);
}
BENCHMARK(BM_FirstPaintCircle)->Unit(benchmark::kMillisecond);

void BM_FirstPaintInvites(benchmark::State& state) {
    firstPaint(state, TogetherSegment::invites);
}
BENCHMARK(BM_FirstPaintInvites)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Widgets need the application object first; the benchmark options are then read from what Qt
    // leaves in argv.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
