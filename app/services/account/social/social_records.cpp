/*
 * Reads the server's social JSON into records and writes an overview back out as JSON for the
 * cache. Parsing is lenient: a missing or mistyped member becomes a default or an empty optional,
 * and an unknown name falls back to a fixed value. SocialOverview::fromJson builds the whole tree
 * from the smaller parsers, and encodeOverviewCache writes the same member names and nesting, so
 * cached text can go through decodeJsonText and back into the same parser. A member renamed or
 * added on one side therefore has to follow on the other.
 */
#include "services/account/social/social_records.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvello::app {

namespace {

using ordered = nlohmann::ordered_json;

// Keeps an absent text apart from an empty one: null or a number gives no value, while "" stays a
// value.
std::optional<QString> text(const QJsonValue& v) {
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

QString textOr(const QJsonValue& v, const QString& fallback) {
    return v.isString() ? v.toString() : fallback;
}

// Any number truncated toward zero; anything else 0.
int integer(const QJsonValue& v) {
    if (!v.isDouble()) return 0;
    const double d = std::trunc(v.toDouble());
    if (std::isnan(d)) return 0;
    // Clamped before the cast, because converting a double outside int's range is undefined
    // behaviour. 3000000000 becomes 2147483647, and -2.7 has already become -2.
    return static_cast<int>(
        std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// For flags that are off unless the server says otherwise: missing, 1 and "true" all read as
// false.
bool strictFlag(const QJsonValue& v) {
    return v.isBool() && v.toBool();
}

// The opposite default: only a literal false turns the flag off, so a missing member reads as
// true.
bool lenientFlag(const QJsonValue& v) {
    return !(v.isBool() && !v.toBool());
}

std::optional<QDateTime> dateTime(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    // Text with a zone is converted to local time below; text without one is taken as local
    // already, which is how the dates written by optionalDate are read back to the same clock
    // time.
    const QDateTime at = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    return at.toLocalTime();
}

QJsonObject object(const QJsonValue& v) {
    return v.isObject() ? v.toObject() : QJsonObject();
}

// Keeps the array's order and skips elements that are not objects, so one bad element does not
// cost the rest of the list.
template <typename T, typename Parse>
QList<T> objects(const QJsonValue& v, Parse parse) {
    QList<T> out;
    if (!v.isArray()) return out;
    for (const QJsonValue& e : v.toArray())
        if (e.isObject()) out.append(parse(e.toObject()));
    return out;
}

// Gives UTF-8, the encoding nlohmann::json requires of its strings when dumping.
std::string s(const QString& q) {
    return q.toStdString();
}

// Writes an explicit null for an absent text, which the parser reads back as absent; an empty text
// stays "".
ordered optionalText(const std::optional<QString>& q) {
    return q ? ordered(s(*q)) : ordered(nullptr);
}

// The stored local time without a zone designator.
ordered optionalDate(const std::optional<QDateTime>& at) {
    if (!at) return nullptr;
    return s(at->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

// Writes the person's members straight into the given object, since friends and profiles carry
// them beside their own members and not in a nested object.
void putPerson(ordered& out, const SocialPerson& p) {
    out["handle"] = optionalText(p.handle);
    out["displayName"] = s(p.displayName);
    out["avatarColor"] = s(p.avatarColor);
    out["avatarEmoji"] = optionalText(p.avatarEmoji);
    ordered languages = ordered::array();
    for (const QString& l : p.languages) languages.push_back(s(l));
    out["languages"] = std::move(languages);
}

ordered personJson(const SocialPerson& p) {
    ordered out = ordered::object();
    putPerson(out, p);
    return out;
}

ordered weekJson(const WeekStanding& w) {
    // A braced list whose elements are all pairs starting with a text becomes a JSON object in
    // nlohmann::json; any other element would turn the whole list into an array.
    return ordered{{"minutes", w.minutes}, {"exercises", w.exercises}, {"activeDays", w.activeDays}};
}

}  // namespace

SocialPerson SocialPerson::fromJson(const QJsonObject& json) {
    SocialPerson p;
    p.handle = text(json.value(u"handle"));
    p.displayName = textOr(json.value(u"displayName"), QString());
    // The fallback colour applies only when the member is missing or not text; an empty text is
    // kept as it is.
    p.avatarColor = textOr(json.value(u"avatarColor"), QStringLiteral("indigo"));
    p.avatarEmoji = text(json.value(u"avatarEmoji"));
    const QJsonValue languages = json.value(u"languages");
    if (languages.isArray())
        for (const QJsonValue& l : languages.toArray())
            if (l.isString()) p.languages.append(l.toString());
    return p;
}

// Takes the display name, then the handle, then a dot, skipping whatever is blank after trimming:
// a blank name with the handle "ana" gives "A".
QString SocialPerson::initial() const {
    QString source = displayName.trimmed();
    if (source.isEmpty()) source = handle.value_or(QString()).trimmed();
    if (source.isEmpty()) return QStringLiteral("·");
    // Cuts at a grapheme boundary and not after one QChar, so an emoji made of a surrogate pair or
    // a letter with a combining mark stays whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, source);
    const qsizetype end = graphemes.toNextBoundary();
    // toNextBoundary returns -1 when it finds no boundary, hence the fallback to one unit.
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return source.left(end > 0 ? end : 1).toUpper();
}

QString visibilityName(SocialVisibility visibility) {
    switch (visibility) {
        case SocialVisibility::friends:
            return QStringLiteral("friends");
        case SocialVisibility::public_:
            return QStringLiteral("public");
        case SocialVisibility::private_:
            break;
    }
    // Reached for private_ and for any value outside the enum, so the function always returns a
    // name that parseVisibility knows.
    return QStringLiteral("private");
}

SocialVisibility parseVisibility(const QJsonValue& value) {
    const QString name = textOr(value, QString());
    if (name == u"friends") return SocialVisibility::friends;
    if (name == u"public") return SocialVisibility::public_;
    // Missing, mistyped and unknown values all end here, so an unreadable setting is not shown as
    // friends or public.
    return SocialVisibility::private_;
}

std::optional<SocialProfile> SocialProfile::fromJson(const QJsonValue& json) {
    // The empty optional means there is no profile, as with a JSON null. saveProfile relies on it
    // to reject a success reply that lacks one.
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    SocialProfile p;
    // The person's members lie in the same object as the settings, so the whole object is passed
    // on.
    p.person = SocialPerson::fromJson(o);
    p.visibility = parseVisibility(o.value(u"visibility"));
    // The sharing flags differ in their defaults: rhythm and path are on when the member is
    // missing, skills are off.
    p.shareRhythm = lenientFlag(o.value(u"shareRhythm"));
    p.sharePath = lenientFlag(o.value(u"sharePath"));
    p.shareSkills = strictFlag(o.value(u"shareSkills"));
    return p;
}

// An empty optional means "keep", so a handle can be replaced but not removed this way. Fields
// without a parameter, such as sharePath and shareSkills, carry over from this profile.
SocialProfile SocialProfile::copyWith(const std::optional<QString>& displayName,
                                      const std::optional<QString>& handle, std::optional<bool> rhythm,
                                      std::optional<SocialVisibility> vis) const {
    SocialProfile copy = *this;
    if (displayName) copy.person.displayName = *displayName;
    if (handle) copy.person.handle = *handle;
    if (rhythm) copy.shareRhythm = *rhythm;
    if (vis) copy.visibility = *vis;
    return copy;
}

// No object gives no standing, which is different from an object without members, which gives
// zeros; weekRanksBefore puts the former last.
std::optional<WeekStanding> WeekStanding::fromJson(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    return WeekStanding{integer(o.value(u"minutes")), integer(o.value(u"exercises")),
                        integer(o.value(u"activeDays"))};
}

SocialFriend SocialFriend::fromJson(const QJsonObject& json) {
    // Filled by position, so the order here must follow the order of the fields in SocialFriend.
    return {SocialPerson::fromJson(json), WeekStanding::fromJson(json.value(u"week")),
            dateTime(json.value(u"since"))};
}

QString inviteStatusName(InviteStatus status) {
    switch (status) {
        case InviteStatus::accepted:
            return QStringLiteral("accepted");
        case InviteStatus::expired:
            return QStringLiteral("expired");
        case InviteStatus::revoked:
            return QStringLiteral("revoked");
        case InviteStatus::live:
            break;
    }
    return QStringLiteral("live");
}

// Accepts any object: a missing code or url becomes an empty text, and a status other than the
// three tested below leaves the field at its default.
SocialInvite SocialInvite::fromJson(const QJsonObject& json) {
    SocialInvite i;
    i.code = textOr(json.value(u"code"), QString());
    i.url = textOr(json.value(u"url"), QString());
    const QString status = textOr(json.value(u"status"), QString());
    if (status == u"accepted")
        i.status = InviteStatus::accepted;
    else if (status == u"expired")
        i.status = InviteStatus::expired;
    else if (status == u"revoked")
        i.status = InviteStatus::revoked;
    i.createdAt = dateTime(json.value(u"createdAt"));
    i.expiresAt = dateTime(json.value(u"expiresAt"));
    i.note = text(json.value(u"note"));
    i.converted = strictFlag(json.value(u"converted"));
    return i;
}

InviteBlock parseInviteBlock(const QJsonValue& value) {
    const QString code = textOr(value, QString());
    if (code == u"no_balance") return InviteBlock::noBalance;
    if (code == u"live_limit") return InviteBlock::liveLimit;
    if (code == u"daily_limit") return InviteBlock::dailyLimit;
    // Besides unknown codes this takes a JSON null, a missing value and the "none" that
    // inviteBlockName writes into the cache.
    return InviteBlock::none;
}

QString inviteBlockName(InviteBlock block) {
    switch (block) {
        case InviteBlock::noBalance:
            return QStringLiteral("no_balance");
        case InviteBlock::liveLimit:
            return QStringLiteral("live_limit");
        case InviteBlock::dailyLimit:
            return QStringLiteral("daily_limit");
        case InviteBlock::none:
            break;
    }
    return QStringLiteral("none");
}

InviteRefillProgress InviteRefillProgress::fromJson(const QJsonObject& json) {
    InviteRefillProgress p;
    p.reason = textOr(json.value(u"reason"), QString());
    p.currentDays = integer(json.value(u"currentDays"));
    p.requiredDays = integer(json.value(u"requiredDays"));
    p.amount = integer(json.value(u"amount"));
    p.todayQualified = strictFlag(json.value(u"todayQualified"));
    // The thresholds sit one level deeper; without that object both become 0.
    const QJsonObject day = object(json.value(u"qualifiedDay"));
    p.minPracticeMinutes = integer(day.value(u"minPracticeMinutes"));
    p.minExercises = integer(day.value(u"minExercises"));
    return p;
}

InviteAllowance InviteAllowance::fromJson(const QJsonValue& json) {
    if (!json.isObject()) return {};
    const QJsonObject o = json.toObject();
    InviteAllowance a;
    a.remaining = integer(o.value(u"remaining"));
    a.granted = integer(o.value(u"granted"));
    a.spent = integer(o.value(u"spent"));
    // Strict, so that creating an invite is offered only on an explicit true from the server.
    a.canCreateNow = strictFlag(o.value(u"canCreateNow"));
    a.blockedBy = parseInviteBlock(o.value(u"blockedBy"));
    a.progress = objects<InviteRefillProgress>(o.value(u"progress"), InviteRefillProgress::fromJson);
    const QJsonValue days = o.value(u"inviteExpiresAfterDays");
    // The type is tested first because integer alone would turn a missing member into 0. A sent 0
    // stays 0, and only a missing or non-numeric value becomes 30.
    a.inviteExpiresAfterDays = days.isDouble() ? integer(days) : 30;
    return a;
}

std::optional<HandleSuggestion> HandleSuggestion::fromJson(const QJsonValue& json) {
    const QJsonObject o = object(json);
    const QString handle = textOr(o.value(u"handle"), QString());
    // A suggestion without a handle counts as none. The display name is optional and falls back to
    // the handle.
    if (handle.isEmpty()) return std::nullopt;
    return HandleSuggestion{handle, textOr(o.value(u"displayName"), handle)};
}

// Does not fail: a value that is not an object gives a default overview, and each part below falls
// back on its own without affecting the others.
SocialOverview SocialOverview::fromJson(const QJsonValue& json) {
    SocialOverview out;
    if (!json.isObject()) return out;
    const QJsonObject o = json.toObject();
    out.profile = SocialProfile::fromJson(o.value(u"profile"));
    out.allowance = InviteAllowance::fromJson(o.value(u"allowance"));
    out.friends = objects<SocialFriend>(o.value(u"friends"), SocialFriend::fromJson);
    const QJsonObject requests = object(o.value(u"requests"));
    out.incoming = objects<SocialPerson>(requests.value(u"incoming"), SocialPerson::fromJson);
    out.outgoing = objects<SocialPerson>(requests.value(u"outgoing"), SocialPerson::fromJson);
    out.invites = objects<SocialInvite>(o.value(u"invites"), SocialInvite::fromJson);
    const QJsonObject week = object(o.value(u"week"));
    // The user's own week is always present, unlike a friend's, so a missing one is replaced by a
    // default standing.
    out.ownWeek = WeekStanding::fromJson(week.value(u"self")).value_or(WeekStanding{});
    out.weekStartDay = text(week.value(u"startDay"));
    out.suggestion = HandleSuggestion::fromJson(o.value(u"suggestion"));
    return out;
}

// Must be a strict ordering for the sort. Testing a first makes two missing weeks compare false
// both ways, that is, as equal; with the tests swapped each would claim to come before the other.
bool weekRanksBefore(const std::optional<WeekStanding>& a, const std::optional<WeekStanding>& b) {
    if (!a) return false;
    if (!b) return true;
    return a->minutes > b->minutes;
}

QList<SocialFriend> SocialOverview::rankedFriends() const {
    QList<SocialFriend> out = friends;
    // Stable, so equal minutes keep the order of the friends list: 30, none, 50 and another 30
    // become 50, first 30, second 30, none. The sort works on a copy and leaves that list alone.
    std::stable_sort(out.begin(), out.end(), [](const SocialFriend& a, const SocialFriend& b) {
        return weekRanksBefore(a.week, b.week);
    });
    return out;
}

// The ordered JSON type keeps members in the order they are inserted, so the same overview gives
// the same bytes, provided the local time zone is unchanged.
QByteArray encodeOverviewCache(const SocialOverview& o) {
    ordered out = ordered::object();
    if (o.profile) {
        ordered profile = personJson(o.profile->person);
        profile["visibility"] = s(visibilityName(o.profile->visibility));
        profile["shareRhythm"] = o.profile->shareRhythm;
        profile["sharePath"] = o.profile->sharePath;
        profile["shareSkills"] = o.profile->shareSkills;
        out["profile"] = std::move(profile);
    } else {
        // An explicit null, read back by SocialProfile::fromJson as no profile.
        out["profile"] = nullptr;
    }
    const InviteAllowance& a = o.allowance;
    ordered progress = ordered::array();
    for (const InviteRefillProgress& p : a.progress)
        progress.push_back(
            ordered{{"reason", s(p.reason)},
                    {"currentDays", p.currentDays},
                    {"requiredDays", p.requiredDays},
                    {"amount", p.amount},
                    {"todayQualified", p.todayQualified},
                    {"qualifiedDay",
                     {{"minPracticeMinutes", p.minPracticeMinutes}, {"minExercises", p.minExercises}}}});
    out["allowance"] = ordered{{"remaining", a.remaining},
                               {"granted", a.granted},
                               {"spent", a.spent},
                               {"canCreateNow", a.canCreateNow},
                               {"blockedBy", s(inviteBlockName(a.blockedBy))},
                               {"inviteExpiresAfterDays", a.inviteExpiresAfterDays},
                               {"progress", std::move(progress)}};
    ordered friends = ordered::array();
    for (const SocialFriend& f : o.friends) {
        ordered fr = personJson(f.person);
        fr["since"] = optionalDate(f.since);
        // Null and not zeros, so that a friend without a standing still ranks last after the cache
        // is read.
        fr["week"] = f.week ? weekJson(*f.week) : ordered(nullptr);
        friends.push_back(std::move(fr));
    }
    out["friends"] = std::move(friends);
    ordered incoming = ordered::array(), outgoing = ordered::array();
    for (const SocialPerson& p : o.incoming) incoming.push_back(personJson(p));
    for (const SocialPerson& p : o.outgoing) outgoing.push_back(personJson(p));
    out["requests"] = ordered{{"incoming", std::move(incoming)}, {"outgoing", std::move(outgoing)}};
    ordered invites = ordered::array();
    for (const SocialInvite& i : o.invites)
        invites.push_back(ordered{{"code", s(i.code)},
                                  {"url", s(i.url)},
                                  {"status", s(inviteStatusName(i.status))},
                                  {"note", optionalText(i.note)},
                                  {"converted", i.converted},
                                  {"createdAt", optionalDate(i.createdAt)},
                                  {"expiresAt", optionalDate(i.expiresAt)}});
    out["invites"] = std::move(invites);
    out["week"] = ordered{{"startDay", optionalText(o.weekStartDay)}, {"self", weekJson(o.ownWeek)}};
    // Both branches must be of the JSON type for the conditional to compile, hence the wrapped
    // nullptr.
    out["suggestion"] = o.suggestion ? ordered{{"handle", s(o.suggestion->handle)},
                                               {"displayName", s(o.suggestion->displayName)}}
                                     : ordered(nullptr);
    return QByteArray::fromStdString(out.dump());
}

// The text "null" gives a JSON null value, which is distinct from the empty optional returned for
// unreadable text.
std::optional<QJsonValue> decodeJsonText(const QByteArray& text) {
    QJsonParseError error;
    // QJsonDocument reads objects and arrays only: a bare value is read inside an array.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    // The size test rejects what only the added brackets make valid: an empty text becomes [] with
    // no element, and "1,2" becomes an array of two.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// A refusal without a code and one with an unknown code are both reported as network, the same
// value redeemInvite uses when it has no connection.
RedeemFailure parseRedeemFailure(const std::optional<QString>& code) {
    if (!code) return RedeemFailure::network;
    if (*code == u"expired") return RedeemFailure::expired;
    if (*code == u"revoked") return RedeemFailure::revoked;
    if (*code == u"already_used") return RedeemFailure::alreadyUsed;
    if (*code == u"self_invite") return RedeemFailure::selfInvite;
    if (*code == u"already_referred") return RedeemFailure::alreadyReferred;
    if (*code == u"not_found") return RedeemFailure::notFound;
    return RedeemFailure::network;
}

}  // namespace tarvello::app
