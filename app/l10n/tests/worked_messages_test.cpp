/*
 * Renders single localized messages with fixed arguments and compares the whole resulting string.
 * A static table holds the examples, and one test walks it in order: a row's tag selects a
 * catalogue, the row's lambda calls accessors on it, and the result has to equal the row's text.
 * Rows share no state, so they can be added or moved without touching others. A wrong text lets
 * the walk go on, while a catalogue that reports a different locale name ends it at that row.
 */
#include <gtest/gtest.h>

#include <functional>

#include "l10n/localization.hpp"
#include "qt_print.hpp"

namespace tarvello::app {
namespace {

// Messages rendered in a locale as the screens show them: the locale's word order around
// the arguments, its plural forms and its typography. Add a row per worked example.
struct WorkedMessage {
    // Passed to AppLocale::fromTag and afterwards compared with the catalogue's own localeName(),
    // so it has to be spelled exactly as the catalogue reports it. Both uses read it as Latin-1,
    // which covers plain tags such as "de".
    const char* locale;
    // Goes only into the failure trace; no check reads it. It tells rows apart when one locale
    // calls the same accessor twice, as "fr" does with togetherInvitesLeft for 0 and for 2000000.
    const char* what;
    // Holds the call instead of its result, because the table is filled before the test has looked
    // up a catalogue. The wrapper also gives accessors with different parameter lists one common
    // type. The lambdas capture nothing: their arguments stand in the row, beside the text they
    // lead to.
    std::function<QString(const AppLocalizations&)> render;
    QString expected;
};

// Grouped by language for reading only. The same call recurs across groups to show that argument
// order belongs to the accessor and word order to the catalogue: togetherInvitesEarnProgress(3, 5)
// gives "Jours : 3 sur 5" in French but puts the 5 first in Japanese. The counts sit at the edges
// of the plural rules: 0, where French would otherwise use its "one" form, 1, and 2000000, which
// French and Spanish class as "many".
const WorkedMessage kWorkedMessages[] = {
    // German
    {"de", "expiry date framed on both sides",
     [](const AppLocalizations& l) { return l.togetherInviteExpires("12.03.27"); }, "Läuft am 12.03.27 ab"},
    {"de", "zoom-in label with its shortcut",
     [](const AppLocalizations& l) { return l.reviewZoomInHint("⌘+"); }, "Vergrößern (⌘+)"},
    {"de", "step hint keeps the glyph order",
     [](const AppLocalizations& l) { return l.reviewStepHint("←", "→", "⇧←", "⇧→"); },
     "←/→ Schritt ⇧←/⇧→ Wort"},
    {"de", "minutes ago: \"vor\" before, the abbreviated unit after a space",
     [](const AppLocalizations& l) { return l.relativeMinutesAgo(5); }, "vor 5 Min."},
    {"de", "minutes left: \"noch ~\" before, \"Min.\" after",
     [](const AppLocalizations& l) { return l.workoutRunnerMinutesLeft(4); }, "noch ~4 Min."},
    {"de", "a counted form inside its sentence",
     [](const AppLocalizations& l) { return l.challengeWonBody(1); }, "1 Kristall gutgeschrieben."},
    {"de", "a count used twice, the sum not computed",
     [](const AppLocalizations& l) { return l.companionLateBodyStreak(4); },
     "4 Tage bisher. Ein paar Minuten machen 4 + 1 daraus."},
    {"de", "word in German quotation marks",
     [](const AppLocalizations& l) { return l.repairPanelStopLabel("Haus"); }, "Stopp – „Haus“"},
    {"de", "a challenge's last day takes the zero form",
     [](const AppLocalizations& l) { return l.challengeActiveDaysLeft(0); }, "Letzter Tag"},
    {"de", "German compact counts keep thousands whole",
     [](const AppLocalizations& l) { return l.challengeStakeCrystals(1500); }, "1500 Kristalle"},
    {"de", "a count without counted forms follows its noun as a label",
     [](const AppLocalizations& l) { return l.pasteTextSubtitle(1); }, "Dein Text · Wörter: 1"},
    // French
    {"fr", "step counter", [](const AppLocalizations& l) { return l.curriculumStepOf(2, 7); },
     "Étape 2 sur 7"},
    {"fr", "days counted: the noun before the numbers, whatever the first one",
     [](const AppLocalizations& l) { return l.togetherInvitesEarnProgress(3, 5); }, "Jours : 3 sur 5"},
    {"fr", "space before the percent sign",
     [](const AppLocalizations& l) { return l.historyHesitation("12"); }, "12 % d'hésitations"},
    {"fr", "minutes ago with a spaced unit",
     [](const AppLocalizations& l) { return l.relativeMinutesAgo(5); }, "il y a 5 min"},
    {"fr", "label and its colon on the first line, the path on the second",
     [](const AppLocalizations& l) { return l.dependencyLogLocation("/var/log/t.log"); },
     "Journal de diagnostic :\n/var/log/t.log"},
    {"fr", "the link after a spaced colon",
     [](const AppLocalizations& l) { return l.togetherCopyForSharing("https://t.app/i/ab"); },
     "Entraînons-nous à la prononciation sur Tarvello : https://t.app/i/ab"},
    {"fr", "zero invitations take the zero form, not French one",
     [](const AppLocalizations& l) { return l.togetherInvitesLeft(0); }, "Aucune invitation restante"},
    {"fr", "a million is many in French and falls back to other",
     [](const AppLocalizations& l) { return l.togetherInvitesLeft(2000000); },
     "2000000 invitations restantes"},
    {"fr", "word in guillemets with inner spaces",
     [](const AppLocalizations& l) { return l.wordCoachCoachMultiIntro("rue", 2); },
     "« rue » comporte 2 sons à travailler — voici chacun d'eux."},
    {"fr", "minutes done of the goal, the unit after the first number",
     [](const AppLocalizations& l) { return l.companionProgressTitle(4, 10); }, "4 min sur 10 faites."},
    {"fr", "an ordinary space before the percent sign while setting up",
     [](const AppLocalizations& l) { return l.setupChipDownloading(0); }, "Configuration… 0 %"},
    {"fr", "the rank with the French number sign",
     [](const AppLocalizations& l) { return l.errorsFrequencyRank(12); }, "Fréquence nº 12"},
    {"fr", "one missed day in the one form",
     [](const AppLocalizations& l) { return l.rewardsProtectionDays(1); }, "Protégé pour 1 jour manqué"},
    {"fr", "a goal-reached line with its spaced colon",
     [](const AppLocalizations& l) { return l.motivationMsgGoalReached(15); },
     "Objectif du jour atteint\u00a0: 15 min."},
    // Spanish
    {"es", "a counted form inside its sentence, the verb outside the choice",
     [](const AppLocalizations& l) { return l.challengeWonBody(1); }, "Recibes 1 cristal."},
    {"es", "streak heading: the count inside, the noun in its count's form",
     [](const AppLocalizations& l) { return l.workspaceCardStreak(1); }, "RACHA DE 1 DÍA"},
    {"es", "speed hint puts the word first",
     [](const AppLocalizations& l) { return l.reviewSpeedHint(",", "."); }, "Velocidad , / ."},
    {"es", "other form of a counted message",
     [](const AppLocalizations& l) { return l.wordPracticeUniqueCount(2); },
     "Se entrenarán 2 palabras únicas"},
    {"es", "a million is many in Spanish and falls back to other",
     [](const AppLocalizations& l) { return l.togetherInvitesLeft(2000000); }, "Quedan 2000000 invitaciones"},
    {"es", "language first, the count before its noun",
     [](const AppLocalizations& l) { return l.librarySoundsHeaderPhonemes("francés", 36); },
     "francés · 36 fonemas"},
    {"es", "word in straight quotation marks",
     [](const AppLocalizations& l) { return l.repairPanelStopLabel("casa"); }, "Detener: \"casa\""},
    // Italian
    {"it", "the two numbers alone, no word for right",
     [](const AppLocalizations& l) { return l.boundarySummaryHeadline(3, 5); }, "3 su 5"},
    {"it", "the noun and its participle before the two numbers",
     [](const AppLocalizations& l) { return l.phrasePracticeSummaryHeadline(3, 5); },
     "Frasi esercitate: 3 su 5"},
    {"it", "one form spelled out", [](const AppLocalizations& l) { return l.correctionRoundIntro(1); },
     "Una domanda da correggere."},
    {"it", "zero form of the days left",
     [](const AppLocalizations& l) { return l.challengeActiveDaysLeft(0); }, "Ultimo giorno"},
    {"it", "a counted form inside its sentence",
     [](const AppLocalizations& l) { return l.challengeWonBody(2); }, "Ricevi 2 cristalli."},
    // Japanese
    {"ja", "duration: number and unit without a blank",
     [](const AppLocalizations& l) { return l.reviewMinutesShort(25); }, "25分"},
    {"ja", "hours short", [](const AppLocalizations& l) { return l.reviewHoursShort(2); }, "2時間"},
    {"ja", "minutes ago", [](const AppLocalizations& l) { return l.relativeMinutesAgo(5); }, "5分前"},
    {"ja", "the total before the done count",
     [](const AppLocalizations& l) { return l.togetherInvitesEarnProgress(3, 5); }, "5 日中 3 日"},
    {"ja", "only the other form, for every count",
     [](const AppLocalizations& l) { return l.togetherInvitesLeft(1); }, "招待はあと 1 件"},
    {"ja", "the second argument first",
     [](const AppLocalizations& l) { return l.companionProgressTitle(4, 10); }, "10分中4分完了。"},
    {"ja", "weeks before the change", [](const AppLocalizations& l) { return l.homeClarityJourney("+5", 3); },
     "3 週間で +5"},
    {"ja", "step counter as a fraction",
     [](const AppLocalizations& l) { return l.onboardingStepProgress(3, 14); }, "ステップ 3/14"},
    {"ja", "one question uses the other form",
     [](const AppLocalizations& l) { return l.correctionRoundIntro(1); }, "直す問題が 1 問あります。"},
    {"ja", "one form for exactly 1 though the rules know only other",
     [](const AppLocalizations& l) { return l.libraryRecommendedWordCount(1); }, "1単語"},
    {"ja", "zero form for 0", [](const AppLocalizations& l) { return l.trainingHistoryWordCount(0); },
     "単語はありません"},
    {"ja", "count after the noun",
     [](const AppLocalizations& l) { return l.soundCardStarterDrillsHeader(12); }, "音節 12"},
    {"ja", "stress set: total first", [](const AppLocalizations& l) { return l.stressSummaryHeadline(3, 5); },
     "5 問中 3 問正解"},
    {"ja", "milliseconds", [](const AppLocalizations& l) { return l.lengthMilliseconds(240); }, "240 ミリ秒"},
    {"ja", "code joined to のみ", [](const AppLocalizations& l) { return l.ipaOnlyTemplate("DE"); },
     "DEのみ"},
    {"ja", "deleted captures with the history noun",
     [](const AppLocalizations& l) {
         // The second argument comes out of another message: section(u' ', -1) keeps what follows
         // the last ordinary blank of historyCapturesCount(3). The count in front is cut off that
         // way, and 3 appears once in the sentence instead of twice. A text without an ordinary
         // blank would be passed on whole, so this row also depends on how that other message is
         // spaced.
         return l.historyDeletedSummary(3, l.historyCapturesCount(3).section(u' ', -1));
     },
     "3 件の録音を削除しました。"},
};

// The whole table is one gtest case, so a test filter can't select a single row; the trace has to
// identify it. Text mismatches add up, and one run can list several wrong rows.
TEST(WorkedMessages, RenderAsTheScreensShowThem) {
    for (const WorkedMessage& m : kWorkedMessages) {
        // The first operand is made a std::string because two const char* values can't be joined
        // with +. The trace lasts until the end of the iteration, so a failure carries the label
        // of its own row, for example "ja: hours short".
        SCOPED_TRACE(std::string(m.locale) + ": " + m.what);
        // Looked up anew for each row, even when the previous row had the same locale, and kept in
        // scope until the row's text has been compared.
        const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(m.locale)));
        // Shows that the lookup did not answer with another language's catalogue, in which case
        // the text comparison would only report a misleading difference. ASSERT leaves the test
        // body, so the rows after a failing one don't run.
        ASSERT_EQ(catalogue->localeName(), QString::fromLatin1(m.locale));
        // EXPECT, unlike the ASSERT before it, records the failure and lets the loop continue with
        // the next row.
        EXPECT_EQ(m.render(*catalogue), m.expected);
    }
}

}  // namespace
}  // namespace tarvello::app
