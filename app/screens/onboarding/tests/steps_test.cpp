#include "l10n/localization.hpp"
#include "onboarding_fixture.hpp"
#include "screens/onboarding/first_run_film_cache.hpp"
#include "screens/onboarding/onboarding_steps.hpp"
#include "screens/onboarding/onboarding_widgets.hpp"
#include "testsupport/local_http_server.hpp"
#include "widgets/language/language_flags.hpp"
#include "widgets/language/language_pickers.hpp"
#include "widgets/type_ahead_dropdown.hpp"

#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

struct StepRig {
    StoreAccount a;
    std::shared_ptr<OnboardingEnv> env = std::make_shared<OnboardingEnv>();
    std::unique_ptr<OnboardingWindow> window;
    OnboardingFlow* flow = nullptr;
    StepRig() {
        env->log = &a.log;
        env->systemLocale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    OnboardingFlow* open(OnboardingStep step, QSize size = {1200, 900}) {
        await(a.store->setOnboardingStep(static_cast<int>(step)));
        window = std::make_unique<OnboardingWindow>(size);
        flow = window->hold(new OnboardingFlow(*a.store, env, window.get()));
        return flow;
    }
    bool checked(const char* key) const {
        return find<QPushButton>(flow, QString::fromLatin1(key))->isChecked();
    }
};

TEST(GoalStep, ChipsFollowTheStoredGoalsAndWriteThemInOrder) {
    StepRig rig;
    await(rig.a.store->setLearningGoal("travel, ,interviews ,travel"));
    await(rig.a.store->setDailyLoopTargetMinutes(20));
    rig.open(OnboardingStep::goal);
    EXPECT_TRUE(rig.checked("onboarding-goal-travel"));
    EXPECT_TRUE(rig.checked("onboarding-goal-interviews"));
    EXPECT_FALSE(rig.checked("onboarding-goal-clearer"));
    press(rig.flow, "onboarding-goal-clearer");
    EXPECT_EQ(rig.a.store->learningGoal.value(), "travel,interviews,clearer");
    for (const char* key :
         {"onboarding-goal-travel", "onboarding-goal-interviews", "onboarding-goal-clearer"})
        press(rig.flow, QString::fromLatin1(key));
    EXPECT_EQ(rig.a.store->learningGoal.value(), "");

    // 20 minutes matches no chip; tapping 10 stores it and selects only it.
    for (const char* key : {"onboarding-daily-5", "onboarding-daily-10", "onboarding-daily-15"})
        EXPECT_FALSE(rig.checked(key)) << key;
    press(rig.flow, "onboarding-daily-10");
    EXPECT_EQ(rig.a.store->dailyLoopTargetMinutes.value(), 10);
    EXPECT_TRUE(rig.checked("onboarding-daily-10"));
    EXPECT_FALSE(rig.checked("onboarding-daily-15"));
}

TEST(SetupStep, PracticeLanguageChoiceFollowsTheVoiceAnswer) {
    const struct {
        const char* name;
        std::optional<EnhancedVoiceNetworkPolicy> answer;
        QString family;
        ReadingVoiceMode mode;
        QString model;
        int reconciles;
    } cases[] = {
        {"declined", std::nullopt, "kokoro", ReadingVoiceMode::system, "automatic", 0},
        {"accepted", EnhancedVoiceNetworkPolicy::unmeteredOnly, "kokoro", ReadingVoiceMode::enhanced,
         "kokoro", 1},
        // The store derives the system mode from the model "automatic" once that is written.
        {"unknown family", EnhancedVoiceNetworkPolicy::any, "system", ReadingVoiceMode::system, "automatic",
         1},
    };
    for (const auto& c : cases) {
        StoreAccount a;
        auto env = std::make_shared<OnboardingEnv>();
        int reconciles = 0;
        env->chooseEnhancedVoicePolicy = [&](QWidget*, const QString&, const QString&) {
            return QtFuture::makeReadyFuture(c.answer);
        };
        env->enhancedVoiceFamily = [&](const QString&) { return c.family; };
        env->reconcileEnhancedVoice = [&](EnhancedVoiceNetworkPolicy p) {
            EXPECT_EQ(p, *c.answer);
            ++reconciles;
            return QtFuture::makeReadyFuture();
        };
        QObject shown;
        await(choosePracticeLanguage(*a.store, env, "es-ES", &shown));
        settle();
        EXPECT_EQ(a.store->l2Language.value(), "es-ES") << c.name;
        EXPECT_TRUE(a.store->hasChosenL2()) << c.name;
        EXPECT_EQ(a.store->readingVoiceMode.value(), c.mode) << c.name;
        EXPECT_EQ(a.store->ttsModelId.value(), c.model) << c.name;
        EXPECT_EQ(reconciles, c.reconciles) << c.name;
    }
}

TEST(SetupStep, LeavingBeforeTheVoiceQuestionIsAnsweredChangesNothing) {
    StoreAccount a;
    auto env = std::make_shared<OnboardingEnv>();
    auto answer = std::make_shared<QPromise<std::optional<EnhancedVoiceNetworkPolicy>>>();
    answer->start();
    env->chooseEnhancedVoicePolicy = [answer](QWidget*, const QString&, const QString&) {
        return answer->future();
    };
    const QString before = a.store->l2Language.value();
    auto* shown = new QObject;
    QFuture<void> done = choosePracticeLanguage(*a.store, env, "es-ES", shown);
    delete shown;
    answer->addResult(std::nullopt);
    answer->finish();
    await(done);
    settle();
    EXPECT_EQ(a.store->l2Language.value(), before);
    EXPECT_FALSE(a.store->hasChosenL2());
}

// Each interface language of the set-up step is offered with its flag.
TEST(SetupStep, TheInterfaceLanguagesShowTheirFlags) {
    StepRig rig;
    rig.open(OnboardingStep::setup);
    auto* dropdown = rig.flow->findChild<TypeAheadDropdown<QString>*>("onboarding-app-language-dropdown");
    ASSERT_NE(dropdown, nullptr);
    ASSERT_EQ(dropdown->config().entries.size(), 13u);
    for (const auto& e : dropdown->config().entries) {
        ASSERT_TRUE(e.content) << e.value.toStdString();
        std::unique_ptr<QWidget> shown(e.content(dropdown));
        auto* label = childOfType<LanguageFlagLabel>(shown.get());
        ASSERT_NE(label, nullptr) << e.value.toStdString();
        EXPECT_EQ(label->icon()->countryCode(), countryCodeForLanguageCode(e.value));
        EXPECT_FALSE(label->icon()->countryCode().isEmpty()) << e.value.toStdString();
        EXPECT_EQ(label->text()->shownText(), e.text);
    }
    ASSERT_NE(dropdown->shownContent(), nullptr);
}

// At a phone's width the set-up step's title and pickers fit the window: a picker whose widest
// entry (a long name and its stage badge) is wider than the room cuts its shown entry short.
TEST(SetupStep, AtAPhonesWidthTheTitleAndEveryPickerFitTheWindow) {
    for (const int width : {390, 1600}) {
        SCOPED_TRACE(width);
        StepRig rig;
        rig.open(OnboardingStep::setup, QSize(width, 844));
        settle();
        const auto shown = [&](const char* name) {
            QWidget* w = nullptr;
            for (QWidget* c : rig.flow->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (c->isVisible()) w = c;
            return w;
        };
        for (const char* name : {"onboarding-step-title", "onboarding-language-l1-dropdown",
                                 "onboarding-language-l2-dropdown", "onboarding-app-language-dropdown"}) {
            QWidget* w = shown(name);
            ASSERT_NE(w, nullptr) << name;
            const int right = w->mapTo(rig.window.get(), QPoint(w->width(), 0)).x();
            EXPECT_LE(right, width) << name;
            EXPECT_GT(w->width(), 0) << name;
            // A language picker's button starts where the title does.
            if (auto* picker = dynamic_cast<SearchableLanguagePicker*>(w)) {
                QWidget* title = shown("onboarding-step-title");
                EXPECT_EQ(picker->dropdown()->mapTo(rig.window.get(), QPoint()).x(),
                          title->mapTo(rig.window.get(), QPoint()).x())
                    << name;
            }
        }
    }
}

TEST(MicStep, DeniedOffersCheckAgainAndAGrantLeadsToTheLevelCheck) {
    StepRig rig;
    bool allowed = false;
    bool throws = false;
    rig.env->hasMicPermission = [&] {
        if (throws) throw std::runtime_error("recorder unavailable");
        return allowed;
    };
    rig.env->micLevelCheck = [](QWidget* p) {
        auto* w = new QWidget(p);
        w->setObjectName("mic-level-check");
        return w;
    };
    rig.open(OnboardingStep::mic);
    auto state = [&] {
        return childOfType<StepCard>(find(rig.flow, "onboarding-step-mic"))->property("micState");
    };
    EXPECT_EQ(state(), "ask");
    press(rig.flow, "onboarding-primary");
    EXPECT_EQ(state(), "denied");
    EXPECT_EQ(find<TvButton>(rig.flow, "onboarding-mic-retry")->config().label, "Check again");
    EXPECT_EQ(find<TvButton>(rig.flow, "onboarding-primary")->config().label, "Open System Settings");
    // Opening the settings where there are none is logged and changes nothing.
    press(rig.flow, "onboarding-primary");
    EXPECT_TRUE(events(rig.a.log).contains("onboarding.mic.openSettings.failed"));
    EXPECT_EQ(state(), "denied");

    throws = true;
    press(rig.flow, "onboarding-mic-retry");
    EXPECT_EQ(state(), "denied");
    EXPECT_TRUE(events(rig.a.log).contains("onboarding.mic.check.failed"));

    throws = false;
    allowed = true;
    press(rig.flow, "onboarding-mic-retry");
    EXPECT_EQ(state(), "granted");
    EXPECT_NE(find(rig.flow, "mic-level-check"), nullptr);
    press(rig.flow, "onboarding-primary");
    EXPECT_EQ(rig.flow->controller().current(), OnboardingStep::reminders);
}

TEST(RemindersStep, TurnOnEvenWhenRefusedAndNoRemindersTurnsOff) {
    for (const bool secondary : {false, true}) {
        StepRig rig;
        int asked = 0;
        rig.env->requestNotificationPermission = [&] {
            ++asked;
            return QtFuture::makeReadyFuture(false);
        };
        await(rig.a.store->setRemindersEnabled(secondary));
        rig.open(OnboardingStep::reminders);
        press(rig.flow, secondary ? "onboarding-reminders-skip" : "onboarding-primary");
        settle();
        EXPECT_EQ(rig.a.store->remindersEnabled.value(), !secondary);
        EXPECT_EQ(asked, secondary ? 0 : 1);
        EXPECT_EQ(rig.flow->controller().current(), OnboardingStep::firstTake);
    }
}

// A catalogue of one production pair whose words have clips in en-US.
void scriptListening(OnboardingEnv& env, QStringList& played, std::function<QFuture<void>(QString)> play) {
    env.loadMinimalPairs = [](const QString&) {
        MinimalPairSet set;
        set.id = "ee";
        set.status = "production";
        set.pairs = {{"ship", "sheep", "ʃɪp", "ʃiːp"}};
        return QtFuture::makeReadyFuture(MinimalPairCatalog{1, "en-US", {set}});
    };
    env.loadExampleAudio = [] {
        OnboardingExampleAudio m;
        m.clips["en-US"] = {{"ship", "assets/onboarding_examples/ship.m4a"},
                            {"sheep", "assets/onboarding_examples/sheep.m4a"}};
        return QtFuture::makeReadyFuture(m);
    };
    env.playAsset = [&played, play](const QString& asset) {
        played << asset;
        return play(asset);
    };
}

TEST(ListenSteps, ClipFirstThenSynthesisAndOneWordAtATime) {
    StepRig rig;
    await(rig.a.store->setL2Language("en-US"));
    await(rig.a.store->markL2Chosen());
    await(rig.a.store->setTranscriptSoundsOn(false));
    QStringList played, spoken;
    auto pending = std::make_shared<QPromise<void>>();
    scriptListening(*rig.env, played, [&](const QString& asset) {
        if (asset.endsWith("sheep.m4a"))
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("bad clip")));
        pending = std::make_shared<QPromise<void>>();
        pending->start();
        return pending->future();
    });
    rig.env->synthesizeWord = [&](const QString& word, const QString&) {
        spoken << word;
        return QtFuture::makeReadyFuture(QStringLiteral("/tmp/") + word + ".wav");
    };
    rig.env->playFile = [](const QString&) { return QtFuture::makeReadyFuture(); };
    rig.open(OnboardingStep::sounds);
    settle();
    // Entering the step turned the sounds on.
    EXPECT_TRUE(rig.a.store->transcriptSoundsOn.value());
    ASSERT_NE(find(rig.flow, "onboarding-listen-word-ship"), nullptr);

    press(rig.flow, "onboarding-listen-word-ship");
    EXPECT_EQ(played, (QStringList{"assets/onboarding_examples/ship.m4a"}));
    // While ship plays, sheep cannot be pressed.
    EXPECT_FALSE(enabled(rig.flow, "onboarding-listen-word-sheep"));
    pending->finish();
    settle();
    EXPECT_TRUE(enabled(rig.flow, "onboarding-listen-word-sheep"));

    // A clip that fails to play is read by synthesis instead.
    press(rig.flow, "onboarding-listen-word-sheep");
    settle();
    EXPECT_EQ(spoken, (QStringList{"sheep"}));
    EXPECT_TRUE(events(rig.a.log).contains("onboarding.listen.asset.failed"));
    EXPECT_TRUE(enabled(rig.flow, "onboarding-listen-word-ship"));
}

TEST(ListenSteps, SynthesisFailureDisablesTheWordsAndCorrectionShowsLeftAsTarget) {
    StepRig rig;
    await(rig.a.store->setL2Language("en-US"));
    await(rig.a.store->markL2Chosen());
    QStringList played;
    scriptListening(*rig.env, played, [](const QString&) {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("no device")));
    });
    rig.env->synthesizeWord = [](const QString&, const QString&) {
        return QtFuture::makeExceptionalFuture<QString>(
            std::make_exception_ptr(std::runtime_error("engine down")));
    };
    rig.open(OnboardingStep::correction);
    settle();
    EXPECT_EQ(find<TvText>(rig.flow, "onboarding-correction-target")->shownText(), "ship");
    EXPECT_EQ(find<TvText>(rig.flow, "onboarding-correction-heard")->shownText(), "sheep");
    press(rig.flow, "onboarding-listen-word-ship");
    settle();
    EXPECT_TRUE(events(rig.a.log).contains("onboarding.listen.speak.failed"));
    EXPECT_FALSE(enabled(rig.flow, "onboarding-listen-word-ship"));
    EXPECT_FALSE(enabled(rig.flow, "onboarding-listen-word-sheep"));
}

TEST(PreviewGallery, NoCurriculumNoContentAndModesOnePerLineWithLargeText) {
    StepRig path;
    path.open(OnboardingStep::scoring);
    EXPECT_NE(find(path.flow, "onboarding-preview-none"), nullptr);

    StepRig training;
    training.env->textScale = 1.3;
    training.env->loadPhrases = [](const QString&) {
        return QtFuture::makeReadyFuture(QList<PhraseEntry>{{"p", "Bonjour, ", "production", "B1"}});
    };
    training.env->loadScripts = [](const QString&) {
        BundledScript diag(Script("d", "t", "Diagnostic"), "fr-FR");
        diag.type = "diagnostic";
        BundledScript reading(Script("r", "t", "Le petit prince"), "fr-FR");
        return QtFuture::makeReadyFuture(QList<BundledScript>{diag, reading});
    };
    training.open(OnboardingStep::training);
    settle();
    auto* modes = find(training.flow, "onboarding-preview-modes");
    ASSERT_NE(modes, nullptr);
    EXPECT_TRUE(modes->property("onePerLine").toBool());
    EXPECT_EQ(childrenOfType<TvText>(modes, "onboarding-preview-mode").size(), 3);
    // The incomplete phrase is not shown; the script is the reading one.
    EXPECT_EQ(find(training.flow, "onboarding-preview-phrase"), nullptr);
    ASSERT_NE(find<TvText>(training.flow, "onboarding-preview-script"), nullptr);
    EXPECT_TRUE(
        find<TvText>(training.flow, "onboarding-preview-script")->shownText().contains("Le petit prince"));
}

// The localised pictures: each is compiled into the App at twice the largest size its step
// shows it at.
struct PictureCase {
    OnboardingStep step;
    const char* kind;
    const char* key;
    QSize shown;
};
const PictureCase kPictureCases[] = {
    {OnboardingStep::training, "training", "onboarding-preview-picture", {544, 340}},
    {OnboardingStep::pitch, "pitch", "onboarding-preview-picture", {640, 400}},
    {OnboardingStep::film, "poster", "first-run-film-poster-picture", {480, 360}},
};

QImage compiledPicture(const QString& language, const char* kind) {
    return QImage(QStringLiteral(":/") + onboardingPreviewAsset(language, QString::fromLatin1(kind)));
}

// How far `shown` (the widget's pixels) is from `source` reduced to the same size, as the mean
// difference per channel over the inside (the rounded corners and the border left out, and the
// middle, where the poster's play button sits).
double meanDifference(const QImage& shown, const QImage& source) {
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = source.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    for (int y = 14; y < a.height() - 14; y += 2)
        for (int x = 14; x < a.width() - 14; x += 2) {
            if (std::abs(x - a.width() / 2) < a.width() / 6 && std::abs(y - a.height() / 2) < a.height() / 6)
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            n += 3;
        }
    return n ? sum / n : 255;
}

TEST(PreviewPictures, EveryInterfaceLanguageHasItsThreePicturesDrawnInItsOwnLanguage) {
    for (const PictureCase& c : kPictureCases) {
        const QImage english = compiledPicture("en", c.kind);
        for (const QString& language : supportedLocaleCodes()) {
            SCOPED_TRACE((language + "/" + c.kind).toStdString());
            const QImage picture = compiledPicture(language, c.kind);
            ASSERT_FALSE(picture.isNull()) << "not compiled in";
            EXPECT_EQ(picture.size(), c.shown * 2);
            // The texts differ, so the pictures do; the same English picture everywhere would not.
            if (language != u"en") EXPECT_GT(meanDifference(picture, english), 0.5);
        }
    }
}

TEST(PreviewPictures, EachStepShowsThePictureOfTheInterfaceLanguageAtEveryWidth) {
    for (const PictureCase& c : kPictureCases)
        for (const char* language : {"de", "ja"})
            for (const QSize window : {QSize(1600, 1000), QSize(390, 844)}) {
                SCOPED_TRACE(std::string(c.kind) + " " + language + " at " + std::to_string(window.width()));
                StepRig rig;
                rig.env->reducedMotion = [] { return true; };  // the poster, not a download
                // A machine in that language: onboarding starts in it.
                rig.env->systemLocale = QLocale(QString::fromLatin1(language));
                await(rig.a.store->setUiLanguage(QString::fromLatin1(language)));
                rig.open(c.step, window);
                settle();
                auto* picture = find<OnboardingPicture>(rig.flow, QString::fromLatin1(c.key));
                ASSERT_NE(picture, nullptr);
                ASSERT_FALSE(picture->missing());
                // Never wider than the card lets it be, never larger than its step's size.
                const QSize size = picture->pictureSizeFor(picture->width());
                EXPECT_LE(size.width(), std::min(c.shown.width(), picture->width()));
                EXPECT_LE(size.height(), c.shown.height());
                EXPECT_GE(picture->height(), size.height());
                if (window.width() > 1000) EXPECT_EQ(size, c.shown);
                const QPoint at((picture->width() - size.width()) / 2,
                                (picture->height() - size.height()) / 2);
                const QImage shown = picture->grab(QRect(at, size)).toImage().scaled(size);
                const double own = meanDifference(shown, compiledPicture(language, c.kind));
                EXPECT_LT(own, 2.0) << "the step shows its language's picture";
                EXPECT_GT(meanDifference(shown, compiledPicture("en", c.kind)), own);
                EXPECT_FALSE(events(rig.a.log).contains("onboarding.preview.missing"));
            }
}

TEST(PreviewPictures, AMissingPictureLeavesAPlainPanelOfItsShapeWithNoText) {
    QWidget host;
    AppScopes scopes(&host, AppLocale::fromTag(u"de"), {.mode = tokens::ThemeMode::dark});
    host.resize(700, 500);
    auto* picture = new OnboardingPicture("assets/onboarding/de/none.png", {544, 340}, &host);
    picture->setGeometry(0, 0, 700, 340);
    EXPECT_TRUE(picture->missing());
    EXPECT_EQ(picture->heightForWidth(700), 340);
    EXPECT_EQ(picture->heightForWidth(272), 170) << "it shrinks with the width, keeping its shape";
    EXPECT_TRUE(picture->findChildren<QWidget*>().isEmpty());
    const QImage shown = picture->grab().toImage();
    const QRgb panel = shown.pixel(350, 40);
    EXPECT_EQ(qAlpha(panel), 255) << "a filled panel";
    int sign = 0;
    for (int y = 130; y < 210; ++y)
        for (int x = 300; x < 400; ++x) sign += shown.pixel(x, y) != panel;
    EXPECT_GT(sign, 100) << "with the picture sign in its middle";
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

using namespace testing;

// The film step against an origin that refuses every connection, so a load shows as a
// logged error and the unavailable text.
struct FilmRig : StepRig {
    int recorded = 0;
    double seconds = -1;
    bool reduced = false;
    std::optional<qint64> memory;
    FilmRig() {
        env->film.webOrigin = QUrl("https://127.0.0.1:1");
        env->film.mediaStorageOrigin = QUrl("https://127.0.0.1:1");
        env->film.cacheFolder = a.dir.filePath("first-run-film");
        env->reducedMotion = [this] { return reduced; };
        env->memoryBytes = [this] { return QtFuture::makeReadyFuture(memory); };
        env->recordFilmWatched = [this](double s) {
            ++recorded;
            seconds = s;
        };
    }
    int loads() const { return static_cast<int>(events(a.log).count("firstRunFilm.error")); }
};

TEST(FilmStep, StartsByItselfUnlessReducedMotionAndNeverOnALowMemoryMachine) {
    {
        FilmRig rig;
        rig.open(OnboardingStep::film);
        EXPECT_TRUE(waitFor([&] { return rig.loads() == 1; }));
        EXPECT_NE(find(rig.flow, "first-run-film-unavailable"), nullptr);
    }
    {
        FilmRig rig;
        rig.reduced = true;
        rig.open(OnboardingStep::film);
        EXPECT_TRUE(events(rig.a.log).contains("firstRunFilm.skipped"));
        EXPECT_EQ(rig.loads(), 0);
        press(rig.flow, "first-run-film-play");  // the learner's own press loads it
        EXPECT_TRUE(waitFor([&] { return rig.loads() == 1; }));
    }
    {
        FilmRig rig;
        rig.memory = 3LL << 30;
        rig.open(OnboardingStep::film);
        press(rig.flow, "first-run-film-play");
        settle();
        EXPECT_EQ(rig.loads(), 0);
        EXPECT_EQ(events(rig.a.log).count("firstRunFilm.skipped"), 2);
        EXPECT_EQ(find(rig.flow, "first-run-film-unavailable"), nullptr);
    }
}

TEST(FilmStep, PlayAfterAFailedLoadTriesAgainEachTimeAndTheCaptionComesBackWhileItLoads) {
    FilmRig rig;
    rig.open(OnboardingStep::film);
    ASSERT_TRUE(waitFor([&] { return rig.loads() == 1; }));
    ASSERT_NE(find(rig.flow, "first-run-film-unavailable"), nullptr);
    // Twice: the second failure used to rebuild around a caption its first rebuild deleted.
    for (int attempt = 2; attempt <= 3; ++attempt) {
        press(rig.flow, "first-run-film-play");
        EXPECT_TRUE(waitFor([&] { return rig.loads() == attempt; })) << attempt;
        auto* unavailable = find(rig.flow, "first-run-film-unavailable");
        ASSERT_NE(unavailable, nullptr) << attempt;
        EXPECT_TRUE(unavailable->isVisible());
    }
    // Continue still leaves the step.
    press(rig.flow, "onboarding-primary");
    EXPECT_EQ(rig.flow->controller().current(), OnboardingStep::scoring);
}

// A film the machine cannot play (here bytes no decoder reads, as an H.264 film on a machine
// without the decoder): the step says so in place of a black player, hides its play button and
// leads on to the next step.
TEST(FilmStep, AFilmTheMachineCannotPlaySaysSoAndLeadsOn) {
    using testsupport::HttpRoute, testsupport::LocalHttpServer, testsupport::TestCertificate;
    QTemporaryDir certDir;
    const TestCertificate cert = TestCertificate::generate(certDir.path());
    ASSERT_TRUE(cert.error.isEmpty()) << cert.error.toStdString();
    cert.trustForProcess();
    LocalHttpServer web;
    ASSERT_TRUE(web.listenTls(cert.certificate, cert.key));
    web.setRoute(QStringLiteral("/media/first-run/videos.json"),
                 HttpRoute::answer(200, R"({"en":"/media/first-run/en.mp4"})"));
    web.setRoute(QStringLiteral("/media/first-run/en.mp4"),
                 HttpRoute::answer(200, QByteArray(kFirstRunFilmMinBytes * 8, 'x')));
    FilmRig rig;
    rig.env->film.webOrigin = QUrl(web.url(QString()));
    rig.open(OnboardingStep::film);
    bool said = false;
    for (int i = 0; i < 10 && !said; ++i)
        said = waitFor([&] { return find(rig.flow, "first-run-film-cannot-play"); });
    ASSERT_TRUE(said);
    EXPECT_TRUE(events(rig.a.log).contains("firstRunFilm.start"));
    EXPECT_EQ(find(rig.flow, "first-run-film-player"), nullptr);
    EXPECT_FALSE(find(rig.flow, "first-run-film-play")->isVisible()) << "playing again fails again";
    EXPECT_EQ(find(rig.flow, "first-run-film-unavailable"), nullptr);
    press(rig.flow, "first-run-film-next");
    EXPECT_EQ(rig.flow->controller().current(), OnboardingStep::scoring);
}

TEST(FilmStep, LeavingRecordsTheWatchingTimeOnce) {
    FilmRig rig;
    rig.reduced = true;
    rig.open(OnboardingStep::film);
    press(rig.flow, "onboarding-primary");
    settle();
    EXPECT_EQ(rig.flow->controller().current(), OnboardingStep::scoring);
    EXPECT_EQ(rig.recorded, 1);
    EXPECT_EQ(rig.seconds, 0.0);
}

}  // namespace
}  // namespace tarvello::app
