#include <gtest/gtest.h>

#include <QDateTime>

#include "services/own_texts/pasted_passage.hpp"

namespace tarvello::app {
namespace {

using Json = nlohmann::ordered_json;

TEST(PastedPassage, WritesItsFifteenKeysInOrderWithNullsForAbsentValues) {
    PastedPassage p;
    p.id = "paste-1";
    p.createdAt = PassageTime::parse("2024-03-01T09:30:00.000").value();
    p.updatedAt = PassageTime::parse("2024-03-01T09:30:00.000250Z").value();
    p.tags = {"imported"};
    p.phonemeHits = {{"/ʃ/", 2}, {"θ", 1}, {"ʃ", 1}, {"  ", 4}};
    const Json j = p.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "text", "languageCode", "createdAt", "updatedAt",
                                              "folder", "tags", "pinned", "archived", "sourceLabel",
                                              "sourceUrl", "license", "level", "phonemeHits"}));
    EXPECT_EQ(j["createdAt"], "2024-03-01T09:30:00.000") << "a local time carries no zone";
    EXPECT_EQ(j["updatedAt"], "2024-03-01T09:30:00.000250Z") << "microseconds only when not zero";
    EXPECT_TRUE(j["folder"].is_null());
    EXPECT_EQ(j["phonemeHits"].dump(), R"({"ʃ":3,"θ":1})");
    EXPECT_EQ(PastedPassage::fromJson(j).toJson(), j) << "what is written reads back the same";
    EXPECT_TRUE(p.isImported());
}

TEST(PassageTime, ReadsTheIsoFormsItMeetsAndRejectsOthers) {
    const QDateTime utc(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);
    const struct {
        const char* text;
        std::optional<std::int64_t> micros;
        bool utc;
    } cases[] = {
        {"2024-03-01T09:30:00Z", utc.toMSecsSinceEpoch() * 1000, true},
        {"2024-03-01T11:30:00.5+02:00", utc.toMSecsSinceEpoch() * 1000 + 500'000, true},
        {"2024-03-01 09:30:00.1234567z", utc.toMSecsSinceEpoch() * 1000 + 123'456, true},
        {"2024-03-01", QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000,
         false},
        {"20240301T0930Z", utc.toMSecsSinceEpoch() * 1000, true},
        {"2024-03-01T09:30:00 -01", utc.toMSecsSinceEpoch() * 1000 + 3'600'000'000LL, true},
        {"2024-02-30T00:00:00Z", std::nullopt, false},
        {"2024-03-01T09:", std::nullopt, false},
        {"2024-03-01T09:30:00.Z", std::nullopt, false},
        {"2024-03-01T09:30:00Z trailing", std::nullopt, false},
        {"yesterday", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto t = PassageTime::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(t.has_value(), c.micros.has_value()) << c.text;
        if (!t) continue;
        EXPECT_EQ(t->epochMicros, *c.micros) << c.text;
        EXPECT_EQ(t->utc, c.utc) << c.text;
    }
    EXPECT_EQ(PassageTime::parse("1969-12-31T23:59:59.999999Z")->toIso(), "1969-12-31T23:59:59.999999Z");
}

TEST(PastedPassage, CopyWithChangesOnlyWhatItIsGiven) {
    PastedPassage p;
    p.folder = "Talks";
    p.level = "B1";
    EXPECT_EQ(p.copyWith({.folder = "Other"}).folder, "Other");
    EXPECT_EQ(p.copyWith({.clearFolder = true, .folder = "Other"}).folder, std::nullopt);
    const PastedPassage archived = p.copyWith({.archived = true});
    EXPECT_TRUE(archived.archived);
    EXPECT_EQ(archived.level, "B1");
    EXPECT_EQ(archived.folder, "Talks");
}

TEST(PastedPassage, WordsSplitAtUnicodeWhiteSpace) {
    PastedPassage p;
    p.text = QStringLiteral("Bonjour\u00A0le\u3000monde \t ok");
    EXPECT_EQ(p.words(), QStringList({"Bonjour", "le", "monde", "ok"}));
    p.text.clear();
    EXPECT_TRUE(p.words().isEmpty());
}

TEST(PastedPassage, TheWordCountIsHowManyWordsTheSplitGives) {
    const QString cases[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("one"),
        QStringLiteral("  Bonjour\u00A0le\u3000monde \t ok  "),
        QStringLiteral("a\u2000b\u200Ac\u2028d\u2029e\u202Ff\u205Fg\u1680h\uFEFFi\vj\fk\rl"),
        // Separators to trimming but not to the split: a piece of them alone is dropped,
        // one with a letter is a word.
        QStringLiteral("x \u0085 y\u0085z \u0085\u0085"),
        QStringLiteral("\u200Bzero-width\u200B joins"),
        QStringLiteral("practice the thing you need to say ").repeated(40),
    };
    for (const QString& text : cases) {
        PastedPassage p;
        p.text = text;
        EXPECT_EQ(p.wordCount(), p.words().size()) << text.toStdString();
    }
}

}  // namespace
}  // namespace tarvello::app
