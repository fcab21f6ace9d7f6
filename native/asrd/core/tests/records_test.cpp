/*
 * Pins the exact text of the JSON lines asrd writes and the requests it accepts. Responses go
 * through toJson and then encodeLine, and are compared as whole strings, so a change in key order,
 * number format or the handling of absent fields fails here. Requests are decoded from text and
 * compared as structs.
 */
#include "core/records.hpp"

#include <gtest/gtest.h>

namespace tarvello::asrd {
namespace {

TEST(Records, LinesHaveSortedKeysAndLeaveOutAbsentFields) {
    DaemonResponse ok;
    ok.req_id = "r1";
    ok.text = "hi there";
    // 0.48f has no exact binary form, so widening it to double shows as 0.47999998927116394 in the
    // line below.
    ok.words =
        std::vector<WordOut>{{"hi", static_cast<double>(0.48f), 0.9}, {"there", std::nullopt, std::nullopt}};
    ok.detected_language = "en";
    ok.detected_language_prob = 0.5;
    EXPECT_EQ(encodeLine(toJson(ok)),
              R"({"detected_language":"en","detected_language_prob":0.5,"req_id":"r1","text":"hi there",)"
              R"("words":[{"end_s":0.9,"start_s":0.47999998927116394,"word":"hi"},{"word":"there"}]})");

    DaemonResponse ready;
    ready.req_id = std::string(kReadyReqId);
    ready.ready = true;
    EXPECT_EQ(encodeLine(toJson(ready)), R"({"ready":true,"req_id":"__supervisor_ready__"})");
    // An empty word list is still written as [], unlike the absent optional fields above.
    EXPECT_EQ(encodeLine(toJson(TranscriptionOut{"", {}})), R"({"text":"","words":[]})");
    EXPECT_EQ(statusLine("loading"), R"({"req_id":"__supervisor_status__","stage":"loading"})");
}

TEST(Records, UnencodableTextGivesTheFallbackLine) {
    DaemonResponse bad;
    bad.req_id = "x";
    // Neither byte can occur in valid UTF-8.
    bad.text = std::string("\xff\xfe");
    EXPECT_EQ(encodeLine(toJson(bad)), kFallbackLine);
}

TEST(Records, RequestDecoding) {
    // A null audio_b64 decodes as absent and the unknown key "other" is ignored.
    const auto r = daemonRequestFromJson(
        R"({"req_id":"a","audio_path":"/x.wav","audio_b64":null,"language_code":"fr","detect_language":true,"other":1})");
    EXPECT_EQ(r, (DaemonRequest{"a", "/x.wav", std::nullopt, "fr", true}));

    // Covers blank input, a non-object, broken JSON, a missing req_id and fields of the wrong
    // type.
    for (const char* bad :
         {"", "   ", "[]", "nope", R"({"audio_path":"x"})", R"({"req_id":5})",
          R"({"req_id":"a","audio_path":3})", R"({"req_id":"a","detect_language":"yes"})"}) {
        EXPECT_THROW(daemonRequestFromJson(bad), RequestDecodeError) << bad;
    }
}

}  // namespace
}  // namespace tarvello::asrd
