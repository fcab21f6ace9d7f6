// The lenient social records: defaults for missing and mistyped values, the week ranking and
// the overview's cache encoding read back.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "services/account/social/social_records.hpp"

namespace tarvello::app {
namespace {

QJsonValue parse(const char* text) {
    return decodeJsonText(QByteArray(text)).value_or(QJsonValue(QJsonValue::Undefined));
}

TEST(SocialOverviewParsing, AnythingButAnObjectIsTheEmptyOverview) {
    for (const char* text : {"[1, 2]", "\"overview\"", "null", "12", "true"}) {
        const SocialOverview o = SocialOverview::fromJson(parse(text));
        EXPECT_EQ(o, SocialOverview()) << text;
        EXPECT_FALSE(o.profile.has_value()) << text;
        EXPECT_EQ(o.allowance.blockedBy, InviteBlock::noBalance) << text;
    }
}

TEST(SocialOverviewParsing, ProfileFlagsAndVisibilityDefaults) {
    struct Case {
        const char* json;
        SocialVisibility visibility;
        bool rhythm, path, skills;
    };
    const Case cases[] = {
        {R"({"handle":"ana"})", SocialVisibility::private_, true, true, false},
        {R"({"visibility":"friends","shareRhythm":false})", SocialVisibility::friends, false, true, false},
        {R"({"visibility":"public","sharePath":false,"shareSkills":true})", SocialVisibility::public_, true,
         false, true},
        {R"({"visibility":"FRIENDS","shareRhythm":"false","shareSkills":"true"})", SocialVisibility::private_,
         true, true, false},
        {R"({"visibility":3,"shareRhythm":0,"shareSkills":1})", SocialVisibility::private_, true, true,
         false},
    };
    for (const Case& c : cases) {
        const auto p = SocialProfile::fromJson(parse(c.json));
        ASSERT_TRUE(p) << c.json;
        EXPECT_EQ(p->visibility, c.visibility) << c.json;
        EXPECT_EQ(p->shareRhythm, c.rhythm) << c.json;
        EXPECT_EQ(p->sharePath, c.path) << c.json;
        EXPECT_EQ(p->shareSkills, c.skills) << c.json;
    }
    EXPECT_FALSE(SocialProfile::fromJson(parse("\"ana\"")));
    // The person keys stand at the profile's top level.
    const auto p =
        SocialProfile::fromJson(parse(R"({"handle":"ana","displayName":"Ana","languages":["de",3,"fr"]})"));
    EXPECT_EQ(p->person.handle, "ana");
    EXPECT_EQ(p->person.avatarColor, "indigo");
    EXPECT_EQ(p->person.languages, QStringList({"de", "fr"}));
}

TEST(SocialOverviewParsing, NumbersTruncateAndOtherTypesReadZero) {
    struct Case {
        const char* minutes;
        int expected;
    };
    for (const Case& c : {Case{"12.9", 12}, Case{"\"12\"", 0}, Case{"-3.7", -3}, Case{"true", 0},
                          Case{"null", 0}, Case{"1e12", 2147483647}}) {
        const QByteArray json = QByteArray(R"({"minutes":)") + c.minutes + "}";
        const auto w = WeekStanding::fromJson(parse(json.constData()));
        ASSERT_TRUE(w) << c.minutes;
        EXPECT_EQ(w->minutes, c.expected) << c.minutes;
    }
}

TEST(SocialOverviewParsing, AllowanceMissingIsBlockedButAnObjectWithoutBlockIsNot) {
    EXPECT_EQ(SocialOverview::fromJson(parse("{}")).allowance.blockedBy, InviteBlock::noBalance);
    const InviteAllowance a =
        InviteAllowance::fromJson(parse(R"({"remaining":2,"inviteExpiresAfterDays":"10"})"));
    EXPECT_EQ(a.blockedBy, InviteBlock::none);
    EXPECT_EQ(a.remaining, 2);
    EXPECT_EQ(a.inviteExpiresAfterDays, 30);
    EXPECT_FALSE(a.canCreateNow);
    EXPECT_FALSE(a.nextRefill());
    const InviteAllowance b =
        InviteAllowance::fromJson(parse(R"({"blockedBy":"daily_limit","inviteExpiresAfterDays":7.5,
                  "progress":[3,{"currentDays":2,"requiredDays":5,"qualifiedDay":4},{"amount":1}]})"));
    EXPECT_EQ(b.blockedBy, InviteBlock::dailyLimit);
    EXPECT_EQ(b.inviteExpiresAfterDays, 7);
    ASSERT_EQ(b.progress.size(), 2);
    EXPECT_EQ(b.nextRefill()->requiredDays, 5);
    EXPECT_EQ(b.nextRefill()->minPracticeMinutes, 0);
}

TEST(SocialOverviewParsing, InvitesSuggestionsAndRequests) {
    const SocialOverview o = SocialOverview::fromJson(parse(R"({
        "invites":[{"status":"pending"},{"code":"A","status":"revoked","converted":"true","expiresAt":"soon"},7],
        "suggestion":{"handle":"ana"},
        "requests":{"incoming":[{"handle":"bo"},"x"],"outgoing":{}},
        "week":{"self":{"minutes":4},"startDay":"2026-12-14"}})"));
    ASSERT_EQ(o.invites.size(), 2);
    EXPECT_EQ(o.invites[0].status, InviteStatus::live);
    EXPECT_EQ(o.invites[0].code, "");
    EXPECT_EQ(o.invites[1].status, InviteStatus::revoked);
    EXPECT_FALSE(o.invites[1].converted);
    EXPECT_FALSE(o.invites[1].expiresAt);
    EXPECT_EQ(o.suggestion, (HandleSuggestion{"ana", "ana"}));
    ASSERT_EQ(o.incoming.size(), 1);
    EXPECT_TRUE(o.outgoing.isEmpty());
    EXPECT_EQ(o.ownWeek.minutes, 4);
    EXPECT_EQ(o.weekStartDay, "2026-12-14");
    EXPECT_FALSE(HandleSuggestion::fromJson(parse(R"({"handle":"","displayName":"Ana"})")));
    EXPECT_FALSE(SocialOverview::fromJson(parse(R"({"requests":[],"week":3})")).ownWeek.minutes);
}

TEST(WeekRanking, MoreMinutesFirstUnsharedLastAndTiesKeepTheirOrder) {
    const SocialOverview o = SocialOverview::fromJson(parse(R"({"friends":[
        {"handle":"none1","week":null},{"handle":"zero","week":{"minutes":0}},{"handle":"str","week":"12"},
        {"handle":"a30","week":{"minutes":30}},{"handle":"num","week":5},{"handle":"b30","week":{"minutes":30}},
        {"handle":"a45","week":{"minutes":45}}]})"));
    QStringList order;
    for (const SocialFriend& f : o.rankedFriends()) order << *f.person.handle;
    EXPECT_EQ(order, QStringList({"a45", "a30", "b30", "zero", "none1", "str", "num"}));
    // The overview's own order stays as sent.
    EXPECT_EQ(*o.friends.first().person.handle, "none1");
}

TEST(SocialPersonInitial, FirstGraphemeOfNameOrHandle) {
    struct Case {
        QString displayName;
        std::optional<QString> handle;
        QString initial;
    };
    const Case cases[] = {
        {"  ", QStringLiteral("ana"), "A"},
        {"", std::nullopt, QStringLiteral("·")},
        {" ", QStringLiteral("  "), QStringLiteral("·")},
        {QStringLiteral("émile"), std::nullopt, QStringLiteral("É")},
        {QStringLiteral("e\u0301va"), std::nullopt, QStringLiteral("E\u0301")},
        {QStringLiteral("\U0001F600 Ana"), std::nullopt, QStringLiteral("\U0001F600")},
    };
    for (const Case& c : cases) {
        SocialPerson p;
        p.displayName = c.displayName;
        p.handle = c.handle;
        EXPECT_EQ(p.initial(), c.initial) << c.displayName.toStdString();
    }
}

TEST(RedeemFailureCodes, KnownCodesMapAndEverythingElseIsNetwork) {
    const std::pair<std::optional<QString>, RedeemFailure> cases[] = {
        {"expired", RedeemFailure::expired},
        {"revoked", RedeemFailure::revoked},
        {"already_used", RedeemFailure::alreadyUsed},
        {"self_invite", RedeemFailure::selfInvite},
        {"already_referred", RedeemFailure::alreadyReferred},
        {"not_found", RedeemFailure::notFound},
        {"gone", RedeemFailure::network},
        {std::nullopt, RedeemFailure::network},
    };
    for (const auto& [code, failure] : cases) EXPECT_EQ(parseRedeemFailure(code), failure);
}

TEST(OverviewCache, EncodingAndParsingBackGivesAnEqualOverview) {
    SocialOverview o;
    SocialProfile profile;
    profile.person = {"ana", "Ana", "rose", QStringLiteral("🦊"), {"de", "fr"}};
    profile.visibility = SocialVisibility::friends;
    profile.shareRhythm = false;
    profile.shareSkills = true;
    o.profile = profile;
    o.allowance.remaining = 2;
    o.allowance.blockedBy = InviteBlock::liveLimit;
    o.allowance.inviteExpiresAfterDays = 14;
    o.allowance.progress = {{"rhythm", 2, 5, 3, true, 10, 4}};
    const QDateTime since =
        QDateTime::fromString("2026-11-02T08:30:15.250Z", Qt::ISODateWithMs).toLocalTime();
    o.friends = {{{"bo", "", "nope", std::nullopt, {}}, WeekStanding{30, 4, 2}, since},
                 {{std::nullopt, "Cy", "teal", std::nullopt, {"ja"}}, std::nullopt, std::nullopt}};
    o.incoming = {{"dee", "Dee", "amber", std::nullopt, {}}};
    o.outgoing = {{"eli", "", "indigo", std::nullopt, {}}};
    SocialInvite invite;
    invite.code = "A/B";
    invite.url = "https://tarvello.app/i/AB";
    invite.status = InviteStatus::expired;
    invite.createdAt = since;
    invite.note = "for Mia";
    invite.converted = true;
    o.invites = {invite, SocialInvite{}};
    o.ownWeek = {45, 12, 5};
    o.weekStartDay = "2026-12-14";
    o.suggestion = HandleSuggestion{"ana2", "Ana"};

    for (const SocialOverview& each : {o, SocialOverview()}) {
        const QByteArray text = encodeOverviewCache(each);
        const auto json = decodeJsonText(text);
        ASSERT_TRUE(json) << text.constData();
        EXPECT_EQ(SocialOverview::fromJson(*json), each) << text.constData();
    }
    // The cache's keys stand in their fixed order; dates carry no zone.
    const QByteArray text = encodeOverviewCache(o);
    EXPECT_TRUE(text.startsWith("{\"profile\":{\"handle\":\"ana\""));
    EXPECT_LT(text.indexOf("\"allowance\""), text.indexOf("\"friends\":["));
    EXPECT_LT(text.indexOf("\"invites\""), text.indexOf("\"week\":{\"startDay"));
    EXPECT_FALSE(text.contains("Z\""));
}

}  // namespace
}  // namespace tarvello::app
