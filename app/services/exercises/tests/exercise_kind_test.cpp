#include <QSet>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "services/exercises/exercise_kind.hpp"

namespace tarvello::app {
namespace {

QStringList idsOf(const QList<ExerciseKind>& kinds) {
    QStringList ids;
    for (const ExerciseKind& kind : kinds) ids.append(kind.id);
    return ids;
}

TEST(ExerciseKinds, LookupMapsLegacyIdsAndMatchesExactly) {
    const struct {
        const char* id;
        const char* found;  // nullptr: nothing
    } cases[] = {
        {"capture", "speak.free"},
        {"minimal_pair", "sound.perception"},
        {"drill", "sound.drill"},
        {"word_practice", "word.repair"},
        {"phrase_practice", "phrase.chunk"},
        {"kana.chart", "kana.chart"},
        {"Sound.drill", nullptr},
        {" sound.drill", nullptr},
        {"sound.drill ", nullptr},
        {"", nullptr},
        {"Capture", nullptr},
        {"sound_drill", nullptr},
    };
    for (const auto& c : cases) {
        const auto kind = exerciseKindById(QString::fromUtf8(c.id));
        if (c.found) {
            ASSERT_TRUE(kind) << c.id;
            EXPECT_EQ(kind->id, QString::fromUtf8(c.found)) << c.id;
        } else {
            EXPECT_FALSE(kind) << c.id;
        }
    }
}

TEST(ExerciseKinds, OfferRequiresTheNeedAndEveryFurtherNeed) {
    using N = ExerciseContentNeed;
    const auto scriptsOnly = [](N need) { return need == N::none || need == N::readingScripts; };
    const QStringList withScripts = idsOf(offerableExercises(scriptsOnly));
    EXPECT_TRUE(withScripts.contains("read.passage"));
    EXPECT_TRUE(withScripts.contains("read.warmup"));
    EXPECT_FALSE(withScripts.contains("checkpoint.mixed"));

    const auto withPhrases = idsOf(offerableExercises(
        [](N need) { return need == N::none || need == N::readingScripts || need == N::phrases; }));
    EXPECT_TRUE(withPhrases.contains("checkpoint.mixed")) << "listed or not, the checkpoint is offerable";

    EXPECT_EQ(idsOf(offerableExercises(ExerciseAvailability::noneOnly())), QStringList{"speak.free"});
    EXPECT_TRUE(offerableExercises([](N) { return false; }).isEmpty());
    // Everything available: the whole table, in its order.
    EXPECT_EQ(idsOf(offerableExercises([](N) { return true; })), idsOf(exerciseKinds()));
}

TEST(ExerciseKinds, KindsAreEqualByIdAndEachHasItsOwnIdAndIcon) {
    ExerciseKind renamed = *exerciseKindById("sound.drill");
    renamed.minutes = 99;
    renamed.icon = TvIcon::mic;
    EXPECT_EQ(renamed, *exerciseKindById("sound.drill"));
    EXPECT_EQ(qHash(renamed), qHash(*exerciseKindById("sound.drill")));
    EXPECT_NE(*exerciseKindById("sound.drill"), *exerciseKindById("sound.starter"));

    QSet<QString> ids;
    QSet<int> icons;
    for (const ExerciseKind& kind : exerciseKinds()) {
        EXPECT_EQ(kind.id.count('.'), 1) << kind.id.toStdString();
        EXPECT_EQ(kind.id, kind.id.toLower()) << kind.id.toStdString();
        ids.insert(kind.id);
        icons.insert(static_cast<int>(kind.icon));
    }
    EXPECT_EQ(ids.size(), 15);
    EXPECT_EQ(icons.size(), 15) << "one distinct icon per kind";
}

TEST(ExerciseKinds, EveryTitleComesFromEachCatalogue) {
    for (const QString& locale : supportedLocaleCodes()) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(locale));
        QSet<QString> titles;
        for (const ExerciseKind& kind : exerciseKinds()) {
            const QString title = exerciseKindTitle(*texts, kind.id);
            EXPECT_FALSE(title.isEmpty()) << locale.toStdString() << " " << kind.id.toStdString();
            EXPECT_NE(title, kind.id) << locale.toStdString() << " " << kind.id.toStdString();
            titles.insert(title);
        }
        EXPECT_EQ(titles.size(), 15) << locale.toStdString();
        EXPECT_EQ(exerciseKindTitle(*texts, "made.up"), "made.up");
        EXPECT_EQ(exerciseKindTitle(*texts, "capture"), exerciseKindTitle(*texts, "speak.free"));
    }
    const auto english = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en")));
    EXPECT_EQ(exerciseKindTitle(*english, "link.boundary"), "Link words together");
}

}  // namespace
}  // namespace tarvello::app
