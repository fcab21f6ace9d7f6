#include "services/audio/audio_stage.hpp"

#include "services/audio/audio_futures.hpp"

namespace tarvello::app {

using namespace audio_detail;

namespace {

// Runs a stop action, taking a throw or a failed future as finished.
QFuture<void> runStop(const AudioStage::StopAction& stop) {
    auto promise = startedPromise<void>();
    QFuture<void> stopped;
    try {
        stopped = stop();
    } catch (...) {
        promise->finish();
        return promise->future();
    }
    whenDone(stopped, [promise](QFuture<void>) { promise->finish(); });
    return promise->future();
}

}  // namespace

AudioStage& AudioStage::instance() {
    static AudioStage stage;
    return stage;
}

QFuture<bool> AudioStage::take(const void* owner, StopAction stop) {
    if (recording_) return QtFuture::makeReadyFuture(false);
    const void* previous = std::exchange(owner_, owner);
    StopAction previousStop = std::exchange(stop_, std::move(stop));
    if (!previous || previous == owner || !previousStop) return QtFuture::makeReadyFuture(true);
    return runStop(previousStop).then([] { return true; });
}

void AudioStage::release(const void* owner) {
    if (owner != owner_) return;
    owner_ = nullptr;
    stop_ = nullptr;
}

QFuture<void> AudioStage::beginRecording() {
    owner_ = nullptr;
    StopAction previousStop = std::exchange(stop_, nullptr);
    recording_ = true;
    if (!previousStop) return readyVoid();
    return runStop(previousStop);
}

void AudioStage::endRecording() {
    recording_ = false;
}

}  // namespace tarvello::app
