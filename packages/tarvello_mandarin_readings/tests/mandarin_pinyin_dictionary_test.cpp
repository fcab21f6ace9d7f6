/*
 * Checks how reading text is parsed and how the dictionary lines readings up with tokens, first
 * against a small scripted facility and then against the shipped Unihan one. Text goes through
 * tokenizeMandarin, runs of syllables go to the facility, and the answer comes back as one
 * optional reading per token. The last test walks the Han range to confirm that the generated
 * tables agree with themselves and that their readings parse.
 */
#include <gtest/gtest.h>

#include "fake_facility.hpp"
#include "tarvello_mandarin_readings/han_script.hpp"
#include "tarvello_mandarin_readings/mandarin_pinyin_dictionary.hpp"

using namespace tarvello::mandarin;

namespace {

// Flattens optional readings to strings, with "-" for none, so that a mismatch prints as readable
// text.
QStringList describe(const QList<std::optional<MandarinReading>>& readings) {
    QStringList out;
    for (const auto& reading : readings) out.append(reading ? reading->toString() : QStringLiteral("-"));
    return out;
}

// Covers the cases the tests need: 好 has two readings, 吗 starts with a neutral tone, 女 uses the
// "v" spelling, and the reading of 怪 lacks its tone digit, so it cannot be parsed.
fakes::FakeFacility sampleFacility() {
    fakes::FakeFacility f;
    f.readings = {{U'你', {"ni3"}},
                  {U'好', {"hao3", "hao4"}},
                  {U'女', {"nv3"}},
                  {U'吗', {"ma5", "ma2"}},
                  {U'怪', {"guai"}}};
    return f;
}

}  // namespace

TEST(MandarinReadingParse, AcceptsOnlyLettersAndOneToneDigit) {
    struct Case {
        QString text;
        std::optional<MandarinReading> reading;
    };
    // The neutral tone is 5 in the text but 0 once parsed, which is why "ma5" yields tone 0 while
    // "ma0" is refused.
    const Case cases[] = {
        {"lv4", MandarinReading{"lü", 4}},
        {"LÜ3", MandarinReading{"lü", 3}},
        {"ma5", MandarinReading{"ma", 0}},
        {"hao3", MandarinReading{"hao", 3}},
        {"ma", std::nullopt},
        {"ma6", std::nullopt},
        {"ma0", std::nullopt},
        {"m a1", std::nullopt},
        {"ma12", std::nullopt},
        {"", std::nullopt},
        {"1", std::nullopt},
        {"ê1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMandarinReading(c.text), c.reading) << c.text.toStdString();
    EXPECT_EQ(MandarinReading({"lü", 4}).toString(), QStringLiteral("MandarinReading(lü4)"));
}

TEST(MandarinPinyinDictionary, ConvertsRunsAndAlignsReadingsWithTokens) {
    const fakes::FakeFacility facility = sampleFacility();
    const MandarinPinyinDictionary dictionary(facility);
    const QString text = QStringLiteral("你 好，A女吗怪");
    // Seven tokens give seven results. The second run is answered with "nv3 ma5 guai"; its last
    // piece does not parse, so the readings come from the single characters and 怪 is left empty.
    const auto readings = dictionary.readingsFor(text, tokenizeMandarin(text));
    EXPECT_EQ(describe(readings), (QStringList{"MandarinReading(ni3)", "MandarinReading(hao3)", "-", "-",
                                               "MandarinReading(nü3)", "MandarinReading(ma0)", "-"}));
    // Spaces do not cut a run; the boundary and the Latin letter do.
    EXPECT_EQ(facility.convertedRuns, (QStringList{"你好", "女吗怪"}));
}

TEST(MandarinPinyinDictionary, FallsBackToSingleReadingsWhenARunDoesNotAlign) {
    fakes::FakeFacility facility = sampleFacility();
    const MandarinPinyinDictionary dictionary(facility);
    struct Case {
        QString answer;
        QStringList readings;
    };
    const Case cases[] = {
        {"ni2 hao4", {"MandarinReading(ni2)", "MandarinReading(hao4)"}},  // phrase reading wins
        {"  ni2   hao4 ", {"MandarinReading(ni2)", "MandarinReading(hao4)"}},
        {"nihao3", {"MandarinReading(ni3)", "MandarinReading(hao3)"}},       // one syllable too few
        {"ni2 hao4 a1", {"MandarinReading(ni3)", "MandarinReading(hao3)"}},  // one too many
        {"ni2 ha!", {"MandarinReading(ni3)", "MandarinReading(hao3)"}},      // a piece that does not parse
    };
    for (const Case& c : cases) {
        // The script is replaced after the dictionary was built, so the test relies on the
        // dictionary consulting this same facility object and not a copy.
        facility.runs = {{QStringLiteral("你好"), c.answer}};
        const QString text = QStringLiteral("你好");
        EXPECT_EQ(describe(dictionary.readingsFor(text, tokenizeMandarin(text))), c.readings)
            << c.answer.toStdString();
    }
    // A first reading that does not parse gives nothing for that character only.
    facility.runs = {{QStringLiteral("你怪"), QStringLiteral("x")}};
    // One piece, "x", for two characters forces the single readings: "ni3" parses and "guai" does
    // not.
    const QString text = QStringLiteral("你怪");
    EXPECT_EQ(describe(dictionary.readingsFor(text, tokenizeMandarin(text))),
              (QStringList{"MandarinReading(ni3)", "-"}));
}

TEST(MandarinPinyinDictionary, PolyphonesAndUnihanReadings) {
    const fakes::FakeFacility facility = sampleFacility();
    EXPECT_TRUE(MandarinPinyinDictionary(facility).isPolyphone(QStringLiteral("好")));
    EXPECT_FALSE(MandarinPinyinDictionary(facility).isPolyphone(QStringLiteral("你")));
    // An unknown character has no readings at all and so is not a polyphone.
    EXPECT_FALSE(MandarinPinyinDictionary(facility).isPolyphone(QStringLiteral("x")));

    const MandarinPinyinDictionary* shipped = MandarinPinyinDictionary::load().result();
    // Loading hands out the shared instance, so the pointers are equal, not merely the contents.
    EXPECT_EQ(shipped, &MandarinPinyinDictionary::instance());
    const QString text = QStringLiteral("我们说中文，女儿很好吗？");
    // Twelve characters give twelve entries, with "-" for the two punctuation marks. The neutral 们
    // and 吗 show tone 0.
    EXPECT_EQ(describe(shipped->readingsFor(text, tokenizeMandarin(text))),
              (QStringList{"MandarinReading(wo3)", "MandarinReading(men0)", "MandarinReading(shuo1)",
                           "MandarinReading(zhong1)", "MandarinReading(wen2)", "-", "MandarinReading(nü3)",
                           "MandarinReading(er2)", "MandarinReading(hen3)", "MandarinReading(hao3)",
                           "MandarinReading(ma0)", "-"}));
    EXPECT_TRUE(shipped->isPolyphone(QStringLiteral("行")));
    EXPECT_FALSE(shipped->isPolyphone(QStringLiteral("我")));
    const PinyinFacility& unihan = UnihanPinyinFacility::instance();
    EXPECT_EQ(unihan.readingsOf(U'行').value(0), QStringLiteral("xing2"));
    EXPECT_TRUE(unihan.readingsOf(U'行').contains(QStringLiteral("hang2")));
    // The facility itself keeps the "v" spelling; the "nü3" above is the parsed form.
    EXPECT_EQ(unihan.readingsOf(U'女').value(0), QStringLiteral("nv3"));
    EXPECT_TRUE(unihan.readingsOf(U'a').isEmpty());
    EXPECT_EQ(unihan.convertRun(QStringLiteral("你好")), QStringLiteral("ni3 hao3"));
    EXPECT_EQ(unihan.simplifiedOf(U'說'), U'说');
    // A character that is already simplified maps to itself.
    EXPECT_EQ(unihan.simplifiedOf(U'说'), U'说');
    EXPECT_FALSE(unihan.providerVersion().isEmpty());
}

// Every Han code point of the generated tables: lookups agree and every reading parses.
TEST(UnihanPinyinFacility, GeneratedTablesAreConsistent) {
    const UnihanPinyinFacility& unihan = UnihanPinyinFacility::instance();
    int known = 0;
    // The bounds are the first and last Han code points; the blocks between them that are not Han
    // are skipped.
    for (char32_t c = 0x3400; c <= 0x2EBEF; ++c) {
        if (!isHanRune(c)) continue;
        const QStringList readings = unihan.readingsOf(c);
        // ASSERT stops at the first bad character, which keeps a broken table from printing
        // thousands of failures.
        ASSERT_EQ(unihan.hasCharacter(c), !readings.isEmpty()) << std::hex << unsigned(c);
        ASSERT_EQ(unihan.readingCount(c), readings.size()) << std::hex << unsigned(c);
        for (const QString& reading : readings) {
            ASSERT_TRUE(parseMandarinReading(reading))
                << std::hex << unsigned(c) << ' ' << reading.toStdString();
        }
        known += readings.isEmpty() ? 0 : 1;
    }
    // The consistency checks would also pass on an empty table, so a minimum count is required.
    EXPECT_GT(known, 40000);
    // The neighbours just below and above the range, and a Latin letter.
    for (char32_t c : {0x3400u - 1, 0x2EBF0u, 0x41u}) EXPECT_FALSE(unihan.hasCharacter(c));
}
