#include "widgets/review/sentence_prosody_builder.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QPromise>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

void drainEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// "Is it warm?" with a rising voice: three words, one alignment each, 10 ms frames.
SentenceProsodyAnalysisBuilder::Config question(QList<std::optional<SentenceProsodyAnalysis>>* seen) {
    SentenceProsodyAnalysisBuilder::Config c;
    c.words = {QStringLiteral("Is"), QStringLiteral("it"), QStringLiteral("warm?")};
    for (int i = 0; i < 3; ++i) {
        PhonemeAlignment a;
        a.wordIndex = i;
        a.startMs = i * 300;
        a.endMs = a.startMs + 280;
        c.alignments << a;
    }
    for (int f = 0; f < 90; ++f) {
        c.f0Hz << 150.0 + (f > 60 ? (f - 60) * 4.0 : 0.0);
        c.rms << 0.1;
    }
    c.languageCode = QStringLiteral("en-US");
    c.builder = [seen](const std::optional<SentenceProsodyAnalysis>& a) -> QWidget* {
        *seen << a;
        return new QLabel(a ? QStringLiteral("analysed") : QStringLiteral("none"));
    };
    return c;
}

TEST(SentenceProsodyAnalysisBuilder, WaitsForTheCatalogueAndCachesByInputIdentity) {
    QPromise<std::optional<SentenceProsodyProfileCatalog>> promise;
    promise.start();
    QList<std::optional<SentenceProsodyAnalysis>> seen;
    SentenceProsodyAnalysisBuilder builder(question(&seen), [&] { return promise.future(); });
    // Built at once, without an analysis while the catalogue loads.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].has_value());

    promise.addResult(loadSentenceProsodyProfileCatalog(bundledAssetLoader()));
    promise.finish();
    drainEvents();
    ASSERT_TRUE(builder.analysis().has_value());
    EXPECT_EQ(builder.analysisRuns(), 1);
    EXPECT_TRUE(seen.back().has_value());
    EXPECT_EQ(builder.analysis()->languageCode, QStringLiteral("en-US"));

    // Fresh lists holding the same values count as new inputs and run the analysis again;
    // the same lists again (a copy shares them) give the cached analysis; a changed value runs it.
    builder.setConfig(question(&seen));
    EXPECT_EQ(builder.analysisRuns(), 2);
    const int before = builder.analysisRuns();
    SentenceProsodyAnalysisBuilder::Config kept = question(&seen);
    builder.setConfig(kept);
    EXPECT_EQ(builder.analysisRuns(), before + 1);
    builder.setConfig(kept);
    EXPECT_EQ(builder.analysisRuns(), before + 1);
    kept.languageCode = QStringLiteral("en-GB");
    builder.setConfig(kept);
    EXPECT_EQ(builder.analysisRuns(), before + 2);
}

TEST(SentenceProsodyAnalysisBuilder, AnUnreadableCatalogueGivesNoAnalysisForGood) {
    struct Case {
        const char* name;
        ProsodyCatalogLoader loader;
    };
    const Case cases[] = {
        {"rejected",
         [] { return QtFuture::makeReadyFuture(std::optional<SentenceProsodyProfileCatalog>{}); }},
        {"throws",
         []() -> QFuture<std::optional<SentenceProsodyProfileCatalog>> {
             throw std::runtime_error("missing asset");
         }},
        {"fails later",
         [] {
             QPromise<std::optional<SentenceProsodyProfileCatalog>> p;
             p.start();
             p.setException(std::make_exception_ptr(std::runtime_error("bad json")));
             p.finish();
             return p.future();
         }},
    };
    for (const Case& c : cases) {
        QList<std::optional<SentenceProsodyAnalysis>> seen;
        SentenceProsodyAnalysisBuilder builder(question(&seen), c.loader);
        drainEvents();
        builder.setConfig(question(&seen));
        EXPECT_FALSE(builder.analysis().has_value()) << c.name;
        EXPECT_EQ(builder.analysisRuns(), 0) << c.name;
        ASSERT_FALSE(seen.isEmpty()) << c.name;
        EXPECT_FALSE(seen.back().has_value()) << c.name;
    }
}

}  // namespace
}  // namespace tarvello::app
