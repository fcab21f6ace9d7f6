/*
 * Turns each social operation into one request through the account client, and its reply into a
 * typed result. The public methods build a path and a body and hand them to call, along with a
 * value for the offline case and a mapping function. Mappers look at the status first; those that
 * tell refusals apart then read the "error" text in the body. SocialMutationQueue replays stored
 * changes through the friend and profile methods here and decides by their results whether an
 * entry stays queued, so the choice between unavailable and failed matters beyond this class.
 */
#include "services/account/social/social_api_client.hpp"

#include "util/core/then_on.hpp"

#include <QUrl>

namespace tarvello::app {

namespace {

bool success(int status) {
    return status >= 200 && status <= 299;
}

// Statuses that may pass with time: timeout, too many requests and server errors. A 503 becomes
// unavailable, which the mutation queue retries, while a 400 becomes failed, which it drops.
bool transient(int status) {
    return status == 408 || status == 429 || status >= 500;
}

// Empty when the body is missing, is not an object or has no text under "error", so comparing the
// result with a code is then simply false.
std::optional<QString> errorCode(const ApiResult& r) {
    if (!r.json || !r.json->isObject()) return std::nullopt;
    const QJsonValue v = r.json->toObject().value(u"error");
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

// Falls back to an empty object, so that lookups in a reply without a usable body give undefined
// values that match none of the expected texts.
QJsonObject bodyObject(const ApiResult& r) {
    return r.json && r.json->isObject() ? r.json->toObject() : QJsonObject();
}

MintResult notConnectedMint() {
    MintResult m;
    m.offline = true;
    return m;
}

}  // namespace

// Asked anew on each call, so a session gained or lost takes effect with the next operation.
bool SocialApiClient::enabled() const {
    return api_->config().enabled() && api_->hasSession();
}

// A slash inside the code is encoded too: "a/b" ends the path as "a%2Fb" and does not open a
// further segment. The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
QString SocialApiClient::revokePath(const QString& code) {
    return QStringLiteral("/api/social/invites/") + QString::fromLatin1(QUrl::toPercentEncoding(code));
}

// The continuation holds its own copies of offline and map and does not capture this, so it needs
// nothing from this object once the request is on its way. As a template defined here, call can
// only be instantiated by the methods in this source.
template <typename T, typename Map>
QFuture<T> SocialApiClient::call(const QByteArray& method, const QString& path,
                                 const std::optional<QJsonValue>& body, T offline, Map map) {
    // Without a server or session nothing is sent, and the caller gets the same value as after a
    // lost connection.
    if (!enabled()) return QtFuture::makeReadyFuture<T>(std::move(offline));
    return thenOn(api_->send(method, path, body), api_, [offline, map](QFuture<ApiResult> done) -> T {
        try {
            return map(done.result());
        } catch (const AccountNetworkException&) {
            return offline;
        }
    });
}

// An empty optional stands for no connection as well as for a refusal; the caller cannot tell them
// apart.
QFuture<std::optional<SocialOverview>> SocialApiClient::overview() {
    return call<std::optional<SocialOverview>>(
        "GET", QStringLiteral("/api/social/overview"), std::nullopt, std::nullopt,
        [](const ApiResult& r) -> std::optional<SocialOverview> {
            if (!success(r.statusCode)) return std::nullopt;
            // A 2xx reply with no JSON still yields an overview, one with default contents,
            // because the parser accepts any value.
            return SocialOverview::fromJson(r.json.value_or(QJsonValue()));
        });
}

QFuture<FriendActionResult> SocialApiClient::friendAction(const QString& path, const QString& handle) {
    return call<FriendActionResult>(
        "POST", path, QJsonObject{{"handle", handle}}, FriendActionResult::offline, [](const ApiResult& r) {
            if (success(r.statusCode)) {
                // The outcome is optional detail on a success: a missing or unknown text falls
                // through to plain ok.
                const QJsonValue outcome = bodyObject(r).value(u"outcome");
                if (outcome == QJsonValue(QStringLiteral("accepted"))) return FriendActionResult::accepted;
                if (outcome == QJsonValue(QStringLiteral("already_friends")))
                    return FriendActionResult::alreadyFriends;
                if (outcome == QJsonValue(QStringLiteral("already_pending")))
                    return FriendActionResult::alreadyPending;
                return FriendActionResult::ok;
            }
            const std::optional<QString> code = errorCode(r);
            // Named codes are checked before the status class, so a 503 carrying "not_found" would
            // be notFound and not unavailable.
            if (code == u"not_found" || code == u"no_pending_request") return FriendActionResult::notFound;
            if (code == u"handle_required") return FriendActionResult::handleRequired;
            return transient(r.statusCode) ? FriendActionResult::unavailable : FriendActionResult::failed;
        });
}

QFuture<FriendActionResult> SocialApiClient::requestFriend(const QString& handle) {
    return friendAction(QStringLiteral("/api/social/friends/request"), handle);
}

QFuture<FriendActionResult> SocialApiClient::acceptFriend(const QString& handle) {
    return friendAction(QStringLiteral("/api/social/friends/accept"), handle);
}

QFuture<FriendActionResult> SocialApiClient::removeFriend(const QString& handle) {
    return friendAction(QStringLiteral("/api/social/friends/remove"), handle);
}

QFuture<FriendActionResult> SocialApiClient::blockUser(const QString& handle) {
    return friendAction(QStringLiteral("/api/social/friends/block"), handle);
}

QFuture<ProfileSaveResult> SocialApiClient::saveProfile(const SocialProfileFields& f) {
    // Presence decides, not content: a field set to an empty text is still sent, and with no field
    // set the body is an empty object.
    QJsonObject body;
    if (f.handle) body.insert("handle", *f.handle);
    if (f.displayName) body.insert("displayName", *f.displayName);
    if (f.avatarColor) body.insert("avatarColor", *f.avatarColor);
    if (f.avatarEmoji) body.insert("avatarEmoji", *f.avatarEmoji);
    if (f.visibility) body.insert("visibility", visibilityName(*f.visibility));
    if (f.shareRhythm) body.insert("shareRhythm", *f.shareRhythm);
    if (f.sharePath) body.insert("sharePath", *f.sharePath);
    if (f.shareSkills) body.insert("shareSkills", *f.shareSkills);
    return call<ProfileSaveResult>(
        "PUT", QStringLiteral("/api/social/profile"), body,
        ProfileSaveResult::failed(ProfileSaveError::offline), [](const ApiResult& r) {
            if (success(r.statusCode)) {
                // A success must bring back a readable profile to count as saved; a 2xx without
                // one is reported as a server error.
                if (auto profile = SocialProfile::fromJson(bodyObject(r).value(u"profile")))
                    return ProfileSaveResult::saved(*profile);
                return ProfileSaveResult::failed(ProfileSaveError::server);
            }
            const std::optional<QString> code = errorCode(r);
            if (code == u"handle_taken") return ProfileSaveResult::failed(ProfileSaveError::handleTaken);
            if (code == u"handle_required")
                return ProfileSaveResult::failed(ProfileSaveError::handleRequired);
            return ProfileSaveResult::failed(transient(r.statusCode) ? ProfileSaveError::unavailable
                                                                     : ProfileSaveError::server);
        });
}

QFuture<MintResult> SocialApiClient::createInvite(const std::optional<QString>& email, const QString& locale,
                                                  const QString& note) {
    QJsonObject body;
    // An empty note or e-mail is left out of the body and not sent as empty text.
    if (!note.isEmpty()) body.insert("note", note);
    if (email && !email->isEmpty()) {
        body.insert("email", *email);
        body.insert("locale", locale);
    }
    return call<MintResult>(
        "POST", QStringLiteral("/api/social/invites"), body, notConnectedMint(), [](const ApiResult& r) {
            MintResult m;
            if (!success(r.statusCode)) {
                // The code is wrapped as a JSON value because parseInviteBlock also reads the
                // allowance's "blockedBy". A refusal without a known code gives InviteBlock::none
                // and no invite.
                m.block = parseInviteBlock(errorCode(r) ? QJsonValue(*errorCode(r)) : QJsonValue());
                return m;
            }
            const QJsonObject o = bodyObject(r);
            const QJsonValue invite = o.value(u"invite");
            // Without an invite object the allowance and delivery in the reply are not read
            // either.
            if (!invite.isObject()) return m;
            m.invite = SocialInvite::fromJson(invite.toObject());
            m.allowance = InviteAllowance::fromJson(o.value(u"allowance"));
            const QJsonValue delivery = o.value(u"delivery");
            if (delivery == QJsonValue(QStringLiteral("sent")))
                m.delivery = InviteDelivery::sent;
            else if (delivery == QJsonValue(QStringLiteral("not_configured")))
                m.delivery = InviteDelivery::notConfigured;
            else if (delivery == QJsonValue(QStringLiteral("failed")))
                m.delivery = InviteDelivery::failed;
            return m;
        });
}

// False covers a refusal, a lost connection and a missing session alike.
QFuture<bool> SocialApiClient::revokeInvite(const QString& code) {
    return call<bool>("DELETE", revokePath(code), std::nullopt, false,
                      [](const ApiResult& r) { return success(r.statusCode); });
}

QFuture<RedeemResult> SocialApiClient::redeemInvite(const QString& code) {
    // An empty code is sent as an empty object, without a "code" member.
    const QJsonObject body = code.isEmpty() ? QJsonObject() : QJsonObject{{"code", code}};
    return call<RedeemResult>("POST", QStringLiteral("/api/social/invites/redeem"), body,
                              RedeemResult{std::nullopt, RedeemFailure::network}, [](const ApiResult& r) {
                                  RedeemResult out;
                                  if (success(r.statusCode)) {
                                      const QJsonValue inviter = bodyObject(r).value(u"inviter");
                                      if (inviter.isObject())
                                          out.inviter = SocialPerson::fromJson(inviter.toObject());
                                      return out;
                                  }
                                  // A missing or unknown code maps to network, so a bare 500 looks
                                  // the same to the caller as a lost connection.
                                  out.failure = parseRedeemFailure(errorCode(r));
                                  return out;
                              });
}

}  // namespace tarvello::app
