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

// QMediaPlayer on the default output. A playlist is played one source after the other,
// and only the last source's end completes it.
class QtAudioBackend final : public QObject, public AudioBackend {
  public:
    QtAudioBackend() {
        player_.setAudioOutput(&output_);
        connect(&player_, &QMediaPlayer::positionChanged, this,
                [this](qint64 ms) { positions_.send(std::chrono::milliseconds(ms)); });
        connect(&player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
            states_.send(current());
            if (s != QMediaPlayer::PlayingState) settleSoon();
        });
        connect(&player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && playlistIndex_ + 1 < playlist_.size()) {
                ++playlistIndex_;
                player_.setSource(assetUrl(playlist_[playlistIndex_]));
                player_.play();
                return;
            }
            states_.send(current());
        });
        connect(&player_, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& text) {
                    failWaiters(text.isEmpty() ? QStringLiteral("Audio playback failed") : text);
                });
        // A player that outlives the event loop (held by a continuation that never runs) would
        // tear its pipeline and sound-server connection down during the process's exit, beside
        // Qt's own audio teardown: its pipeline is closed while the loop still runs.
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { dispose(); });
    }

    QFuture<void> play() override {
        if (player_.mediaStatus() == QMediaPlayer::InvalidMedia || player_.error() != QMediaPlayer::NoError) {
            const QString text = player_.errorString();
            return failedFuture<void>(std::make_exception_ptr(std::runtime_error(
                (text.isEmpty() ? QStringLiteral("The audio could not be read") : text).toStdString())));
        }
        Completer<void> waiter;
        waiters_.push_back(waiter);
        player_.play();
        return waiter.future();
    }
    QFuture<void> pause() override {
        player_.pause();
        return doneFuture();
    }
    QFuture<void> stop() override {
        player_.stop();
        if (!playlist_.isEmpty()) playlistIndex_ = int(playlist_.size()) - 1;  // no advance after a stop
        settleSoon();
        return doneFuture();
    }
    QFuture<void> seek(PlayerMicros position) override {
        player_.setPosition(std::chrono::duration_cast<std::chrono::milliseconds>(position).count());
        return doneFuture();
    }
    QFuture<void> setSpeed(double factor) override {
        player_.setPlaybackRate(factor);
        return doneFuture();
    }
    QFuture<void> setVolume(double volume) override {
        output_.setVolume(float(volume));
        return doneFuture();
    }
    void dispose() override {
        player_.stop();
        player_.setSource(QUrl());
        failWaiters({});
    }
    QFuture<void> setFilePath(const QString& path) override {
        playlist_.clear();
        playlistIndex_ = -1;
        player_.setSource(QUrl::fromLocalFile(path));
        return doneFuture();
    }
    QFuture<void> setAsset(const QString& assetPath) override {
        playlist_.clear();
        playlistIndex_ = -1;
        player_.setSource(assetUrl(assetPath));
        return doneFuture();
    }
    QFuture<void> setAssetPlaylist(const QStringList& assetPaths) override {
        playlist_ = assetPaths;
        playlistIndex_ = 0;
        player_.setSource(assetPaths.isEmpty() ? QUrl() : assetUrl(assetPaths.front()));
        player_.setPosition(0);
        return doneFuture();
    }
    BackendProcessing processingState() const override {
        switch (player_.mediaStatus()) {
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
    bool playing() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }
    Subscription listenPosition(std::function<void(PlayerMicros)> listener) override {
        return positions_.add(std::move(listener));
    }
    Subscription listenState(std::function<void(BackendPlayerState)> listener) override {
        return states_.add(std::move(listener));
    }

  private:
    BackendPlayerState current() const { return {playing(), processingState()}; }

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

    QAudioOutput output_;  // before the player, which keeps a pointer to it
    QMediaPlayer player_;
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
