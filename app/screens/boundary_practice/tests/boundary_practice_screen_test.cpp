// The boundary screen over the App's take controller with a recorder the test settles: the
// stages from the main round through the correction round to the summary, what each trial
// kind shows before and after the answer, how a take's junction is judged, and leaving.
#include "screens/boundary_practice/boundary_practice_screen.hpp"

#include <QAbstractButton>
#include <QDir>
#include <QVBoxLayout>

#include "screens/practice_session/practice_session_scaffold.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/phrase_take/phrase_take_result.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/tests/fake_take_recorder.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/tv_text.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using practice_testing::FakeTakeRecorder;
using K = BoundaryTrialKind;
using Q = BoundaryRequirement;

BoundaryItem itemOf(const QString& id, Q requirement, bool readings = true) {
    BoundaryItem i;
    i.id = id;
    i.text = QStringLiteral("les amis");
    i.ipaLinked = QStringLiteral("l e z a m i");
    i.ipaUnlinked = QStringLiteral("l e a m i");
    i.point = {0, QStringLiteral("z"), requirement};
    if (readings) i.readings = BoundaryReadings{QStringLiteral("lé zami"), QStringLiteral("lé ami")};
    return i;
}

BoundaryTrial trialOf(const BoundaryItem& item, K kind, bool unlinkedFirst = false) {
    BoundaryTrial t;
    t.item = item;
    t.kind = kind;
    if (kind == K::say) return t;
    const bool spoken = kind == K::listen;
    BoundaryNoticeChoice linked{item.ipaLinked, true, spoken ? item.readings->linked : QString()};
    BoundaryNoticeChoice apart{item.ipaUnlinked, false, spoken ? item.readings->unlinked : QString()};
    t.choices = unlinkedFirst ? QList{apart, linked} : QList{linked, apart};
    const bool wantLinked = item.point.requirement == Q::required;
    t.correctIndex = t.choices[0].isLinked == wantLinked ? 0 : 1;
    return t;
}

BoundarySession sessionOf(const QList<BoundaryTrial>& trials, const QString& phenomenon = "liaison") {
    BoundarySession s;
    s.phenomenon = phenomenon;
    s.trials = trials;
    for (const auto& t : trials)
        if (std::none_of(s.items.begin(), s.items.end(),
                         [&](const BoundaryItem& i) { return i.id == t.item.id; }))
            s.items << t.item;
    return s;
}

// The analysis of a take whose words were heard with these IPAs.
SentenceAttemptAnalysis heard(const QStringList& ipas) {
    SentenceAttemptAnalysis a;
    a.targetText = "les amis";
    a.audioPath = "/tmp/boundary-take.wav";
    const QStringList words{"les", "amis"};
    for (int i = 0; i < words.size(); ++i) {
        SentenceWordAnalysis w;
        w.index = i;
        w.word = words[i].toStdString();
        w.expectedIpa = ipas.value(i).toStdString();
        w.actualIpa = ipas.value(i).toStdString();
        w.engineScore = 95;
        w.alignments = {PhonemeAlignment{}};
        a.words.push_back(w);
    }
    return a;
}
const QStringList kLinked{"l e", "z a m i"};
const QStringList kApart{"l e", "a m i"};

struct Rig {
    testsupport::ScopedDataHome dir;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    std::shared_ptr<testing_support::FakeSynthesisTransport> transport =
        std::make_shared<testing_support::FakeSynthesisTransport>();
    ActiveAccount account;
    CaptureLog log{[] { return std::int64_t{0}; }};
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> settings;
    QList<std::pair<QString, bool>> heardCalls;
    QList<BoundaryPairEvaluation> spokenCalls;
    std::optional<std::pair<int, int>> finished;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    BoundaryPracticeScreen* screen = nullptr;  // owned by the host

    explicit Rig(const BoundarySession& session, bool autoplay = true,
                 tokens::Brightness brightness = tokens::Brightness::light) {
        tokens::TvThemeScope::install(host.get(), tokens::tvTheme(brightness));
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        settings =
            testing_support::await(SettingsStore::load(*prefs, account, testing_support::noLibrary(), log));
        testing_support::await(settings->setWordPracticeAutoplay(autoplay));
        testing_support::await(settings->setPracticeAutoplayMine(false));
        BoundaryPracticeScreenConfig c;
        c.session = session;
        c.language = QStringLiteral("fr-FR");
        c.settings = settings.get();
        c.takeOptions.makeRecorder = [this] { return recorder; };
        c.synthesizer = std::make_shared<NativeSynthesizer>(transport, CaptureLog::instance());
        c.makePlayer = [] { return std::make_unique<testing::FakeHistoryPlayer>(); };
        c.onHeard = [this](const BoundaryTrial& t, bool correct) {
            heardCalls << std::pair{t.id(), correct};
            return QtFuture::makeReadyFuture();
        };
        c.onSpoken = [this](const BoundaryItem&, const SentenceScore&, const BoundaryPairEvaluation& e) {
            spokenCalls << e;
            return QtFuture::makeReadyFuture();
        };
        c.onFinished = [this](int correct, int total) { finished = {correct, total}; };
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new BoundaryPracticeScreen(std::move(c), host.get());
        layout->addWidget(screen);
        host->resize(820, 900);
        host->show();
        FakeTakeRecorder::spin();
    }
    void say(const QStringList& ipas) {
        screen->startTake(screen->controller().phase() != PracticeRecordPhase::prompt);
        FakeTakeRecorder::spin();
        recorder->opened();
        (void)screen->controller().stopAndScore();
        recorder->analysed(heard(ipas));
        FakeTakeRecorder::spin();
    }
    // Answers the current perception trial rightly or wrongly.
    void pick(bool right) {
        const BoundaryTrial& t = screen->queue()[screen->index()];
        screen->answer(right ? t.correctIndex : 1 - t.correctIndex);
        FakeTakeRecorder::spin();
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        FakeTakeRecorder::spin();
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->objectName() == key && w->isVisibleTo(screen))
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    QString textOf(const QString& key) const {
        FakeTakeRecorder::spin();  // the layout shows new views from the event loop
        auto* t = find<TvText>(key);
        return t ? t->shownText() : QString();
    }
};

TEST(BoundaryPracticeScreen, MissedTrialsArePutRightOnceInSessionOrderBeforeTheSummary) {
    const auto a = itemOf("a", Q::required), b = itemOf("b", Q::forbidden), c = itemOf("c", Q::required);
    Rig rig(sessionOf(
        {trialOf(a, K::choose), trialOf(b, K::choose, true), trialOf(c, K::choose), trialOf(a, K::say)}));
    EXPECT_EQ(rig.screen->titleText(), QStringLiteral("Link words together (liaison)"));
    rig.pick(false);  // a:choose missed
    rig.screen->next();
    rig.pick(true);
    rig.screen->next();
    rig.pick(false);  // c:choose missed
    rig.screen->next();
    // A say take judged incorrect, then put right by a retake before Next: no correction for it.
    rig.say(kApart);
    ASSERT_EQ(rig.spokenCalls.size(), 1);
    EXPECT_EQ(rig.spokenCalls[0].status, BoundaryPairStatus::incorrect);
    rig.say(kLinked);
    EXPECT_EQ(rig.spokenCalls.last().status, BoundaryPairStatus::correct);
    EXPECT_TRUE(rig.screen->scaffold()->warnsOnLeave()) << "a mistake is outstanding on the last trial";
    EXPECT_FALSE(rig.screen->scaffold()->config().finishOnClose);
    rig.screen->next();
    ASSERT_EQ(rig.screen->stage(), BoundaryPracticeScreen::Stage::correctionIntro);
    EXPECT_EQ(rig.textOf("boundary-correction-count"), QStringLiteral("2 questions to put right."));
    EXPECT_EQ(rig.screen->titleText(), QStringLiteral("Fix your mistakes"));
    EXPECT_FALSE(rig.finished);
    rig.screen->startCorrection();
    ASSERT_EQ(rig.screen->stage(), BoundaryPracticeScreen::Stage::correction);
    QStringList round;
    for (const auto& t : rig.screen->queue()) round << t.id();
    EXPECT_EQ(round, (QStringList{"a:choose", "c:choose"}));
    EXPECT_EQ(rig.screen->scaffold()->config().title, QStringLiteral("1 of 2"));
    rig.pick(true);
    rig.screen->next();
    rig.pick(false);  // missed again: still ends, counted as the correction result
    EXPECT_TRUE(rig.screen->scaffold()->config().finishOnClose)
        << "the answered last correction trial finishes";
    rig.screen->next();
    EXPECT_EQ(rig.screen->stage(), BoundaryPracticeScreen::Stage::summary);
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(*rig.finished, (std::pair{3, 4}));
    EXPECT_EQ(rig.heardCalls.size(), 5);
}

TEST(BoundaryPracticeScreen, TitleAndAnEmptyOrUnscoredSession) {
    Rig blank(sessionOf({}, QStringLiteral("  ")));
    EXPECT_EQ(blank.screen->stage(), BoundaryPracticeScreen::Stage::summary);
    EXPECT_EQ(blank.screen->titleText(), QStringLiteral("Link words together"));
    EXPECT_FALSE(blank.finished) << "an empty session never calls back";
    // One say trial whose junction cannot be judged: nothing recorded, 0 of 0.
    Rig unclear(sessionOf({trialOf(itemOf("a", Q::required), K::say)}));
    unclear.say({"q", "x y w"});
    ASSERT_EQ(unclear.spokenCalls.size(), 1);
    EXPECT_EQ(unclear.spokenCalls[0].status, BoundaryPairStatus::unscored);
    EXPECT_TRUE(unclear.screen->results().isEmpty());
    unclear.screen->next();
    ASSERT_TRUE(unclear.finished);
    EXPECT_EQ(*unclear.finished, (std::pair{0, 0}));
}

TEST(BoundaryPracticeScreen, AListenTrialHidesTheReadingsUntilThePick) {
    const auto a = itemOf("a", Q::required);
    Rig rig(sessionOf({trialOf(a, K::listen, true), trialOf(a, K::say)}), false);
    for (int i : {0, 1}) {
        auto* play = rig.find<HearItButton>(QStringLiteral("boundary-choice-play-%1").arg(i));
        ASSERT_TRUE(play) << i;
        EXPECT_EQ(play->config().label, QStringLiteral("Reading %1").arg(i + 1));
        EXPECT_TRUE(rig.find(QStringLiteral("boundary-choice-pick-%1").arg(i))) << i;
        EXPECT_FALSE(rig.find(QStringLiteral("boundary-choice-ipa-%1").arg(i))) << i;
        EXPECT_FALSE(rig.find(QStringLiteral("boundary-choice-note-%1").arg(i))) << i;
        EXPECT_FALSE(rig.find(QStringLiteral("boundary-choice-transcript-%1").arg(i))) << i;
    }
    EXPECT_TRUE(rig.find(QStringLiteral("boundary-listen-play-both")));
    EXPECT_TRUE(rig.screen->spokenReferences().isEmpty()) << "autoplay off: nothing plays on entry";
    rig.screen->playChoice(1);
    EXPECT_EQ(rig.screen->spokenReferences(), QStringList{"lé zami"});
    rig.pick(false);
    // Answering speaks the model reading although autoplay is off.
    EXPECT_EQ(rig.screen->spokenReferences().last(), QStringLiteral("lé zami"));
    for (int i : {0, 1}) {
        EXPECT_TRUE(rig.find(QStringLiteral("boundary-choice-ipa-%1").arg(i))) << i;
        EXPECT_FALSE(rig.find(QStringLiteral("boundary-choice-pick-%1").arg(i))) << i;
    }
    EXPECT_EQ(rig.textOf("boundary-notice-verdict"), QStringLiteral("Not this time"));
    EXPECT_EQ(rig.textOf("boundary-notice-rule"), QStringLiteral("These two words join."));
    ASSERT_EQ(rig.heardCalls.size(), 1);
    EXPECT_EQ(rig.heardCalls[0], (std::pair{QStringLiteral("a:listen"), false}));
    rig.pick(true);
    EXPECT_EQ(rig.heardCalls.size(), 1) << "the pick cannot be changed";
}

TEST(BoundaryPracticeScreen, AForbiddenChooseTrialHasTheUnlinkedReadingRightDrawnAsBlocked) {
    const auto f = itemOf("f", Q::forbidden);
    Rig rig(sessionOf({trialOf(f, K::choose), trialOf(f, K::say)}));
    const BoundaryTrial& t = rig.screen->queue()[0];
    ASSERT_EQ(t.correctIndex, 1);
    const auto linkOf = [&](int i) {
        auto* block = rig.find<TranscriptBlock>(QStringLiteral("boundary-choice-transcript-%1").arg(i));
        return block ? block->config().words.value(0).linkAfter : std::nullopt;
    };
    ASSERT_TRUE(linkOf(1));
    EXPECT_EQ(linkOf(1)->verdict, TranscriptLinkVerdict::blocked);
    EXPECT_EQ(linkOf(0)->verdict, TranscriptLinkVerdict::expected);
    EXPECT_EQ(linkOf(1)->tone, TranscriptLinkTone::neutral);
    EXPECT_EQ(rig.textOf("boundary-choice-note-1"),
              QStringLiteral("Not linked — no z, the words stay apart."));
    rig.pick(true);
    EXPECT_EQ(linkOf(1)->tone, TranscriptLinkTone::good);
    EXPECT_EQ(linkOf(0)->tone, TranscriptLinkTone::bad);
    EXPECT_EQ(rig.textOf("boundary-notice-verdict"), QStringLiteral("Correct"));
    EXPECT_EQ(rig.screen->spokenReferences().last(), QStringLiteral("lé ami")) << "the unlinked reading";
}

TEST(BoundaryPracticeScreen, ASaidJunctionIsJudgedAgainstItsRequirement) {
    struct Case {
        const char* name;
        Q requirement;
        QStringList heard;
        BoundaryPairStatus status;
        TranscriptLinkVerdict link;
        QString model;
    };
    const Case cases[] = {
        {"optional linked", Q::optional, kLinked, BoundaryPairStatus::correct,
         TranscriptLinkVerdict::optionalMade, "l e z a m i"},
        {"optional apart", Q::optional, kApart, BoundaryPairStatus::correct, TranscriptLinkVerdict::optional,
         "l e a m i"},
        {"required apart", Q::required, kApart, BoundaryPairStatus::incorrect, TranscriptLinkVerdict::missed,
         "l e z a m i"},
        {"forbidden linked", Q::forbidden, kLinked, BoundaryPairStatus::incorrect,
         TranscriptLinkVerdict::blocked, "l e a m i"},
    };
    for (const Case& c : cases) {
        Rig rig(sessionOf({trialOf(itemOf("a", c.requirement), K::say)}));
        rig.say(c.heard);
        ASSERT_EQ(rig.spokenCalls.size(), 1) << c.name;
        EXPECT_EQ(rig.spokenCalls[0].status, c.status) << c.name;
        PhraseTakeResult* result = nullptr;
        for (QWidget* w : rig.screen->findChildren<QWidget*>())
            if (auto* r = dynamic_cast<PhraseTakeResult*>(w)) result = r;
        ASSERT_TRUE(result) << c.name;
        const auto& cfg = result->config();
        ASSERT_TRUE(cfg.boundaryLinks && cfg.boundaryLinks->value(0)) << c.name;
        EXPECT_EQ(cfg.boundaryLinks->value(0)->verdict, c.link) << c.name;
        EXPECT_EQ(cfg.junctionIpa, c.model) << c.name;
        EXPECT_EQ(cfg.statusOverride,
                  c.status == BoundaryPairStatus::correct ? SentenceStatus::passed : SentenceStatus::failed)
            << c.name;
        EXPECT_EQ(rig.screen->results().value(QStringLiteral("a:say")),
                  c.status == BoundaryPairStatus::correct)
            << c.name;
    }
}

TEST(BoundaryPracticeScreen, ClosingMidSessionWarnsAndLeavingCancelsTheTake) {
    const auto a = itemOf("a", Q::required);
    Rig rig(sessionOf({trialOf(a, K::choose), trialOf(a, K::say)}));
    EXPECT_FALSE(rig.screen->scaffold()->warnsOnLeave()) << "nothing done yet";
    rig.pick(true);
    EXPECT_TRUE(rig.screen->scaffold()->warnsOnLeave());
    EXPECT_FALSE(rig.screen->scaffold()->config().finishOnClose) << "not the last trial";
    rig.screen->next();
    EXPECT_FALSE(rig.screen->scaffold()->config().finishOnClose) << "the say trial has no take yet";
    rig.say(kLinked);
    ASSERT_TRUE(rig.screen->scaffold()->config().finishOnClose);
    rig.screen->scaffold()->config().finishOnClose();
    EXPECT_EQ(rig.screen->stage(), BoundaryPracticeScreen::Stage::summary);
    EXPECT_FALSE(rig.screen->scaffold()->warnsOnLeave());
    EXPECT_EQ(*rig.finished, (std::pair{2, 2}));
}

TEST(BoundaryPracticeScreen, ANewReadingVoicePrimesTheCurrentAndNextTrialAgain) {
    // Texts of their own: renders are cached across players.
    auto a = itemOf("a", Q::required), b = itemOf("b", Q::forbidden);
    a.readings = BoundaryReadings{QStringLiteral("nos zidées"), QStringLiteral("nos, idées")};
    b.readings = BoundaryReadings{QStringLiteral("les zhiboux"), QStringLiteral("les, hiboux")};
    Rig rig(sessionOf({trialOf(a, K::say), trialOf(b, K::say)}), false);
    const auto primed = [&] {
        QStringList texts;
        for (const auto& call : rig.transport->calls) texts << call.request.text;
        return texts;
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };
    // Both trials' references, rendered ahead of use.
    EXPECT_TRUE(waitFor([&] { return primed().contains("nos zidées") && primed().contains("les, hiboux"); }));
    const auto before = rig.transport->calls.size();
    testing_support::await(rig.settings->setReadingVoiceMode(ReadingVoiceMode::system));
    EXPECT_TRUE(waitFor([&] { return rig.transport->calls.size() >= before + 2; }))
        << "rendered again for the new voice";
}

TEST(BoundaryPracticeScreen, TheTextsAndTargetsOfAnItem) {
    auto required = itemOf("r", Q::required, false);
    required.text = QStringLiteral("les  amis arrivent");
    EXPECT_EQ(boundaryLinkedAnalysisText(required), QStringLiteral("les zamis arrivent"));
    EXPECT_EQ(boundaryReferenceText(required), QStringLiteral("les zamis arrivent"));
    EXPECT_EQ(boundaryAnalysisTargets(required), QStringList{"les zamis arrivent"});
    const SentenceDrillItem drill = boundaryDrillItem(required);
    EXPECT_EQ(drill.focusWords, (QStringList{"les", "amis"}));
    EXPECT_EQ(drill.ipa, required.ipaLinked);
    auto forbidden = itemOf("f", Q::forbidden, false);
    EXPECT_EQ(boundaryReferenceText(forbidden), forbidden.text);
    EXPECT_EQ(boundaryAnalysisTargets(forbidden), QStringList{forbidden.text});
    EXPECT_EQ(boundaryDrillItem(forbidden).ipa, forbidden.ipaUnlinked);
    auto optional = itemOf("o", Q::optional);
    EXPECT_EQ(boundaryAnalysisTargets(optional), (QStringList{"les amis", "les zamis"}));
    // A junction after the last word: no link, no focus words.
    auto past = itemOf("p", Q::required);
    past.point.afterWord = 1;
    EXPECT_EQ(boundaryLinkedAnalysisText(past), past.text);
    EXPECT_TRUE(boundaryDrillItem(past).focusWords.isEmpty());
    EXPECT_TRUE(boundaryLinksFor(sessionOf({trialOf(past, K::say)}), boundaryDrillItem(past), std::nullopt)
                    .isEmpty());
    // Word-split and phone-split IPA compare alike.
    EXPECT_EQ(boundaryPhoneSpaced(QStringLiteral("lez ami")), QStringLiteral("l e z a m i"));
}

// Pictures of each trial kind before and after the answer, the correction intro and the summary,
// light and dark, wide and narrow (in the gallery's "boundary_practice" folder).
TEST(BoundaryPracticeScreen, Gallery) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("boundary_practice"));
    ASSERT_TRUE(QDir().mkpath(dir));
    auto a = itemOf("a", Q::required), f = itemOf("f", Q::forbidden);
    a.text = QStringLiteral("Nous avons des amis à Paris.");
    a.point.afterWord = 2;
    a.ipaLinked = QStringLiteral("n u z a v ɔ̃ d e z a m i a p a ʁ i");
    a.ipaUnlinked = QStringLiteral("n u z a v ɔ̃ d e a m i a p a ʁ i");
    a.readings = BoundaryReadings{QStringLiteral("Nous avons des zamis à Paris."),
                                  QStringLiteral("Nous avons des, amis à Paris.")};
    f.text = QStringLiteral("les héros");
    f.ipaLinked = QStringLiteral("l e z e ʁ o");
    f.ipaUnlinked = QStringLiteral("l e e ʁ o");
    const BoundarySession session =
        sessionOf({trialOf(a, K::listen, true), trialOf(f, K::choose), trialOf(a, K::say)});
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        const QString theme = b == tokens::Brightness::light ? "light" : "dark";
        Rig rig(session, false, b);
        const auto shoot = [&](const QString& name) {
            for (int width : {1100, 420}) {
                rig.host->resize(width, 960);
                FakeTakeRecorder::spin();
                rig.host->grab().save(QStringLiteral("%1/%2-%3-%4.png").arg(dir, name, theme).arg(width));
            }
        };
        shoot("listen-before");
        rig.pick(false);
        shoot("listen-after");
        rig.screen->next();
        shoot("choose-before");
        rig.pick(true);
        shoot("choose-after");
        rig.screen->next();
        shoot("say-before");
        rig.say(kApart);
        shoot("say-after");
        rig.screen->next();
        shoot("correction-intro");
        rig.screen->startCorrection();
        rig.pick(true);
        rig.screen->next();
        rig.say(kLinked);
        rig.screen->next();
        shoot("summary");
        EXPECT_EQ(rig.screen->stage(), BoundaryPracticeScreen::Stage::summary);
    }
}

}  // namespace
}  // namespace tarvello::app
