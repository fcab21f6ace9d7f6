#include <gtest/gtest.h>

#include <functional>

#include "l10n/localization.hpp"
#include "qt_print.hpp"

namespace tarvello::app {
namespace {

// Messages rendered in a locale as the screens show them: the locale's word order around
// the arguments, its plural forms and its typography. Add a row per worked example.
struct WorkedMessage {
    const char* locale;
    const char* what;
    std::function<QString(const AppLocalizations&)> render;
    QString expected;
};

const WorkedMessage kWorkedMessages[] = {
    // German
    {"de", "expiry date framed on both sides",
     [](const AppLocalizations& l) { return l.togetherInviteExpires("12.03.27"); }, "Läuft am 12.03.27 ab"},
    {"de", "zoom-in label with its shortcut",
     [](const AppLocalizations& l) { return l.reviewZoomInHint("⌘+"); }, "Vergrößern (⌘+)"},
    {"de", "step hint keeps the glyph order",
     [](const AppLocalizations& l) { return l.reviewStepHint("←", "→", "⇧←", "⇧→"); },
     "←/→ Schritt ⇧←/⇧→ Wort"},
    {"de", "minutes ago: unit letter right after the number",
     [](const AppLocalizations& l) { return l.relativeMinutesAgo(5); }, "Vor 5m"},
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
    {"de", "the count never changes the noun",
     [](const AppLocalizations& l) { return l.pasteTextSubtitle(1); }, "Ihr Text · 1 Wörter"},
    // French
    {"fr", "step counter", [](const AppLocalizations& l) { return l.curriculumStepOf(2, 7); },
     "Étape 2 sur 7"},
    {"fr", "days counted: the noun between the numbers",
     [](const AppLocalizations& l) { return l.togetherInvitesEarnProgress(3, 5); }, "3 jours sur 5"},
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
};

TEST(WorkedMessages, RenderAsTheScreensShowThem) {
    for (const WorkedMessage& m : kWorkedMessages) {
        SCOPED_TRACE(std::string(m.locale) + ": " + m.what);
        const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(m.locale)));
        ASSERT_EQ(catalogue->localeName(), QString::fromLatin1(m.locale));
        EXPECT_EQ(m.render(*catalogue), m.expected);
    }
}

}  // namespace
}  // namespace tarvello::app
