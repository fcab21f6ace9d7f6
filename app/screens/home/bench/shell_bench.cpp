// What a window resize costs the shell: re-deciding and rebuilding its chrome as the
// window passes between the bottom bar, the rail and the sidebar, and a resize that
// stays within one layout.
#include "l10n/localization.hpp"
#include "screens/home/home_shell.hpp"
#include "tv_design_tokens/theme_scope.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace tarvello::app;

namespace {

struct Window {
    QWidget root;
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    HomeShell* shell;
    Window() {
        tarvello::tokens::TvThemeScope::install(&root, tarvello::tokens::tvTheme());
        root.setAttribute(Qt::WA_DontShowOnScreen);
        auto env = std::make_shared<ShellEnv>();
        env->displayVersion = QStringLiteral("1.0.0");
        shell = new HomeShell(env, &root);
        root.resize(1200, 800);
        root.show();
        QCoreApplication::processEvents();
    }
    void resize(int w, int h) {
        root.resize(w, h);
        shell->setGeometry(root.rect());
        QCoreApplication::processEvents();
    }
};

void BM_ResizeAcrossLayouts(benchmark::State& state) {
    Window w;
    const int widths[] = {390, 650, 1200};
    int i = 0;
    for (auto _ : state) w.resize(widths[i++ % 3], 800);
}
BENCHMARK(BM_ResizeAcrossLayouts)->Unit(benchmark::kMicrosecond);

void BM_ResizeWithinSidebar(benchmark::State& state) {
    Window w;
    int i = 0;
    for (auto _ : state) w.resize(1200 + (i++ % 2) * 40, 800);
}
BENCHMARK(BM_ResizeWithinSidebar)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
