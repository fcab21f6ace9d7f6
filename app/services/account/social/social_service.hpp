#pragma once
// The one owner of the learner's social state per process: the overview, when it was
// fetched, and how many changes wait in the offline queue. It fetches when asked and the
// copy is older than 300 s, keeps the last overview of each account in the preferences
// (so the Together screen shows something at once and offline), runs every social action,
// stores actions that could not reach the server and replays them before the next fetch.
// Listeners hear of every change. UI thread only.

#include "services/account/prefixed_prefs.hpp"
#include "services/account/social/social_api_client.hpp"
#include "services/account/social/social_mutation_queue.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello::app {

class SocialService : public QObject {
  public:
    static constexpr const char* kOverviewKey = "social.overview.v1";
    static constexpr const char* kOverviewAtKey = "social.overview.at.v1";
    static constexpr std::int64_t kStaleAfterMs = 300'000;

    // Restores the cached overview of the active account (the preference view's prefix).
    SocialService(AccountApiClient& api, LivePrefixedPrefs prefs, Clock& clock = Clock::system(),
                  QObject* parent = nullptr);

    bool available() const { return client_.enabled(); }
    // No fetch time, or more than 300 s since it.
    bool isStale() const;
    const SocialOverview& overview() const { return overview_; }
    int pendingCount() const { return pending_; }
    const std::optional<QDateTime>& fetchedAt() const { return fetchedAt_; }

    // Called after every change of the overview, the fetch time or the pending count.
    [[nodiscard]] Subscription listen(std::function<void()> listener);

    // One at a time: a normal refresh while another runs returns at once; a forced one
    // waits for it and then runs.
    QFuture<void> refresh(bool force = false);
    // After the active account switched: the new account's cache and queue, no request.
    QFuture<void> resetForAccountChange();

    QFuture<ProfileSaveResult> saveProfile(const std::optional<QString>& displayName,
                                           const std::optional<QString>& handle,
                                           std::optional<bool> shareRhythm = std::nullopt,
                                           std::optional<SocialVisibility> visibility = std::nullopt);
    QFuture<FriendActionResult> requestFriend(const QString& handle);
    QFuture<FriendActionResult> acceptFriend(const QString& handle);
    QFuture<FriendActionResult> removeFriend(const QString& handle);
    QFuture<FriendActionResult> blockUser(const QString& handle);
    QFuture<MintResult> createInvite(const std::optional<QString>& email, const QString& languageCode,
                                     const QString& note);
    QFuture<bool> revokeInvite(const QString& code);
    QFuture<RedeemResult> redeemInvite(const QString& code);

    SocialApiClient& client() { return client_; }
    SocialMutationQueue& queue() { return *queue_; }

  private:
    void notify() { changes_.set(changes_.value() + 1); }
    void restoreCached();
    void refreshPendingCount();
    void writeCache();
    QFuture<void> refreshNow(bool force);
    QFuture<void> fetch();
    QFuture<FriendActionResult> friendAction(SocialMutationKind kind, const QString& handle);
    // `result` once a forced refresh has ended (whatever its outcome).
    template <typename T>
    QFuture<T> afterForcedRefresh(T result);

    SocialApiClient client_;
    LivePrefixedPrefs prefs_;
    Clock* clock_;
    SocialMutationQueue* queue_;
    Notifier<std::uint64_t> changes_{0};
    SocialOverview overview_;
    std::optional<QDateTime> fetchedAt_;
    int pending_ = 0;
    bool refreshing_ = false;
    // Forced refreshes that wait for the running one.
    std::vector<std::function<void()>> afterRefresh_;
};

}  // namespace tarvello::app
