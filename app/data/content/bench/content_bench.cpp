// The shipped content banks: parsing the sound-bank manifest and one drill asset (what a
// sound drill does when it opens), and one clip lookup (what a tap on a sound does).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "data/content/content_assets.hpp"
#include "data/content/drill_content.hpp"
#include "data/content/sound_bank.hpp"
#include "testsupport/wait/settled.hpp"

using namespace tarvello::app;

namespace {

const QByteArray& shipped(const char* asset) {
    static QHash<QByteArray, QByteArray> texts;
    auto it = texts.find(asset);
    if (it == texts.end()) it = texts.insert(asset, contentAssetLoader()(QString::fromLatin1(asset)));
    return *it;
}

void parseManifestAndDrill(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    const QByteArray& manifest = shipped("assets/sounds/manifest.json");
    const QByteArray& drill = shipped("assets/drill_content.en-US.json");
    for (auto _ : state) {
        benchmark::DoNotOptimize(SoundBank::parse(manifest));
        benchmark::DoNotOptimize(parseDrillCatalog(drill, QStringLiteral("en-US")));
    }
}
BENCHMARK(parseManifestAndDrill)->Unit(benchmark::kMillisecond);

// A symbol the bank files under its own spelling, and one found through the alias and
// canonical steps (the slower road).
void assetFor(benchmark::State& state) {
    const SoundBank bank = SoundBank::parse(shipped("assets/sounds/manifest.json"));
    const QString phoneme = state.range(0) == 0 ? QStringLiteral("θ") : QStringLiteral("ˈɑːɹ");
    const QString language = QStringLiteral("en-US");
    for (auto _ : state) benchmark::DoNotOptimize(bank.assetFor(phoneme, language));
}
BENCHMARK(assetFor)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
