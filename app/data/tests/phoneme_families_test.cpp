#include <gtest/gtest.h>

#include "data/phoneme_families.hpp"

using namespace tarvello::app;

TEST(PhonemeFamilies, FamiliesHintsAndFirstKnownPhoneme) {
    EXPECT_EQ(PhonemeFamilies::familyFor(QString(QChar(0x0261))), PhonemeFamily::other);
    EXPECT_EQ(PhonemeFamilies::familyFor(QStringLiteral("g")), PhonemeFamily::finalConsonants);
    EXPECT_EQ(PhonemeFamilies::familyFor(QString()), PhonemeFamily::other);
    EXPECT_EQ(PhonemeFamilies::familyFor(QStringLiteral("dʒ")), PhonemeFamily::sibilants);
    EXPECT_EQ(PhonemeFamilies::familyFor(QStringLiteral("like")), PhonemeFamily::paceFiller);

    EXPECT_EQ(PhonemeFamilies::firstKnownPhoneme(QStringLiteral("ʃiːp")), QStringLiteral("ʃ"));
    EXPECT_EQ(PhonemeFamilies::firstKnownPhoneme(QStringLiteral("tʃɪp")), QStringLiteral("tʃ"));
    EXPECT_EQ(PhonemeFamilies::firstKnownPhoneme(QStringLiteral("pʊt")), QStringLiteral("ʊ"));
    EXPECT_EQ(PhonemeFamilies::firstKnownPhoneme(QStringLiteral("um")), QStringLiteral("um"));
    EXPECT_EQ(PhonemeFamilies::firstKnownPhoneme(QStringLiteral("like")), QStringLiteral("k"));
    EXPECT_EQ(PhonemeFamilies::firstKnownPhoneme(QStringLiteral("ðə")), QStringLiteral("ð"));
    EXPECT_EQ(PhonemeFamilies::firstKnownPhoneme(QString()), std::nullopt);
    EXPECT_EQ(PhonemeFamilies::firstKnownPhoneme(QStringLiteral("pa")), std::nullopt);

    EXPECT_EQ(PhonemeFamilies::hintFor(QStringLiteral("um")), PhonemeFamilies::hintFor(QStringLiteral("uh")));
    EXPECT_EQ(PhonemeFamilies::hintFor(QStringLiteral("ʃ")),
              QStringLiteral("Lips rounded forward, tongue blade raised — like a quiet \"shh\"."));
    EXPECT_EQ(PhonemeFamilies::hintFor(QStringLiteral("ʒʒ")), std::nullopt);
}

TEST(PhonemeFamilies, FocusSoundInformation) {
    const auto th = familyForPhoneme(QStringLiteral("θ"), QStringLiteral("unused"));
    EXPECT_EQ(th.familyId, QStringLiteral("dentalFricatives"));
    EXPECT_EQ(th.notSubstitutes, (QStringList{QStringLiteral("not /s/"), QStringLiteral("not /f/")}));
    const auto syllabic = familyForPhoneme(QStringLiteral("ɻ̩"), QString());
    EXPECT_EQ(syllabic.title, QStringLiteral("Pinyin i after zh, ch, sh, r"));

    const auto general = familyForPhoneme(QStringLiteral("ʒ"), QStringLiteral("Buzz it."));
    EXPECT_EQ(general.familyId, QStringLiteral("general"));
    EXPECT_EQ(general.title, QStringLiteral("Focus sound /ʒ/"));
    EXPECT_EQ(general.howTo, QStringLiteral("Buzz it."));
    EXPECT_EQ(general.notSubstitutes, QStringList{QStringLiteral("not a substitute")});
}
