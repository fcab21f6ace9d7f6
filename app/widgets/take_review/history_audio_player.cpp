/*
 * Plays one source at a time, a file, an asset or a run of assets, through a single asynchronous
 * backend. A play request takes an epoch and the audio stage, then goes through loading, seeking
 * and playing as a chain of step() calls; a newer request, stop() or dispose() makes the epoch
 * stale and the chain ends quietly. Preloads and stops in flight are published as shared futures
 * for later calls to wait on. Files are loaded through a cache of copies with silence added in
 * front, while loadedSourceKey_ remembers the source by its original name.
 */
#include "widgets/take_review/history_audio_player.hpp"

#include "engine/client/engine_errors.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/notice/low_volume_notice.hpp"
#include "widgets/take_review/key_parts.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace tarvello::app {

namespace {

// An exception_ptr shows its type only when rethrown. Null and other errors give false, and
// nothing escapes.
bool isStall(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PlaybackStalledError&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool isMissingNative(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const MissingNativePlayerError&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Indexed by int(Kind), so the names must stay in the order of its enumerators.
QString kindText(int kind) {
    static const char* names[] = {"file", "asset", "assets"};
    return QString::fromLatin1(names[kind]);
}

// Tells whether a file has changed since it was cached. A missing file keeps -1 in both fields,
// which sets it apart from an empty one of size 0.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedMs = -1;
};

FileStamp stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Onset-safe copies

OnsetSafeCache& OnsetSafeCache::instance() {
    // Built at the first call. Its destructor removes the copies when the program ends normally.
    static OnsetSafeCache cache;
    return cache;
}

QString OnsetSafeCache::defaultFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("onset-safe"));
}

// The capacity is at least 1: with 0, playablePath() would evict the entry it has just added and
// return the path of a deleted copy.
OnsetSafeCache::OnsetSafeCache(std::size_t capacity, QString folder)
    : capacity_(std::max<std::size_t>(1, capacity)), folder_(folder.isEmpty() ? defaultFolder() : folder) {}

OnsetSafeCache::~OnsetSafeCache() {
    clear();
}

void OnsetSafeCache::clear() {
    for (const auto& [source, entry] : entries_) dropCopy(source, entry);
    entries_.clear();
    order_.clear();
}

void OnsetSafeCache::dropCopy(const QString& source, const Entry& entry) {
    // An entry without a copy plays the source itself, which must never be deleted here.
    if (entry.played == source) return;
    const QDir copyDir = QFileInfo(entry.played).dir();
    // Only a folder of our own making is removed.
    if (copyDir.dirName().startsWith(QLatin1String("tvl-onset-")) &&
        QFileInfo(copyDir.absolutePath()).dir() == QDir(folder_))
        QDir(copyDir).removeRecursively();
}

// Removes the copy from disk, then the entry and its place in the order; an unknown path is
// ignored.
void OnsetSafeCache::forget(const QString& path) {
    auto it = entries_.find(path);
    if (it == entries_.end()) return;
    dropCopy(path, it->second);
    // evictOverflow() passes a reference into this very list, so `path` may be dead after this
    // line. The entry is therefore erased by iterator, not by key.
    order_.erase(it->second.position);
    entries_.erase(it);
}

// The front of the list is the most recently used path, so the least recently used go first.
void OnsetSafeCache::evictOverflow() {
    while (order_.size() > capacity_) forget(order_.back());
}

// Creates the folder and sweeps it once, when the first copy is needed. Later calls only ask
// whether it exists, and a false answer makes playablePath() fall back to the source.
bool OnsetSafeCache::prepareFolder() {
    if (prepared_) return QDir(folder_).exists();
    prepared_ = true;
    if (!QDir().mkpath(folder_)) return false;
    // The copies hold recordings, so only the owner may open the folder.
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Copies a run left behind when it ended without clearing (a crash); a day old, so
    // that another running App's copies stay.
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    const QFileInfoList stale =
        QDir(folder_).entryInfoList({QStringLiteral("tvl-onset-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : stale)
        if (info.lastModified().toUTC() < dayAgo) QDir(info.absoluteFilePath()).removeRecursively();
    return true;
}

// Gives the path to load for a file: a padded copy where silence had to be added, otherwise the
// file itself. Failing to read, pad or write is not reported; the original path is returned and
// the backend deals with it.
QString OnsetSafeCache::playablePath(const QString& path) {
    // Taken before the file is read: if it is rewritten meanwhile, the stored stamp is the older
    // one and the next call makes a new copy.
    const FileStamp stamp = stampOf(path);
    if (auto it = entries_.find(path); it != entries_.end()) {
        // A file rewritten under the same path needs a fresh copy.
        if (it->second.size == stamp.size && it->second.modifiedMs == stamp.modifiedMs) {
            // Splicing moves the list node without invalidating iterators, so the entry's stored
            // position still holds.
            order_.splice(order_.begin(), order_, it->second.position);
            return it->second.played;
        }
        // Also takes the old node out of the order; otherwise the push below would list the path
        // twice.
        forget(path);
    }
    QString played = path;
    ++reads_;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        QByteArray padded;
        try {
            padded = ensureWavLeadSilence(bytes);
        } catch (...) {
            padded = bytes;
        }
        // Equal bytes mean that no silence was needed, and no copy is made.
        if (padded != bytes && prepareFolder()) {
            // A folder per copy: the copy keeps the file's own name.
            QTemporaryDir dir(QDir(folder_).filePath(QStringLiteral("tvl-onset-XXXXXX")));
            if (dir.isValid()) {
                // The copy must outlive this object. From here on the folder is removed by hand,
                // below on failure or later by dropCopy().
                dir.setAutoRemove(false);
                const QString target = dir.filePath(QFileInfo(path).fileName());
                QFile out(target);
                // A short write, as on a full disk, counts as failure, so a truncated copy is
                // never played.
                if (out.open(QIODevice::WriteOnly) && out.write(padded) == padded.size() && out.flush()) {
                    out.close();
                    played = target;
                } else {
                    // Closed before the removal, since some platforms will not delete an open
                    // file.
                    out.close();
                    QDir(dir.path()).removeRecursively();
                }
            }
        }
    }
    // Entered even when the file plays as it is, so an unchanged file is not read again. The new
    // path is at the front and survives the eviction below.
    order_.push_front(path);
    entries_[path] = Entry{played, stamp.size, stamp.modifiedMs, order_.begin()};
    evictOverflow();
    return played;
}

// ---------------------------------------------------------------------------------------
// The player

TapedeckHistoryPlayer::TapedeckHistoryPlayer(TapedeckOptions options, QObject* parent)
    : QObject(parent),
      backend_(options.backend ? std::move(options.backend) : makeQtAudioBackend()),
      stallTimeout_(options.playbackStallTimeout),
      stage_(options.stage ? options.stage : &AudioStage::instance()),
      log_(options.log ? options.log : &CaptureLog::instance()),
      onsetCache_(options.onsetCache ? options.onsetCache : &OnsetSafeCache::instance()),
      clock_(options.clock ? options.clock : &Clock::system()),
      lowVolumeCheck_(options.lowVolumeCheck) {
    // Both listeners hold a bare `this`; dispose() drops the subscriptions before the player goes
    // away.
    positionSub_ = backend_->listenPosition([this](PlayerMicros p) { onPosition(p); });
    stateSub_ = backend_->listenState([this](BackendPlayerState s) { onState(s); });
}

TapedeckHistoryPlayer::~TapedeckHistoryPlayer() {
    dispose();
    // A disposal deferred behind a preload cannot wait any longer.
    if (!backendDisposed_) {
        backendDisposed_ = true;
        backend_->dispose();
    }
    stage_->release(this);
}

// Hands `next` the finished future, not its value, so `next` must look for a failure itself.
template <typename T, typename F>
void TapedeckHistoryPlayer::after(const QFuture<T>& future, F next) {
    thenOn(QFuture<T>(future), this, [next = std::move(next)](QFuture<T> done) mutable { next(done); });
}

// One link of a play chain. A failure goes to `fail`, an overtaken request completes `done`
// without going on, and otherwise `next` runs. If B is requested while A is still loading, A's
// load ends here with an old epoch: A's caller is told it is over, and A neither seeks nor plays.
void TapedeckHistoryPlayer::step(const QFuture<void>& future, int epoch, const Completer<void>& done,
                                 const Fail& fail, std::function<void()> next) {
    after(future, [this, epoch, done, fail, next = std::move(next)](QFuture<void> finished) {
        const std::exception_ptr error = failureOf(finished);
        // An overtaken request's failure still goes through `fail`: what it played may have
        // stopped with no state news, and the player's state must follow what really plays.
        if (error) return fail(error);
        if (!isCurrent(epoch)) return done.complete();
        next();
    });
}

// Waits for an earlier operation to end, however it ended. With none in flight it is done at once.
QFuture<void> TapedeckHistoryPlayer::settled(const std::optional<SharedOutcome<void>>& outcome) {
    if (!outcome) return doneFuture();
    Completer<void> c;
    // Taking the future instead of a value makes this run after a failure too.
    QFuture<void>(outcome->future()).then([c](QFuture<void>) { c.complete(); });
    return c.future();
}

// Gives false when the stage was not granted. The play methods treat that like a failure to take
// it: they end quietly and leave the backend alone.
QFuture<bool> TapedeckHistoryPlayer::takeStage() {
    // The stage may outlive this player: its stop callback must not reach a dead one.
    QPointer<TapedeckHistoryPlayer> self(this);
    return stage_->take(this, [self]() -> QFuture<void> {
        if (!self || self->disposed_) return doneFuture();
        return self->stop();
    });
}

// Plays from the beginning and drops any end bound left by a ranged request.
QFuture<void> TapedeckHistoryPlayer::play(const QString& path) {
    return playFile(path, false, std::nullopt, std::nullopt);
}

// Either bound may be missing: without a start, playback goes on from where the backend stands;
// without an end, it runs to the end of the file.
QFuture<void> TapedeckHistoryPlayer::playFrom(const QString& path, std::optional<PlayerMicros> start,
                                              std::optional<PlayerMicros> end) {
    return playFile(path, true, start, end);
}

// The future says that the request is over, not that it succeeded: errors go to failPlayback() and
// the future still completes. Every way out of the chain must therefore complete `done`, or the
// caller waits forever.
QFuture<void> TapedeckHistoryPlayer::playFile(const QString& path, bool ranged,
                                              std::optional<PlayerMicros> start,
                                              std::optional<PlayerMicros> end) {
    Completer<void> done;
    if (disposed_) {
        done.complete();
        return done.future();
    }
    const int epoch = beginRequest();
    const Fail fail = [this, epoch, done](std::exception_ptr e) {
        failPlayback(epoch, Kind::file, e);
        done.complete();
    };
    after(takeStage(), [=, this](QFuture<bool> taken) {
        if (failureOf(taken) || !taken.result() || !isCurrent(epoch)) return done.complete();
        pending_.set(true);
        if (!ranged) endBound_.reset();
        // The backend holds one source, so a preload still under way must end first, or its load
        // could replace this one.
        step(settled(preloadFuture_), epoch, done, fail, [=, this] {
            step(ensureLoaded(path, epoch), epoch, done, fail, [=, this] {
                step(awaitReady(), epoch, done, fail, [=, this] {
                    step(resetIfCompleted(), epoch, done, fail, [=, this] {
                        // Set once the right file is loaded and just before the seek. An empty end
                        // clears an earlier bound.
                        if (ranged) endBound_ = end;
                        // `*start` is read only when this is true and the request is ranged, and
                        // then it has a value.
                        const bool seeks = !ranged || start.has_value();
                        const QFuture<void> seeked =
                            seeks ? backend_->seek(ranged ? *start : PlayerMicros{0}) : doneFuture();
                        step(seeked, epoch, done, fail, [=, this] {
                            // An empty range, such as 2 s to 2 s, is stopped rather than played:
                            // the end bound acts only on a reported position, after some sound
                            // could have been heard.
                            if (ranged && start && end && *start >= *end) {
                                step(backend_->stop(), epoch, done, fail, [done] { done.complete(); });
                                return;
                            }
                            if (lowVolumeCheck_) (void)LowVolumeNotice::checkBeforePlayback();
                            step(playWithProgressWatch(epoch), epoch, done, fail,
                                 [done] { done.complete(); });
                        });
                    });
                });
            });
        });
    });
    return done.future();
}

// Like playFile() from the beginning, but it waits for a preload before taking the stage and needs
// neither a padded copy nor the wait for readiness.
QFuture<void> TapedeckHistoryPlayer::playAsset(const QString& assetPath) {
    Completer<void> done;
    if (disposed_) {
        done.complete();
        return done.future();
    }
    const int epoch = beginRequest();
    const Fail fail = [this, epoch, done](std::exception_ptr e) {
        failPlayback(epoch, Kind::asset, e);
        done.complete();
    };
    after(settled(preloadFuture_), [=, this](QFuture<void>) {
        if (!isCurrent(epoch)) return done.complete();
        after(takeStage(), [=, this](QFuture<bool> taken) {
            if (failureOf(taken) || !taken.result() || !isCurrent(epoch)) return done.complete();
            pending_.set(true);
            endBound_.reset();
            // The prefix keeps an asset apart from a file of the same path in loadedSourceKey_. A
            // matching key skips the load, and the seek to 0 below rewinds it.
            const QString key = QStringLiteral("asset:") + assetPath;
            const QFuture<void> loaded =
                loadedSourceKey_ == key ? doneFuture() : backend_->setAsset(assetPath);
            step(loaded, epoch, done, fail, [=, this] {
                loadedSourceKey_ = key;
                step(resetIfCompleted(), epoch, done, fail, [=, this] {
                    step(backend_->seek(PlayerMicros{0}), epoch, done, fail, [=, this] {
                        step(playWithProgressWatch(epoch), epoch, done, fail, [done] { done.complete(); });
                    });
                });
            });
        });
    });
    return done.future();
}

// An empty list does nothing, and a single asset takes the simpler route, which can reuse a loaded
// source. Longer lists are loaded anew each time.
QFuture<void> TapedeckHistoryPlayer::playAssetSequence(const QStringList& assetPaths) {
    if (assetPaths.isEmpty() || disposed_) return doneFuture();
    if (assetPaths.size() == 1) return playAsset(assetPaths.front());
    Completer<void> done;
    const int epoch = beginRequest();
    const Fail fail = [this, epoch, done](std::exception_ptr e) {
        failPlayback(epoch, Kind::assets, e);
        done.complete();
    };
    after(takeStage(), [=, this](QFuture<bool> taken) {
        if (failureOf(taken) || !taken.result() || !isCurrent(epoch)) return done.complete();
        endBound_.reset();
        // A stop still in flight could otherwise land after the new playlist has started and cut
        // it off.
        step(settled(stopFuture_), epoch, done, fail, [=, this] {
            const bool busy =
                backend_->playing() || backend_->processingState() == BackendProcessing::completed;
            step(busy ? backend_->stop() : doneFuture(), epoch, done, fail, [=, this] {
                // Raised only after the stop: onState() clears it on any state that is not
                // playing, so the stop's own news would undo it.
                pending_.set(true);
                step(backend_->setAssetPlaylist(assetPaths), epoch, done, fail, [=, this] {
                    // Paths may hold any character: the key encodes each one whole.
                    loadedSourceKey_ = QStringLiteral("assets:") + encodeKeyParts(assetPaths);
                    step(resetIfCompleted(), epoch, done, fail, [=, this] {
                        step(playWithProgressWatch(epoch), epoch, done, fail, [done] { done.complete(); });
                    });
                });
            });
        });
    });
    return done.future();
}

// Loads the file unless it is the current source. The key is the caller's path, not the copy's, so
// the next request for the same file matches.
QFuture<void> TapedeckHistoryPlayer::ensureLoaded(const QString& path, int epoch) {
    if (loadedSourceKey_ == path) return doneFuture();
    const QString playable = onsetCache_->playablePath(path);
    Completer<void> loaded;
    after(backend_->setFilePath(playable), [this, loaded, path, epoch](QFuture<void> finished) {
        if (auto error = failureOf(finished)) return loaded.fail(error);
        // An overtaken load must not claim the key, as a newer request may have loaded something
        // else by now.
        if (isCurrent(epoch)) loadedSourceKey_ = path;
        loaded.complete();
    });
    return loaded.future();
}

// Waits while the backend is loading or buffering, for at most 30 x 20 = 600 ms. It never fails:
// on timeout, or when the player is disposed or gone, it just completes.
QFuture<void> TapedeckHistoryPlayer::awaitReady() {
    struct Poll {
        Completer<void> done;
        Subscription timer;
        int waits = 0;
    };
    auto poll = std::make_shared<Poll>();
    QPointer<TapedeckHistoryPlayer> self(this);
    auto check = std::make_shared<std::function<void()>>();
    // The function refers to itself weakly; a strong pointer would keep it alive forever.
    std::weak_ptr<std::function<void()>> weakCheck = check;
    *check = [self, poll, weakCheck] {
        const bool waiting = self && !self->disposed_ &&
                             (self->backend_->processingState() == BackendProcessing::loading ||
                              self->backend_->processingState() == BackendProcessing::buffering);
        // At most 30 looks 20 ms apart, then on regardless.
        if (!waiting || poll->waits >= 30) {
            // Also breaks the ring in which the poll holds the timer and the timer's callback
            // holds the poll through the check.
            poll->timer.reset();
            poll->done.complete();
            return;
        }
        ++poll->waits;
        auto again = weakCheck.lock();
        poll->timer = self->clock_->startTimer(20, [again] {
            if (again) (*again)();
        });
    };
    (*check)();
    // The check lives while a timer holds it.
    QFuture<void> out = poll->done.future();
    // When the first look already found the backend ready, no timer runs and nothing needs
    // keeping.
    if (!poll->done.isCompleted()) {
        auto keep = check;
        out = QFuture<void>(out).then([keep](QFuture<void>) {});
    }
    return out;
}

// A source that has played out is paused to leave the completed state before it is used again. In
// any other state this does nothing.
QFuture<void> TapedeckHistoryPlayer::resetIfCompleted() {
    if (backend_->processingState() != BackendProcessing::completed) return doneFuture();
    return backend_->pause();
}

// Completes when the backend has stopped or when the bound has passed, whichever comes first, and
// ignores a failed stop. Both may call complete(), so the Completer has to accept a second call.
QFuture<void> TapedeckHistoryPlayer::backendStopWithin(std::chrono::milliseconds bound) {
    struct Wait {
        Completer<void> done;
        Subscription timer;
    };
    auto wait = std::make_shared<Wait>();
    wait->timer = clock_->startTimer(bound.count(), [wait] { wait->done.complete(); });
    QFuture<void>(backend_->stop()).then([wait](QFuture<void>) { wait->done.complete(); });
    // Dropping the timer also frees `wait`, which its callback holds.
    return QFuture<void>(wait->done.future()).then([wait](QFuture<void>) { wait->timer.reset(); });
}

// Ends when the backend's play() ends, and fails with PlaybackStalledError when no new position
// arrives within stallTimeout_. Without it, a backend that hangs silently would leave the request
// open forever.
QFuture<void> TapedeckHistoryPlayer::playWithProgressWatch(int epoch) {
    struct Watch {
        Completer<void> signal;
        Subscription timer;
        Subscription positions;
        std::optional<PlayerMicros> last;
    };
    auto watch = std::make_shared<Watch>();
    // The timer and the listener are stored in the watch, so their callbacks hold it weakly; only
    // the continuation on the signal keeps it alive.
    std::weak_ptr<Watch> weak = watch;
    const auto timeoutMs = std::chrono::duration_cast<std::chrono::milliseconds>(stallTimeout_).count();
    // Starting a new timer replaces the one before, so the full timeout runs again from each sign
    // of progress.
    auto arm = [this, weak, timeoutMs] {
        auto w = weak.lock();
        if (!w) return;
        w->timer = clock_->startTimer(timeoutMs, [weak] {
            if (auto w = weak.lock()) w->signal.fail(PlaybackStalledError());
        });
    };
    arm();
    watch->positions = backend_->listenPosition([weak, arm](PlayerMicros p) {
        auto w = weak.lock();
        // The same position again is no progress: of 0 ms, 200 ms, 200 ms, the first two restart
        // the timeout and the third does not.
        if (!w || w->last == p) return;
        w->last = p;
        arm();
    });
    QFuture<void>(backend_->play()).then([weak](QFuture<void> finished) {
        auto w = weak.lock();
        if (!w) return;
        if (auto error = failureOf(finished)) {
            w->signal.fail(error);
        } else {
            w->signal.complete();
        }
    });

    Completer<void> out;
    after(watch->signal.future(), [this, watch, out, epoch](QFuture<void> finished) {
        // The timer and listener go first, so a late tick cannot report a stall for a playback
        // that is over.
        watch->timer.reset();
        watch->positions.reset();
        const std::exception_ptr error = failureOf(finished);
        if (!error) return out.complete();
        // A stalled backend is stopped before the error is passed on, but for 1 s at most, since
        // it may hang in stop() as well. An overtaken request leaves it alone, because a newer one
        // is using it.
        if (isStall(error) && isCurrent(epoch)) {
            after(backendStopWithin(std::chrono::seconds(1)),
                  [out, error](QFuture<void>) { out.fail(error); });
            return;
        }
        out.fail(error);
    });
    return out.future();
}

void TapedeckHistoryPlayer::failPlayback(int epoch, Kind kind, const std::exception_ptr& error) {
    if (disposed_) return;
    if (!isCurrent(epoch)) {
        // A newer request owns `pending`; `playing` is whatever the backend plays now.
        playing_.set(backend_->playing() && backend_->processingState() != BackendProcessing::completed);
        return;
    }
    // After a failure the backend's source is in doubt; without a key the next request loads it
    // afresh.
    loadedSourceKey_.reset();
    pending_.set(false);
    playing_.set(false);
    log_->log(QStringLiteral("audio.playback.failed"),
              {{QStringLiteral("kind"), kindText(int(kind))}, {QStringLiteral("error"), errorText(error)}});
}

// Publishes the position in seconds, cut to whole milliseconds (1234567 us becomes 1.234), and
// ends a ranged playback. With an end at 2.5 s, the first position at or after it stops the
// backend.
void TapedeckHistoryPlayer::onPosition(PlayerMicros p) {
    if (disposed_) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p).count();
    position_.set(double(ms) / 1000.0);
    if (endBound_ && p >= *endBound_ && backend_->playing()) {
        // Cleared before stopping, so further positions do not stop it again. The backend is
        // stopped directly, not through stop(), so the epoch and the stage stay as they are.
        endBound_.reset();
        pending_.set(false);
        (void)backend_->stop();
    }
}

void TapedeckHistoryPlayer::onState(BackendPlayerState state) {
    if (disposed_) return;
    // A backend may still report playing once its source has run out; that counts as not playing.
    const bool nowPlaying = state.playing && state.processing != BackendProcessing::completed;
    playing_.set(nowPlaying);
    if (!nowPlaying) pending_.set(false);
}

// Loads a file ahead of time, or does nothing when the player is busy. Errors are not reported:
// the future completes, and a later play loads the file itself.
QFuture<void> TapedeckHistoryPlayer::preload(const QString& path) {
    if (disposed_ || loadedSourceKey_ == path) return doneFuture();
    Completer<void> done;
    after(settled(stopFuture_), [this, path, done](QFuture<void>) {
        // Asked again because a playback may have begun while the stop was awaited.
        if (disposed_ || pending_.value() ||
            (backend_->playing() && backend_->processingState() != BackendProcessing::completed)) {
            return done.complete();
        }
        // Only the newest preload may clear preloadFuture_: when preload 1 ends after preload 2
        // has begun, the tokens differ and 2 stays published.
        const int token = ++preloadToken_;
        SharedOutcome<void> outcome;
        // Published before any backend call, so a play that starts from now on waits for this
        // load.
        preloadFuture_ = outcome;
        // Has to run on every way out: play requests and a deferred disposal wait for `outcome`.
        auto finish = [this, token, outcome, done](bool failed) {
            if (failed) loadedSourceKey_.reset();
            if (preloadToken_ == token) preloadFuture_.reset();
            outcome.complete();
            done.complete();
        };
        const QString playable = onsetCache_->playablePath(path);
        after(resetIfCompleted(), [=, this](QFuture<void> reset) {
            if (failureOf(reset)) return finish(true);
            if (disposed_) return finish(false);
            after(backend_->setFilePath(playable), [=, this](QFuture<void> loaded) {
                if (failureOf(loaded)) return finish(true);
                if (disposed_) return finish(false);
                loadedSourceKey_ = path;
                // The preload counts as over only when the source is ready, so a waiting play does
                // not start in the middle of loading.
                after(awaitReady(), [finish](QFuture<void>) { finish(false); });
            });
        });
    });
    return done.future();
}

// The same scheme as preload(), but it waits for an earlier preload instead of a stop. It also
// backs off while the backend reports playing, even when the source has run out.
QFuture<void> TapedeckHistoryPlayer::preloadAsset(const QString& assetPath) {
    const QString key = QStringLiteral("asset:") + assetPath;
    if (disposed_ || loadedSourceKey_ == key || pending_.value() || backend_->playing()) return doneFuture();
    Completer<void> done;
    after(settled(preloadFuture_), [this, key, assetPath, done](QFuture<void>) {
        if (disposed_ || pending_.value() || backend_->playing()) return done.complete();
        const int token = ++preloadToken_;
        SharedOutcome<void> outcome;
        preloadFuture_ = outcome;
        auto finish = [this, token, outcome, done](bool failed) {
            if (failed) loadedSourceKey_.reset();
            if (preloadToken_ == token) preloadFuture_.reset();
            outcome.complete();
            done.complete();
        };
        after(backend_->setAsset(assetPath), [=, this](QFuture<void> loaded) {
            if (failureOf(loaded)) return finish(true);
            if (disposed_) return finish(false);
            loadedSourceKey_ = key;
            after(awaitReady(), [finish](QFuture<void>) { finish(false); });
        });
    });
    return done.future();
}

// Unlike the play methods, passes a backend failure on to the caller.
QFuture<void> TapedeckHistoryPlayer::stop() {
    if (disposed_) return doneFuture();
    // Makes running play chains stale, so one that is still loading does not start after the stop.
    ++epoch_;
    stage_->release(this);
    endBound_.reset();
    pending_.set(false);
    const int token = ++stopToken_;
    SharedOutcome<void> outcome;
    stopFuture_ = outcome;
    Completer<void> result;
    after(backend_->stop(), [this, token, outcome, result](QFuture<void> finished) {
        if (stopToken_ == token) stopFuture_.reset();
        // Completed even when the stop failed, because waiters need only know that it is over.
        outcome.complete();
        if (auto error = failureOf(finished)) return result.fail(error);
        result.complete();
    });
    return result.future();
}

// Moves within the current source and leaves the epoch alone, so a running request goes on. A
// missing native player counts as done, with `playing` lowered; other errors reach the caller.
QFuture<void> TapedeckHistoryPlayer::seek(PlayerMicros position) {
    if (disposed_) return doneFuture();
    Completer<void> result;
    after(backend_->seek(position), [this, result](QFuture<void> finished) {
        const auto error = failureOf(finished);
        if (!error) return result.complete();
        if (isMissingNative(error)) {
            if (!disposed_) playing_.set(false);
            return result.complete();
        }
        result.fail(error);
    });
    return result.future();
}

QFuture<void> TapedeckHistoryPlayer::setSpeed(double factor) {
    if (disposed_) return doneFuture();
    return backend_->setSpeed(factor);
}

QFuture<void> TapedeckHistoryPlayer::setVolume(double volume) {
    if (disposed_) return doneFuture();
    // 1.7 becomes 1 and -0.2 becomes 0. NaN and infinity become 0; std::clamp would let NaN
    // through.
    return backend_->setVolume(std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0);
}

// Puts the player out of use: later public calls return finished futures, and running chains end
// at their next step. A second call does nothing.
void TapedeckHistoryPlayer::dispose() {
    if (disposed_) return;
    disposed_ = true;
    ++epoch_;
    endBound_.reset();
    positionSub_.reset();
    stateSub_.reset();
    // The stage must not keep a disposed player as its owner: the next take would call
    // into it.
    stage_->release(this);
    // Reached directly, after a preload, or not before the destructor has done the work; the flag
    // keeps it to one disposal.
    auto disposeBackend = [this] {
        if (backendDisposed_) return;
        backendDisposed_ = true;
        backend_->dispose();
    };
    // A load is still running in the backend, so its disposal waits until the preload has ended.
    if (preloadFuture_) {
        after(preloadFuture_->future(), [disposeBackend](QFuture<void>) { disposeBackend(); });
    } else {
        disposeBackend();
    }
}

}  // namespace tarvello::app
