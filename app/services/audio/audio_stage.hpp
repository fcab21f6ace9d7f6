#pragma once

// One thing plays at a time and nothing plays while a recording runs: players claim
// the stage before they play (a new owner stops the previous one), and recorders lock
// it for the length of a recording.

#include <QFuture>

#include <functional>

namespace tarvello::app {

class AudioStage {
  public:
    using StopAction = std::function<QFuture<void>()>;

    static AudioStage& instance();

    // False while a recording runs. Otherwise `owner` holds the stage from now on and a
    // different previous owner's stop is awaited (its failure ignored). Owners are
    // compared by identity.
    QFuture<bool> take(const void* owner, StopAction stop);
    void release(const void* owner);
    QFuture<void> beginRecording();
    void endRecording();

    const void* owner() const { return owner_; }
    bool isRecording() const { return recording_; }

  private:
    const void* owner_ = nullptr;
    StopAction stop_;
    bool recording_ = false;
};

}  // namespace tarvello::app
