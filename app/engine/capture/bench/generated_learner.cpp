#include "generated_learner.hpp"

#include <QCoreApplication>
#include <QDir>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/library_events/library_events.hpp"
#include "engine/live/stitching.hpp"
#include "engine/records/analyze_response.hpp"
#include "engine/scoring/target_notation_stamp.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

template <class T>
T settleGenerated(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if constexpr (!std::is_void_v<T>) return future.result();
}

struct Word {
    const char* text;
    const char* ipa;
};
// Enough distinct words that the per-word lists are long, few enough that they recur.
const Word kWords[] = {
    {"bonjour", "bɔ̃ʒuʁ"},   {"merci", "mɛʁsi"}, {"enfant", "ɑ̃fɑ̃"},  {"voiture", "vwatyʁ"},
    {"rue", "ʁy"},          {"deux", "dø"},     {"cœur", "kœʁ"},    {"vingt", "vɛ̃"},
    {"fille", "fij"},       {"train", "tʁɛ̃"},   {"heure", "œʁ"},    {"maison", "mɛzɔ̃"},
    {"pain", "pɛ̃"},         {"vous", "vu"},     {"tu", "ty"},       {"grenouille", "ɡʁənuj"},
    {"écureuil", "ekyʁœj"}, {"huit", "ɥit"},    {"lune", "lyn"},    {"jour", "ʒuʁ"},
    {"nuit", "nɥi"},        {"chien", "ʃjɛ̃"},   {"oiseau", "wazo"}, {"fleur", "flœʁ"},
    {"bleu", "blø"},
};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// Splits an IPA word into one-code-point phonemes, a combining mark staying with its base.
std::vector<std::string> phonemesOf(const std::string& ipa) {
    std::vector<std::string> out;
    const QString text = QString::fromStdString(ipa);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!out.empty() && (c.category() == QChar::Mark_NonSpacing))
            out.back() += QString(c).toStdString();
        else
            out.push_back(QString(c).toStdString());
    }
    return out;
}

// The engine's answer for take `n`: twelve words with per-phoneme scores at 50 frames a
// second, three accent markers, and loudness and pitch contours at 10 ms.
nlohmann::json engineAnswer(int n, double seconds) {
    using nlohmann::json;
    json gop = json::array();
    json expectedIpas = json::array();
    json actualIpas = json::array();
    std::string text;
    int frame = 5;
    for (int w = 0; w < 12; ++w) {
        const Word& word = kWords[(n * 7 + w * 3) % kWordCount];
        if (!text.empty()) text += ' ';
        text += word.text;
        expectedIpas.push_back(word.ipa);
        actualIpas.push_back(word.ipa);
        json phonemes = json::array();
        for (const std::string& p : phonemesOf(word.ipa)) {
            phonemes.push_back({{"ipa", p},
                                {"frame_start", frame},
                                {"frame_end", frame + 4},
                                {"score_0_100", 40 + (n * 13 + frame) % 60},
                                {"scoreable", true}});
            frame += 4;
        }
        gop.push_back({{"word_index", w}, {"word", word.text}, {"phonemes", phonemes}});
        frame += 3;
    }
    json markers = json::array();
    for (int m = 0; m < 3; ++m) {
        const int w = (n + m * 5) % 12;
        const Word& word = kWords[(n * 7 + w * 3) % kWordCount];
        markers.push_back({{"word_index", w},
                           {"word", word.text},
                           {"expected_ipa", word.ipa},
                           {"actual_ipa", std::string(word.ipa) + "ə"},
                           {"edit_distance", 1 + (n + m) % 4}});
    }
    const int hops = int(seconds * 100);
    json rms = json::array();
    json f0 = json::array();
    for (int i = 0; i < hops; ++i) {
        rms.push_back(0.1 + 0.05 * ((i * 7 + n) % 11));
        f0.push_back(i % 9 == 0 ? 0.0 : 110.0 + (i * 3 + n) % 40);
    }
    return json{{"transcript", text},
                {"expected_ipa", ""},
                {"actual_ipa", ""},
                {"expected_word_ipas", expectedIpas},
                {"actual_word_ipas", actualIpas},
                {"gop_scores", gop},
                {"utterance_gop", {{"utterance_score_0_100", 45 + n % 50}}},
                {"accent_markers", markers},
                {"grammar_errors", json::array()},
                {"phoneme_debug", {{"espeak_voice", "fr-fr"}}},  // the voice the engine reports for fr-FR
                {"phoneme_frame_rate_hz", 50.0},
                {"rms_contour", rms},
                {"rms_hop_ms", 10},
                {"f0_contour", f0},
                {"f0_hop_ms", 10},
                {"stable_word_count", 12},
                {"preprocessing_version", "pp-1"}};
}

}  // namespace

std::shared_ptr<AppDatabase> generateLearner(const QString& folder, int takes) {
    QDir().mkpath(folder + QStringLiteral("/captures"));
    auto db = settleGenerated(AppDatabase::openAt(QDir(folder).filePath(AppDatabase::fileName())));
    CaptureWriterEnvironment writerEnv;
    writerEnv.capturesDir = [folder](bool) { return QtFuture::makeReadyFuture(folder + "/captures"); };
    writerEnv.openLibrary = [db] { return ErrorLibrary::openOn(db, {}); };
    // The App's own stamp, so that the library a screen opens finds nothing to re-key.
    writerEnv.currentNotationStamp = [](const std::optional<std::string>& language) {
        return currentTargetNotationStamp(language);
    };
    CaptureRefinerEnvironment refinerEnv;
    refinerEnv.openLibrary = [db] { return ErrorLibrary::openOn(db, {}); };
    CaptureLog quiet([] { return std::int64_t(0); });
    LibraryEvents events;
    refinerEnv.log = &quiet;
    refinerEnv.events = &events;
    const CaptureWriter writer(writerEnv);
    CaptureRefiner refiner(refinerEnv);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    constexpr double kSeconds = 6.0;
    // Half a second of silence stands for the take's audio: the analysis is the engine's answer.
    const QList<QByteArray> pcm{QByteArray(16000, '\0')};
    for (int n = 0; n < takes; ++n) {
        const AnalyzeResponse answer = AnalyzeResponse::fromEngineJson(engineAnswer(n, kSeconds), true);
        StitchedResult live =
            stitchedResultFromAnalyzeResponse(answer, kSeconds * 1000, QStringLiteral("fr-FR"));
        PersistedCaptureContext context;
        context.workspaceId = "fr-fr";
        context.l2Code = "fr-FR";
        context.l1Code = "en-US";
        context.captureMode = CaptureMode::freeSpeech;
        // Several takes a day over 120 days, newest first.
        const QDateTime started = now.addSecs(-qint64(n) * 120 * 86400 / std::max(takes, 1) - 60);
        const std::optional<Capture> take =
            settleGenerated(writer.persist(pcm, context, std::chrono::milliseconds(int(kSeconds * 1000)),
                                           live, started, QString::fromUtf8(kWords[n % kWordCount].text)));
        if (!take) throw std::runtime_error("a generated take was not stored");
        RefineOptions options;
        options.client = [answer](const QString&, const AnalyzeOptions&) {
            return QtFuture::makeReadyFuture(answer);
        };
        options.libraryFactory = [db] { return ErrorLibrary::openOn(db, {}); };
        settleGenerated(refiner.refine(*take, options));
    }
    return db;
}

}  // namespace tarvello::app
