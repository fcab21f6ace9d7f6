/*
 * Decodes a WAV whole into float frames, then resamples them as the output pulls. Each readData()
 * call notes where in the clip its stretch began, and playedFrame() uses those marks to turn the
 * output's own count into a clip position. Both count output frames from this reader's first one.
 */
#include "widgets/take_review/clip_reader.hpp"

#include "services/audio/stage_player.hpp"

#include <QFile>

#include <algorithm>
#include <limits>

namespace tarvello::app {

std::variant<std::shared_ptr<const PlayableClip>, QString> readPlayableClip(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("The audio could not be opened");
    std::optional<std::pair<QAudioFormat, QByteArray>> decoded;
    try {
        decoded = wavFloatFrames(file.readAll());
    } catch (const std::exception&) {
        decoded.reset();
    }
    if (!decoded) return QStringLiteral("The audio could not be read");
    auto clip = std::make_shared<PlayableClip>();
    clip->format = decoded->first;
    clip->samples = std::move(decoded->second);
    clip->channels = clip->format.channelCount();
    // Bytes to samples to frames: 3528000 bytes in stereo are 882000 floats, 441000 frames.
    clip->frames = clip->samples.size() / qsizetype(sizeof(float)) / clip->channels;
    return std::shared_ptr<const PlayableClip>(std::move(clip));
}

// A 44100 Hz clip on a 48000 Hz output moves 0.91875 clip frames an output frame, and half that at
// speed 0.5.
ClipReader::ClipReader(std::shared_ptr<const PlayableClip> clip, double frame, double speed, int outputRate,
                       QObject* parent)
    : QIODevice(parent),
      clip_(std::move(clip)),
      frame_(frame),
      perOutput_(double(clip_->format.sampleRate()) / outputRate),
      step_(speed * perOutput_) {
    // Read ahead into a buffer of the device's own, a change of speed would be heard late.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// Heard from the next read on. Marks already made keep their old step, so audio still queued is
// placed rightly.
void ClipReader::setSpeed(double speed) {
    step_ = speed * perOutput_;
}

qint64 ClipReader::bytesAvailable() const {
    // Silence follows the clip for as long as the output reads.
    return std::numeric_limits<int>::max() + QIODevice::bytesAvailable();
}

double ClipReader::playedFrame(qint64 playedFrames) {
    while (marks_.size() > 1 && marks_[1].output <= playedFrames) marks_.pop_front();
    // Nothing read yet: the position is the starting frame.
    if (marks_.empty()) return std::min(frame_, double(clip_->frames));
    const Mark& m = marks_.front();
    const double at = m.frame + double(std::max<qint64>(0, playedFrames - m.output)) * m.step;
    return std::min({at, m.end, double(clip_->frames)});
}

qint64 ClipReader::readData(char* data, qint64 maxSize) {
    const int channels = clip_->channels;
    const qint64 count = maxSize / qint64(sizeof(float) * channels);
    if (count <= 0) return 0;
    auto* out = reinterpret_cast<float*>(data);
    const float* in = clip_->data();
    const qint64 last = clip_->frames - 1;
    marks_.push_back({output_, frame_, step_, frame_});
    for (qint64 i = 0; i < count; ++i) {
        // The position stands still in the silence, so a mark's end stays where the clip ran out.
        // An empty clip has last at -1 and is silent at once.
        if (frame_ > double(last)) {
            std::fill_n(out + i * channels, channels, 0.0F);
            continue;
        }
        // Between two frames of the clip, the line between them.
        const auto at = qint64(frame_);
        // The last frame has no successor and is blended with itself.
        const auto next = std::min(at + 1, last);
        const auto t = float(frame_ - double(at));
        for (int ch = 0; ch < channels; ++ch)
            out[i * channels + ch] =
                volume_ * (in[at * channels + ch] * (1.0F - t) + in[next * channels + ch] * t);
        frame_ += step_;
    }
    marks_.back().end = frame_;
    output_ += count;
    return count * qint64(sizeof(float)) * channels;
}

}  // namespace tarvello::app
