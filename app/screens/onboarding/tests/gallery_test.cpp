// Every onboarding step at phone and desktop sizes, light and dark, into
// <build>/gallery/onboarding/<step>-<theme>-<width>.png.
#include "onboarding_fixture.hpp"
#include "screens/onboarding/onboarding_path_preview.hpp"
#include "tv_design_tokens/gallery_stage.hpp"

#include <QDir>

namespace tarvello::app {
namespace {

using namespace testing;
using tokens::Brightness;

std::shared_ptr<OnboardingEnv> galleryEnv(FirstLaunchSetup* setup) {
    auto env = std::make_shared<OnboardingEnv>();
    env->setup = setup;
    env->systemLocale = QLocale(QLocale::English, QLocale::UnitedStates);
    env->reducedMotion = [] { return true; };  // the poster, not a download
    env->loadMinimalPairs = [](const QString&) {
        MinimalPairSet set;
        set.id = "u-y";
        set.status = "production";
        set.pairs = {{"rue", "roue", "ʁy", "ʁu"}};
        return QtFuture::makeReadyFuture(MinimalPairCatalog{1, "fr-FR", {set}});
    };
    env->loadExampleAudio = [] { return QtFuture::makeReadyFuture(OnboardingExampleAudio{}); };
    env->loadPhrases = [](const QString&) {
        return QtFuture::makeReadyFuture(
            QList<PhraseEntry>{{"p1", "Je voudrais un café, s'il vous plaît.", "production", "B1"}});
    };
    env->loadScripts = [](const QString&) {
        return QtFuture::makeReadyFuture(
            QList<BundledScript>{BundledScript(Script("s1", "…", "Un matin au marché"), "fr-FR")});
    };
    env->curriculumCard = [](QWidget* parent, const QString&, const QString&) {
        return guidedPathPreviewCard({{"fr-rounded", "fr-r", "fr-nasals", "fr-liaison"},
                                      {{"rue", "roue", "ʁy", "ʁu"}, {"tu", "tout", "ty", "tu"}}},
                                     parent);
    };
    return env;
}

TEST(OnboardingGallery, EveryStepAtPhoneAndDesktopWidths) {
    StoreAccount a;
    await(a.store->setLearningGoal("clearer,travel"));
    FirstLaunchSetup::Collaborators collaborators;
    collaborators.hasAllModels = [] { return true; };
    collaborators.log = [](const QString&, const CaptureLogData&) {};
    FirstLaunchSetup setup(std::move(collaborators));
    FirstLaunchStatus downloading;
    downloading.phase = FirstLaunchPhase::downloading;
    downloading.fraction = 0.46;
    setup.status.set(downloading);
    const QString dir = tokens::galleryDirFor(QStringLiteral("onboarding"));
    QDir().mkpath(dir);
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        for (const QSize size : {QSize(1200, 800), QSize(390, 844)}) {
            for (int index = 0; index < kOnboardingStepCount; ++index) {
                const auto step = static_cast<OnboardingStep>(index);
                await(a.store->setOnboardingStep(index));
                OnboardingWindow window(size, b);
                window.hold(new OnboardingFlow(*a.store, galleryEnv(&setup), &window));
                settle();
                const QString path = QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                                            .arg(QString::fromLatin1(toString(step)))
                                                            .arg(b == Brightness::dark ? "dark" : "light")
                                                            .arg(size.width()));
                EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace tarvello::app
