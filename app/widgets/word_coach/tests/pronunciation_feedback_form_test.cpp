// Reporting a wrong verdict: the payload the form builds, its default choices, the sounds'
// order, and sending signed out (queued only) and signed in (posted to a local account server).
#include "widgets/word_coach/pronunciation_feedback_form.hpp"

#include "services/account/signin/account_session_store.hpp"
#include "services/account/signin/auth_controller.hpp"
#include "services/account/signin/tests/signin_test_support.hpp"
#include "testsupport/fake_account_server.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"
#include "widgets/tv_dialog.hpp"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace practice_testing;
using OJson = nlohmann::ordered_json;

// "rue": r and u differ in the heard take when `slipped`, else all three sounds match.
WordCoachDataPtr reportWord(bool slipped) {
    auto d = std::make_shared<WordCoachData>();
    d->word = QStringLiteral("chat");
    d->expectedIpa = QStringLiteral("ʃ a t");
    d->heardIpa = slipped ? QStringLiteral("s a d") : d->expectedIpa;
    d->language = QStringLiteral("fr-FR");
    d->nativeLanguage = QStringLiteral("en");
    d->captureId = 12;
    d->wordIndex = 3;
    d->score = 64;
    d->audioPath = QStringLiteral("/takes/12.wav");
    d->wordStart = std::chrono::milliseconds(1200);
    d->wordEnd = std::chrono::milliseconds(1740);
    d->clipDuration = std::chrono::milliseconds(5400);
    const std::tuple<const char*, const char*, std::optional<int>> sounds[] = {
        {"ʃ", slipped ? "s" : "ʃ", 41}, {"a", "a", std::nullopt}, {"t", slipped ? "d" : "t", 58}};
    for (const auto& [e, h, score] : sounds) {
        WordCoachPhoneme p;
        p.expected = QString::fromUtf8(e);
        p.heard = QString::fromUtf8(h);
        p.kind = p.expected == p.heard ? PhonemeKind::match : PhonemeKind::differ;
        if (score) {
            PhonemeAlignment al;
            al.ipa = p.heard;
            al.score = *score;
            al.reason = QStringLiteral("gop");
            p.alignment = al;
        }
        d->phonemes.append(p);
    }
    return d;
}

const FeedbackDisplayProfile kReportProfile =
    FeedbackDisplayProfile::forLanguage("fr-FR", FeedbackTolerance::balanced);

TEST(FeedbackPayload, PhonemeObjectsWithAndWithoutAnAlignment) {
    const WordCoachDataPtr d = reportWord(true);
    const OJson scored = feedbackPhonemePayload(*d, 0, kReportProfile);
    std::vector<std::string> keys;
    for (auto it = scored.begin(); it != scored.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"index", "target", "actual", "kind", "score", "scoreable", "reason",
                                        "label", "displayScore", "visual", "likelyFalsePositiveCandidate"}));
    EXPECT_EQ(scored["target"], "ʃ");
    EXPECT_EQ(scored["actual"], "s");
    EXPECT_EQ(scored["kind"], "differ");
    EXPECT_EQ(scored["score"], 41);
    EXPECT_EQ(scored["scoreable"], true);
    EXPECT_EQ(scored["reason"], "gop");
    EXPECT_TRUE(scored["label"].is_null());
    const OJson bare = feedbackPhonemePayload(*d, 1, kReportProfile);
    for (const char* key : {"score", "scoreable", "reason", "label"}) EXPECT_TRUE(bare[key].is_null()) << key;
    EXPECT_EQ(bare["kind"], "match");
}

TEST(FeedbackPayload, WordAudioAndSettingsSayWhatIsSentWithoutAudio) {
    const WordCoachDataPtr d = reportWord(true);
    const OJson p = feedbackReportPayload(*d, kReportProfile, nullptr, "it", "fr-FR");
    std::vector<std::string> keys;
    for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "source", "word", "feedbackProfile",
                                              "phonemes", "audio", "app", "model", "machine", "settings"}));
    EXPECT_EQ(p["word"]["captureId"], 12);
    EXPECT_EQ(p["word"]["actualIpa"], "s a d");
    EXPECT_TRUE(p["word"]["stressMarker"].is_null());
    EXPECT_EQ(p["word"]["recordingQuality"], "ok");
    EXPECT_EQ(p["feedbackProfile"]["tolerance"], "balanced");
    EXPECT_EQ(p["feedbackProfile"]["thresholds"]["goodScore"], kReportProfile.thresholds.goodScore);
    EXPECT_EQ(p["phonemes"].size(), 3u);
    EXPECT_EQ(p["audio"],
              (OJson{{"status", "metadata_only"},
                     {"localPath", "/takes/12.wav"},
                     {"wordStartMs", 1200},
                     {"wordEndMs", 1740},
                     {"durationMs", 5400},
                     {"uploadNote", "Binary upload/S3 object storage is not wired in this build."}}));
    EXPECT_EQ(p["machine"]["os"], "linux");
    EXPECT_EQ(p["model"], (OJson{{"status", "unavailable"}})) << "no model catalogue in this test";
    EXPECT_TRUE(p["settings"]["l1Language"].is_null());
    EXPECT_EQ(p["settings"]["reportedNativeLanguage"], "it");
    StressMarker m;
    m.wordIndex = 3;
    m.word = "chat";
    auto marked = std::make_shared<WordCoachData>(*d);
    marked->stressMarker = m;
    EXPECT_TRUE(QString::fromStdString(feedbackReportPayload(*marked, kReportProfile, nullptr, "en",
                                                             "fr")["word"]["stressMarker"])
                    .startsWith("StressMarker(wordIndex: 3, word: chat, expectedIpa: "));
}

TEST(FeedbackPayload, LanguageOptionsPutAnUnlistedCurrentOneFirst) {
    EXPECT_EQ(feedbackNativeLanguageOptions("it"), (QStringList{"it", "en", "ru", "fr", "es", "de"}));
    EXPECT_EQ(feedbackNativeLanguageOptions("fr"), (QStringList{"en", "ru", "fr", "es", "de"}));
    EXPECT_EQ(feedbackRecordedLanguageOptions("xx-YY").value(0), "xx-YY");
}

struct FormRig {
    PracticeAccount account;
    QTemporaryDir dir;
    PreferenceStore machinePrefs{dir.filePath("machine.json")};
    int sent = 0;

    PronunciationFeedbackReportForm* open(PracticeWindow& window, WordCoachDataPtr data,
                                          AuthController* auth = nullptr, bool withPrefs = true) {
        return window.add(new PronunciationFeedbackReportForm(
            {data,
             kReportProfile,
             [this] { ++sent; },
             {account.store.get(), auth, withPrefs ? &machinePrefs : nullptr, nullptr, nullptr}}));
    }
    QStringList pending() const {
        return machinePrefs.getStringList("pronunciation.feedback.pending").value_or(QStringList());
    }
};

TEST(FeedbackForm, AllMatchedLeavesSendDisabledUntilASoundIsPickedAndSoundsGoInOrder) {
    FormRig rig;
    PracticeWindow window({560, 700});
    auto* form = rig.open(window, reportWord(false));
    auto* send = form->findChild<QAbstractButton*>("pronunciation-feedback-send");
    EXPECT_TRUE(form->selected().empty());
    EXPECT_FALSE(send->isEnabled());
    QTest::mouseClick(form->findChild<QPushButton*>("pronunciation-feedback-sound-2"), Qt::LeftButton);
    flushEvents();
    QTest::mouseClick(form->findChild<QPushButton*>("pronunciation-feedback-sound-0"), Qt::LeftButton);
    flushEvents();
    EXPECT_TRUE(send->isEnabled());
    const PronunciationFeedbackReport r = form->buildReport();
    ASSERT_EQ(r.selectedSounds.size(), 2u);
    EXPECT_EQ(r.selectedSounds[0]["index"], 0);
    EXPECT_EQ(r.selectedSounds[1]["index"], 2);
    EXPECT_EQ(r.l1Level, std::optional<QString>("native"));
    EXPECT_EQ(r.targetLanguage, "fr-FR");
    EXPECT_EQ(r.reason, "false_positive");
    // The slipped word starts with its slips picked.
    PracticeWindow second({560, 700});
    EXPECT_EQ(rig.open(second, reportWord(true))->selected(), (std::set<int>{0, 2}));
}

TEST(FeedbackForm, ANativeItalianSpeakerSeesItalianFirst) {
    FormRig rig;
    signin_test::await(rig.account.store->setL1Language("it"));
    PracticeWindow window({560, 700});
    auto* form = rig.open(window, reportWord(true));
    auto* native = form->findChild<QComboBox*>("pronunciation-feedback-native");
    QStringList codes;
    for (int i = 0; i < native->count(); ++i) codes << native->itemData(i).toString();
    EXPECT_EQ(codes, (QStringList{"it", "en", "ru", "fr", "es", "de"}));
    EXPECT_EQ(native->currentIndex(), 0);
    EXPECT_EQ(form->buildReport().l1Language, "it");
}

TEST(FeedbackForm, SignedOutTheReportIsQueuedTheMessageShowsAndNothingIsPosted) {
    FormRig rig;
    testsupport::LocalHttpServer http;
    ASSERT_TRUE(http.listen());
    QTemporaryDir authDir;
    PreferenceStore authPrefs{authDir.filePath("prefs.json")};
    signin_test::MemorySecrets secrets;
    AccountSessionStore store{secrets, authPrefs};
    ActiveAccount account;
    CaptureLog log;
    auto auth = AuthController::create({http.url(QString()), "stable"},
                                       {&store, &authPrefs, &account, &log, nullptr});
    PracticeWindow window({560, 700});
    auto* form = rig.open(window, reportWord(true), auth.get());
    form->findChild<QPlainTextEdit*>("pronunciation-feedback-comment")->setPlainText(" too strict ");
    // The note says what is sent: the word's timing and the recording's metadata, no audio.
    EXPECT_EQ(form->findChild<QLabel*>("pronunciation-feedback-audio-note")->text(),
              "This report includes the word's timing and the recording's metadata, without any audio.");
    form->send();
    ASSERT_TRUE(spinFor([&] { return rig.sent == 1; }));
    ASSERT_EQ(rig.pending().size(), 1);
    const QJsonObject queued = QJsonDocument::fromJson(rig.pending()[0].toUtf8()).object();
    EXPECT_EQ(queued.value("comment").toString(), "too strict");
    EXPECT_EQ(queued.value("word").toString(), "chat");
    ASSERT_TRUE(TvSnackBar::shownIn(form));
    EXPECT_EQ(TvSnackBar::shownIn(form)->text(), "Feedback saved. We will send it soon.");
    EXPECT_TRUE(form->findChild<QPlainTextEdit*>("pronunciation-feedback-comment")->toPlainText().isEmpty());
    // Asserts that nothing happens (a guest's saved report must not be sent): a fixed wait.
    signin_test::spinUntil([] { return false; }, 100);
    EXPECT_EQ(http.requests().size(), 0);
}

TEST(FeedbackForm, SignedInTheSentReportReachesTheAccountServer) {
    FormRig rig;
    testsupport::LocalHttpServer http;
    ASSERT_TRUE(http.listen());
    testsupport::FakeAccountServer fake{http};
    fake.addUser({"u1", "ann@example.org", "pw-ann", "Ann"});
    QList<QJsonObject> posted;
    http.setHandler("POST", "/api/pronunciation-feedback/reports",
                    [&](const testsupport::HttpRequestRecord& r) {
                        posted << QJsonDocument::fromJson(r.body).object();
                        return testsupport::HttpRoute::answer(200, "{}");
                    });
    QTemporaryDir authDir;
    PreferenceStore authPrefs{authDir.filePath("prefs.json")};
    signin_test::MemorySecrets secrets;
    AccountSessionStore store{secrets, authPrefs};
    ActiveAccount account;
    CaptureLog log;
    auto auth = AuthController::create({http.url(QString()), "stable"},
                                       {&store, &authPrefs, &account, &log, nullptr});
    ASSERT_TRUE(signin_test::await(auth->signIn("ann@example.org", "pw-ann")).user);
    PracticeWindow window({560, 700});
    auto* form = rig.open(window, reportWord(true), auth.get());
    const QString expectedWord = form->buildReport().word;
    form->send();
    ASSERT_TRUE(spinFor([&] { return !posted.isEmpty(); }, 10000));
    EXPECT_EQ(posted[0].value("word").toString(), expectedWord);
    EXPECT_EQ(posted[0].value("payload").toObject().value("source").toString(), "word_coach");
    EXPECT_EQ(posted[0].value("selectedSounds").toArray().size(), 2);
    EXPECT_TRUE(spinFor([&] { return rig.pending().isEmpty(); })) << "an accepted report leaves the queue";
}

TEST(FeedbackForm, OnlyAFailedSaveKeepsTheFormOpenWithItsMessage) {
    FormRig rig;
    PracticeWindow window({560, 700});
    auto* form = rig.open(window, reportWord(true), nullptr, /*withPrefs=*/false);
    form->send();
    ASSERT_TRUE(spinFor([&] { return !form->sending(); }));
    flushEvents();
    EXPECT_EQ(rig.sent, 0);
    ASSERT_TRUE(TvSnackBar::shownIn(form));
    EXPECT_EQ(TvSnackBar::shownIn(form)->text(),
              "Could not save your feedback on this computer. Please try again.");
    EXPECT_EQ(CaptureLog::instance().snapshot().front().event, QStringLiteral("feedback.save.failed"));
    EXPECT_TRUE(form->findChild<QAbstractButton*>("pronunciation-feedback-send")->isEnabled())
        << "can send again";
}

TEST(FeedbackForm, TheFlagOpensTheDialogAndASentReportClosesIt) {
    FormRig rig;
    PracticeWindow window({700, 800});
    auto* flag = window.add(new PronunciationFeedbackReportButton(
        {reportWord(true),
         kReportProfile,
         true,
         {rig.account.store.get(), nullptr, &rig.machinePrefs, nullptr, nullptr}}));
    EXPECT_EQ(flag->toolTip(), "Report scoring issue");
    EXPECT_EQ(flag->size(), QSize(44, 44));
    QTest::mouseClick(flag, Qt::LeftButton);
    flushEvents();
    auto* host = childOfType<TvDialogHost>(&window);
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->findChild<QWidget*>("pronunciation-feedback-report-dialog"));
    // By key: without Q_OBJECT a class has no cast of its own.
    auto* form = dynamic_cast<PronunciationFeedbackReportForm*>(
        host->findChild<QWidget*>("pronunciation-feedback-report-form"));
    ASSERT_TRUE(form);
    QPointer<TvDialogHost> alive(host);
    form->send();
    ASSERT_TRUE(spinFor([&] { return rig.sent == 0 && (!alive || !alive->isVisible()); }));
    EXPECT_EQ(rig.pending().size(), 1);
    EXPECT_TRUE(TvSnackBar::shownIn(flag)) << "the message outlives the dialog";
}

}  // namespace
}  // namespace tarvello::app
