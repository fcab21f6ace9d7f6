#include <gtest/gtest.h>

#include "services/own_texts/paste_text_analyzer.hpp"

namespace tarvello::app {
namespace {

QDateTime fixedNow() {
    return QDateTime(QDate(2025, 5, 4), QTime(12, 0), Qt::LocalTime);
}

TEST(PasteTextAnalyzer, MarksWordsByLanguageRules) {
    const struct {
        const char* language;
        const char* word;
        QStringList sounds;
    } cases[] = {
        {"en-US", "The", {"t", "ð", "ɛ"}},
        {"en-US", "thin", {"t", "ɪ", "θ"}},
        {"en-US", "shop.", {"s", "ʃ"}},
        {"en-US", "judge", {"d", "dʒ", "g", "ɛ", "ʊ"}},
        {"en-US", "«", {}},
        {"fr-FR", "fille", {"f", "l"}},
        {"fr-FR", "chat", {"k", "t"}},
    };
    for (const auto& c : cases) {
        const QStringList sounds = PasteTextAnalyzer::soundsForWord(
            QString::fromUtf8(c.word), PasteTextAnalyzer::soundInventory(), c.language);
        EXPECT_EQ(sounds, c.sounds) << c.language << " " << c.word << ": " << sounds.join(',').toStdString();
    }
    // The first known phoneme is marked only as a candidate: "r" is no fixed sound.
    EXPECT_EQ(PasteTextAnalyzer(fixedNow).analyze("fr-FR", "rue", "").markedWords.first().sounds,
              QStringList());
    const PasteAnalysis given = PasteTextAnalyzer(fixedNow).analyze("fr-FR", "rue", "", {" /r/ ", ""});
    EXPECT_EQ(given.markedWords.first().sounds, QStringList({"r"}));
}

TEST(PasteTextAnalyzer, CountsRanksAndTitlesThePassage) {
    const PasteTextAnalyzer analyzer(fixedNow, QStringLiteral("paste-fixed"));
    const PasteAnalysis a = analyzer.analyze("en-US", "  Hello, world! How are you today my friend  ", "");
    EXPECT_EQ(a.passage.title, "Hello world How are you today");
    EXPECT_EQ(a.passage.id, "paste-fixed");
    EXPECT_EQ(a.passage.text, "Hello, world! How are you today my friend");
    EXPECT_EQ(a.markedWords.size(), 8);
    EXPECT_EQ(a.passage.createdAt, PassageTime::localFrom(fixedNow()));
    EXPECT_EQ(a.passage.updatedAt, a.passage.createdAt);
    int total = 0;
    for (const auto& [sound, count] : a.passage.phonemeHits) total += count;
    int marks = 0;
    for (const auto& w : a.markedWords) marks += int(w.sounds.size());
    EXPECT_EQ(total, marks) << "every sound of every word counts once";
    EXPECT_EQ(a.passage.phonemeHits.first().first, a.markedWords.first().sounds.first())
        << "hits keep the order sounds first occur in";

    // "bit" and "put": t twice, ɪ and ʊ once each; the tie ranks ɪ before ʊ.
    const PasteAnalysis tie = analyzer.analyze("en", "bit put", "Own title ");
    EXPECT_EQ(tie.rankedSounds.mid(0, 3), QStringList({"t", "ɪ", "ʊ"}));
    EXPECT_EQ(tie.passage.title, "Own title");

    for (const char* blank : {"", " \u00A0\n\t "}) {
        const PasteAnalysis empty = analyzer.analyze("en", QString::fromUtf8(blank), "");
        EXPECT_TRUE(empty.markedWords.isEmpty());
        EXPECT_TRUE(empty.passage.phonemeHits.isEmpty());
        EXPECT_TRUE(empty.rankedSounds.isEmpty());
        EXPECT_EQ(empty.passage.title, "Pasted text");
    }
    EXPECT_EQ(analyzer.analyze("ru", "Привет мир", "").passage.title, "Pasted text");
}

TEST(PasteTextAnalyzer, TheSharedAnalyzerMakesANewIdEveryCall) {
    const PasteTextAnalyzer shared;
    const QString a = shared.analyze("en", "one", "").passage.id;
    const QString b = shared.analyze("en", "one", "").passage.id;
    EXPECT_TRUE(a.startsWith("paste-"));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), QString("paste-").size() + 9 + 1 + 16);
}

}  // namespace
}  // namespace tarvello::app
