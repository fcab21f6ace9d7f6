#pragma once

// A player of WAV files held in memory through Qt Multimedia's audio output. It claims
// the audio stage before it plays (which stops any other player, and fails while a
// recording runs) and gives the stage back when its audio has run out.

#include "services/audio/audio_stage.hpp"
#include "util/core/notifier.hpp"

#include <QAudioFormat>
#include <QByteArray>
#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>
#include <utility>

class QAudioSink;
class QBuffer;

namespace tarvello::app {

// Every layout the WAV reader knows, as interleaved 32-bit float frames with their format;
// nothing for bytes that are no readable WAV or hold no frame.
std::optional<std::pair<QAudioFormat, QByteArray>> wavFloatFrames(const QByteArray& wav);

class StagePlayer : public QObject {
  public:
    explicit StagePlayer(AudioStage& stage = AudioStage::instance(), QObject* parent = nullptr);
    ~StagePlayer() override;

    // False when the stage is refused (a recording runs), the bytes are no readable
    // WAV, or the output cannot be opened.
    QFuture<bool> play(const QByteArray& wav);
    QFuture<void> stop();

    const Notifier<bool>& playing() const { return playing_; }

  private:
    bool startOutput(const QByteArray& wav);
    void endPlayback();

    AudioStage* stage_;
    QAudioSink* sink_ = nullptr;
    QBuffer* buffer_ = nullptr;
    Notifier<bool> playing_{false};
    int playGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
