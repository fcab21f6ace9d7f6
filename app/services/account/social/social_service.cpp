/*
 * Combines the server's answers, the stored preferences and the offline queue into one in-memory
 * overview with a fetch time and a pending count. The constructor fills it from the preferences;
 * refresh() then lets one run through at a time, which replays the queue and, where needed,
 * fetches, stores and announces a new overview. An action calls the server first, and its success
 * is reported after a forced refresh has ended. Friend actions and profile edits that find the
 * server offline or unavailable go into the queue, while invitation calls are never queued here.
 */
#include "services/account/social/social_service.hpp"

#include "util/core/future_chain.hpp"
#include "util/core/then_on.hpp"

#include <QPromise>

namespace tarvello::app {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Finishes `promise` as `done` finished (its failure included).
void settleVoid(const std::shared_ptr<QPromise<void>>& promise, QFuture<void> done) {
    try {
        // Rethrows the exception stored in the future, if there is one. The future has already
        // ended when a continuation passes it here, so this does not block.
        done.waitForFinished();
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

}  // namespace

// The preference view is copied into prefs_ before the queue takes the original by move; the
// header declares prefs_ ahead of queue_, and members are initialised in that order. Swapping the
// two declarations would copy from a moved-from view.
SocialService::SocialService(AccountApiClient& api, LivePrefixedPrefs prefs, Clock& clock, QObject* parent)
    : QObject(parent),
      client_(api),
      prefs_(prefs),
      clock_(&clock),
      queue_(new SocialMutationQueue(std::move(prefs), this)) {
    restoreCached();
    refreshPendingCount();
}

bool SocialService::isStale() const {
    // The comparison is strict: at exactly 300 000 ms the copy still counts as fresh, at 300 001
    // ms it is stale.
    return !fetchedAt_ || fetchedAt_->msecsTo(clock_->now()) > kStaleAfterMs;
}

// notify() raises a counter by one, so each call sets a value different from the last. The counter
// means nothing to listeners and is dropped here.
Subscription SocialService::listen(std::function<void()> listener) {
    return changes_.listen([listener = std::move(listener)](std::uint64_t) { listener(); });
}

void SocialService::restoreCached() {
    const QString text = prefs_.getString(key(kOverviewKey)).value_or(QString());
    // Nothing stored leaves the members untouched, so a caller that switches accounts has to clear
    // them first, as resetForAccountChange() does.
    if (text.isEmpty()) return;
    const std::optional<QJsonValue> json = decodeJsonText(text.toUtf8());
    if (!json) {
        overview_ = SocialOverview();
        fetchedAt_.reset();
        return;
    }
    overview_ = SocialOverview::fromJson(*json);
    const QDateTime at =
        QDateTime::fromString(prefs_.getString(key(kOverviewAtKey)).value_or(QString()), Qt::ISODateWithMs);
    // A missing or unreadable time keeps the restored overview but leaves it without a fetch time.
    // It can be shown at once, and isStale() makes the next ordinary refresh fetch.
    fetchedAt_ = at.isValid() ? std::optional(at.toLocalTime()) : std::nullopt;
}

void SocialService::refreshPendingCount() {
    const int count = queue_->pendingCount();
    // Listeners hear of the count only when it differs, so this can be called after every queue
    // operation.
    if (count == pending_) return;
    pending_ = count;
    notify();
}

void SocialService::writeCache() {
    (void)prefs_.setString(key(kOverviewKey), QString::fromUtf8(encodeOverviewCache(overview_)));
    (void)prefs_.setString(key(kOverviewAtKey), clock_->now().toLocalTime().toString(Qt::ISODateWithMs));
}

QFuture<void> SocialService::refresh(bool force) {
    if (refreshing_) {
        // The finished future only says that this call has nothing to do; the running refresh may
        // still be under way.
        if (!force) return QtFuture::makeReadyFuture();
        // Shared because QPromise can only be moved, while std::function needs a closure that can
        // be copied.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        afterRefresh_.push_back([this, promise] {
            thenOn(refresh(true), this, [promise](QFuture<void> done) { settleVoid(promise, done); });
        });
        return promise->future();
    }
    refreshing_ = true;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> out = promise->future();
    thenOn(refreshNow(force), this, [this, promise](QFuture<void> done) {
        // Cleared before the waiting calls run: each of them calls refresh(true), which would
        // otherwise put itself back in the waiting list with no run left to wake it.
        refreshing_ = false;
        settleVoid(promise, done);
        std::vector<std::function<void()>> waiting;
        // Swapped out because a waiting call may append to afterRefresh_ during the loop. With two
        // waiting, the first starts a new run and the second, finding it still active, queues
        // itself again for the end of that run.
        waiting.swap(afterRefresh_);
        for (auto& w : waiting) w();
    });
    return out;
}

QFuture<void> SocialService::refreshNow(bool force) {
    QFuture<int> flushed = QtFuture::makeReadyFuture(0);
    // The queue is replayed before the fetch so that the fetched overview can already contain the
    // replayed changes.
    if (pending_ > 0 && client_.enabled()) flushed = queue_->flush(client_);
    return chainFuture(flushed, this, [this, force](int accepted) {
        refreshPendingCount();
        // A replay that got at least one change accepted leads to a fetch even when the copy is
        // fresh, because the server's state has moved on. With force unset, 0 accepted and a copy
        // 200 s old, the run ends here.
        if (!force && accepted == 0 && !isStale()) return QtFuture::makeReadyFuture();
        if (!client_.enabled()) {
            // Without a usable client the overview is emptied in memory only; the stored copy
            // stays, as writeCache() is not called.
            overview_ = SocialOverview();
            fetchedAt_.reset();
            notify();
            return QtFuture::makeReadyFuture();
        }
        return fetch();
    });
}

QFuture<void> SocialService::fetch() {
    notify();
    return thenOn(client_.overview(), this, [this](QFuture<std::optional<SocialOverview>> done) {
        std::optional<SocialOverview> fetched;
        try {
            fetched = done.result();
        } catch (...) {
            // Any failure keeps the last good overview, whose fetch time goes on ageing.
        }
        if (!fetched) {
            notify();
            return;
        }
        overview_ = std::move(*fetched);
        fetchedAt_ = clock_->now().toLocalTime();
        writeCache();
        notify();
    });
}

QFuture<void> SocialService::resetForAccountChange() {
    // Emptied first because restoreCached() returns early when the new account has nothing stored,
    // which would leave the previous account's overview on show.
    overview_ = SocialOverview();
    fetchedAt_.reset();
    pending_ = 0;
    notify();
    restoreCached();
    // Read directly instead of through refreshPendingCount(), since the notification below is
    // needed for the restored overview even if the count stays 0.
    pending_ = queue_->pendingCount();
    notify();
    return QtFuture::makeReadyFuture();
}

template <typename T>
QFuture<T> SocialService::afterForcedRefresh(T result) {
    // The continuation takes the finished future without reading it, so a failed refresh cannot
    // turn an action that succeeded into a failure.
    return thenOn(refresh(true), this, [result](QFuture<void>) { return result; });
}

QFuture<ProfileSaveResult> SocialService::saveProfile(const std::optional<QString>& displayName,
                                                      const std::optional<QString>& handle,
                                                      std::optional<bool> shareRhythm,
                                                      std::optional<SocialVisibility> visibility) {
    SocialProfileFields fields;
    fields.displayName = displayName;
    fields.handle = handle;
    fields.shareRhythm = shareRhythm;
    fields.visibility = visibility;
    return chainFuture(client_.saveProfile(fields), this,
                       [this, displayName, handle, shareRhythm, visibility](const ProfileSaveResult& r) {
                           if (!r.error) return afterForcedRefresh(r);
                           const bool queueable = *r.error == ProfileSaveError::offline ||
                                                  *r.error == ProfileSaveError::unavailable;
                           // Other errors, such as a taken handle, are answers from the server
                           // that a replay would not settle. Without a loaded profile there is
                           // nothing to apply the edit to, so the error goes back and nothing is
                           // queued.
                           if (!queueable || !overview_.profile) return QtFuture::makeReadyFuture(r);
                           SocialMutation m;
                           m.kind = SocialMutationKind::saveProfile;
                           // Only the fields the caller gave are stored; an absent one stays out
                           // of the arguments instead of being stored as an empty value.
                           if (handle) m.args.insert("handle", *handle);
                           if (displayName) m.args.insert("displayName", *displayName);
                           if (visibility) m.args.insert("visibility", visibilityName(*visibility));
                           if (shareRhythm) m.args.insert("shareRhythm", *shareRhythm);
                           m.queuedAt = clock_->now();
                           queue_->enqueue(m);
                           refreshPendingCount();
                           const SocialProfile updated =
                               overview_.profile->copyWith(displayName, handle, shareRhythm, visibility);
                           // Shows the edit at once and reports it as saved although it is still
                           // waiting in the queue. It is held in memory only, until a fetched or
                           // restored overview replaces it.
                           overview_ = overview_.withProfile(updated);
                           notify();
                           return QtFuture::makeReadyFuture(ProfileSaveResult::saved(updated));
                       });
}

QFuture<FriendActionResult> SocialService::friendAction(SocialMutationKind kind, const QString& handle) {
    QFuture<FriendActionResult> call;
    switch (kind) {
        case SocialMutationKind::requestFriend:
            call = client_.requestFriend(handle);
            break;
        case SocialMutationKind::acceptFriend:
            call = client_.acceptFriend(handle);
            break;
        case SocialMutationKind::removeFriend:
            call = client_.removeFriend(handle);
            break;
        // The four public wrappers pass only the friend kinds, so what arrives here is blockUser.
        default:
            call = client_.blockUser(handle);
            break;
    }
    return chainFuture(call, this, [this, kind, handle](FriendActionResult r) {
        switch (r) {
            case FriendActionResult::ok:
            case FriendActionResult::accepted:
            case FriendActionResult::alreadyFriends:
            case FriendActionResult::alreadyPending:
                // The two "already" results refresh too: the server knows of a relation that the
                // local overview may lack.
                return afterForcedRefresh(r);
            case FriendActionResult::offline:
            case FriendActionResult::unavailable: {
                SocialMutation m;
                m.kind = kind;
                m.args.insert("handle", handle);
                m.queuedAt = clock_->now();
                queue_->enqueue(m);
                refreshPendingCount();
                // Replaces the connection result, so the caller can tell a stored action from a
                // lost one.
                return QtFuture::makeReadyFuture(FriendActionResult::queued);
            }
            default:
                return QtFuture::makeReadyFuture(r);
        }
    });
}

QFuture<FriendActionResult> SocialService::requestFriend(const QString& handle) {
    return friendAction(SocialMutationKind::requestFriend, handle);
}

QFuture<FriendActionResult> SocialService::acceptFriend(const QString& handle) {
    return friendAction(SocialMutationKind::acceptFriend, handle);
}

QFuture<FriendActionResult> SocialService::removeFriend(const QString& handle) {
    return friendAction(SocialMutationKind::removeFriend, handle);
}

QFuture<FriendActionResult> SocialService::blockUser(const QString& handle) {
    return friendAction(SocialMutationKind::blockUser, handle);
}

QFuture<MintResult> SocialService::createInvite(const std::optional<QString>& email,
                                                const QString& languageCode, const QString& note) {
    return chainFuture(client_.createInvite(email, languageCode, note), this, [this](const MintResult& r) {
        // A mint without an invitation, blocked or offline, returns at once without a refresh and
        // is not stored for later.
        return r.invite ? afterForcedRefresh(r) : QtFuture::makeReadyFuture(r);
    });
}

QFuture<bool> SocialService::revokeInvite(const QString& code) {
    return chainFuture(client_.revokeInvite(code), this, [this](bool ok) {
        return ok ? afterForcedRefresh(ok) : QtFuture::makeReadyFuture(ok);
    });
}

QFuture<RedeemResult> SocialService::redeemInvite(const QString& code) {
    return chainFuture(client_.redeemInvite(code), this, [this](const RedeemResult& r) {
        // Success means no failure, not a known inviter: an accepted code whose answer names
        // nobody still refreshes.
        return r.failure ? QtFuture::makeReadyFuture(r) : afterForcedRefresh(r);
    });
}

}  // namespace tarvello::app
