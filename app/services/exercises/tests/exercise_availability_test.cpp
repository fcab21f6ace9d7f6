#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>

#include "data/language_registry.hpp"
#include "services/exercises/exercise_availability.hpp"

namespace tarvello::app {
namespace {

using N = ExerciseContentNeed;

class AvailabilityTest : public ::testing::Test {
  protected:
    void SetUp() override { LanguageRegistry::ensureLoaded().waitForFinished(); }

    static ExerciseAvailability resolved(const QString& code, const ExerciseBankChecks& checks,
                                         bool history = false) {
        auto future = resolveExerciseAvailability(code, history, checks);
        while (!future.isFinished()) QCoreApplication::processEvents();
        return future.result();
    }

    // Every bank check answers yes and records which language it was asked about.
    ExerciseBankChecks allYes() {
        ExerciseBankChecks c;
        const auto yes = [this](const char* name) {
            return [this, name](const QString& language) {
                asked_.append(QString::fromUtf8(name) + "@" + language);
                return QtFuture::makeReadyFuture(true);
            };
        };
        c.readingScripts = yes("scripts");
        c.drillPhonemes = yes("drills");
        c.twisterCoverage = yes("twisters");
        c.minimalPairSets = yes("pairs");
        c.lengthSets = yes("lengths");
        c.phraseEntries = yes("phrases");
        c.syllables = yes("syllables");
        c.syllableStarters = yes("starters");
        c.boundaryItems = yes("boundary");
        c.stressWords = yes("stress");
        c.pinyinClips = yes("pinyin");
        c.commonVocabulary = yes("vocabulary");
        return c;
    }

    QStringList asked_;
};

// The declared catalogue is what the shipped banks hold (the content script writes it from them):
// a few facts of this build that a path composed from it relies on.
TEST_F(AvailabilityTest, DeclaredAvailabilityIsTheShippedCatalogue) {
    const struct {
        const char* code;
        QList<N> yes;
        QList<N> no;
    } cases[] = {
        {"de-AT",
         {N::phrases, N::readingScripts, N::soundDrills},
         {N::stressCorpus, N::boundaryPack, N::kanaUnits, N::minimalPairs}},
        {"de-DE", {N::stressCorpus, N::minimalPairs, N::phrases}, {N::boundaryPack}},
        {"ja-JP", {N::kanaUnits, N::readingScripts}, {N::syllableBank, N::phrases, N::pinyinUnits}},
        {"ko-KR", {N::syllableBank}, {N::kanaUnits, N::stressCorpus, N::phrases}},
        {"zh-HK", {}, {N::readingScripts, N::minimalPairs, N::pinyinUnits, N::errorHistory, N::phrases}},
        {"zh-TW", {N::pinyinUnits}, {N::phrases, N::kanaUnits}},
        {"fr-FR",
         {N::boundaryPack, N::soundDrills, N::minimalPairs, N::readingScripts},
         {N::stressCorpus, N::lengthContrasts, N::phrases}},
        {"cs-CZ", {N::lengthContrasts, N::minimalPairs, N::readingScripts}, {N::stressCorpus}},
        {"french", {N::boundaryPack}, {}},  // an alias reads as its canonical code
        {"xx-XX", {N::none}, {N::readingScripts, N::errorHistory, N::soundDrills}},
    };
    for (const auto& c : cases) {
        const ExerciseAvailability declared = declaredExerciseAvailability(c.code);
        EXPECT_TRUE(declared(N::none)) << c.code;
        for (N need : c.yes)
            EXPECT_TRUE(declared(need)) << c.code << " " << exerciseContentNeedName(need).toStdString();
        for (N need : c.no)
            EXPECT_FALSE(declared(need)) << c.code << " " << exerciseContentNeedName(need).toStdString();
    }
    EXPECT_EQ(boundaryPhenomenonFor("fr-FR"), "liaison");
    EXPECT_FALSE(boundaryPhenomenonFor("de-DE"));
    EXPECT_EQ(normalizeContentLanguage(" en-AU "), "en-US");
    EXPECT_EQ(normalizeContentLanguage("de-AT"), "de-DE");
}

TEST_F(AvailabilityTest, AnAvailabilityAnswersNoForANeedItWasNotBuiltWith) {
    const ExerciseAvailability some({{N::phrases, true}});
    EXPECT_TRUE(some(N::phrases));
    EXPECT_FALSE(some(N::none));
    EXPECT_FALSE(ExerciseAvailability()(N::none));
    EXPECT_TRUE(ExerciseAvailability::noneOnly()(N::none));
    EXPECT_FALSE(ExerciseAvailability::noneOnly()(N::readingScripts));
}

TEST_F(AvailabilityTest, ResolvedAvailabilityAsksEachBankOfItsLanguageOnce) {
    const ExerciseAvailability fr = resolved("fr-FR", allYes());
    EXPECT_EQ(asked_,
              (QStringList{"scripts@fr-FR", "drills@fr-FR", "pairs@fr-FR", "lengths@fr-FR", "phrases@fr-FR",
                           "syllables@fr-FR", "starters@fr-FR", "boundary@fr-FR", "vocabulary@fr-FR"}))
        << "French has no stress corpus and no pinyin: their banks are not loaded";
    EXPECT_FALSE(fr(N::syllableBank)) << "the syllable answer needs a syllable-bank language";
    EXPECT_FALSE(fr(N::kanaUnits));
    EXPECT_TRUE(fr(N::errorHistory));

    asked_.clear();
    const ExerciseAvailability gb = resolved("en-GB", allYes());
    EXPECT_TRUE(asked_.contains("stress@en-US")) << "the stress bank of the drill asset language";
    EXPECT_TRUE(gb(N::stressCorpus));

    const ExerciseAvailability ja = resolved("ja-JP", allYes());
    EXPECT_TRUE(ja(N::kanaUnits));
    EXPECT_FALSE(ja(N::syllableBank));
    const ExerciseAvailability ko = resolved("ko-KR", allYes());
    EXPECT_TRUE(ko(N::syllableBank));
    EXPECT_FALSE(ko(N::kanaUnits));
}

TEST_F(AvailabilityTest, AFailingBankMakesOnlyItsOwnNeedNo) {
    const ExerciseAvailability all = resolved("fr-FR", allYes());
    const struct {
        const char* name;
        std::function<QFuture<bool>(const QString&)> phrases;
    } failures[] = {
        {"throws", [](const QString&) -> QFuture<bool> { throw std::runtime_error("broken phrase asset"); }},
        {"fails",
         [](const QString&) {
             return QtFuture::makeExceptionalFuture<bool>(
                 std::make_exception_ptr(std::runtime_error("broken phrase asset")));
         }},
        {"cancelled", [](const QString&) { return QPromise<bool>().future(); }},
        {"empty", [](const QString&) { return QtFuture::makeReadyFuture(false); }},
    };
    for (const auto& f : failures) {
        ExerciseBankChecks checks = allYes();
        checks.phraseEntries = f.phrases;
        const ExerciseAvailability broken = resolved("fr-FR", checks);
        for (N need : allExerciseContentNeeds())
            EXPECT_EQ(broken(need), need == N::phrases ? false : all(need))
                << f.name << " " << exerciseContentNeedName(need).toStdString();
    }
}

TEST_F(AvailabilityTest, ErrorHistoryAndTwistersStandInForMissingContent) {
    ExerciseBankChecks checks = allYes();
    checks.commonVocabulary = {};
    EXPECT_FALSE(resolved("xx-XX", checks)(N::errorHistory));
    EXPECT_TRUE(resolved("xx-XX", checks, true)(N::errorHistory));
    EXPECT_FALSE(resolved("fr-FR", checks)(N::errorHistory)) << "no common words ship: nothing to repair yet";
    EXPECT_TRUE(resolved("fr-FR", checks, true)(N::errorHistory));

    asked_.clear();
    (void)resolved("fr-FR", allYes());
    EXPECT_FALSE(asked_.contains("twisters@fr-FR")) << "twisters are asked only without drill phonemes";
    checks = allYes();
    checks.drillPhonemes = [](const QString&) { return QtFuture::makeReadyFuture(false); };
    asked_.clear();
    EXPECT_TRUE(resolved("fr-FR", checks)(N::soundDrills));
    EXPECT_TRUE(asked_.contains("twisters@fr-FR"));
    checks.twisterCoverage = {};
    EXPECT_FALSE(resolved("fr-FR", checks)(N::soundDrills));
}

// Each check starts only once the one before it has answered.
TEST_F(AvailabilityTest, ChecksRunOneAfterAnother) {
    auto pending = std::make_shared<QPromise<bool>>();
    ExerciseBankChecks checks = allYes();
    checks.readingScripts = [pending](const QString&) {
        pending->start();
        return pending->future();
    };
    auto future = resolveExerciseAvailability("fr-FR", false, checks);
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_FALSE(future.isFinished());
    pending->addResult(true);
    pending->finish();
    while (!future.isFinished()) QCoreApplication::processEvents();
    EXPECT_EQ(asked_.size(), 8);
    EXPECT_TRUE(future.result()(N::readingScripts));
}

}  // namespace
}  // namespace tarvello::app
