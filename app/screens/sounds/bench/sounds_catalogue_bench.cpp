// The catalogue's first paint once its data has loaded, and a lens switch with its repaint, for
// a 44-sound inventory with 30 days of slips, at 1600 × 900.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "data/language_registry.hpp"
#include "screens/sounds/sounds_catalogue_screen.hpp"
#include "testsupport/wait/settled.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app {
namespace {

struct Stage {
    QWidget window;
    AppScopes scopes{&window, AppLocale::fromTag(u"en"), {.mode = tokens::ThemeMode::light}};
    SoundsCatalogueScreen* screen;
    QImage image{1600, 900, QImage::Format_ARGB32_Premultiplied};
    PhonemeInventory inventory;
    SlipCounts slips;
    SlipTrends trends;

    Stage() {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(1600, 900);
        inventory = canonicalPhonemeInventoryFor(QStringLiteral("en-US"));
        // Padded to 44 distinct sounds.
        for (int extra = 0; inventory.entries.size() < 44; ++extra) {
            PhonemeInventoryEntry e = inventory.entries[extra];
            e.symbol += QStringLiteral("ʲ");
            inventory.entries << e;
        }
        inventory.entries = inventory.entries.mid(0, 44);
        int i = 0;
        for (const auto& e : inventory.entries) {
            slips[e.symbol] = (i * 7) % 31;
            trends[e.symbol] = {i % 3, i % 5, 0, i % 7, 2, i % 4, 1};
            ++i;
        }
        auto services = std::make_shared<SoundsServices>();
        SoundsCatalogueScreen::Config c;
        c.services = services;
        screen = new SoundsCatalogueScreen(c, &window);
        screen->setGeometry(0, 0, 1600, 900);
        window.show();
        QApplication::processEvents();
    }
    // Lays out what changed, then paints the window once (processing every event would also
    // paint the backing store: two paints for one change).
    void settleAndPaint() {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        paint();
    }
    void paint() {
        QPainter p(&image);
        window.render(&p);
    }
};

// Kept until the process ends: the widgets must not outlive the application object's teardown.
Stage& stage() {
    static Stage* s = new Stage;
    return *s;
}

// A fresh screen each time: the data arrives and the whole list is built and painted once.
void BM_FirstPaintAfterLoading(benchmark::State& state) {
    Stage& s = stage();
    for (auto _ : state) {
        state.PauseTiming();
        delete s.screen;
        SoundsCatalogueScreen::Config c;
        c.services = std::make_shared<SoundsServices>();
        s.screen = new SoundsCatalogueScreen(c, &s.window);
        s.screen->setGeometry(0, 0, 1600, 900);
        s.screen->show();
        QApplication::processEvents();
        state.ResumeTiming();
        s.screen->setData(s.inventory, {}, s.slips, s.trends);
        s.settleAndPaint();
    }
}
BENCHMARK(BM_FirstPaintAfterLoading)->Unit(benchmark::kMillisecond);

void BM_LensSwitchAndRepaint(benchmark::State& state) {
    Stage& s = stage();
    s.screen->setData(s.inventory, {}, s.slips, s.trends);
    bool progress = false;
    for (auto _ : state) {
        progress = !progress;
        s.screen->setLens(progress ? SoundLensId::progress : SoundLensId::articulation);
        s.settleAndPaint();
    }
}
BENCHMARK(BM_LensSwitchAndRepaint)->Unit(benchmark::kMillisecond);

void BM_RepaintOnly(benchmark::State& state) {
    Stage& s = stage();
    s.screen->setData(s.inventory, {}, s.slips, s.trends);
    QApplication::processEvents();
    for (auto _ : state) s.paint();
}
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    tarvello::app::settled(tarvello::app::LanguageRegistry::ensureLoaded());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
