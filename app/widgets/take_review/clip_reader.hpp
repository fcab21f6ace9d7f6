#pragma once

// A WAV clip read whole for the audio output, and the device that feeds one output with it.
// UI thread only, as the output that reads it.

#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <deque>
#include <memory>
#include <variant>

namespace tarvello::app {

// Interleaved float frames.
struct PlayableClip {
    QAudioFormat format;
    QByteArray samples;
    qint64 frames = 0;
    int channels = 1;

    const float* data() const { return reinterpret_cast<const float*>(samples.constData()); }
};

// The clip of a WAV file or resource, or why there is none.
std::variant<std::shared_ptr<const PlayableClip>, QString> readPlayableClip(const QString& path);

// Feeds one output the clip from a frame on, at a speed (a faster clip sounds higher, as a
// tape does) and a volume, and silence once the clip has run out: the output plays all of it out rather
// than stopping short when its buffer runs dry. It remembers which frame of the clip each
// stretch of output began at, to tell where in the clip the output has got to.
class ClipReader final : public QIODevice {
  public:
    // `outputRate`: the output's frames a second.
    ClipReader(std::shared_ptr<const PlayableClip> clip, double frame, double speed, int outputRate,
               QObject* parent = nullptr);

    void setSpeed(double speed);
    // 0 to 1, of the clip's own loudness.
    void setVolume(float volume) { volume_ = volume; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    // The clip's frame the output is at, having played `playedFrames` of its own; never past
    // the clip's end. Stretches before it are forgotten.
    double playedFrame(qint64 playedFrames);

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    struct Mark {
        qint64 output;  // output frames before this stretch
        double frame;   // the clip's frame it began at
        double step;    // the clip's frames an output frame
        double end;     // the clip's frame it ended at
    };
    std::shared_ptr<const PlayableClip> clip_;
    double frame_;
    double perOutput_;  // the clip's frames an output frame at normal speed
    double step_;
    float volume_ = 1.0F;
    qint64 output_ = 0;
    std::deque<Mark> marks_;
};

}  // namespace tarvello::app
