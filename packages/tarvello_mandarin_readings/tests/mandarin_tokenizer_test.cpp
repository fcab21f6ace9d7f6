#include <gtest/gtest.h>

#include "fake_facility.hpp"
#include "tarvello_mandarin_readings/han_script.hpp"
#include "tarvello_mandarin_readings/mandarin_tokenizer.hpp"

using namespace tarvello::mandarin;

namespace {

QStringList describe(const QString& text) {
    QStringList out;
    for (const MandarinToken& token : tokenizeMandarin(text)) out.append(token.toString());
    return out;
}

}  // namespace

TEST(MandarinTokenizer, CutsTextIntoSyllablesBoundariesAndForeignRuns) {
    struct Case {
        QString text;
        QStringList tokens;
    };
    const Case cases[] = {
        {QStringLiteral("你好，world!"),
         {"MandarinTokenKind.syllable:你[0,1)", "MandarinTokenKind.syllable:好[1,2)",
          "MandarinTokenKind.boundary:，[2,3)", "MandarinTokenKind.foreign:world[3,8)",
          "MandarinTokenKind.boundary:![8,9)"}},
        // A run of marks is one token; ASCII hyphens cut foreign text.
        {QStringLiteral("好。」"),
         {"MandarinTokenKind.syllable:好[0,1)", "MandarinTokenKind.boundary:。」[1,3)"}},
        {QStringLiteral("abc-def"),
         {"MandarinTokenKind.foreign:abc[0,3)", "MandarinTokenKind.boundary:-[3,4)",
          "MandarinTokenKind.foreign:def[4,7)"}},
        // Whitespace is skipped but counted; a character beyond the BMP takes two units.
        {QStringLiteral(" 我\t 𠀀们 ok "),
         {"MandarinTokenKind.syllable:我[1,2)", "MandarinTokenKind.syllable:𠀀[4,6)",
          "MandarinTokenKind.syllable:们[6,7)", "MandarinTokenKind.foreign:ok[8,10)"}},
        // Digits and kana are foreign; a Latin word runs up to the next Han character.
        {QStringLiteral("3点ですA"),
         {"MandarinTokenKind.foreign:3[0,1)", "MandarinTokenKind.syllable:点[1,2)",
          "MandarinTokenKind.foreign:ですA[2,5)"}},
        {QString(), {}},
        {QStringLiteral("  \n"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.tokens) << c.text.toStdString();
}

TEST(MandarinTokenizer, RecognisesEveryBoundaryMark) {
    const QString chinese = QStringLiteral("，。！？；：、·「」『』（）《》〈〉…—～“”‘’【】〔〕");
    const QString ascii = QStringLiteral(".,!?;:()[]{}\"'-–&/\\");
    EXPECT_EQ(chinese.size(), 29);
    EXPECT_EQ(ascii.size(), 19);
    for (QChar c : chinese + ascii) EXPECT_TRUE(isMandarinBoundary(c.unicode())) << QString(c).toStdString();
    for (QChar c : QStringLiteral("a_#@*+=~%"))
        EXPECT_FALSE(isMandarinBoundary(c.unicode())) << QString(c).toStdString();
}

TEST(HanScript, RangesAndContainment) {
    for (char32_t c : {0x3400u, 0x4DBFu, 0x4E00u, 0x9FFFu, 0xF900u, 0xFAFFu, 0x20000u, 0x2EBEFu})
        EXPECT_TRUE(isHanRune(c)) << std::hex << unsigned(c);
    for (char32_t c : {0x33FFu, 0x4DC0u, 0xA000u, 0xFB00u, 0x2EBF0u, 0x3042u, 0x41u})
        EXPECT_FALSE(isHanRune(c)) << std::hex << unsigned(c);
    EXPECT_TRUE(containsHanScript(QStringLiteral("say 你")));
    EXPECT_TRUE(containsHanScript(QStringLiteral("𠀀")));
    EXPECT_FALSE(containsHanScript(QStringLiteral("ni hao です")));
}

TEST(HanScript, FoldingKeepsLengthAndOffsets) {
    fakes::FakeFacility facility;
    facility.simplified = {{U'們', U'们'}, {U'說', U'说'}, {U'龍', 0x20000}};
    EXPECT_EQ(foldHanScript(QStringLiteral("abc"), facility), QStringLiteral("abc"));
    EXPECT_EQ(foldHanScript(QStringLiteral("我們說x"), facility), QStringLiteral("我们说x"));
    // A simplified form outside the BMP would shift the offsets: the character stays.
    EXPECT_EQ(foldHanScript(QStringLiteral("龍們"), facility), QStringLiteral("龍们"));
    // A character beyond the BMP is kept even when its simplified form is one unit:
    // replacing it would shift every later offset.
    facility.simplified.insert(0x20001, U'们');
    EXPECT_EQ(foldHanScript(QStringLiteral("𠀁們"), facility), QStringLiteral("𠀁们"));
}

TEST(HanScript, FoldingWithUnihan) {
    EXPECT_EQ(foldHanScript(QStringLiteral("我們說話，門！")), QStringLiteral("我们说话，门！"));
    // Characters Unihan lists as simplified already are kept.
    EXPECT_EQ(foldHanScript(QStringLiteral("著乾")), QStringLiteral("著乾"));
}

TEST(HanScript, LookupVariants) {
    EXPECT_EQ(hanFoldVariants(QStringLiteral("著名")), (QStringList{"著名", "着名"}));
    EXPECT_EQ(hanFoldVariants(QStringLiteral("乾燥")), (QStringList{"乾燥", "干燥"}));
    EXPECT_EQ(hanFoldVariants(QStringLiteral("你好")), (QStringList{"你好"}));
    // When folding alone already gives the mapped form there is one variant.
    fakes::FakeFacility facility;
    facility.simplified = {{U'週', U'周'}};
    EXPECT_EQ(hanFoldVariants(QStringLiteral("週末"), facility), (QStringList{"周末"}));
}
