#include "services/audio/stage_player.hpp"

#include "services/audio/audio_futures.hpp"
#include "services/audio/mic_input_status.hpp"
#include "util/wav/wav_utils.hpp"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace tarvello::app {

using namespace audio_detail;

std::optional<std::pair<QAudioFormat, QByteArray>> wavFloatFrames(const QByteArray& wav) {
    const auto l = parseWavLayout(wav);
    if (!l || l->frameCount() == 0 || l->sampleRate > 384000) return std::nullopt;
    QByteArray out;
    out.reserve(qsizetype(l->frameCount()) * l->channels * qsizetype(sizeof(float)));
    for (std::int64_t frame = 0; frame < l->frameCount(); ++frame) {
        const qsizetype base = l->dataStart + qsizetype(frame) * l->blockAlign;
        for (int ch = 0; ch < l->channels; ++ch) {
            const float x =
                float(std::clamp(l->sampleAt(wav, base + qsizetype(ch) * l->bytesPerSample), -1.0, 1.0));
            out.append(reinterpret_cast<const char*>(&x), sizeof x);
        }
    }
    QAudioFormat format;
    format.setSampleRate(int(l->sampleRate));
    format.setChannelCount(l->channels);
    format.setSampleFormat(QAudioFormat::Float);
    return std::pair{format, out};
}

StagePlayer::StagePlayer(AudioStage& stage, QObject* parent) : QObject(parent), stage_(&stage) {}

StagePlayer::~StagePlayer() {
    *alive_ = false;
    stage_->release(this);
    endPlayback();
}

QFuture<bool> StagePlayer::play(const QByteArray& wav) {
    auto promise = startedPromise<bool>();
    const int generation = ++playGeneration_;
    auto alive = alive_;
    auto answer = [promise](bool ok) {
        promise->addResult(ok);
        promise->finish();
    };
    whenDone(audioRoute().prepare(), [=, this](QFuture<void>) {
        if (!*alive || generation != playGeneration_) return answer(false);
        whenDone(stage_->take(this, [this, alive] { return *alive ? stop() : readyVoid(); }),
                 [=, this](QFuture<bool> taken) {
                     if (!*alive || generation != playGeneration_) return answer(false);
                     if (failureOf(taken) || !taken.result()) return answer(false);
                     const bool started = startOutput(wav);
                     if (!started) stage_->release(this);
                     answer(started);
                 });
    });
    return promise->future();
}

bool StagePlayer::startOutput(const QByteArray& wav) {
    endPlayback();
    const auto frames = wavFloatFrames(wav);
    if (!frames) return false;
    // Not the player's children: the output is deleted on a later turn of the event loop
    // even when the player goes at once (see endPlayback), and the buffer goes with it.
    sink_ = new QAudioSink(QMediaDevices::defaultAudioOutput(), frames->first);
    buffer_ = new QBuffer(sink_);
    buffer_->setData(frames->second);
    buffer_->open(QIODevice::ReadOnly);
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle: the buffer has run dry, the take has played out.
        if (state == QAudio::IdleState ||
            (state == QAudio::StoppedState && sink_->error() != QAudio::NoError)) {
            endPlayback();
            stage_->release(this);
        }
    });
    sink_->start(buffer_);
    if (sink_->error() != QAudio::NoError) {
        endPlayback();
        return false;
    }
    playing_.set(true);
    return true;
}

QFuture<void> StagePlayer::stop() {
    ++playGeneration_;  // a play still waiting for the stage gives up
    endPlayback();
    stage_->release(this);
    return readyVoid();
}

void StagePlayer::endPlayback() {
    // Qt's PulseAudio output runs the event loop inside its destructor: deleted here, it
    // could deliver events to an owner half way through its own destruction. Stopped now,
    // deleted on a clean turn of the loop.
    if (sink_) {
        QAudioSink* sink = std::exchange(sink_, nullptr);
        sink->disconnect(this);
        sink->stop();
        sink->deleteLater();
    }
    buffer_ = nullptr;  // the output's child
    if (*alive_) playing_.set(false);
}

}  // namespace tarvello::app
