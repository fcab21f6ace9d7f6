// Practising phrases in the running application under Xvfb, light and dark: a test build of
// the App library whose driver starts "Practice phrases" from the library's exercise catalogue,
// chooses one focus of the shipped English bank (one with exactly two phrases, so the set is
// known) and speaks both phrases through a private PulseAudio's microphone, followed live and
// analysed by the real `engined --stream` with the phone-exact recogniser stand-ins. Each take
// is stored as an attempt with "phrase_id" and "coverage"; the summary and debrief follow.
// Screenshots go to screenshots/phrase_practice.
#include <gtest/gtest.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "util/wav/wav_utils.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;
using tarvello::host::testing::PrivatePulse;

// The focuses of the shipped English bank that exactly two phrases carry, with their texts.
QMap<QString, QStringList> twoPhraseFocuses() {
    QFile file(tarvello::app::e2e::sourcePath(QStringLiteral("/assets/phrases/phrases.en-US.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QMap<QString, QStringList> byFocus;
    for (const QJsonValue& p : QJsonDocument::fromJson(file.readAll()).object().value("phrases").toArray())
        if (p["status"].toString() == "production" && !p["focus"].toString().isEmpty())
            byFocus[p["focus"].toString()] << p["text"].toString();
    // Hyphenated words are one word to the stand-ins' plan but two to the engine.
    for (auto it = byFocus.begin(); it != byFocus.end();)
        it =
            it.value().size() == 2 && !it.value().join(' ').contains('-') ? std::next(it) : byFocus.erase(it);
    return byFocus;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct SpokenPhrases {
    QString focus;
    QStringList texts;
    QStringList wavs;
    QString planPath;
    QString slipped;  // the word of the first phrase said with every sound wrong
};

// Every phone of a word said wrong.
QString stumbledPhones(const QString& ipa) {
    QStringList phones;
    for (const QString& phone : ipa.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        phones << (phone == QStringLiteral("ʒ") ? QStringLiteral("θ") : QStringLiteral("ʒ"));
    return phones.join(QLatin1Char(' '));
}

// One phone-exact take per phrase, each between stretches of 3 s of silence, laid end to end as the plan
// the stand-ins hear: each phrase's WAV is exactly its stretch of the plan. A focus whose phrases hold
// a comma goes first (a mark inside the line as well as its stop); in the first phrase the word
// before its first mark is said with every sound wrong, so that phrase's words differ.
SpokenPhrases buildSpokenPhrases(const QString& engined, const QString& folder) {
    constexpr int kBytesPerMs = 32, kSilenceMs = 3'000;
    const QMap<QString, QStringList> byFocus = twoPhraseFocuses();
    QList<std::pair<QString, QStringList>> focuses;
    for (auto it = byFocus.begin(); it != byFocus.end(); ++it)
        focuses.insert(it.value().join(' ').contains(',') ? 0 : focuses.size(), {it.key(), it.value()});
    for (int n = 0; n < focuses.size(); ++n) {
        const auto& [focus, phrases] = focuses[n];
        QStringList texts = phrases;
        if (texts[1].contains(',')) texts.swapItemsAt(0, 1);
        const QString dir = QDir(folder).filePath(QString::number(n));
        SpokenPhrases out{focus, texts, {}, dir + "/plan.json", {}};
        // Silence before the first phrase too: the microphone hears some before each phrase.
        QByteArray plan(kSilenceMs * kBytesPerMs, '\0');
        QJsonArray words;
        bool built = true;
        for (int i = 0; i < 2 && built; ++i) {
            const QString part = dir + QStringLiteral("/phrase-%1").arg(i + 1);
            QDir().mkpath(part);
            e2e::PhoneExactTake take = e2e::buildPhoneExactTake(engined, part, out.texts[i], 150, 0);
            built = !take.pcm.isEmpty();
            take.pcm.append(QByteArray(kSilenceMs * kBytesPerMs, '\0'));
            const int offsetMs = int(plan.size() / kBytesPerMs);
            for (const e2e::PhoneExactWord& w : take.words) {
                const bool slip =
                    i == 0 && out.slipped.isEmpty() && (w.word.back().isPunct() || &w == &take.words.back());
                if (slip) out.slipped = w.word;
                words.append(QJsonObject{{"word", w.word},
                                         {"ipa", slip ? stumbledPhones(w.ipa) : w.ipa},
                                         {"start_ms", w.startMs + offsetMs},
                                         {"end_ms", w.endMs + offsetMs}});
            }
            plan.append(take.pcm);
            out.wavs << part + ".wav";
            built = built && writeFile(out.wavs.last(), wrapPcmAsWav(take.pcm));
        }
        const QString pcmPath = dir + "/plan.pcm";
        if (built && writeFile(pcmPath, plan) &&
            writeFile(out.planPath,
                      QJsonDocument(QJsonObject{{"pcm_path", pcmPath}, {"words", words}}).toJson()))
            return out;
    }
    return {};
}

std::vector<ExerciseAttemptRow> storedAttempts(const QString& dataHome,
                                               std::vector<ExerciseSessionRow>& sessions) {
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return {};
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    sessions = e2e::settledResult(library->queryExerciseSessions({"phrase_practice"}, 20));
    std::vector<ExerciseAttemptRow> attempts;
    if (!sessions.empty()) attempts = e2e::settledResult(library->queryExerciseAttempts(sessions.front().id));
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return attempts;
}

class PhrasePracticeInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(PhrasePracticeInTheApp, TwoSpokenPhrasesAreFollowedScoredStoredAndSummarised) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-phrases-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    const SpokenPhrases spoken = buildSpokenPhrases(engined, root.filePath("speech"));
    ASSERT_EQ(spoken.wavs.size(), 2) << "no focus of the English bank with two speakable phrases";
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_phrases_app")));

    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    wholeapp::halveSilenceWaits(env);
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    {
        PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.themeMode"), QString::fromLatin1(GetParam()))
            .waitForFinished();
        // A German learner of English: the shipped English bank.
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }
    wholeapp::hearThroughPrivateMicrophone(env, spoken.planPath, root.path(), QStringLiteral("phrases.json"),
                                           QString::fromLatin1(GetParam()));
    env.insert("E2E_FOCUS", spoken.focus);
    env.insert("E2E_PHRASES", spoken.texts.join('|'));
    env.insert("E2E_WAVS", spoken.wavs.join('|'));
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("phrases.json"), root.filePath("data"), 400'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    QStringList prompted;
    for (const QJsonValue& p : l.result.value("prompted").toArray()) prompted << p.toString();
    QStringList expected = spoken.texts, got = prompted;
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected) << "the chosen focus's two phrases, in the session's own order";
    for (const QJsonValue& c : l.result.value("cursors").toArray())
        EXPECT_GE(c.toInt(), 2) << "the karaoke line followed the spoken phrase";
    EXPECT_EQ(l.result.value("summaryRows").toInt(), 2);
    // At 390 wide each result's target IPA line ends inside the page's 20-px inset, and the
    // coverage line is hidden.
    const QJsonArray ipaRight = l.result.value("narrowIpaRight").toArray();
    EXPECT_EQ(ipaRight.size(), 2);
    for (const QJsonValue& right : ipaRight) EXPECT_LE(right.toInt(), 390 - 20);
    EXPECT_EQ(l.result.value("narrowCoverage").toInt(), 0);
    // At 390, 650 and 1600 wide neither result has a text cut short, a widget past the window's
    // edge or over another, or a sideways scroll bar.
    QStringList faults;
    for (const QJsonValue& f : l.result.value("layoutFaults").toArray()) faults << f.toString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    EXPECT_GE(l.result.value("shots").toArray().size(), 15) << wholeapp::why(l);

    // The prompt of the phrase with the comma and both results at 390 and 1600 wide: every stop and comma
    // touches the word it ends. The take dock's waveform is painted in its words' verdicts: green and red
    // where a word was said wrong, as the phrase with the slipped word was.
    const QJsonArray marks = l.result.value("marks").toArray();
    const std::string seen = QJsonDocument(marks).toJson(QJsonDocument::Compact).toStdString();
    ASSERT_EQ(marks.size(), 6) << seen;
    int slippedResults = 0;
    for (const QJsonValue& v : marks) {
        const QJsonObject shown = v.toObject();
        SCOPED_TRACE(shown.value("where").toString().toStdString());
        const QJsonArray gaps = shown.value("marks").toArray();
        EXPECT_FALSE(gaps.isEmpty()) << "no word ends in its mark: " << seen;
        QStringList marked;
        for (const QJsonValue& g : gaps) {
            marked << g["word"].toString();
            EXPECT_GE(g["gap"].toDouble(), 0) << seen;
            EXPECT_LE(g["gap"].toDouble(), 1) << "the mark stands apart from its word: " << seen;
        }
        // The prompt shot is the phrase with the comma.
        if (!shown.contains("dock")) {
            EXPECT_TRUE(marked.contains(spoken.slipped)) << seen;
            continue;
        }
        const QJsonObject dock = shown.value("dock").toObject();
        if (shown.value("text").toString() == spoken.texts[0]) {
            ++slippedResults;
            EXPECT_TRUE(marked.contains(spoken.slipped)) << seen;
            EXPECT_GE(dock.value("kinds").toArray().size(), 2) << seen;
            EXPECT_TRUE(dock.value("colours").toArray().contains(QStringLiteral("red")) &&
                        dock.value("colours").toArray().contains(QStringLiteral("green")))
                << seen;
        } else {
            // Every sound of the clean phrase was said as expected: no word is off. A word may still
            // be near: the stand-ins split a word's time evenly over its phones and espeak-ng stresses
            // a word such as "boring" no louder on one vowel than the other, so its stress verdict
            // turns on where the take's 20-ms frames fall, which moves with how long the microphone
            // heard silence first.
            EXPECT_FALSE(dock.value("kinds").toArray().contains(QStringLiteral("off"))) << seen;
            EXPECT_TRUE(dock.value("kinds").toArray().contains(QStringLiteral("ok"))) << seen;
            EXPECT_FALSE(dock.value("colours").toArray().contains(QStringLiteral("red"))) << seen;
        }
    }
    EXPECT_EQ(slippedResults, 2) << seen;
    std::printf("punctuation and dock verdicts seen: %s\n", seen.c_str());

    std::vector<ExerciseSessionRow> sessions;
    const std::vector<ExerciseAttemptRow> attempts = storedAttempts(root.filePath("data"), sessions);
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_EQ(attempts.size(), 2u);
    // One number for each take: its result card and its stored attempt, in the takes' order.
    QStringList stored;
    for (const ExerciseAttemptRow& a : attempts) stored << (a.score ? QString::number(*a.score) : QString());
    QStringList cards;
    for (const QJsonValue& c : l.result.value("cards").toArray()) cards << c.toString();
    EXPECT_EQ(cards, stored);
    QStringList targets;
    for (const ExerciseAttemptRow& a : attempts) {
        ASSERT_TRUE(a.payload);
        targets << QString::fromStdString(a.target.value_or(""));
        EXPECT_TRUE(a.payload->count("phrase_id"));
        ASSERT_TRUE(a.payload->count("coverage"));
        EXPECT_GT(a.payload->at("coverage").get<double>(), 0.0) << "words of the take were scored";
        EXPECT_TRUE(a.score.has_value());
    }
    targets.sort();
    EXPECT_EQ(targets, expected);
}

INSTANTIATE_TEST_SUITE_P(Themes, PhrasePracticeInTheApp, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget*) { return std::shared_ptr<QObject>(); },
        {.appLibrary = tarvello::app::e2e::buildPath(QStringLiteral(TARVELLO_PHRASE_PRACTICE_APP_LIBRARY))});
}
