#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/crash/crash_report_scrub.hpp"

using namespace tarvello::app;
using json = nlohmann::json;

namespace {

TEST(CrashReportScrub, RedactsTakePathsAccountKeysAndAddresses) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"open failed: /home/ann/.local/share/tarvello/captures/take_12.wav: denied",
         "open failed: [captures-path] denied"},
        {R"(C:\Users\x\quindle\users\acct_9\captures\a.wav gone)", "[captures-path] gone"},
        {"/my docs/tarvello/captures/a.wav", "/my [captures-path]"},
        {"/data/old-tarvello/captures/a.wav", "[captures-path]"},  // the search is not anchored
        {"db at /home/ann/.local/share/tarvello/users/acct_9/quindle.sqlite is locked",
         "db at /home/ann/.local/share/tarvello/users/[account]/quindle.sqlite is locked"},
        {"mail ann.b+x@mail-host.example.org or bob@x.io", "mail [email] or [email]"},
        {"/srv/tarvello/users/me@x.io/captures/a.wav", "[captures-path]"},  // the path goes first
        {"nothing to hide", "nothing to hide"},
    };
    for (const Case& c : cases) EXPECT_EQ(CrashReportScrub::redact(std::string(c.in)), c.out) << c.in;
}

TEST(CrashReportScrub, ScrubsEveryDepthOfTheEvent) {
    json event = json::parse(R"({
      "extra": {"sample_rate": 16000, "pcmBytes": 12, "AudioDevice": "usb", "recording_path_x": "p",
                "take": {"recordingPath": "/h/tarvello/captures/a.wav", "nested": {"samples": [1, 2], "who": "a@b.co"}},
                "files": ["/h/tarvello/users/k1/captures/b.wav", 3]},
      "tags": {"audio.route": "x", "db": "/h/tarvello/users/k1/quindle.sqlite"},
      "message": {"formatted": "by a@b.co", "message": "/h/tarvello/captures/c.wav", "params": ["a@b.co"]},
      "exception": {"values": [{"type": "IOError", "value": "read /h/tarvello/captures/d.wav: short"}, "bare"]},
      "breadcrumbs": {"values": [
        {"message": "saved /h/tarvello/captures/e.wav"},
        {"message": "ok", "data": {"path": "/h/tarvello/captures/f.wav"}},
        {"message": "ok", "data": {"outer": {"inner": {"path": "/h/tarvello/users/k1/captures/g.wav"}}}},
        {"message": "signed in as a@b.co", "data": {"folder": "/h/tarvello/users/k1/logs"}},
        "not a map"
      ]},
      "user": {"email": "kept@x.io"}
    })");
    CrashReportScrub::scrub(event);
    EXPECT_EQ(event["extra"], json::parse(R"({"sample_rate": 16000,
        "take": {"recordingPath": "[captures-path]", "nested": {"who": "[email]"}},
        "files": ["[captures-path]", 3]})"));
    EXPECT_EQ(event["tags"], json::parse(R"({"db": "/h/tarvello/users/[account]/quindle.sqlite"})"));
    EXPECT_EQ(event["message"]["formatted"], "by [email]");
    EXPECT_EQ(event["message"]["message"], "[captures-path]");
    EXPECT_EQ(event["message"]["params"], json::array({"a@b.co"}));  // only the two texts are the message
    EXPECT_EQ(event["exception"]["values"][0]["value"], "read [captures-path] short");
    EXPECT_EQ(event["exception"]["values"][1], "bare");
    EXPECT_EQ(
        event["breadcrumbs"]["values"],
        json::parse(
            R"([{"message": "signed in as [email]", "data": {"folder": "/h/tarvello/users/[account]/logs"}},
                              "not a map"])"));
    EXPECT_EQ(event["user"]["email"], "kept@x.io");

    json list =
        json::parse(R"({"breadcrumbs": [{"message": "/h/tarvello/captures/e.wav"}, {"message": "ok"}]})");
    CrashReportScrub::scrub(list);
    EXPECT_EQ(list["breadcrumbs"], json::parse(R"([{"message": "ok"}])"));
}

TEST(CrashReportScrub, LeavesOtherShapesAlone) {
    for (const char* text :
         {R"({})", R"({"extra": [1], "tags": "t", "message": 4, "exception": {"values": {}},
                                      "breadcrumbs": 7, "contexts": {"os": "/h/tarvello/captures/a.wav"}})",
          R"([1, 2])"}) {
        json event = json::parse(text);
        const json before = event;
        CrashReportScrub::scrub(event);
        EXPECT_EQ(event, before) << text;
    }
}

}  // namespace
