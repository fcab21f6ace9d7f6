// How long the own texts take where the learner waits: reading the whole collection (every
// library screen does it) and marking a long paste (the marks follow typing).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "services/own_texts/paste_text_analyzer.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/wait/settled.hpp"

namespace tarvello::app {
namespace {

QString paragraphOfWords(int words) {
    static const QStringList vocabulary{"the",     "weather", "shines",   "through", "quiet",
                                        "streets", "while",   "children", "judge",   "measure",
                                        "vision",  "bridge",  "thought",  "river"};
    QStringList out;
    for (int i = 0; i < words; ++i) out.append(vocabulary[i % vocabulary.size()] + (i % 11 == 10 ? "." : ""));
    return out.join(' ');
}

void BM_LoadTwoThousandPassages(benchmark::State& state) {
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("prefs.json"));
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    const PasteTextAnalyzer analyzer;
    const PasteAnalysis sample = analyzer.analyze("en-US", paragraphOfWords(120), "");
    for (int i = 0; i < 2000; ++i) {
        PastedPassage p = sample.passage;
        p.id = QStringLiteral("paste-%1").arg(i);
        p.updatedAt.epochMicros += i * 1000;
        p.folder = QStringLiteral("Folder %1").arg(i % 12);
        p.tags = {"imported", QStringLiteral("tag%1").arg(i % 5)};
        array.push_back(p.toJson());
    }
    (void)prefs.setString(PastedPassageStore::kPassagesKey, QString::fromStdString(array.dump()));
    PastedPassageStore store(prefs, QString());
    for (auto _ : state) benchmark::DoNotOptimize(store.loadNow());
    state.counters["passages"] = double(store.loadNow().size());
    settled(prefs.flush());
}
BENCHMARK(BM_LoadTwoThousandPassages)->Unit(benchmark::kMillisecond);

void BM_AnalyseFiveThousandWords(benchmark::State& state) {
    const QString text = paragraphOfWords(5000);
    const PasteTextAnalyzer analyzer;
    for (auto _ : state) benchmark::DoNotOptimize(analyzer.analyze("en-US", text, ""));
}
BENCHMARK(BM_AnalyseFiveThousandWords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app
