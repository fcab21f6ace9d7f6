/*
 * Speaks words and single sounds in order, with one sequence current at a time. A word request
 * builds a cache key, takes a cached render or joins or starts one through renderOnce, and plays
 * it through speak, which finishes when the clip does. playEachSound calls render directly and
 * plays either slices of one aligned word or a clip per sound. State sits in Shared, which
 * asynchronous callbacks reach through weak pointers. Each new sequence, stop and dispose raises
 * the epoch, and a callback that finds a different epoch from its own gives up quietly.
 */
#include "widgets/word_coach/sequential_reference_player.hpp"

#include "engine/client/async.hpp"
#include "services/settings/settings_store.hpp"

#include <QHash>

#include <algorithm>
#include <list>
#include <map>

namespace tarvello::app {

namespace {

using OptResponse = std::optional<SynthesizeResponse>;

// Continuations run in the process context instead of one tied to a player, so they can still
// arrive after the player is gone. That is why they lock a weak pointer to Shared before using it.
template <typename T, typename F>
void afterReference(const QFuture<T>& future, F next) {
    whenDone<T>(future, processContext(), std::function<void(QFuture<T>)>(std::move(next)));
}

// The renders every player of the process shares: the newest last, at most 20.
struct ReferenceRenderCache {
    // The front is the oldest render. The index stores list iterators, which stay valid while
    // other entries are added or removed.
    std::list<std::pair<QString, SynthesizeResponse>> order;
    QHash<QString, std::list<std::pair<QString, SynthesizeResponse>>::iterator> index;
    struct InFlight {
        // Tells two renders of the same key apart when the first entry was cleared while its
        // render was still running.
        int token = 0;
        SharedOutcome<OptResponse> outcome;
    };
    QHash<QString, InFlight> inFlight;
    int nextToken = 0;

    static ReferenceRenderCache& instance() {
        static ReferenceRenderCache cache;
        return cache;
    }
    // A hit also becomes the newest entry. The response is copied out before its node is erased,
    // and the index must then be pointed at the new node because the old iterator is dead.
    std::optional<SynthesizeResponse> take(const QString& key) {
        const auto it = index.find(key);
        if (it == index.end()) return std::nullopt;
        SynthesizeResponse r = it.value()->second;
        order.erase(it.value());
        order.emplace_back(key, r);
        index[key] = std::prev(order.end());
        return r;
    }
    // A key that is already present is replaced, so it never takes two places. Eviction removes
    // the index entry before the list node, since the key is read from that node.
    void put(const QString& key, const SynthesizeResponse& r) {
        if (const auto it = index.find(key); it != index.end()) order.erase(it.value());
        order.emplace_back(key, r);
        index[key] = std::prev(order.end());
        while (order.size() > SequentialReferencePlayer::kRecentRenders) {
            index.remove(order.front().first);
            order.pop_front();
        }
    }
};

qint64 elapsedSince(const Clock& clock, qint64 start) {
    return clock.monotonicMs() - start;
}

}  // namespace

// Held by shared_ptr so that a callback can lock it for as long as it needs it, even if the player
// object is destroyed meanwhile.
struct SequentialReferencePlayer::Shared : std::enable_shared_from_this<Shared> {
    QString locale;
    std::shared_ptr<NativeSynthesizer> synthesizer;
    SequentialReferencePlayerOptions options;
    // Fixed at construction. Later an expired weak pointer alone could not tell a host that was
    // never lent from one that was lent and has since gone.
    bool hostLent = false;
    Clock* clock = nullptr;
    CaptureLog* logSink = nullptr;
    Notifier<bool> preparing{false};
    Notifier<bool> playing{false};
    Notifier<OptResponse> lastRender;
    // Names the current sequence. Starting a word or a row of sounds, stopping and disposing each
    // raise it; priming does not, so a prime neither interrupts playback nor is cancelled by it.
    int epoch = 0;
    // Counts overlapping renders. With two running, the first to finish leaves the count at 1 and
    // preparing stays true until the second ends.
    int preparingCount = 0;
    int audibleCount = 0;
    // The last render this player used, checked before the process cache. It stays at hand even
    // after the shared cache has evicted the key.
    std::optional<QString> lastKey;
    OptResponse lastResponse;
    Notifier<OptResponse>* rendersTarget = nullptr;
    std::vector<Subscription> rendersSubs;  // an earlier target keeps its mirror
    std::unique_ptr<HistoryAudioPlayer> ownPlayer;
    // Pending waits: completed early when the player goes, so no sequence is left hanging.
    std::map<int, std::pair<Subscription, Completer<void>>> waits;
    int nextWait = 0;

    using Ptr = std::shared_ptr<Shared>;

    // Finds a player without making one, for callers such as stop and position that have nothing
    // to do when none exists. The raw pointer does not keep a lent player alive, so code that runs
    // later must check the lender's pointer again.
    HistoryAudioPlayer* existingHost() {
        if (hostLent) return options.host.lock().get();
        return ownPlayer.get();
    }
    // The lent player while it exists (a dropped one is never replaced); else the own one.
    HistoryAudioPlayer* ensureHost() {
        if (hostLent) return options.host.lock().get();
        if (!ownPlayer)
            ownPlayer = options.makePlayer ? options.makePlayer() : std::make_unique<TapedeckHistoryPlayer>();
        return ownPlayer.get();
    }

    // Returns a future that completes after ms, with negative values taken as 0. The timer's
    // subscription is kept in waits so the timer stays alive and the wait can be released early.
    QFuture<void> wait(std::int64_t ms) {
        Completer<void> done;
        const int id = ++nextWait;
        std::weak_ptr<Shared> weak = weak_from_this();
        Subscription timer = clock->startTimer(std::max<std::int64_t>(ms, 0), [weak, id, done] {
            if (auto self = weak.lock()) self->waits.erase(id);
            done.complete();
        });
        // A timer that fires inside startTimer has already completed the wait and found nothing to
        // erase. Storing it now would leave an entry that nobody removes.
        if (!done.isCompleted()) waits.emplace(id, std::make_pair(std::move(timer), done));
        return done.future();
    }
    // Empties the map before completing anything, so a continuation that adds or erases a wait
    // cannot disturb the loop.
    void releaseWaits() {
        for (auto& [id, entry] : std::exchange(waits, {})) entry.second.complete();
    }

    // Joins what decides how a clip sounds. " Cat " in en-US at rate 1, without a semantic key,
    // authored phonemes or settings, gives "en-US|Cat|1.00|||". Rates are compared at two
    // decimals, so 0.851 and 0.852 share an entry, and a changed voice key misses the old renders.
    QString cacheKey(const QString& text, double rate, const std::optional<QString>& semanticKey,
                     const std::optional<QString>& authored) const {
        const QString voice = options.settings ? options.settings->readingVoiceKey() : QString();
        return QStringList{locale,
                           text.trimmed(),
                           QString::number(rate, 'f', 2),
                           semanticKey.value_or(QString()).trimmed(),
                           authored.value_or(QString()).trimmed(),
                           voice}
            .join(QLatin1Char('|'));
    }

    // A hit in the process cache is also copied into lastKey and lastResponse, so the next repeat
    // of the same word stays within this player.
    OptResponse cachedFor(const QString& key) {
        if (lastKey == key && lastResponse) return lastResponse;
        OptResponse hit = ReferenceRenderCache::instance().take(key);
        if (hit) {
            lastKey = key;
            lastResponse = hit;
        }
        return hit;
    }

    void remember(const QString& key, const SynthesizeResponse& r) {
        // A fallback render is played but not stored, so the next request for the key tries for
        // the proper one again.
        if (r.fallbackReason) return;
        // The enhanced voice was asked for but the system voice answered: ask again next time.
        if (options.settings && options.settings->wantsEnhancedVoice() &&
            r.nativeBackend == QStringLiteral("system"))
            return;
        lastKey = key;
        lastResponse = r;
        ReferenceRenderCache::instance().put(key, r);
    }

    // Starts a new synthesis on each call, without looking at the cache. A throw, a failed future
    // and an empty path all come back as nullopt, so callers see one kind of failure. A good
    // render is also published through lastRender if the player still exists.
    QFuture<OptResponse> render(const QString& text, const std::optional<QString>& semanticKey, double rate,
                                bool align, const std::optional<QString>& authored) {
        ReadingSpeechService service(options.settings, synthesizer, *logSink);
        ReadingRequest request;
        request.locale = locale;
        request.text = text;
        request.surface = options.surface;
        request.authoredPhonemes = authored;
        request.exerciseId = semanticKey;
        request.pace = ReadingPace::normal;
        // The scale is kept within 0.25 to 2, so a rate of 3 is rendered at 2.
        request.paceScale = std::clamp(rate, 0.25, 2.0);
        request.align = align;
        Completer<OptResponse> done;
        QFuture<SynthesizeResponse> read;
        try {
            read = service.readSynthesis(request);
        } catch (...) {
            done.complete(std::nullopt);
            return done.future();
        }
        std::weak_ptr<Shared> weak = weak_from_this();
        afterReference(read, [weak, done](QFuture<SynthesizeResponse> f) {
            if (failureOf(f) || f.result().wavPath.isEmpty()) return done.complete(std::nullopt);
            if (auto self = weak.lock()) self->lastRender.set(f.result());
            done.complete(f.result());
        });
        return done.future();
    }

    // Gives callers that ask for the same key at the same time one shared synthesis. A tap on a
    // word that is still being primed thus joins the running render instead of starting a second.
    // The key must come from cacheKey with the same arguments, because a hit is returned without
    // looking at the others.
    QFuture<OptResponse> renderOnce(const QString& key, const QString& text,
                                    const std::optional<QString>& authored,
                                    const std::optional<QString>& semanticKey, double rate) {
        if (OptResponse hit = cachedFor(key)) {
            Completer<OptResponse> done;
            done.complete(hit);
            return done.future();
        }
        auto& cache = ReferenceRenderCache::instance();
        if (const auto it = cache.inFlight.find(key); it != cache.inFlight.end()) return it->outcome.future();
        const int token = ++cache.nextToken;
        SharedOutcome<OptResponse> outcome;
        // Registered before the render starts, so its completion finds the entry to remove.
        cache.inFlight.insert(key, {token, outcome});
        std::weak_ptr<Shared> weak = weak_from_this();
        afterReference(render(text, semanticKey, rate, false, authored), [weak, key, token,
                                                                          outcome](QFuture<OptResponse> f) {
            auto& c = ReferenceRenderCache::instance();
            // If the cache was cleared and the key requested again, the entry now belongs to the
            // newer render. Comparing tokens keeps the older completion from removing it.
            if (const auto it = c.inFlight.find(key); it != c.inFlight.end() && it->token == token)
                c.inFlight.erase(it);
            const OptResponse r = failureOf(f) ? std::nullopt : f.result();
            if (r) {
                if (auto self = weak.lock()) {
                    self->remember(key, *r);
                } else if (!r->fallbackReason) {
                    // The player that asked is gone, but the render is still useful to others in
                    // the process.
                    c.put(key, *r);
                }
            }
            // Completed after the render was stored, so a waiter that asks again at once can find
            // it in the cache.
            outcome.complete(r);
        });
        return outcome.future();
    }

    void beginPreparing() {
        ++preparingCount;
        preparing.set(true);
    }
    // Must be called once for each beginPreparing, whatever became of the render, or preparing
    // stays raised.
    void endPreparing() {
        if (preparingCount > 0) --preparingCount;
        preparing.set(preparingCount > 0);
    }

    // Runs `step` with `playing` raised.
    QFuture<void> audible(const std::function<QFuture<void>()>& step) {
        ++audibleCount;
        playing.set(true);
        Completer<void> done;
        std::weak_ptr<Shared> weak = weak_from_this();
        afterReference(step(), [weak, done](QFuture<void>) {
            if (auto self = weak.lock()) {
                // stop and dispose set the count to 0 while a step may still be pending. When that
                // step ends, the floor keeps the count from going to -1.
                self->audibleCount = std::max(0, self->audibleCount - 1);
                self->playing.set(self->audibleCount > 0);
            }
            done.complete();
        });
        return done.future();
    }

    // Waits for the end of a clip in one of three ways. A host that is busy is watched until it is
    // neither playing nor pending. One that never showed any state is given the length of the
    // clip. One that was seen busy and is idle now has already finished.
    QFuture<void> awaitClipEnd(HistoryAudioPlayer* player, int clipMs, bool sawHostState) {
        if (player->playing().value() || player->pending().value()) {
            struct Watch {
                Completer<void> done;
                Subscription a, b, timer;
            };
            auto watch = std::make_shared<Watch>();
            // Holds the watch weakly, because the watch owns the subscriptions that own this
            // callback and a strong pointer would keep the two alive for good.
            const auto check = [player, w = std::weak_ptr<Watch>(watch)](const bool&) {
                auto watch = w.lock();
                // Both flags have to be down. A clip that is still loading is pending but not
                // playing, and that is not its end.
                if (!watch || player->playing().value() || player->pending().value()) return;
                watch->done.complete();
            };
            watch->a = player->playing().listen(check);
            watch->b = player->pending().listen(check);
            // Caps the wait in case the host never reports the end: a clip of 800 ms is given up
            // after 2300 ms.
            QFuture<void> limit = wait(clipMs + 1500);
            afterReference(limit, [watch](QFuture<void>) { watch->done.complete(); });
            // The watch lives until the clip ended or the limit passed.
            Completer<void> out;
            afterReference(watch->done.future(), [watch, out](QFuture<void>) {
                watch->a.reset();
                watch->b.reset();
                out.complete();
            });
            return out.future();
        }
        if (!sawHostState) return wait(clipMs);
        return doneFuture();
    }

    // Plays a whole clip and completes once it has been heard. A host that is missing, or whose
    // play call throws or fails, does not fail the sequence; the returned future still completes.
    QFuture<void> speak(const SynthesizeResponse& r) {
        HistoryAudioPlayer* player = ensureHost();
        if (!player) return doneFuture();
        // Remembers whether the host was busy at any moment from here until play completes. A
        // short clip can start and end within that time, and looking at the host only afterwards
        // would mistake it for one that reports no state.
        auto saw = std::make_shared<bool>(player->playing().value() || player->pending().value());
        auto subs = std::make_shared<std::vector<Subscription>>();
        subs->push_back(player->playing().listen([saw](const bool& v) { *saw = *saw || v; }));
        subs->push_back(player->pending().listen([saw](const bool& v) { *saw = *saw || v; }));
        QFuture<void> played;
        try {
            played = player->play(r.wavPath);
        } catch (...) {
            played = doneFuture();
        }
        Completer<void> done;
        std::weak_ptr<Shared> weak = weak_from_this();
        std::weak_ptr<HistoryAudioPlayer> lent = options.host;
        const bool isLent = hostLent;
        afterReference(played, [weak, saw, subs, done, player, lent, isLent,
                                ms = r.durationMs](QFuture<void>) {
            subs->clear();
            // The raw player pointer may be used below only if Shared still exists and a lent host
            // has not expired.
            auto self = weak.lock();
            // A lent player the screen dropped meanwhile is never touched again.
            if (!self || (isLent && lent.expired())) return done.complete();
            afterReference(self->awaitClipEnd(player, ms, *saw), [done](QFuture<void>) { done.complete(); });
        });
        return done.future();
    }

    void log(const QString& event, const CaptureLogData& data) { logSink->log(event, data); }
};

SequentialReferencePlayer::SequentialReferencePlayer(QString locale,
                                                     std::shared_ptr<NativeSynthesizer> synthesizer,
                                                     SequentialReferencePlayerOptions options)
    : s_(std::make_shared<Shared>()) {
    s_->locale = std::move(locale);
    s_->synthesizer = std::move(synthesizer);
    // Read before options is moved from on the next line; after the move the host pointer would
    // look expired.
    s_->hostLent = !options.host.expired();
    s_->options = std::move(options);
    s_->clock = s_->options.clock ? s_->options.clock : &Clock::system();
    s_->logSink = s_->options.log ? s_->options.log : &CaptureLog::instance();
}

// dispose raises the epoch first, so the sequences that releaseWaits wakes find themselves
// outdated and finish without playing more.
SequentialReferencePlayer::~SequentialReferencePlayer() {
    (void)dispose();
    s_->releaseWaits();
}

Notifier<bool>& SequentialReferencePlayer::preparing() {
    return s_->preparing;
}
Notifier<bool>& SequentialReferencePlayer::playing() {
    return s_->playing;
}
Notifier<std::optional<SynthesizeResponse>>& SequentialReferencePlayer::lastRender() {
    return s_->lastRender;
}

QString SequentialReferencePlayer::cacheKey(const QString& text, double rate,
                                            const std::optional<QString>& semanticKey,
                                            const std::optional<QString>& authoredPhonemes) const {
    return s_->cacheKey(text, rate, semanticKey, authoredPhonemes);
}

// Completes in the same way whether the word was heard, failed or was overtaken; playWordResult
// tells these apart. Mind the order of the optional strings: phonemes come before the semantic key
// here and after it there, and swapping them would still compile.
QFuture<void> SequentialReferencePlayer::playWord(const QString& text,
                                                  const std::optional<QString>& authoredPhonemes,
                                                  const std::optional<QString>& semanticKey) {
    Completer<void> done;
    afterReference(playWordResult(text, std::nullopt, semanticKey, authoredPhonemes),
                   [done](QFuture<OptResponse>) { done.complete(); });
    return done.future();
}

// Yields the render only if it was spoken to the end with no newer sequence, stop or dispose in
// between; otherwise it yields nullopt. Blank text returns before the epoch is raised, so it
// leaves running playback alone.
QFuture<std::optional<SynthesizeResponse>> SequentialReferencePlayer::playWordResult(
    const QString& rawText, std::optional<double> rate, const std::optional<QString>& semanticKey,
    const std::optional<QString>& authoredPhonemes) {
    Completer<OptResponse> done;
    const QString text = rawText.trimmed();
    if (text.isEmpty()) {
        done.complete(std::nullopt);
        return done.future();
    }
    Shared::Ptr s = s_;
    const double r = rate.value_or(s->options.defaultRate);
    // From here on an earlier sequence is outdated, even while this word is still being rendered.
    const int epoch = ++s->epoch;
    const QString key = s->cacheKey(text, r, semanticKey, authoredPhonemes);
    const qint64 started = s->clock->monotonicMs();
    const OptResponse hit = s->cachedFor(key);
    const auto playRender = [weak = std::weak_ptr<Shared>(s), epoch, text, started, done](OptResponse render,
                                                                                          bool cached) {
        auto s = weak.lock();
        if (!s) return done.complete(std::nullopt);
        // Logged before the epoch check, so requests that were overtaken are recorded too. The
        // wait covers the time until the render was there, not the playback.
        s->log(QStringLiteral("example.play"), {{"surface", QStringLiteral("reader")},
                                                {"chars", static_cast<int>(text.size())},
                                                {"cached", cached},
                                                {"ok", render.has_value()},
                                                {"wait_ms", elapsedSince(*s->clock, started)}});
        if (!render || s->epoch != epoch) return done.complete(std::nullopt);
        // A cached render, or one started by another player, has not passed through this player's
        // render, so lastRender is set here as well.
        s->lastRender.set(render);
        afterReference(s->audible([s, render] { return s->speak(*render); }),
                       [weak, epoch, render, done](QFuture<void> spoken) {
                           auto s = weak.lock();
                           if (!s || failureOf(spoken) || s->epoch != epoch)
                               return done.complete(std::nullopt);
                           done.complete(render);
                       });
    };
    // A cached word plays at once and never raises preparing.
    if (hit) {
        playRender(hit, true);
        return done.future();
    }
    s->beginPreparing();
    afterReference(s->renderOnce(key, text, authoredPhonemes, semanticKey, r),
                   [weak = std::weak_ptr<Shared>(s), playRender](QFuture<OptResponse> f) {
                       // Done before the epoch is looked at, because an overtaken request has to
                       // lower the count as well.
                       if (auto s = weak.lock()) s->endPreparing();
                       playRender(failureOf(f) ? std::nullopt : f.result(), false);
                   });
    return done.future();
}

// Plays the sounds in order, by preference as slices of one render of the whole word, so they come
// from the same utterance. Without a word, or without measured phoneme times for it, each sound is
// rendered and played by itself. The future completes normally even when the sequence is
// overtaken.
QFuture<void> SequentialReferencePlayer::playEachSound(const QStringList& sounds,
                                                       const std::optional<QString>& semanticKey,
                                                       const std::optional<QString>& word) {
    QStringList pieces;
    // Blank entries are dropped before counting, because the position in pieces is later used as
    // the position of the phoneme in the timeline.
    for (const QString& s : sounds)
        if (!s.trimmed().isEmpty()) pieces << s.trimmed();
    if (pieces.isEmpty()) return doneFuture();
    Shared::Ptr s = s_;
    const int epoch = ++s->epoch;
    const double rate = s->options.defaultRate;
    Completer<void> done;
    std::weak_ptr<Shared> weak = s;

    // One render per piece, with a gap after each played one.
    auto fallback = std::make_shared<std::function<void(qsizetype)>>();
    *fallback = [weak, pieces, semanticKey, epoch, rate, done, fallback](qsizetype i) {
        auto s = weak.lock();
        if (!s || s->epoch != epoch || i >= pieces.size()) {
            *fallback = nullptr;  // ends the self-reference
            return done.complete();
        }
        afterReference(s->render(pieces[i], semanticKey, rate, false, std::nullopt),
                       [weak, epoch, i, done, fallback](QFuture<OptResponse> f) {
                           auto s = weak.lock();
                           const OptResponse r = failureOf(f) ? std::nullopt : f.result();
                           if (!s || s->epoch != epoch) {
                               *fallback = nullptr;
                               return done.complete();
                           }
                           // A sound that could not be rendered is skipped, and no gap is spent on
                           // it.
                           if (!r) return (*fallback)(i + 1);
                           afterReference(s->audible([s, r] { return s->speak(*r); }),
                                          [weak, epoch, i, done, fallback](QFuture<void>) {
                                              auto s = weak.lock();
                                              if (!s || s->epoch != epoch) {
                                                  *fallback = nullptr;
                                                  return done.complete();
                                              }
                                              // The gap also follows the last sound, so the
                                              // sequence ends one gap after it was heard.
                                              afterReference(
                                                  s->wait(s->options.gap.count()),
                                                  [fallback, i](QFuture<void>) { (*fallback)(i + 1); });
                                          });
                       });
    };

    const QString wordText = word.value_or(QString()).trimmed();
    if (wordText.isEmpty()) {
        (*fallback)(0);
        return done.future();
    }
    afterReference(
        s->render(wordText, semanticKey, rate, true, std::nullopt),
        [weak, epoch, pieces, wordText, done, fallback](QFuture<OptResponse> f) {
            auto s = weak.lock();
            if (!s || s->epoch != epoch) return done.complete();
            const OptResponse r = failureOf(f) ? std::nullopt : f.result();
            const std::optional<ReviewTimeline> timeline = r ? r->reviewTimeline : std::nullopt;
            const int phonemes = timeline ? static_cast<int>(timeline->phonemes.size()) : 0;
            // Estimated times are refused like missing ones: cuts made from them could fall inside
            // a neighbouring sound.
            if (!r || !timeline || timeline->isEstimated() || phonemes == 0) {
                const QString reason = !r                        ? QStringLiteral("render_failed")
                                       : !timeline               ? QStringLiteral("no_timeline")
                                       : timeline->isEstimated() ? QStringLiteral("estimated")
                                                                 : QStringLiteral("no_phonemes");
                s->log(QStringLiteral("tts.slice.fallback"), {{"word", wordText},
                                                              {"reason", reason},
                                                              {"pieces", static_cast<int>(pieces.size())},
                                                              {"phonemes", phonemes}});
                return (*fallback)(0);
            }
            *fallback = nullptr;
            s->log(QStringLiteral("tts.slice.hit"),
                   {{"word", wordText}, {"pieces", static_cast<int>(pieces.size())}, {"phonemes", phonemes}});
            HistoryAudioPlayer* player = s->ensureHost();
            if (!player) return done.complete();
            // Copied out because the slice steps run long after this callback and its future are
            // gone.
            const SynthesizeResponse render = *r;
            const QList<ReviewTimelinePhoneme> timed = timeline->phonemes;
            auto slice = std::make_shared<std::function<void(qsizetype)>>();
            *slice = [weak, epoch, pieces, render, timed, player, done, slice](qsizetype i) {
                auto s = weak.lock();
                // The epoch check also guards the raw player pointer: dispose destroys an own
                // player but raises the epoch first, so no later slice reaches it.
                if (!s || s->epoch != epoch || i >= pieces.size()) {
                    *slice = nullptr;
                    return done.complete();
                }
                // With more sounds than phonemes the last phoneme is repeated: for 4 sounds and 3
                // phonemes, i = 3 uses index 2. With fewer sounds, the remaining phonemes are not
                // played.
                const ReviewTimelinePhoneme& p = timed[std::min<qsizetype>(i, timed.size() - 1)];
                // Widens the slice by 35 ms before and 15 ms after, kept inside the clip. A
                // phoneme from 200 to 280 ms plays from 165 to 295; one from 20 to 90 starts at 0
                // instead of -15.
                const int start = std::max(0, p.startMs - 35);
                const int end = std::min(render.durationMs, p.endMs + 15);
                const auto next = [weak, epoch, slice, i, done](QFuture<void>) {
                    auto s = weak.lock();
                    if (!s || s->epoch != epoch) {
                        *slice = nullptr;
                        return done.complete();
                    }
                    afterReference(s->wait(s->options.gap.count()),
                                   [slice, i](QFuture<void>) { (*slice)(i + 1); });
                };
                // Times beyond the clip leave nothing to play. In a clip of 600 ms, a phoneme from
                // 700 to 720 gives start 665 and end 600; it is passed over, though its gap is
                // still kept.
                if (start >= end) return next(doneFuture());
                afterReference(s->audible([weak, epoch, player, render, start, end] {
                    auto s = weak.lock();
                    if (!s || (s->hostLent && s->options.host.expired())) return doneFuture();
                    QFuture<void> played;
                    try {
                        played =
                            player->playFrom(render.wavPath, PlayerMicros(std::chrono::milliseconds(start)),
                                             PlayerMicros(std::chrono::milliseconds(end)));
                    } catch (...) {
                        played = doneFuture();
                    }
                    Completer<void> heard;
                    afterReference(played, [weak, epoch, start, end, heard](QFuture<void>) {
                        auto s = weak.lock();
                        if (!s || s->epoch != epoch) return heard.complete();
                        // The slice is timed by the clock and not by the state of the host: 165 to
                        // 295 ms is held for 130 ms after playFrom completes. Until then playing
                        // stays raised and the next gap does not begin.
                        afterReference(s->wait(end - start), [heard](QFuture<void>) { heard.complete(); });
                    });
                    return heard.future();
                }),
                               next);
            };
            (*slice)(0);
        });
    return done.future();
}

// Renders a word ahead of its first play. It uses the default rate, so a later request at another
// rate has a different key and gains nothing from it. Neither the epoch nor preparing is touched.
QFuture<void> SequentialReferencePlayer::prime(const QString& rawText,
                                               const std::optional<QString>& semanticKey,
                                               const std::optional<QString>& authoredPhonemes, bool preload) {
    const QString text = rawText.trimmed();
    if (text.isEmpty()) return doneFuture();
    Shared::Ptr s = s_;
    const double rate = s->options.defaultRate;
    const QString key = s->cacheKey(text, rate, semanticKey, authoredPhonemes);
    const qint64 started = s->clock->monotonicMs();
    Completer<void> done;
    const auto finish = [weak = std::weak_ptr<Shared>(s), text, started, preload, done](OptResponse r,
                                                                                        bool cached) {
        auto s = weak.lock();
        if (!s) return done.complete();
        s->log(QStringLiteral("example.prime"), {{"surface", QStringLiteral("reader")},
                                                 {"chars", static_cast<int>(text.size())},
                                                 {"cached", cached},
                                                 {"ok", r.has_value()},
                                                 {"render_ms", elapsedSince(*s->clock, started)},
                                                 {"preload", preload}});
        if (r && preload) {
            // Preloads only into a player that already exists; before the first playback an own
            // player has not been made, and priming does not make one.
            if (HistoryAudioPlayer* player = s->existingHost()) {
                const qint64 loadStart = s->clock->monotonicMs();
                QFuture<void> loaded;
                try {
                    loaded = player->preload(r->wavPath);
                } catch (...) {
                    loaded = failedFuture<void>(std::current_exception());
                }
                // The result of the preload is just logged. The returned future completes without
                // waiting for it, so a caller knows that rendering is over but not that the clip
                // is loaded.
                afterReference(loaded, [weak, loadStart](QFuture<void> f) {
                    if (auto s = weak.lock())
                        s->log(QStringLiteral("example.preload"),
                               {{"surface", QStringLiteral("reader")},
                                {"ok", !failureOf(f)},
                                {"load_ms", elapsedSince(*s->clock, loadStart)}});
                });
            }
        }
        done.complete();
    };
    if (const OptResponse hit = s->cachedFor(key)) {
        finish(hit, true);
        return done.future();
    }
    afterReference(
        s->renderOnce(key, text, authoredPhonemes, semanticKey, rate),
        [finish](QFuture<OptResponse> f) { finish(failureOf(f) ? std::nullopt : f.result(), false); });
    return done.future();
}

// Raising the epoch is what ends a sequence: pending renders and gaps run out by themselves and
// then find they are outdated. Playing drops at once instead of waiting for the host, and a host
// that throws or fails still gives a normal completion.
QFuture<void> SequentialReferencePlayer::stop() {
    ++s_->epoch;
    s_->audibleCount = 0;
    s_->playing.set(false);
    HistoryAudioPlayer* player = s_->existingHost();
    if (!player) return doneFuture();
    Completer<void> done;
    QFuture<void> stopped;
    try {
        stopped = player->stop();
    } catch (...) {
        return doneFuture();
    }
    afterReference(stopped, [done](QFuture<void>) { done.complete(); });
    return done.future();
}

// Only a player made here is disposed; a lent one belongs to its lender and is not even stopped.
// Calling it twice does no harm, since the own player is gone after the first call. Pending waits
// are left to the destructor.
QFuture<void> SequentialReferencePlayer::dispose() {
    ++s_->epoch;
    s_->audibleCount = 0;
    s_->playing.set(false);
    if (s_->ownPlayer) {
        s_->ownPlayer->dispose();
        s_->ownPlayer.reset();
    }
    return doneFuture();
}

// The target gets the current render at once and later ones as they come. It is held by address,
// so it has to outlive this player. Naming the current target again does nothing.
void SequentialReferencePlayer::reportRendersTo(Notifier<std::optional<SynthesizeResponse>>& target) {
    if (&target == s_->rendersTarget) return;
    s_->rendersTarget = &target;
    target.set(s_->lastRender.value());
    s_->rendersSubs.push_back(s_->lastRender.listen([t = &target](const OptResponse& r) { t->set(r); }));
}

// Null until a player exists, so a caller has to ask again after the first playback. The notifier
// belongs to that player and goes with it.
Notifier<double>* SequentialReferencePlayer::position() {
    HistoryAudioPlayer* player = s_->existingHost();
    return player ? &player->position() : nullptr;
}

std::size_t SequentialReferencePlayer::recentRenderCount() {
    return ReferenceRenderCache::instance().order.size();
}

// Just looks the key up; unlike take, it does not make the entry the newest, so asking has no
// effect on what is evicted next.
bool SequentialReferencePlayer::isRecentlyRendered(const QString& key) {
    return ReferenceRenderCache::instance().index.contains(key);
}

// Leaves nextToken counting, so a render still running from before cannot match an entry made
// afterwards. The last render held by each living player stays too, and such a player can still
// answer from it.
void SequentialReferencePlayer::resetProcessCacheForTesting() {
    auto& c = ReferenceRenderCache::instance();
    c.order.clear();
    c.index.clear();
    c.inFlight.clear();
}

}  // namespace tarvello::app
