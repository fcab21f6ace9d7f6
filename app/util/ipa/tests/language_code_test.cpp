#include <gtest/gtest.h>

#include "util/ipa/language_code.hpp"

using namespace tarvello::app;

TEST(BaseLanguageCode, SplitsAtHyphenOrUnderscoreAndFallsBackForBlanks) {
    EXPECT_EQ(baseLanguageCode(QStringLiteral("pt_BR"), QString()), QStringLiteral("pt"));
    EXPECT_EQ(baseLanguageCode(QStringLiteral(" ZH-Hans-CN "), QString()), QStringLiteral("zh"));
    EXPECT_EQ(baseLanguageCode(QStringLiteral("   "), QStringLiteral("en")), QStringLiteral("en"));
    EXPECT_EQ(baseLanguageCode(std::nullopt, QStringLiteral("en")), QStringLiteral("en"));
    EXPECT_EQ(baseLanguageCode(QStringLiteral("-US"), QStringLiteral("en")), QString());
}
