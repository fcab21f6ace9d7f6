#pragma once

// For the end-to-end tests only: one word said into the microphone of a private PulseAudio
// (espeak-ng's WAV played into a null sink whose monitor is the default source), recorded by
// the word repair recorder over the host's audio stream, ended by the one-word auto-stop and
// analysed by the real engined with its scripted recogniser stand-ins.

#include "services/word_recording/silence_auto_stop.hpp"
#include "services/word_recording/word_repair_recorder.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"

#include <QElapsedTimer>
#include <QProcess>

#include <memory>
#include <optional>

namespace tarvello::app::e2e {

struct PulseWordTake {
    std::unique_ptr<EngineWordRepairRecorder> recorder;
    std::optional<AutoStopReason> reason;
    qint64 endedAfterMs = -1;  // from the microphone's first level to the auto-stop
    std::optional<WordAttemptAnalysis> analysis;
    QString failure;  // what went wrong, empty when the take was analysed
    QProcess speaker;

    ~PulseWordTake() {
        speaker.kill();
        speaker.waitForFinished(3000);
        if (recorder) (void)settle(recorder->dispose(), 5000);
    }
};

// Records `word` (spoken into `speechPath`) on the sink microphone `sinkName`; the take's
// outcome, or the first failure, is left in `take`.
inline void recordWordFromPulse(PulseWordTake& take, EnginedProcess& engine, EngineBridge& bridge,
                                CaptureLog& log, const QString& word, const QString& speechPath,
                                const char* sinkName) {
    const host::testing::PrivatePulse& pulse = *host::testing::privatePulse();
    if (writeSpeechWav(speechPath, word, 150) != 0)
        return void(take.failure = QStringLiteral("espeak-ng failed"));
    if (!pulse.addSinkMicrophone(sinkName)) return void(take.failure = QStringLiteral("no sink microphone"));
    WordRepairRecorderEnvironment env;
    env.host = &engine.app();
    env.analyze = wordRepairAnalyzeWith([&bridge] { return bridge.client; });
    env.log = &log;
    take.recorder =
        std::make_unique<EngineWordRepairRecorder>(QStringLiteral("en-US"), std::nullopt, std::nullopt, env);
    const QFuture<void> start = take.recorder->start({WordRepairPromptKind::isolated, word.toStdString()});
    if (!settle(start, 20'000)) return void(take.failure = QStringLiteral("the microphone never opened"));
    try {
        QFuture<void>(start).waitForFinished();
    } catch (const std::exception& e) {
        return void(take.failure = QString::fromUtf8(e.what()));
    }
    // Armed at the microphone's first level, the word played after the second: the first
    // level sets the quiet floor, as a learner speaks once the meter moves, and a loaded
    // machine may start the stream late. Silence follows the word.
    std::optional<SilenceAutoStopController> controller;
    QElapsedTimer armed;
    int heard = 0;
    Subscription levels = take.recorder->amplitude().listen(
        {[&](double level) {
             if (!controller) {
                 controller.emplace(kOneWordAutoStop, [&](AutoStopReason r) { take.reason = r; });
                 armed.start();
             }
             ++heard;
             controller->add(std::chrono::milliseconds(armed.elapsed()), level);
         },
         {}});
    if (!spinUntil([&] { return heard >= 2; }, 20'000))
        return void(take.failure = QStringLiteral("the microphone's levels never came"));
    if (!pulse.playWav(take.speaker, speechPath)) return void(take.failure = QStringLiteral("paplay failed"));
    if (!spinUntil([&] { return take.reason.has_value(); }, 10'000))
        return void(take.failure = QStringLiteral("the auto-stop never fired"));
    take.endedAfterMs = armed.elapsed();
    levels.reset();
    const QFuture<WordAttemptAnalysis> stopped = take.recorder->stop();
    if (!settle(stopped, 120'000)) return void(take.failure = QStringLiteral("no analysis"));
    try {
        take.analysis = QFuture<WordAttemptAnalysis>(stopped).result();
    } catch (const std::exception& e) {
        take.failure = QString::fromUtf8(e.what());
    }
}

}  // namespace tarvello::app::e2e
