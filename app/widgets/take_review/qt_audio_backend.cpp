#include "widgets/take_review/history_audio_player.hpp"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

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

QUrl assetUrl(const QString& assetPath) {
    const QString resource = QStringLiteral(":/") + assetPath;
    if (QFile::exists(resource)) return QUrl(QStringLiteral("qrc:/") + assetPath);
    return QUrl::fromLocalFile(assetPath);
}

// One QMediaPlayer on the default output. While GStreamer still opens a source, whatever
// stops the pipeline (stop, a new source, the player's destructor) waits on the calling
// thread for a state change that the opening holds up, for a second or more each time, and
// a resource's bytes are fed from this same thread. So a pipeline given up mid-load is
// muted and kept until its load has ended, and only then stopped and deleted.
class MediaPipeline final : public QObject {
  public:
    MediaPipeline() { player.setAudioOutput(&output); }

    bool opening() const { return player.mediaStatus() == QMediaPlayer::LoadingMedia; }

    // Gives the pipeline up, leaving `owner` unreached: it deletes itself, at once or once
    // its source has opened.
    void release(const QObject* owner) {
        player.disconnect(owner);
        output.setMuted(true);
        if (!opening()) return close();
        ++stillClosing();
        auto opened = std::make_shared<QMetaObject::Connection>();
        *opened = connect(&player, &QMediaPlayer::mediaStatusChanged, this, [this, opened] {
            if (opening()) return;
            disconnect(*opened);
            --stillClosing();
            close();
        });
    }

    static int& stillClosing() {
        static int count = 0;
        return count;
    }

    QAudioOutput output;  // before the player, which keeps a pointer to it
    QMediaPlayer player;

  private:
    void close() {
        player.stop();
        player.setSource(QUrl());
        deleteLater();
    }
};

// A playlist is played one source after the other, and only the last source's end
// completes it.
class QtAudioBackend final : public QObject, public AudioBackend {
  public:
    QtAudioBackend() {
        attach(new MediaPipeline);
        // A player that outlives the event loop (held by a continuation that never runs) would
        // tear its pipeline and sound-server connection down during the process's exit, beside
        // Qt's own audio teardown: its pipeline is closed while the loop still runs.
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { dispose(); });
    }
    ~QtAudioBackend() override { pipe_->release(this); }

    QFuture<void> play() override {
        QMediaPlayer& player = pipe_->player;
        if (player.mediaStatus() == QMediaPlayer::InvalidMedia || player.error() != QMediaPlayer::NoError) {
            const QString text = player.errorString();
            return failedFuture<void>(std::make_exception_ptr(std::runtime_error(
                (text.isEmpty() ? QStringLiteral("The audio could not be read") : text).toStdString())));
        }
        Completer<void> waiter;
        waiters_.push_back(waiter);
        player.play();
        return waiter.future();
    }
    QFuture<void> pause() override {
        pipe_->player.pause();
        return doneFuture();
    }
    QFuture<void> stop() override {
        if (pipe_->opening()) {
            // Nothing sounds yet: a fresh pipeline opens the same source, stopped.
            const QUrl source = pipe_->player.source();
            replacePipeline();
            pipe_->player.setSource(source);
        } else {
            pipe_->player.stop();
        }
        if (!playlist_.isEmpty()) playlistIndex_ = int(playlist_.size()) - 1;  // no advance after a stop
        settleSoon();
        return doneFuture();
    }
    QFuture<void> seek(PlayerMicros position) override {
        pipe_->player.setPosition(std::chrono::duration_cast<std::chrono::milliseconds>(position).count());
        return doneFuture();
    }
    QFuture<void> setSpeed(double factor) override {
        rate_ = factor;
        pipe_->player.setPlaybackRate(factor);
        return doneFuture();
    }
    QFuture<void> setVolume(double volume) override {
        volume_ = float(volume);
        pipe_->output.setVolume(volume_);
        return doneFuture();
    }
    void dispose() override {
        if (pipe_->opening()) {
            replacePipeline();
        } else {
            pipe_->player.stop();
            pipe_->player.setSource(QUrl());
        }
        failWaiters({});
    }
    QFuture<void> setFilePath(const QString& path) override {
        playlist_.clear();
        playlistIndex_ = -1;
        open(QUrl::fromLocalFile(path));
        return doneFuture();
    }
    QFuture<void> setAsset(const QString& assetPath) override {
        playlist_.clear();
        playlistIndex_ = -1;
        open(assetUrl(assetPath));
        return doneFuture();
    }
    QFuture<void> setAssetPlaylist(const QStringList& assetPaths) override {
        playlist_ = assetPaths;
        playlistIndex_ = 0;
        open(assetPaths.isEmpty() ? QUrl() : assetUrl(assetPaths.front()));
        pipe_->player.setPosition(0);
        return doneFuture();
    }
    BackendProcessing processingState() const override {
        switch (pipe_->player.mediaStatus()) {
            case QMediaPlayer::LoadingMedia:
                return BackendProcessing::loading;
            case QMediaPlayer::StalledMedia:
            case QMediaPlayer::BufferingMedia:
                return BackendProcessing::buffering;
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferedMedia:
                return BackendProcessing::ready;
            case QMediaPlayer::EndOfMedia:
                return BackendProcessing::completed;
            default:
                return BackendProcessing::idle;
        }
    }
    bool playing() const override { return pipe_->player.playbackState() == QMediaPlayer::PlayingState; }
    Subscription listenPosition(std::function<void(PlayerMicros)> listener) override {
        return positions_.add(std::move(listener));
    }
    Subscription listenState(std::function<void(BackendPlayerState)> listener) override {
        return states_.add(std::move(listener));
    }

  private:
    BackendPlayerState current() const { return {playing(), processingState()}; }

    void attach(MediaPipeline* pipe) {
        pipe_ = pipe;
        QMediaPlayer* player = &pipe->player;
        pipe->output.setVolume(volume_);
        player->setPlaybackRate(rate_);
        connect(player, &QMediaPlayer::positionChanged, this,
                [this](qint64 ms) { positions_.send(std::chrono::milliseconds(ms)); });
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
            states_.send(current());
            if (s != QMediaPlayer::PlayingState) settleSoon();
        });
        connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && playlistIndex_ + 1 < playlist_.size()) {
                ++playlistIndex_;
                open(assetUrl(playlist_[playlistIndex_]));
                pipe_->player.play();
                return;
            }
            states_.send(current());
        });
        connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
            failWaiters(text.isEmpty() ? QStringLiteral("Audio playback failed") : text);
        });
    }
    // The old pipeline closes on its own once its opening ends.
    void replacePipeline() {
        MediaPipeline* old = pipe_;
        attach(new MediaPipeline);
        old->release(this);
    }
    void open(const QUrl& source) {
        if (pipe_->opening()) replacePipeline();
        pipe_->player.setSource(source);
    }

    // The play ends once the player has left the playing state for good (a playlist's
    // next source starts it again in the same turn of the loop).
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

    MediaPipeline* pipe_ = nullptr;  // released, never deleted, by this backend
    float volume_ = 1.0F;
    double rate_ = 1.0;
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

int mediaPipelinesStillClosing() {
    return MediaPipeline::stillClosing();
}

}  // namespace tarvello::app
