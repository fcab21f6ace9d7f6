#include "widgets/take_review/clip_reader.hpp"
#include "widgets/take_review/history_audio_player.hpp"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace tarvello::app {

namespace {

template <typename T>
class Listeners {
  public:
    Subscription add(std::function<void(T)> listener) {
        auto entry = std::make_shared<std::function<void(T)>>(std::move(listener));
        entries_->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<std::function<void(T)>>>> weak = entries_;
        return Subscription([weak, entry] {
            if (auto entries = weak.lock()) std::erase(*entries, entry);
        });
    }
    void send(const T& value) {
        const auto copy = *entries_;
        for (const auto& entry : copy) (*entry)(value);
    }

  private:
    std::shared_ptr<std::vector<std::shared_ptr<std::function<void(T)>>>> entries_ =
        std::make_shared<std::vector<std::shared_ptr<std::function<void(T)>>>>();
};

// A resource when ":/<path>" exists, else the file of that path.
QString assetFile(const QString& assetPath) {
    const QString resource = QStringLiteral(":/") + assetPath;
    return QFile::exists(resource) ? resource : assetPath;
}

// Plays clips through Qt's own audio output on the sound server, fed from this thread, and
// never through a media pipeline: a pipeline's stream thread may hold a lock that stopping,
// seeking in or destroying the pipeline from this thread waits on, and when that thread
// waits in turn, the loop stands still for good. A clip is read whole when it is set, so
// its errors show before it plays. An output is stopped at once and deleted on a later
// turn of the loop (deleted at once, it could run the loop inside its destructor). A
// playlist is played one clip after the other, and only the last clip's end completes it.
class QtAudioBackend final : public QObject, public AudioBackend {
  public:
    QtAudioBackend() {
        ticks_.setInterval(25);
        connect(&ticks_, &QTimer::timeout, this, [this] { tick(); });
        // A player that outlives the event loop (held by a continuation that never runs) would
        // close its sound-server stream during the process's exit, beside Qt's own audio
        // teardown: its output is closed while the loop still runs.
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { dispose(); });
    }
    ~QtAudioBackend() override { closeOutput(); }

    QFuture<void> play() override {
        if (!clip_) {
            return failedFuture<void>(std::make_exception_ptr(std::runtime_error(
                (error_.isEmpty() ? QStringLiteral("The audio could not be read") : error_).toStdString())));
        }
        Completer<void> waiter;
        waiters_.push_back(waiter);
        if (!sink_) {
            if (completed_) {
                completed_ = false;
                frame_ = 0;
            }
            openOutput();
        }
        return waiter.future();
    }
    QFuture<void> pause() override {
        if (sink_) frame_ = playedFrame();
        closeOutput();
        changed();
        return doneFuture();
    }
    QFuture<void> stop() override {
        closeOutput();
        if (!playlist_.isEmpty()) playlistIndex_ = int(playlist_.size()) - 1;  // no advance after a stop
        if (clip_) {
            completed_ = false;
            frame_ = 0;
            positions_.send(PlayerMicros{0});
        }
        changed();
        return doneFuture();
    }
    QFuture<void> seek(PlayerMicros position) override {
        if (!clip_) return doneFuture();
        const double rate = clip_->format.sampleRate();
        frame_ = std::clamp(double(position.count()) * rate / 1e6, 0.0, double(clip_->frames));
        completed_ = false;
        positions_.send(micros(frame_));
        // What the output holds already is dropped: it starts again where asked.
        if (sink_) {
            closeOutput();
            openOutput();
        }
        return doneFuture();
    }
    QFuture<void> setSpeed(double factor) override {
        if (std::isfinite(factor) && factor > 0) {
            speed_ = std::clamp(factor, 0.25, 4.0);
            if (reader_) reader_->setSpeed(speed_);
        }
        return doneFuture();
    }
    QFuture<void> setVolume(double volume) override {
        volume_ = float(volume);
        if (reader_) reader_->setVolume(volume_);
        return doneFuture();
    }
    void dispose() override {
        closeOutput();
        clip_.reset();
        error_.clear();
        playlist_.clear();
        playlistIndex_ = -1;
        failWaiters({});
    }
    QFuture<void> setFilePath(const QString& path) override {
        playlist_.clear();
        playlistIndex_ = -1;
        load(path);
        return doneFuture();
    }
    QFuture<void> setAsset(const QString& assetPath) override {
        playlist_.clear();
        playlistIndex_ = -1;
        load(assetFile(assetPath));
        return doneFuture();
    }
    QFuture<void> setAssetPlaylist(const QStringList& assetPaths) override {
        playlist_ = assetPaths;
        playlistIndex_ = 0;
        if (assetPaths.isEmpty()) {
            closeOutput();
            clip_.reset();
            error_.clear();
            changed();
        } else {
            load(assetFile(assetPaths.front()));
        }
        return doneFuture();
    }
    BackendProcessing processingState() const override {
        if (!clip_) return BackendProcessing::idle;
        return completed_ ? BackendProcessing::completed : BackendProcessing::ready;
    }
    bool playing() const override { return sink_ != nullptr; }
    Subscription listenPosition(std::function<void(PlayerMicros)> listener) override {
        return positions_.add(std::move(listener));
    }
    Subscription listenState(std::function<void(BackendPlayerState)> listener) override {
        return states_.add(std::move(listener));
    }

  private:
    PlayerMicros micros(double frame) const {
        return PlayerMicros(qint64(frame * 1e6 / clip_->format.sampleRate()));
    }
    double playedFrame() const {
        const qint64 played = sink_->processedUSecs() * sink_->format().sampleRate() / 1'000'000;
        return reader_->playedFrame(played);
    }
    void changed() { states_.send({playing(), processingState()}); }

    void load(const QString& path) {
        closeOutput();
        completed_ = false;
        frame_ = 0;
        auto read = readPlayableClip(path);
        if (auto* clip = std::get_if<std::shared_ptr<const PlayableClip>>(&read)) {
            clip_ = std::move(*clip);
            error_.clear();
        } else {
            clip_.reset();
            error_ = std::get<QString>(read);
        }
        changed();
    }

    void openOutput() {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return failOutput(QStringLiteral("No audio output is available"));
        sink_ = new QAudioSink(device, clip_->format);
        reader_ = new ClipReader(clip_, frame_, speed_, sink_->format().sampleRate(), sink_);
        // The reader scales the samples itself, as the output would, where a test can check it.
        reader_->setVolume(volume_);
        connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError)
                failOutput(QStringLiteral("Audio playback failed"));
        });
        sink_->start(reader_);
        if (sink_ && sink_->error() != QAudio::NoError)
            return failOutput(QStringLiteral("The audio output could not be opened"));
        ticks_.start();
        changed();
    }
    void failOutput(const QString& text) {
        closeOutput();
        changed();
        failWaiters(text);
    }
    void closeOutput() {
        ticks_.stop();
        reader_ = nullptr;  // the output's child
        QAudioSink* sink = std::exchange(sink_, nullptr);
        if (!sink) return;
        sink->disconnect(this);
        sink->stop();
        sink->deleteLater();
        settleSoon();
    }

    void tick() {
        if (!sink_) return;
        const double at = playedFrame();
        positions_.send(micros(at));
        if (at < double(clip_->frames)) return;
        if (playlistIndex_ >= 0 && playlistIndex_ + 1 < playlist_.size()) {
            ++playlistIndex_;
            load(assetFile(playlist_[playlistIndex_]));
            if (clip_) {
                openOutput();
            } else {
                failWaiters(error_);
            }
            return;
        }
        closeOutput();
        completed_ = true;
        frame_ = double(clip_->frames);
        changed();
    }

    // The play ends once the output has gone for good (a playlist's next clip opens another
    // in the same turn of the loop).
    void settleSoon() {
        QTimer::singleShot(0, this, [this] {
            if (playing()) return;
            for (const Completer<void>& waiter : std::exchange(waiters_, {})) waiter.complete();
        });
    }
    void failWaiters(const QString& text) {
        for (const Completer<void>& waiter : std::exchange(waiters_, {})) {
            if (text.isEmpty()) {
                waiter.complete();
            } else {
                waiter.fail(std::make_exception_ptr(std::runtime_error(text.toStdString())));
            }
        }
    }

  private:
    std::shared_ptr<const PlayableClip> clip_;
    QString error_;  // why the last clip set could not be read
    QAudioSink* sink_ = nullptr;
    ClipReader* reader_ = nullptr;
    QTimer ticks_;      // position news while the output plays
    double frame_ = 0;  // where the next output starts
    bool completed_ = false;
    float volume_ = 1.0F;
    double speed_ = 1.0;
    Listeners<PlayerMicros> positions_;
    Listeners<BackendPlayerState> states_;
    std::vector<Completer<void>> waiters_;
    QStringList playlist_;
    int playlistIndex_ = -1;
};

}  // namespace

std::unique_ptr<AudioBackend> makeQtAudioBackend() {
    return std::make_unique<QtAudioBackend>();
}

}  // namespace tarvello::app
