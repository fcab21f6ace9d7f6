// Counted and number-formatted messages of the catalogues with several counted forms (ru,
// lt) and of those with one (ko, zh) or two (nl, pt, tr): the plural table, the exact zero
// and one forms, compact counts and the messages other code takes as function values.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "l10n/localization.hpp"
#include "qt_print.hpp"

namespace tarvello::app {
namespace {

using l10n::PluralCategory;

std::shared_ptr<const AppLocalizations> countedCatalogue(const char* code) {
    return lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(code)));
}

const QString kNoBreakSpace = QString(QChar(0x00A0));

// One row: a message taking a count, the count, and the text the locale gives for it.
struct CountedCase {
    const char* locale;
    std::function<QString(const AppLocalizations&, qint64)> message;
    qint64 count;
    const char* expected;
};

void expectRendered(std::initializer_list<CountedCase> cases) {
    for (const CountedCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.expected);
        EXPECT_EQ(c.message(*countedCatalogue(c.locale), c.count), QString::fromUtf8(c.expected));
    }
}

// The clarity change over a count of weeks, as the home screen passes it.
QString journeyOfPlus5(const AppLocalizations& l, qint64 weeks) {
    return l.homeClarityJourney(QStringLiteral("+5"), weeks);
}

// The counts where Russian and Lithuanian part ways: 11 and 25 are ru many but lt other,
// 5 is ru many but lt few, 21 is one in both.
TEST(PluralTable, RussianAndLithuanianChooseTheirFormsByCount) {
    struct Row {
        qint64 count;
        PluralCategory ru;
        const char* ruSounds;
        const char* ruWords;
        PluralCategory lt;
        const char* ltSounds;
        const char* ltWords;
    };
    const Row rows[] = {
        {1, PluralCategory::One, "1 звук", "1 слово", PluralCategory::One, "1 garsas", "1 žodis"},
        {2, PluralCategory::Few, "2 звука", "2 слова", PluralCategory::Few, "2 garsai", "2 žodžiai"},
        {5, PluralCategory::Many, "5 звуков", "5 слов", PluralCategory::Few, "5 garsai", "5 žodžiai"},
        {11, PluralCategory::Many, "11 звуков", "11 слов", PluralCategory::Other, "11 garsų", "11 žodžių"},
        {21, PluralCategory::One, "21 звук", "21 слово", PluralCategory::One, "21 garsas", "21 žodis"},
        {22, PluralCategory::Few, "22 звука", "22 слова", PluralCategory::Few, "22 garsai", "22 žodžiai"},
        {25, PluralCategory::Many, "25 звуков", "25 слов", PluralCategory::Few, "25 garsai", "25 žodžiai"},
    };
    const auto ru = countedCatalogue("ru");
    const auto lt = countedCatalogue("lt");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        EXPECT_EQ(l10n::pluralCategory("ru", r.count), r.ru);
        EXPECT_EQ(ru->errorsNSounds(r.count), QString::fromUtf8(r.ruSounds));
        EXPECT_EQ(ru->libraryRecommendedWordCount(r.count), QString::fromUtf8(r.ruWords));
        EXPECT_EQ(l10n::pluralCategory("lt", r.count), r.lt);
        EXPECT_EQ(lt->errorsNSounds(r.count), QString::fromUtf8(r.ltSounds));
        EXPECT_EQ(lt->libraryRecommendedWordCount(r.count), QString::fromUtf8(r.ltWords));
    }
}

TEST(PluralTable, WholeNumbersNeverReachRussianOtherOrLithuanianMany) {
    for (qint64 n = 0; n <= 1200; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(l10n::pluralCategory("ru", n), PluralCategory::Other);
        EXPECT_NE(l10n::pluralCategory("lt", n), PluralCategory::Many);
    }
    // So a Lithuanian many form, defined for fractions, is never shown.
    EXPECT_EQ(countedCatalogue("lt")->wordPracticeUniqueCount(5), "Bus treniruojami 5 unikalūs žodžiai");
    EXPECT_EQ(countedCatalogue("lt")->wordPracticeUniqueCount(10), "Bus treniruojama 10 unikalių žodžių");
}

// The worked counted messages of the seven catalogues, each row one rule of the selection.
TEST(CountedMessages, SevenLocalesRenderTheirWorkedExamples) {
    expectRendered({
        // Without a zero form, 0 takes the category of 0.
        {"ru", &AppLocalizations::errorsNSounds, 0, "0 звуков"},
        {"ru", &AppLocalizations::errorsNSounds, 3, "3 звука"},
        {"lt", &AppLocalizations::errorsNSounds, 0, "0 garsų"},
        {"lt", &AppLocalizations::errorsNSounds, 12, "12 garsų"},
        {"pt", &AppLocalizations::errorsNSounds, 2, "2 sons"},
        {"ko", &AppLocalizations::errorsNSounds, 0, "소리 0개"},
        {"ko", &AppLocalizations::errorsNSounds, 1, "소리 1개"},
        // A zero form wins over every category.
        {"ko", &AppLocalizations::challengeActiveDaysLeft, 0, "마지막 날"},
        {"lt", &AppLocalizations::challengeActiveDaysLeft, 0, "Paskutinė diena"},
        {"nl", &AppLocalizations::challengeActiveDaysLeft, 0, "Laatste dag"},
        {"pt", &AppLocalizations::challengeActiveDaysLeft, 0, "Último dia"},
        {"ru", &AppLocalizations::challengeActiveDaysLeft, 0, "Последний день"},
        {"tr", &AppLocalizations::challengeActiveDaysLeft, 0, "Son gün"},
        {"zh", &AppLocalizations::challengeActiveDaysLeft, 0, "最后一天"},
        // A category without its own form falls back to the other form.
        {"ru", &AppLocalizations::challengeActiveDaysLeft, 5, "Осталось 5 дней"},
        {"lt", &AppLocalizations::challengeActiveDaysLeft, 5, "Liko 5 d."},
        {"ru", &AppLocalizations::challengeActiveDaysLeft, 3, "Осталось 3 дня"},
        {"ko", &AppLocalizations::challengeActiveDaysLeft, 3, "3일 남음"},
        // The text around the form, the compact count and a one form that only ko lacks.
        {"nl", &AppLocalizations::challengeWonBody, 1, "1 kristal toegevoegd."},
        {"ko", &AppLocalizations::challengeWonBody, 1, "크리스털 1개 추가되었습니다."},
        {"lt", &AppLocalizations::challengeWonBody, 15000, "Pridėta: 15\u00A0tūkst. kristalų."},
        // The count is the second argument; the change is inserted unchanged.
        {"ko", journeyOfPlus5, 1, "1주 동안 +5"},
        {"tr", journeyOfPlus5, 1, "1 haftada +5"},
        {"ru", journeyOfPlus5, 1, "+5 за 1 неделю"},
        {"lt", journeyOfPlus5, 3, "+5 per 3 savaites"},
        {"ru", &AppLocalizations::rewardsBuysShields, 0, "Пока не хватает на щит"},
        {"lt", &AppLocalizations::rewardsBuysShields, 0, "Dar neužtenka skydo"},
        {"ko", &AppLocalizations::rewardsBuysShields, 0, "보호막을 사기엔 아직 부족"},
        {"zh", &AppLocalizations::rewardsBuysShields, 0, "还不够买护盾"},
        {"ru", &AppLocalizations::trainingHistoryWordCount, 2, "2 слова"},
        {"ru", &AppLocalizations::trainingHistoryWordCount, 7, "7 слов"},
        {"lt", &AppLocalizations::trainingHistoryWordCount, 1, "1 žodis"},
        {"lt", &AppLocalizations::trainingHistoryWordCount, 10, "10 žodžių"},
        // Neither defines a one or a zero form.
        {"zh", &AppLocalizations::togetherInvitesLeft, 1, "还剩 1 个邀请"},
        {"ko", &AppLocalizations::togetherInvitesLeft, 1, "초대 1개 남음"},
        {"lt", &AppLocalizations::togetherInvitesLeft, 0, "Kvietimų neliko"},
        {"ru", &AppLocalizations::togetherInvitesLeft, 3, "Осталось 3 приглашения"},
        {"lt", &AppLocalizations::lengthMilliseconds, 80, "80 ms"},
    });
}

// Russian and Lithuanian count 21, 31, 101 as one. Their one forms name a single thing with
// the digit 1; for those counts the digit becomes the count, unless the count is written in
// compact form or the one form has no digit (then the other form, which shows the count).
TEST(CountedMessages, OneFormsWithTheDigitOneServeTheirWholeCategory) {
    expectRendered({
        {"ru", &AppLocalizations::challengeActiveDaysLeft, 31, "Остался 31 день"},
        {"ru", &AppLocalizations::challengeStakeCrystals, 21, "21 кристалл"},
        {"ru", &AppLocalizations::togetherPendingChanges, 101, "101 изменение ждёт синхронизации"},
        {"ru", &AppLocalizations::togetherPendingChanges, 1001, "1001 изменение ждёт синхронизации"},
        {"lt", &AppLocalizations::challengePayoutHint, 31, "Laimėkite 31 kristalą."},
        {"lt", &AppLocalizations::togetherPendingChanges, 121, "121 pakeitimas laukia sinchronizavimo"},
        // 11 and 111 are not one.
        {"ru", &AppLocalizations::challengeActiveDaysLeft, 11, "Осталось 11 дней"},
        {"lt", &AppLocalizations::togetherPendingChanges, 111, "111 pakeitimų laukia sinchronizavimo"},
        // A compact count takes the other form; a one form in words has no digit to replace.
        {"ru", &AppLocalizations::challengeStakeCrystals, 1201, "1,2\u00A0тыс. кристаллов"},
        {"ru", &AppLocalizations::challengeStakeCrystals, 201, "201 кристалл"},
        {"ru", &AppLocalizations::correctionRoundIntro, 21, "Вопросов нужно исправить: 21."},
        {"lt", &AppLocalizations::correctionRoundIntro, 21, "Taisytinų klausimų: 21."},
        // Portuguese 0 is one too, but its one forms stay for exactly 1.
        {"pt", &AppLocalizations::challengeStakeCrystals, 0, "0 cristais"},
    });
}

TEST(CompactNumbers, SevenLocalesWriteThousandsAndTenThousandsInTheirShortForm) {
    struct Case {
        const char* locale;
        qint64 count;
        QString expected;
    };
    const QString n = kNoBreakSpace;
    const Case cases[] = {
        {"ko", 999, "999"},
        {"ko", 1000, "1천"},
        {"ko", 123456789, "1.23억"},
        {"lt", 999, "999"},
        {"lt", 1200, "1,2" + n + "tūkst."},
        {"lt", 15000, "15" + n + "tūkst."},
        {"lt", 2500000, "2,5" + n + "mln."},
        {"ru", 1000, "1" + n + "тыс."},
        {"ru", 15000, "15" + n + "тыс."},
        {"ru", 3000000, "3" + n + "млн"},
        {"nl", 1000, "1K"},
        {"nl", 15000, "15K"},
        {"pt", 1200, "1,2" + n + "mil"},
        {"ru", 9, "9"},
        {"zh", 999, "999"},
        {"tr", 999, "999"},
        {"tr", 1200, "1,2" + n + "B"},
        {"zh", 15000, "1.5万"},
        {"zh", 123456789, "1.23亿"},
        {"ru", 1999, "2" + n + "тыс."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        EXPECT_EQ(l10n::compactNumber(QString::fromLatin1(c.locale), c.count), c.expected);
    }
}

}  // namespace
}  // namespace tarvello::app
