// Every read rule of the settings, exercised through a store loaded from stored values.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "services/settings/onboarding_steps.hpp"
#include "services/settings/settings_rules.hpp"
#include "settings_fixture.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing_support;

namespace {

struct Stored {
    QString key;
    PrefValue value;
};

// Loads a guest store over exactly these stored values.
std::shared_ptr<SettingsStore> loadWith(const std::vector<Stored>& stored, QTemporaryDir& dir) {
    static PreferenceStore* keep = nullptr;
    delete keep;
    keep = new PreferenceStore(dir.filePath("p.json"));
    for (const Stored& s : stored) keep->set(s.key, s.value);
    static CaptureLog log([] { return std::int64_t{0}; });
    static ActiveAccount guest;
    return await(SettingsStore::load(*keep, guest, noLibrary(), log));
}

}  // namespace

TEST(SettingsReadRules, StoredValuesReadBackByTheirRules) {
    using S = std::shared_ptr<SettingsStore>;
    struct Case {
        const char* name;
        std::vector<Stored> stored;
        std::function<QString(const S&)> read;
        QString expected;
    };
    const auto num = [](double d) { return QString::number(d); };
    const auto countIn = [num](const S& s) { return num(s->countInSeconds.value()); };
    const auto zoom = [num](const S& s) { return num(s->waveformZoom.value()); };
    const auto reading = [num](const S& s) { return num(s->readingTextScale.value()); };
    const auto split = [num](const S& s) { return num(s->debriefSplit.value()); };
    const auto ambition = [](const S& s) { return QString::number(s->ambitionTargetMinutes.value()); };
    const auto hour = [](const S& s) { return QString::number(s->practiceHour.value()); };
    const auto level = [](const S& s) { return s->targetProficiencyLevel.value(); };
    const auto voice = [](const S& s) { return wireName(s->readingVoiceMode.value()); };
    const auto intonation = [](const S& s) { return wireName(s->intonationDisplayMode.value()); };
    const auto pitch = [](const S& s) { return QString(s->waveformPitchEnabled.value() ? "on" : "off"); };
    const auto aid = [](const S& s) { return QString(s->readingAidEnabled.value() ? "on" : "off"); };
    const QString L = "settings.targetProficiencyLevel";
    const Case cases[] = {
        {"count-in 1.0 is 1.5", {{"settings.countInSeconds", 1.0}}, countIn, "1.5"},
        {"count-in 7 clamps", {{"settings.countInSeconds", 7.0}}, countIn, "5"},
        {"count-in 0 stays", {{"settings.countInSeconds", 0.0}}, countIn, "0"},
        {"count-in NaN", {{"settings.countInSeconds", std::nan("")}}, countIn, "1.5"},
        {"count-in of the wrong type", {{"settings.countInSeconds", QString("2")}}, countIn, "1.5"},
        {"zoom 3 snaps down", {{"settings.waveformZoom", 3.0}}, zoom, "2"},
        {"zoom 6", {{"settings.waveformZoom", 6.0}}, zoom, "4"},
        {"zoom 12 snaps down", {{"settings.waveformZoom", 12.0}}, zoom, "8"},
        {"zoom 100", {{"settings.waveformZoom", 100.0}}, zoom, "16"},
        {"zoom 0.5", {{"settings.waveformZoom", 0.5}}, zoom, "1"},
        {"zoom stored as an integer", {{"settings.waveformZoom", std::int64_t{5}}}, zoom, "4"},
        {"text scale 0.64", {{"settings.readingTextScale", 0.64}}, reading, "0.6"},
        {"text scale 1.25 rounds up", {{"settings.readingTextScale", 1.25}}, reading, "1.3"},
        {"text scale 3", {{"settings.readingTextScale", 3.0}}, reading, "1.8"},
        {"split low", {{"settings.debriefSplit", 0.05}}, split, "0.2"},
        {"split high", {{"settings.debriefSplit", 0.9}}, split, "0.85"},
        {"ambition above daily",
         {{"settings.ambitionTargetMinutes", std::int64_t{30}},
          {"settings.dailyLoopTargetMinutes", std::int64_t{40}}},
         ambition,
         "41"},
        {"ambition with daily 119",
         {{"settings.ambitionTargetMinutes", std::int64_t{25}},
          {"settings.dailyLoopTargetMinutes", std::int64_t{119}}},
         ambition,
         "120"},
        {"ambition with daily 150",
         {{"settings.ambitionTargetMinutes", std::int64_t{300}},
          {"settings.dailyLoopTargetMinutes", std::int64_t{150}}},
         ambition,
         "151"},
        {"ambition with a tiny daily",
         {{"settings.ambitionTargetMinutes", std::int64_t{500}},
          {"settings.dailyLoopTargetMinutes", std::int64_t{1}}},
         ambition,
         "120"},
        {"practice hour 9", {{"notifications.practiceHour", std::int64_t{9}}}, hour, "13"},
        {"practice hour 23", {{"notifications.practiceHour", std::int64_t{23}}}, hour, "20"},
        {"keep days negative",
         {{"settings.keepCapturesDays", std::int64_t{-3}}},
         [](const S& s) { return QString::number(s->keepCapturesDays.value()); },
         "0"},
        {"daily below 5",
         {{"settings.dailyLoopTargetMinutes", std::int64_t{2}}},
         [](const S& s) { return QString::number(s->dailyLoopTargetMinutes.value()); },
         "5"},
        {"denoise clamps",
         {{"settings.denoiseLevel", std::int64_t{9}}},
         [](const S& s) { return QString::number(s->denoiseLevel.value()); },
         "2"},
        {"unknown reading view",
         {{"settings.readingViewMode", QString("grid")}},
         [](const S& s) { return wireName(s->readingViewMode.value()); },
         "sideBySide"},
        {"unknown tone overlay",
         {{"settings.toneOverlayMode", QString("grid")}},
         [](const S& s) { return toStored(s->toneOverlayMode.value()); },
         "compare"},
        {"unknown tolerance",
         {{"settings.feedbackTolerance", QString("lax")}},
         [](const S& s) { return wireName(s->feedbackTolerance.value()); },
         "balanced"},
        {"unknown theme",
         {{"settings.themeMode", QString("Dark")}},
         [](const S& s) { return wireName(s->themeMode.value()); },
         "system"},
        {"phonetic type",
         {{"settings.transcriptPhoneticType", QString("transcript")}},
         [](const S& s) { return wireName(s->transcriptPhoneticType.value()); },
         "transcript"},
        {"intonation absent", {}, intonation, "off"},
        {"intonation unknown",
         {{"settings.intonationDisplayMode", QString("zigzag")}},
         intonation,
         "stylized"},
        {"intonation contour",
         {{"settings.intonationDisplayMode", QString("contour")}},
         intonation,
         "continuous"},
        {"contour switches pitch on", {{"settings.intonationDisplayMode", QString("contour")}}, pitch, "on"},
        {"wave switches pitch on", {{"settings.intonationDisplayMode", QString("wave")}}, pitch, "on"},
        {"stored pitch wins",
         {{"settings.intonationDisplayMode", QString("wave")}, {"settings.waveformPitchEnabled", false}},
         pitch,
         "off"},
        {"dots leaves pitch off", {{"settings.intonationDisplayMode", QString("dots")}}, pitch, "off"},
        {"reading aid from the legacy switch", {{"settings.pinyinAnnotationsEnabled", false}}, aid, "off"},
        {"reading aid wins over legacy",
         {{"settings.pinyinAnnotationsEnabled", false}, {"settings.readingAidEnabled", true}},
         aid,
         "on"},
        {"voice derived: no model stored", {}, voice, "enhanced"},
        {"voice derived: system model",
         {{"settings.ttsModelId", QString(" apple.avspeech ")}},
         voice,
         "system"},
        {"voice derived: blank model", {{"settings.ttsModelId", QString("  ")}}, voice, "enhanced"},
        {"voice stored",
         {{"settings.readingVoiceMode", QString(" enhanced ")},
          {"settings.ttsModelId", QString("automatic")}},
         voice,
         "enhanced"},
        {"voice stored unknown", {{"settings.readingVoiceMode", QString("loud")}}, voice, "system"},
        {"level default", {}, level, "B1"},
        {"level c2 is not offered", {{L + ".fr", QString("c2")}}, level, "B1"},
        {"level b1 with a blank", {{L + ".fr", QString("b2 ")}}, level, "B2"},
        {"level from the workspace segment", {{L + ".fr-fr", QString("A2")}}, level, "A2"},
        {"level from the first dialect key",
         {{L + ".fr-ca", QString("C1")}, {L + ".fr-be", QString("A1")}},
         level,
         "A1"},
        {"level: own key before dialects",
         {{L + ".fr", QString("B2")}, {L + ".fr-be", QString("A1")}},
         level,
         "B2"},
        {"level: a dialect key that is no text is skipped",
         {{L + ".fr-aa", true}, {L + ".fr-be", QString("A1")}},
         level,
         "A1"},
        {"level from the legacy key at load", {{L, QString("A2")}}, level, "A2"},
        {"level of a dialect L2",
         {{"settings.l2Language", QString("pt-BR")}, {L + ".pt", QString("C1")}},
         level,
         "C1"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const S store = loadWith(c.stored, dir);
        EXPECT_EQ(c.read(store), c.expected) << c.name;
    }
}

TEST(SettingsReadRules, PracticeLevelOfOtherLanguagesSkipsTheLegacyKey) {
    QTemporaryDir dir;
    const auto store = loadWith({{"settings.targetProficiencyLevel", QString("C1")},
                                 {"settings.targetProficiencyLevel.de", QString("A2")}},
                                dir);
    EXPECT_EQ(store->practiceLevelForL2("fr-FR"), "C1") << "the active L2: the notifier";
    EXPECT_EQ(store->practiceLevelForL2(" "), "C1");
    EXPECT_EQ(store->practiceLevelForL2("de-AT"), "A2");
    EXPECT_EQ(store->practiceLevelForL2("es"), "B1") << "no legacy key for another language";
}

TEST(SettingsReadRules, OnboardingStepMigration) {
    struct Case {
        int step, schema, expected;
    };
    const Case cases[] = {
        {3, 1, 10},  // 3→5, 5→4, 4→7, 7→10
        {7, 2, 12},  // +1 → 8, 8→6, 6→9, 9→12
        {9, 4, 13},  // 9→7, 7→10, 10→13
        {0, 1, 0},   {6, 6, 8},   {10, 6, 13}, {11, 6, 11} /* not in the map */,
        {13, 7, 13}, {20, 7, 13}, {-2, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(migrateOnboardingStepIndex(c.step, c.schema), c.expected) << c.step << " from " << c.schema;
}
