#include <gtest/gtest.h>

#include "data/prosody/records/json_reading.hpp"
#include "tone/mandarin_lexicon.hpp"
#include "tone_fixture.hpp"

using namespace tarvello::app;
using tone_testing::lexiconWith;

TEST(MandarinLexicon, ParsesEntriesRulesInAssetOrderAndTheReduplicationSet) {
    const MandarinLexicon lexicon = MandarinLexicon::fromJsonString(R"({
        "version": 2.7, "provider": "curated", "provider_version": "9",
        "entries": {"吗": {"pinyin": "ma", "tone": 0}, "女": {"pinyin": "nv", "tone": 3.9}},
        "polyphones": {"行": {"contexts": {"银行": {"pinyin": "hang", "tone": 2}, "行人": {"pinyin": "xing", "tone": 2},
                                            "步行": {"pinyin": "xing", "tone": 2}},
                              "default": {"pinyin": "xing", "tone": 2}},
                       "谁": {"contexts": {}}},
        "reduplication_neutral": ["妈", "谢"]})");
    EXPECT_EQ(lexicon.provider, QStringLiteral("curated"));
    EXPECT_EQ(lexicon.providerVersion, QStringLiteral("9"));
    EXPECT_EQ(lexicon.entries.value(QStringLiteral("吗")), (MandarinReading{"ma", 0}));
    // Stored as written: no folding of v, tones truncated.
    EXPECT_EQ(lexicon.entries.value(QStringLiteral("女")), (MandarinReading{"nv", 3}));
    const MandarinPolyphoneRule& rule = lexicon.polyphones[QStringLiteral("行")];
    ASSERT_EQ(rule.contexts.size(), 3);
    EXPECT_EQ(rule.contexts[0].first, QStringLiteral("银行"));
    EXPECT_EQ(rule.contexts[1].first, QStringLiteral("行人"));
    EXPECT_EQ(rule.contexts[2].first, QStringLiteral("步行"));
    EXPECT_EQ(rule.defaultReading, (MandarinReading{"xing", 2}));
    EXPECT_FALSE(lexicon.polyphones[QStringLiteral("谁")].defaultReading);
    EXPECT_EQ(lexicon.reduplicationNeutral, (QSet<QString>{"妈", "谢"}));
    EXPECT_EQ(lexicon.dictionary, nullptr);
}

TEST(MandarinLexicon, OptionalMembersMayBeAbsent) {
    const MandarinLexicon lexicon = lexiconWith(R"({"好": {"pinyin": "hao", "tone": 3}})", "", false);
    EXPECT_TRUE(lexicon.polyphones.isEmpty());
    EXPECT_TRUE(lexicon.reduplicationNeutral.isEmpty());
    EXPECT_EQ(lexicon.entries.size(), 1);
}

TEST(MandarinLexicon, RejectsOtherSchemasAndMistypedMembers) {
    const QByteArray otherSchemas[] = {
        R"({"version": 1, "provider": "p", "provider_version": "v", "entries": {}})",
        R"({"version": 3, "provider": "p", "provider_version": "v", "entries": {}})",
        R"({"version": "2", "provider": "p", "provider_version": "v", "entries": {}})",
        R"({"provider": "p", "provider_version": "v", "entries": {}})",
        R"([{"version": 2}])",
        "not json",
        "",
    };
    for (const QByteArray& json : otherSchemas) {
        try {
            (void)MandarinLexicon::fromJsonString(json);
            ADD_FAILURE() << "accepted " << json.toStdString();
        } catch (const MandarinLexiconFormatError& error) {
            EXPECT_STREQ(error.what(), "unsupported mandarin lexicon schema");
        }
    }
    const QByteArray mistyped[] = {
        R"({"version": 2, "provider_version": "v", "entries": {}})",
        R"({"version": 2, "provider": 5, "provider_version": "v", "entries": {}})",
        R"({"version": 2, "provider": "p", "provider_version": "v"})",
        R"({"version": 2, "provider": "p", "provider_version": "v", "entries": []})",
        R"({"version": 2, "provider": "p", "provider_version": "v", "entries": {"好": {"tone": 3}}})",
        R"({"version": 2, "provider": "p", "provider_version": "v", "entries": {"好": {"pinyin": "hao", "tone": "3"}}})",
        R"({"version": 2, "provider": "p", "provider_version": "v", "entries": {}, "polyphones": {"行": {}}})",
        R"({"version": 2, "provider": "p", "provider_version": "v", "entries": {},
            "polyphones": {"行": {"contexts": {"银行": {"pinyin": "hang"}}}}})",
        R"({"version": 2, "provider": "p", "provider_version": "v", "entries": {},
            "polyphones": {"行": {"contexts": {}, "default": "xing2"}}})",
        R"({"version": 2, "provider": "p", "provider_version": "v", "entries": {}, "reduplication_neutral": [1]})",
    };
    for (const QByteArray& json : mistyped) {
        EXPECT_THROW((void)MandarinLexicon::fromJsonString(json), JsonTypeError) << json.toStdString();
    }
}

TEST(MandarinLexicon, PolyphoneRulesThroughVariantsAndTheDictionary) {
    const MandarinLexicon withRules =
        lexiconWith("{}", R"("polyphones": {"着": {"contexts": {}}, "行": {"contexts": {}}})");
    EXPECT_TRUE(withRules.hasPolyphoneRuleFor(QStringLiteral("行")));
    EXPECT_TRUE(withRules.hasPolyphoneRuleFor(QStringLiteral("著")));  // by the second lookup variant
    EXPECT_TRUE(withRules.hasPolyphoneRuleFor(QStringLiteral("好")));  // the dictionary's readings
    EXPECT_FALSE(withRules.hasPolyphoneRuleFor(QStringLiteral("我")));
    EXPECT_FALSE(withRules.hasPolyphoneRuleFor(QStringLiteral("好人")));  // words need a rule
    const MandarinLexicon bare = lexiconWith("{}", "", false);
    EXPECT_FALSE(bare.hasPolyphoneRuleFor(QStringLiteral("好")));
}

// The process keeps one lexicon, so the whole life cycle runs in one test, in order.
TEST(MandarinLexicon, LoadsOnceRetriesAfterFailureAndNotifiesViews) {
    int reads = 0;
    const AssetLoader failing = [&](const QString&) -> QByteArray {
        ++reads;
        return R"({"version": 1})";
    };
    const AssetLoader missing = [&](const QString& path) -> QByteArray {
        ++reads;
        throw std::runtime_error("Asset not found: " + path.toStdString());
    };
    EXPECT_THROW(MandarinLexicon::loadFromAsset(failing).waitForFinished(), MandarinLexiconFormatError);

    QList<bool> seen;
    const auto subscription =
        PinyinLexicon::value().listen([&](const auto& lexicon) { seen.append(bool(lexicon)); });
    PinyinLexicon::ensureLoaded(missing);
    EXPECT_FALSE(PinyinLexicon::value().value());
    EXPECT_EQ(reads, 2);

    PinyinLexicon::ensureLoaded();  // the shipped asset
    ASSERT_TRUE(PinyinLexicon::value().value());
    EXPECT_EQ(seen, QList<bool>{true});
    const std::shared_ptr<const MandarinLexicon> loaded = PinyinLexicon::value().value();
    EXPECT_EQ(loaded->dictionary, &MandarinPinyinDictionary::instance());
    EXPECT_FALSE(loaded->entries.isEmpty());

    // Kept for the process: no further reads, the same object.
    EXPECT_EQ(MandarinLexicon::loadFromAsset(failing).result(), loaded);
    PinyinLexicon::ensureLoaded(missing);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(seen.size(), 1);
}
