#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/exercises/exercise_catalog_page.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using N = ExerciseContentNeed;

QStringList shownIds(const QWidget& section) {
    QStringList ids;
    for (const QWidget* child : section.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->objectName().startsWith("exercise-tile-") && !child->isHidden())
            ids.append(child->objectName().mid(QStringLiteral("exercise-tile-").size()));
    return ids;
}

class CatalogTest : public ::testing::Test {
  protected:
    void SetUp() override { LanguageRegistry::ensureLoaded().waitForFinished(); }

    // A stage with the theme and the catalogue of `locale`, as the App's window has them.
    std::unique_ptr<tokens::GalleryStage> stage(tokens::Brightness b = tokens::Brightness::light,
                                                int width = 560, const char16_t* locale = u"en") {
        auto s = std::make_unique<tokens::GalleryStage>(b, width);
        new LocalizationScope(s.get(), AppLocale::fromTag(locale));
        return s;
    }

    const AppLocalizations& english() {
        static auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
        return *texts;
    }
};

TEST_F(CatalogTest, EntriesListAvailableKindsFirstAndNeverTheCheckpoint) {
    const auto ids = [](const QList<std::pair<ExerciseKind, bool>>& entries) {
        QStringList out;
        for (const auto& [kind, available] : entries) out.append(kind.id + (available ? "" : "-"));
        return out;
    };
    const QStringList provisional = ids(exerciseCatalogEntries(ExerciseAvailability::noneOnly(), false));
    EXPECT_EQ(provisional.size(), 14);
    EXPECT_EQ(provisional.first(), "speak.free");
    EXPECT_EQ(provisional.mid(1, 3), (QStringList{"read.warmup-", "phrase.chunk-", "word.repair-"}));
    EXPECT_EQ(provisional.last(), "kana.chart-");
    EXPECT_EQ(ids(exerciseCatalogEntries(ExerciseAvailability::noneOnly(), true)), QStringList{"speak.free"});
    const ExerciseAvailability everything([] {
        QHash<N, bool> all;
        for (N need : allExerciseContentNeeds()) all.insert(need, true);
        return all;
    }());
    EXPECT_FALSE(ids(exerciseCatalogEntries(everything, true)).contains("checkpoint.mixed"));
}

TEST_F(CatalogTest, LabelsNameTheLanguagesOwnContent) {
    const AppLocalizations& t = english();
    const ExerciseKind boundary = *exerciseKindById("link.boundary");
    const ExerciseKind drill = *exerciseKindById("sound.drill");
    EXPECT_EQ(exerciseKindLabel(t, boundary, "fr-FR"), "Link words together (liaison)");
    EXPECT_EQ(exerciseKindLabel(t, boundary, "de-DE"), "Link words together");
    EXPECT_EQ(exerciseKindLabel(t, drill, "en-US", true), "Train a sound · Twisters");
    EXPECT_EQ(exerciseTileBlurb(t, drill, true), "Twisters · One sound at a time, until it lands.");
    EXPECT_EQ(exerciseKindLabel(t, drill, "ru-RU", false), "Train a sound") << "scripts without twisters";
    EXPECT_EQ(exerciseTileBlurb(t, drill, false), "One sound at a time, until it lands.");
    EXPECT_EQ(exerciseKindLabel(t, drill), "Train a sound");
    ExerciseKind unknown = drill;
    unknown.id = "made.up";
    EXPECT_EQ(exerciseKindLabel(t, unknown, "fr-FR"), "made.up");
    EXPECT_FALSE(exerciseKindBlurb(t, unknown));
    EXPECT_EQ(exerciseTileBlurb(t, unknown, false), "Sound") << "the tier stands in for a missing blurb";
    for (const ExerciseKind& kind : exerciseKinds())
        EXPECT_TRUE(exerciseKindBlurb(t, kind)) << kind.id.toStdString();
}

TEST_F(CatalogTest, ATileNamesItsKindForTheSectionsLanguage) {
    const struct {
        const char* language;
        const char* kind;
        bool twisters;
        QStringList texts;
    } cases[] = {
        {"en-US",
         "sound.drill",
         true,
         {"Train a sound · Twisters", "Twisters · One sound at a time, until it lands."}},
        {"ru-RU", "sound.drill", false, {"Train a sound", "One sound at a time, until it lands."}},
        {"fr-FR",
         "link.boundary",
         true,
         {"Link words together (liaison)", "Where two words meet: hear the join, then say it."}},
        {"en-US", "link.boundary", true, {"Link words together", "No content for this language yet"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.kind);
        auto s = stage();
        ExerciseAvailability availability = declaredExerciseAvailability(c.language);
        auto* section = new ExerciseCatalogSection(
            {.availability = availability, .languageCode = c.language, .hasTwisters = c.twisters}, s.get());
        QWidget* tile = section->findChild<QWidget*>(QStringLiteral("exercise-tile-") + c.kind);
        ASSERT_NE(tile, nullptr);
        QStringList texts;
        for (QWidget* w : tile->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<TvText*>(w)) texts << t->config().text;
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(CatalogTest, OnlyAvailableTilesStartTheirKind) {
    auto s = stage();
    QStringList started;
    auto* section = new ExerciseCatalogSection(
        {.availability = declaredExerciseAvailability("fr-FR"),
         .languageCode = "fr-FR",
         .onStart = [&started](const ExerciseKind& kind) { started.append(kind.id); }},
        s.get());
    s->layout_->addWidget(section);
    s->show();
    auto* boundaryStart = section->findChild<TvButton*>("exercise-start-link.boundary");
    ASSERT_TRUE(boundaryStart);
    QTest::mouseClick(boundaryStart, Qt::LeftButton);
    QTest::mouseClick(section->findChild<QWidget*>("exercise-tile-speak.free"), Qt::LeftButton);
    QTest::mouseClick(section->findChild<TvButton*>("exercise-start-kana.chart"), Qt::LeftButton);
    QTest::mouseClick(section->findChild<QWidget*>("exercise-tile-kana.chart"), Qt::LeftButton);
    EXPECT_EQ(started, (QStringList{"link.boundary", "speak.free"}));
    EXPECT_FALSE(section->findChild<QWidget*>("exercise-tile-kana.chart")->isEnabled());
}

TEST_F(CatalogTest, ThePageShowsTheDeclaredAnswerUntilTheResolvedOne) {
    auto promise = std::make_shared<QPromise<ExerciseAvailability>>();
    promise->start();
    CaptureLog log;
    ExerciseCatalogPage::Env env;
    env.languageCode = "fr-FR";
    env.resolveAvailability = [promise] { return promise->future(); };
    env.hasTwisters = [] { return QtFuture::makeReadyFuture(true); };
    env.launchers.freeSpeech = [](QWidget*, const ExerciseSpec& exercise) {
        EXPECT_EQ(exercise.id, "standalone-speak.free");
        return QtFuture::makeReadyFuture(ExerciseOutcome::completed);
    };
    env.log = &log;
    auto s = stage();
    auto* page = new ExerciseCatalogPage(env, s.get());
    s->layout_->addWidget(page);
    s->resize(560, 900);
    s->show();
    EXPECT_FALSE(page->isResolved());
    EXPECT_EQ(shownIds(*page->section()).size(), 14);

    promise->addResult(
        ExerciseAvailability({{N::none, true}, {N::readingScripts, true}, {N::soundDrills, true}}));
    promise->finish();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->isResolved());
    EXPECT_EQ(shownIds(*page->section()),
              (QStringList{"read.warmup", "sound.drill", "read.passage", "speak.free"}));
    EXPECT_TRUE(page->section()->config().hasTwisters) << "the language's twisters, once asked";

    auto outcome = page->start(*exerciseKindById("speak.free"));
    while (!outcome.isFinished()) QCoreApplication::processEvents();
    EXPECT_EQ(outcome.result(), ExerciseOutcome::completed);
    outcome = page->start(*exerciseKindById("read.warmup"));
    while (!outcome.isFinished()) QCoreApplication::processEvents();
    EXPECT_EQ(outcome.result(), ExerciseOutcome::unavailable) << "no warm-up launcher in this build";
}

// The library's page: only the content-free kind can start until the language is known, the
// App's launcher table is read at each start, and a kind without a launcher says so.
TEST_F(CatalogTest, TheLibrarysPageStartsThroughTheAppsTableAndSaysWhenAKindCannotRunYet) {
    auto promise = std::make_shared<QPromise<ExerciseAvailability>>();
    promise->start();
    CaptureLog log;
    ExerciseLaunchers table;
    ExerciseCatalogPage::Env env;
    env.languageCode = "fr-FR";
    env.resolveAvailability = [promise] { return promise->future(); };
    env.launcherTable = &table;
    env.provisionalNoneOnly = true;
    env.log = &log;
    auto s = stage();
    auto* page = new ExerciseCatalogPage(env, s.get());
    s->layout_->addWidget(page);
    s->resize(560, 900);
    s->show();

    const QStringList provisional = shownIds(*page->section());
    EXPECT_EQ(provisional,
              (QStringList{"speak.free", "read.warmup", "phrase.chunk", "word.repair", "sound.starter",
                           "sound.drill", "sound.perception", "link.boundary", "stress.place", "read.passage",
                           "length.contrast", "syllable.grid", "pinyin.chart", "kana.chart"}));
    for (const QString& id : provisional)
        EXPECT_EQ(page->section()->findChild<QWidget*>("exercise-tile-" + id)->isEnabled(),
                  id == "speak.free")
            << id.toStdString();

    promise->addResult(
        ExerciseAvailability({{N::none, true}, {N::boundaryPack, true}, {N::readingScripts, true}}));
    promise->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isResolved(); }));

    // A launcher that joins the table after the page was made is the one that runs.
    QStringList ran;
    table.boundary = [&ran](QWidget*, int count, Seed, const ExerciseSpec& spec) {
        ran << spec.kindId + QString::number(count);
        return QtFuture::makeReadyFuture(ExerciseOutcome::completed);
    };
    QWidget* start = nullptr;  // the rebuilt tile's, not the one going away
    for (QWidget* w : page->section()->findChildren<QWidget*>("exercise-start-link.boundary"))
        if (!w->isHidden() && w->isEnabled()) start = w;
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }));
    EXPECT_EQ(ran.first(), "link.boundary" + QString::number(defaultExerciseItemCount("link.boundary")));
    EXPECT_EQ(TvSnackBar::shownIn(page), nullptr);

    auto outcome = page->start(*exerciseKindById("read.warmup"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.isFinished(); }));
    EXPECT_EQ(outcome.result(), ExerciseOutcome::unavailable);
    ASSERT_NE(TvSnackBar::shownIn(page), nullptr) << "the page says so";
    EXPECT_EQ(TvSnackBar::shownIn(page)->text(), "Warm up · Coming soon");
}

TEST_F(CatalogTest, Gallery) {
    const QString dir = tokens::galleryDirFor("exercises");
    QDir().mkpath(dir);
    const struct {
        const char* name;
        const char* language;
        bool resolved;
    } pictures[] = {{"catalog-fr-declared", "fr-FR", false},
                    {"catalog-ja-declared", "ja-JP", false},
                    {"catalog-fr-resolved", "fr-FR", true}};
    for (const auto& p : pictures) {
        for (auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
            auto s = stage(b, 560);
            ExerciseAvailability availability = declaredExerciseAvailability(p.language);
            if (p.resolved) {
                auto shipped = resolveExerciseAvailability(p.language);
                while (!shipped.isFinished()) QCoreApplication::processEvents();
                availability = shipped.result();
            }
            s->layout_->addWidget(new ExerciseCatalogSection({.availability = availability,
                                                              .languageCode = p.language,
                                                              .onStart = [](const ExerciseKind&) {},
                                                              .resolved = p.resolved},
                                                             s.get()));
            s->adjustSize();
            const QString file = QStringLiteral("%1/%2-%3-560.png")
                                     .arg(dir, p.name, b == tokens::Brightness::light ? "light" : "dark");
            EXPECT_TRUE(s->grab().save(file)) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace tarvello::app
