/*
 * Renders the spoken example of a word, remembers the audio file and plays it. Priming renders
 * ahead and preloads the player; playing renders if needed, reports the voice and then starts the
 * sound. Both go through State::render, which answers from the cache, joins a render already
 * running for the same key or starts a new one. Callbacks hold the shared State weakly, so a late
 * result does no harm once the owner is gone. The epoch decides whether a play that had to wait
 * may still set the voice and be heard.
 */
#include "widgets/word_coach/word_example_audio.hpp"

#include "engine/client/async.hpp"
#include "services/settings/settings_store.hpp"

#include <QHash>

namespace tarvello::app {

namespace {

struct CachedWordExample {
    QString path;  // never empty
    EffectiveVoice voice;
};
using OptExample = std::optional<CachedWordExample>;

// The callback runs in the context of the process, not of the owner, so it is still called after
// the owner is destroyed. That is why the callbacks below lock a weak pointer before they touch
// State.
template <typename T, typename F>
void afterExample(const QFuture<T>& future, F next) {
    whenDone<T>(future, processContext(), std::function<void(QFuture<T>)>(std::move(next)));
}

}  // namespace

struct WordExampleAudio::State : std::enable_shared_from_this<WordExampleAudio::State> {
    std::function<void()> onChanged;
    Clock* clock = nullptr;
    CaptureLog* log = nullptr;
    std::optional<EffectiveVoice> voice;
    SettingsStore* settings = nullptr;
    std::vector<Subscription> voiceSubs;
    std::function<void()> onVoiceChange;
    // Raised by each play that gets to run, by a voice change, by invalidate() and by dispose(). A
    // play remembers its number and gives up before any sound once the number has moved on.
    int epoch = 0;
    // Counts the plays that wait for an uncached render. With two of them waiting, the first to
    // finish takes it from 2 to 1 and the flag stays true until the second is done.
    int preparingCount = 0;
    bool disposed = false;
    Notifier<bool> preparing{false};
    QHash<QString, CachedWordExample> cache;
    struct InFlight {
        // Tells which render made the entry, so that a late one removes its own entry and not that
        // of a successor under the same key.
        int token = 0;
        SharedOutcome<OptExample> outcome;
    };
    QHash<QString, InFlight> inFlight;
    int nextToken = 0;

    // Locale en-US and word " think " with no semantic key and no settings give
    // "en-US|think||normal|". The voice is part of the key, so after a voice change old audio is
    // not found and the cache need not be emptied. Half speed has an entry of its own.
    QString key(const QString& locale, const QString& word, const QString& semanticKey, bool slow) const {
        return QStringList{locale.trimmed(), word.trimmed(), semanticKey.trimmed(),
                           slow ? QStringLiteral("half") : QStringLiteral("normal"),
                           settings ? settings->readingVoiceKey() : QString()}
            .join(QLatin1Char('|'));
    }

    void changed() {
        if (onChanged) onChanged();
    }
    void beginPreparing() {
        if (disposed) return;
        ++preparingCount;
        preparing.set(true);
    }
    void endPreparing() {
        if (disposed) return;
        if (preparingCount > 0) --preparingCount;
        preparing.set(preparingCount > 0);
    }

    // A failed future on a synthesis failure; none for an empty WAV path.
    QFuture<OptExample> render(const QString& key, const WordExampleRequest& r, bool slow) {
        // Only successful renders with a path are cached, so a failed or empty one is tried again
        // on the next call.
        if (const auto it = cache.find(key); it != cache.end()) {
            Completer<OptExample> done;
            done.complete(*it);
            return done.future();
        }
        // Callers that ask for the same key during a render share its outcome, so priming followed
        // by a quick tap costs one synthesis.
        if (const auto it = inFlight.find(key); it != inFlight.end()) return it->outcome.future();
        // Read now and carried to the callback, because the setting may change while the render
        // runs.
        const bool requestedEnhanced = settings && settings->wantsEnhancedVoice();
        ReadingSpeechService service(settings, r.synthesizer, *log);
        ReadingRequest request;
        request.locale = r.locale;
        request.text = r.word;
        request.surface = ReadingSurface::word;
        request.exerciseId = r.semanticKey;
        request.pace = slow ? ReadingPace::half : ReadingPace::normal;
        if (slow) request.rate = 0.5;
        const int token = ++nextToken;
        SharedOutcome<OptExample> outcome;
        // Registered before the synthesis starts, so that even a read that ends at once finds its
        // entry to remove.
        inFlight.insert(key, {token, outcome});
        QFuture<SynthesizeResponse> read;
        // An exception thrown by the call itself becomes a failed future, so it takes the same
        // path as a later failure: the entry is removed and the waiting callers are told.
        try {
            read = service.readSynthesis(request);
        } catch (...) {
            read = failedFuture<SynthesizeResponse>(std::current_exception());
        }
        std::weak_ptr<State> weak = weak_from_this();
        afterExample(read, [weak, key, token, outcome, requestedEnhanced](QFuture<SynthesizeResponse> f) {
            // State may be gone by now. The outcome is settled all the same, since others may be
            // waiting on it.
            auto s = weak.lock();
            if (s)
                if (const auto it = s->inFlight.find(key); it != s->inFlight.end() && it->token == token)
                    s->inFlight.erase(it);
            if (const auto error = failureOf(f)) return outcome.fail(error);
            if (f.result().wavPath.isEmpty()) return outcome.complete(std::nullopt);
            const CachedWordExample entry{f.result().wavPath,
                                          EffectiveVoice::of(f.result(), requestedEnhanced)};
            // Stored before the outcome completes, so whoever continues from the outcome already
            // finds the entry in the cache.
            if (s) s->cache.insert(key, entry);
            outcome.complete(entry);
        });
        return outcome.future();
    }

    // Preloading is an extra: its result is logged and nothing waits for it, so a failure here
    // does not fail prime().
    void preloadInto(HistoryAudioPlayer& player, const QString& path) {
        const qint64 started = clock->monotonicMs();
        QFuture<void> loaded;
        try {
            loaded = player.preload(path);
        } catch (...) {
            loaded = failedFuture<void>(std::current_exception());
        }
        std::weak_ptr<State> weak = weak_from_this();
        afterExample(loaded, [weak, started](QFuture<void> f) {
            if (auto s = weak.lock())
                s->log->log(QStringLiteral("example.preload"),
                            {{"surface", QStringLiteral("word")},
                             {"ok", !failureOf(f)},
                             {"load_ms", s->clock->monotonicMs() - started}});
        });
    }

    // Raising the epoch keeps a play that is still rendering with the old voice from being heard.
    // The owner is told that the voice is cleared before its own voice callback runs.
    void onVoiceChanged() {
        ++epoch;
        voice.reset();
        changed();
        if (onVoiceChange) onVoiceChange();
    }
};

WordExampleAudio::WordExampleAudio(std::function<void()> onChanged, WordExampleAudioOptions options)
    : s_(std::make_shared<State>()) {
    s_->onChanged = std::move(onChanged);
    s_->clock = options.clock ? options.clock : &Clock::system();
    s_->log = options.log ? options.log : &CaptureLog::instance();
}

WordExampleAudio::~WordExampleAudio() {
    dispose();
}

void WordExampleAudio::attach(SettingsStore* settings, std::function<void()> onVoiceChange) {
    // The callback is replaced even when the settings are the same and the subscriptions stay.
    s_->onVoiceChange = std::move(onVoiceChange);
    if (settings == s_->settings || s_->disposed) return;
    // The old subscriptions go first, so the previous store no longer reports here. Null settings
    // leave State without any.
    s_->voiceSubs.clear();
    s_->settings = settings;
    // State owns these subscriptions, so their callback holds it weakly; a strong pointer would
    // form a cycle that keeps State alive.
    if (settings)
        s_->voiceSubs = settings->listenReadingVoiceIdentity([weak = std::weak_ptr<State>(s_)] {
            if (auto s = weak.lock()) s->onVoiceChanged();
        });
}

// The returned future completes without an error even when the render fails; the failure shows in
// the log alone. Normal speed is the one that is primed, so a first slow play still has to render.
QFuture<void> WordExampleAudio::prime(const WordExampleRequest& r) {
    const QString word = r.word.trimmed();
    if (word.isEmpty() || s_->disposed) return doneFuture();
    const QString key = s_->key(r.locale, word, r.semanticKey, false);
    // Looked up before rendering, because afterwards the entry would be there in either case and
    // the log would call every render cached.
    const bool cached = s_->cache.contains(key);
    const qint64 started = s_->clock->monotonicMs();
    const bool withPlayer = !r.player.expired();
    Completer<void> done;
    std::weak_ptr<State> weak = s_;
    afterExample(
        s_->render(key, r, false), [weak, r, word, cached, started, withPlayer, done](QFuture<OptExample> f) {
            auto s = weak.lock();
            if (!s) return done.complete();
            const OptExample entry = failureOf(f) ? std::nullopt : f.result();
            s->log->log(QStringLiteral("example.prime"), {{"surface", QStringLiteral("word")},
                                                          {"chars", static_cast<int>(word.size())},
                                                          {"cached", cached},
                                                          {"ok", entry.has_value()},
                                                          {"render_ms", s->clock->monotonicMs() - started},
                                                          {"preload", withPlayer}});
            // The request holds the player weakly, and it may have gone during the render; the
            // audio stays cached for a later play.
            if (entry)
                if (auto player = r.player.lock()) s->preloadInto(*player, entry->path);
            done.complete();
        });
    return done.future();
}

QFuture<void> WordExampleAudio::play(const WordExampleRequest& r, std::function<QFuture<void>()> before,
                                     bool slow) {
    if (r.player.expired() || s_->disposed) return doneFuture();
    Completer<void> done;
    std::weak_ptr<State> weak = s_;
    // Everything is looked up when this runs, not when play() is called, because the step before
    // it may take time. A voice changed meanwhile therefore counts, and the object may have been
    // disposed by then.
    const auto run = [weak, r, slow, done] {
        auto s = weak.lock();
        if (!s || s->disposed) return done.complete();
        const QString key = s->key(r.locale, r.word, r.semanticKey, slow);
        // With two plays waiting on their first step, the one that gets here last takes the higher
        // number and is the one heard.
        const int epoch = ++s->epoch;
        const qint64 started = s->clock->monotonicMs();
        const bool cached = s->cache.contains(key);
        if (!cached) s->beginPreparing();
        // Clears the voice unless a newer play began: the owner stops showing a voice that did not speak.
        const auto failed = [weak, epoch, done] {
            if (auto s = weak.lock(); s && s->epoch == epoch) {
                s->voice.reset();
                s->changed();
            }
            done.complete();
        };
        afterExample(s->render(key, r, slow), [weak, r, slow, epoch, started, cached, done,
                                               failed](QFuture<OptExample> f) {
            auto s = weak.lock();
            if (!s) return done.complete();
            // Comes before the failure and epoch checks, so that each play that was counted is
            // also taken off again, however it ends.
            if (!cached) s->endPreparing();
            if (failureOf(f)) return failed();
            const OptExample entry = f.result();
            s->log->log(QStringLiteral("example.play"), {{"surface", QStringLiteral("word")},
                                                         {"chars", static_cast<int>(r.word.trimmed().size())},
                                                         {"cached", cached},
                                                         {"slow", slow},
                                                         {"ok", entry.has_value()},
                                                         {"wait_ms", s->clock->monotonicMs() - started}});
            // A newer play or a voice change has taken over. The future completes without an
            // error, and the voice is left to whoever set it last.
            if (s->epoch != epoch) return done.complete();
            // The voice is published before the sound starts, so the owner can show it while the
            // word is spoken. An empty result clears it.
            s->voice = entry ? std::optional(entry->voice) : std::nullopt;
            s->changed();
            auto player = r.player.lock();
            if (!entry || !player) return done.complete();
            QFuture<void> played;
            try {
                played = player->play(entry->path);
            } catch (...) {
                return failed();
            }
            // The caller's future completes when the player's does. If playback fails, the voice
            // that was just shown is taken back, and the caller still sees no error.
            afterExample(played, [done, failed](QFuture<void> p) {
                if (failureOf(p)) return failed();
                done.complete();
            });
        });
    };
    if (!before) {
        run();
        return done.future();
    }
    // How the first step ended is ignored: the example is played even if that step failed.
    afterExample(before(), [run](QFuture<void>) { run(); });
    return done.future();
}

// Turns waiting plays stale and clears the voice. The cache stays, and sound that has already
// started is not stopped here.
void WordExampleAudio::invalidate() {
    ++s_->epoch;
    s_->voice.reset();
    s_->changed();
}

void WordExampleAudio::dispose() {
    if (s_->disposed) return;
    s_->disposed = true;
    s_->preparingCount = 0;
    // Plays that still wait see a newer epoch and end without a sound.
    ++s_->epoch;
    // This forgets the renders but does not cancel them: their callbacks hold the outcome
    // themselves and still settle it for the callers.
    s_->inFlight.clear();
    s_->voiceSubs.clear();
    s_->settings = nullptr;
    s_->onVoiceChange = nullptr;
}

const std::optional<EffectiveVoice>& WordExampleAudio::voice() const {
    return s_->voice;
}
Notifier<bool>& WordExampleAudio::preparing() {
    return s_->preparing;
}
const SettingsStore* WordExampleAudio::settings() const {
    return s_->settings;
}

QString WordExampleAudio::cacheKey(const QString& locale, const QString& word, const QString& semanticKey,
                                   bool slow) const {
    return s_->key(locale, word, semanticKey, slow);
}

std::size_t WordExampleAudio::cachedCount() const {
    return static_cast<std::size_t>(s_->cache.size());
}

}  // namespace tarvello::app
