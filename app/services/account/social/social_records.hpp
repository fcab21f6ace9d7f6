#pragma once
// The values of the social features (partners, handles, profiles, invitations and the
// weekly standings), read leniently from the social API's JSON: a value of the wrong type
// counts as absent and every absent value has a fixed default, so parsing never fails.
// Also the result types of the social API and the cache encoding of the overview.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvello::app {

struct SocialPerson {
    std::optional<QString> handle;
    QString displayName;
    QString avatarColor = QStringLiteral("indigo");
    std::optional<QString> avatarEmoji;
    QStringList languages;
    bool operator==(const SocialPerson&) const = default;

    static SocialPerson fromJson(const QJsonObject& json);
    // The first grapheme of the trimmed display name (else of the trimmed handle) in upper
    // case; "·" when both are empty.
    QString initial() const;
};

// `private` and `public` are C++ words: the members carry a trailing underscore.
enum class SocialVisibility { private_, friends, public_ };
QString visibilityName(SocialVisibility visibility);
// "friends" and "public" give theirs; anything else private.
SocialVisibility parseVisibility(const QJsonValue& value);

struct SocialProfile {
    SocialPerson person;
    SocialVisibility visibility = SocialVisibility::private_;
    bool shareRhythm = true;
    bool sharePath = true;
    bool shareSkills = false;
    bool operator==(const SocialProfile&) const = default;

    // None unless `json` is an object.
    static std::optional<SocialProfile> fromJson(const QJsonValue& json);
    SocialProfile copyWith(const std::optional<QString>& displayName, const std::optional<QString>& handle,
                           std::optional<bool> shareRhythm, std::optional<SocialVisibility> visibility) const;
};

struct WeekStanding {
    int minutes = 0;
    int exercises = 0;
    int activeDays = 0;
    bool operator==(const WeekStanding&) const = default;
    static std::optional<WeekStanding> fromJson(const QJsonValue& json);
};

struct SocialFriend {
    SocialPerson person;
    std::optional<WeekStanding> week;  // none: the partner does not share their rhythm
    std::optional<QDateTime> since;
    bool operator==(const SocialFriend&) const = default;
    static SocialFriend fromJson(const QJsonObject& json);
};

enum class InviteStatus { live, accepted, expired, revoked };
QString inviteStatusName(InviteStatus status);

struct SocialInvite {
    QString code;
    QString url;
    InviteStatus status = InviteStatus::live;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> note;
    bool converted = false;
    bool operator==(const SocialInvite&) const = default;
    static SocialInvite fromJson(const QJsonObject& json);
};

enum class InviteBlock { none, noBalance, liveLimit, dailyLimit };
// The wire codes "no_balance", "live_limit", "daily_limit"; anything else none.
InviteBlock parseInviteBlock(const QJsonValue& value);
QString inviteBlockName(InviteBlock block);

struct InviteRefillProgress {
    QString reason;
    int currentDays = 0;
    int requiredDays = 0;
    int amount = 0;
    bool todayQualified = false;
    int minPracticeMinutes = 0;
    int minExercises = 0;
    bool operator==(const InviteRefillProgress&) const = default;
    static InviteRefillProgress fromJson(const QJsonObject& json);
};

// Default-constructed: the allowance of an answer without one (blocked by noBalance).
struct InviteAllowance {
    int remaining = 0;
    int granted = 0;
    int spent = 0;
    bool canCreateNow = false;
    InviteBlock blockedBy = InviteBlock::noBalance;
    QList<InviteRefillProgress> progress;
    int inviteExpiresAfterDays = 30;
    bool operator==(const InviteAllowance&) const = default;

    static InviteAllowance fromJson(const QJsonValue& json);
    std::optional<InviteRefillProgress> nextRefill() const {
        return progress.isEmpty() ? std::nullopt : std::optional(progress.first());
    }
};

struct HandleSuggestion {
    QString handle;
    QString displayName;
    bool operator==(const HandleSuggestion&) const = default;
    // Only for a non-empty text `handle`.
    static std::optional<HandleSuggestion> fromJson(const QJsonValue& json);
};

// Default-constructed: the empty overview (also the service's first state).
struct SocialOverview {
    std::optional<SocialProfile> profile;
    InviteAllowance allowance;
    QList<SocialFriend> friends;
    QList<SocialPerson> incoming;
    QList<SocialPerson> outgoing;
    QList<SocialInvite> invites;
    WeekStanding ownWeek;
    std::optional<QString> weekStartDay;
    std::optional<HandleSuggestion> suggestion;
    bool operator==(const SocialOverview&) const = default;

    // Anything but an object gives the empty overview.
    static SocialOverview fromJson(const QJsonValue& json);
    SocialOverview withProfile(std::optional<SocialProfile> p) const {
        SocialOverview copy = *this;
        copy.profile = std::move(p);
        return copy;
    }
    // The friends by the week ranking, stable.
    QList<SocialFriend> rankedFriends() const;
};

// The week ranking: true when `a` sorts before `b` (more minutes first, no standing last).
bool weekRanksBefore(const std::optional<WeekStanding>& a, const std::optional<WeekStanding>& b);

// The cache text of an overview (keys in the cache's fixed order); SocialOverview::fromJson
// of the decoded text gives an equal overview back.
QByteArray encodeOverviewCache(const SocialOverview& overview);
// The decoded JSON value of `text` (any JSON value, bare ones too); none when not JSON.
std::optional<QJsonValue> decodeJsonText(const QByteArray& text);

// ---- Results of the social API.

enum class FriendActionResult {
    ok,
    accepted,
    alreadyFriends,
    alreadyPending,
    notFound,
    handleRequired,
    unavailable,
    failed,
    offline,
    queued  // only from the social service: the action is stored for later
};

enum class ProfileSaveError { handleTaken, handleRequired, unavailable, server, offline };

struct ProfileSaveResult {
    std::optional<SocialProfile> profile;   // on success
    std::optional<ProfileSaveError> error;  // on failure
    static ProfileSaveResult saved(SocialProfile p) { return {std::move(p), std::nullopt}; }
    static ProfileSaveResult failed(ProfileSaveError e) { return {std::nullopt, e}; }
};

enum class InviteDelivery { sent, notConfigured, failed, skipped };

struct MintResult {
    std::optional<SocialInvite> invite;
    std::optional<InviteAllowance> allowance;
    InviteBlock block = InviteBlock::none;
    bool offline = false;
    InviteDelivery delivery = InviteDelivery::skipped;
};

enum class RedeemFailure { expired, revoked, alreadyUsed, selfInvite, alreadyReferred, notFound, network };
// The server's code; any other (or none) gives network.
RedeemFailure parseRedeemFailure(const std::optional<QString>& code);

struct RedeemResult {
    std::optional<SocialPerson> inviter;
    std::optional<RedeemFailure> failure;  // none on success
};

}  // namespace tarvello::app
