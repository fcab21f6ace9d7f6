#pragma once
// Social changes that could not reach the server, kept in the active account's preferences
// under "social.mutations.v1" (oldest first) and replayed later. A new change replaces the
// older ones it makes pointless; a change is given up after 5 failed replays; at most 200
// are kept. The stored list is the only state, so an account switch switches lists. A
// change enqueued while a replay waits on the network is kept: the replay's write-back
// takes out only what it settled. UI thread only.

#include "services/account/prefixed_prefs.hpp"
#include "services/account/social/social_api_client.hpp"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tarvello::app {

enum class SocialMutationKind { saveProfile, requestFriend, acceptFriend, removeFriend, blockUser };
QString socialMutationKindName(SocialMutationKind kind);
std::optional<SocialMutationKind> parseSocialMutationKind(const QString& name);

struct SocialMutation {
    SocialMutationKind kind = SocialMutationKind::saveProfile;
    QJsonObject args;
    QDateTime queuedAt;
    int attempts = 0;
    bool operator==(const SocialMutation&) const = default;

    // "profile" for profile saves, "friend:" and the handle for the rest.
    QString coalesceKey() const;
    // Same key, and either not a profile save or every argument of this one is in `newer`.
    bool supersededBy(const SocialMutation& newer) const;
    SocialMutation withAttempt() const {
        SocialMutation copy = *this;
        ++copy.attempts;
        return copy;
    }
    std::optional<QString> stringArg(const QString& key) const;
    std::optional<bool> boolArg(const QString& key) const;

    QJsonObject toJson() const;
    // Lenient: an unknown kind is a profile save, a bad time is now, bad attempts are 0.
    static SocialMutation fromJson(const QJsonObject& json);
};

class SocialMutationQueue : public QObject {
  public:
    static constexpr const char* kKey = "social.mutations.v1";
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxStored = 200;

    explicit SocialMutationQueue(LivePrefixedPrefs prefs, QObject* parent = nullptr);

    int pendingCount() const { return static_cast<int>(read().size()); }
    void enqueue(const SocialMutation& mutation);
    // Replays the stored changes oldest first and completes with how many the server took;
    // stops at the first that should be tried again. 0 at once when the client is not
    // enabled or a replay is already running.
    QFuture<int> flush(SocialApiClient& client);

    enum class ApplyOutcome { done, retry, drop };

    // The stored list (for tests and the service).
    QList<SocialMutation> read() const;

  private:
    // One stored entry with the object it was read from, which identifies it on write-back.
    struct Stored {
        SocialMutation mutation;
        QJsonObject raw;
    };
    QList<Stored> readStored() const;
    void write(const QList<QJsonObject>& entries);
    QFuture<ApplyOutcome> apply(SocialApiClient& client, const SocialMutation& mutation);
    void step(SocialApiClient& client, std::shared_ptr<QPromise<int>> promise, int done);

    LivePrefixedPrefs prefs_;
    bool flushing_ = false;
};

}  // namespace tarvello::app
