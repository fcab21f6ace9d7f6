#pragma once
// The social operations as requests on the account server's social API, through the one
// account client's `send`. Every refusal and lost connection becomes a typed result; only
// unexpected failures (anything but AccountNetworkException) reach the caller. No state of
// its own; UI thread only.

#include "services/account/signin/account_api.hpp"
#include "services/account/social/social_records.hpp"

#include <QFuture>

#include <optional>

namespace tarvello::app {

// The fields of a profile save; only the given ones are sent.
struct SocialProfileFields {
    std::optional<QString> avatarColor;
    std::optional<QString> avatarEmoji;
    std::optional<QString> displayName;
    std::optional<QString> handle;
    std::optional<bool> sharePath;
    std::optional<bool> shareRhythm;
    std::optional<bool> shareSkills;
    std::optional<SocialVisibility> visibility;
};

class SocialApiClient {
  public:
    explicit SocialApiClient(AccountApiClient& api) : api_(&api) {}

    // A server is configured and the account client holds a session.
    bool enabled() const;

    QFuture<std::optional<SocialOverview>> overview();
    QFuture<FriendActionResult> requestFriend(const QString& handle);
    QFuture<FriendActionResult> acceptFriend(const QString& handle);
    QFuture<FriendActionResult> removeFriend(const QString& handle);
    QFuture<FriendActionResult> blockUser(const QString& handle);
    QFuture<ProfileSaveResult> saveProfile(const SocialProfileFields& fields);
    // `locale` is sent only with an e-mail.
    QFuture<MintResult> createInvite(const std::optional<QString>& email, const QString& locale,
                                     const QString& note);
    QFuture<bool> revokeInvite(const QString& code);
    QFuture<RedeemResult> redeemInvite(const QString& code);

    // The path of a withdrawal: the code percent-encoded as one path segment.
    static QString revokePath(const QString& code);

  private:
    QFuture<FriendActionResult> friendAction(const QString& path, const QString& handle);
    // `send`, with a network failure replaced by `offline` and the reply mapped by `map`.
    template <typename T, typename Map>
    QFuture<T> call(const QByteArray& method, const QString& path, const std::optional<QJsonValue>& body,
                    T offline, Map map);

    AccountApiClient* api_;
};

}  // namespace tarvello::app
