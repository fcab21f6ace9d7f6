// The outgoing side of the sync store on a real database file: which rows become records, what
// they carry (identities, parents, redaction, no audio paths), revisions and acknowledgements,
// deletions of gone rows, the identity rewrites of `initialize`, and stops between rows.

#include <gtest/gtest.h>

#include "engine/dao/sync_ids.hpp"
#include "services/account/sync/learner_sync_record.hpp"
#include "services/account/sync/tests/sync_fixture.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// Both helpers build a new store on each call, so what one run leaves for the next passes through
// the device's database and not through a store object. The stores are given clock_, and a test
// that needs a later run advances it between calls.
class Outgoing : public SyncTest {
  protected:
    // Collects without acknowledging, like a run whose pushes got lost, so calling it twice shows
    // what is sent again and with which revision. `initialize` comes first because it can rewrite
    // identities, and the records have to carry the final ones.
    QList<LearnerSyncRecord> collect(Device& d, StoreOptions options = {}) {
        auto store = makeStore(d, clock_, std::move(options));
        wait(store->initialize());
        return wait(store->collect());
    }
    // Collects and acknowledges everything, as a run whose pushes all got through.
    void pushAll(Device& d) {
        // One store does all three steps, and acknowledge gets exactly the records that collect
        // returned. A row left unchanged after this gives no record in the next collection.
        auto store = makeStore(d, clock_);
        wait(store->initialize());
        wait(store->acknowledge(wait(store->collect())));
    }
};

TEST(LearnerSyncRecordForm, WireKeysAndTravellingPreferences) {
    // The fingerprint "fp" is missing from the expected text: it serves the local comparison and
    // is not sent. The text is compared whole, so the order of the keys counts as well as their
    // names.
    const LearnerSyncRecord r{"captures", "id-1", "fp", 7, true, SyncJson{{"a", 1}}};
    EXPECT_EQ(r.json().dump(),
              R"({"kind":"captures","syncId":"id-1","revision":7,"deleted":true,"payload":{"a":1}})");

    // A travelling name has to stand at the start of the key and be followed by a dot:
    // "sound_mastery.θ" passes, while the bare "sound_mastery" and "xsound_mastery.a" do not.
    // "settings." is no such prefix as a whole: the proficiency level travels, but the theme and
    // the personal-texts choice stay on the device.
    const std::vector<std::pair<std::string, bool>> keys{{"settings.themeMode", false},
                                                         {"sound_mastery.θ", true},
                                                         {"curriculum_progress.en-US", true},
                                                         {"training.personal_words.v1:x", true},
                                                         {"settings.targetProficiencyLevel.fr-FR", true},
                                                         {"learner_activity.day", true},
                                                         {"sound_mastery", false},
                                                         {"xsound_mastery.a", false},
                                                         {"settings.syncPersonalTexts", false}};
    for (const auto& [key, travels] : keys) EXPECT_EQ(syncPreferenceAllowed(key), travels) << key;
}

TEST(LearnerSyncRecordForm, FingerprintsIgnoreKeyOrderButNotValues) {
    // The first two differ in key order, both at the top and inside the array's object, and must
    // hash alike. The third swaps the array's elements, which is a real change because order in an
    // array has meaning.
    const SyncJson a = SyncJson::parse(R"({"b":[1,{"y":2,"x":"é"}],"a":null})");
    const SyncJson b = SyncJson::parse(R"({"a":null,"b":[1,{"x":"é","y":2}]})");
    const SyncJson c = SyncJson::parse(R"({"a":null,"b":[{"x":"é","y":2},1]})");
    EXPECT_EQ(syncFingerprint(a), syncFingerprint(b));
    EXPECT_NE(syncFingerprint(a), syncFingerprint(c));
    // The deleted flag is part of the record's fingerprint, so marking a row as deleted counts as
    // a change even when its payload stays the same.
    EXPECT_NE(syncRecordFingerprint(a, false), syncRecordFingerprint(a, true));
    EXPECT_EQ(syncFingerprint(SyncJson::array()).size(), 64u);
}

TEST_F(Outgoing, OnlyTravellingPreferencesBecomeRecords) {
    Device& d = device("a");
    d.insert("app_preferences", {{"key", "settings.themeMode"}, {"value_json", "\"dark\""}});
    d.insert("app_preferences", {{"key", "sound_mastery.θ"}});
    const auto records = collect(d);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].kind, "app_preferences");
    // The identity is computed from the key alone, so two devices that hold the same preference
    // arrive at the same record without having exchanged anything.
    EXPECT_EQ(records[0].syncId, stableSyncId("preference:sound_mastery.θ"));
    EXPECT_EQ(records[0].payload["key"], "sound_mastery.θ");
    // The identity travels in the record's own syncId field, so the payload does not repeat it.
    EXPECT_FALSE(records[0].payload.contains("sync_id"));
}

// Per table: whether the record is personal and what it carries with personal texts off.
TEST_F(Outgoing, PersonalRulesAndRedactionPerTable) {
    Device& d = device("a");
    const auto capture = [&d](SyncJson v) { return d.insert("captures", v); };
    const std::int64_t drill = capture({{"capture_mode", "drill"}});
    const std::int64_t shipped =
        capture({{"capture_mode", "script_reading"}, {"source_mode", kShippedScript}});
    // The mode is the same as for the shipped script above; the source "paste-42" is what makes
    // this the learner's own text.
    const std::int64_t own =
        capture({{"capture_mode", "script_reading"}, {"source_mode", "paste-42"}, {"title", "My letter"}});
    // A shipped script is recognised by its id together with the language. The same id under fr-FR
    // matches no shipped text here, so the capture is treated as personal.
    const std::int64_t shippedElsewhere =
        capture({{"capture_mode", "script_reading"}, {"source_mode", kShippedScript}, {"l2_code", "fr-FR"}});
    const std::int64_t ownSession = d.insert("exercise_session", {{"kind", "my_pitch"}});
    const std::int64_t drillSession = d.insert("exercise_session", {{"kind", "sound.drill"}});
    // The kind "sound.drill" alone would not be personal, as drillSession shows. The link to the
    // learner's own capture makes it so.
    const std::int64_t fromOwnCapture =
        d.insert("exercise_session", {{"kind", "sound.drill"}, {"source_capture_id", own}});
    // Records are looked up by identity because their payloads carry no local row number. The
    // tests keep the row number that insert returned and translate it here.
    const auto idOf = [&d](const std::string& table, std::int64_t id) {
        return std::get<std::string>(
            d.value("SELECT sync_id FROM " + table + " WHERE id = ?", {SqlValue(id)}));
    };
    struct Case {
        std::string name;
        std::string table;
        std::int64_t id;
        bool personal;
        SyncJson redacted;  // null: no marker
        // Null skips the check of field values. An object lists the fields to compare, and other
        // fields of the payload are not looked at.
        SyncJson placeholders;
    };
    const std::int64_t entryOfOwn = d.insert("error_entries", {{"capture_id", own}});
    const std::int64_t entryOfShipped = d.insert("error_entries", {{"capture_id", shipped}, {"token", "b"}});
    // With no capture to inherit from, the entry's own capture_mode decides: "drill" is not
    // personal, while the next entry, inserted without that mode, is.
    const std::int64_t looseDrillEntry =
        d.insert("error_entries", {{"capture_mode", "drill"}, {"token", "c"}});
    const std::int64_t looseFreeEntry = d.insert("error_entries", {{"token", "d"}});
    const std::int64_t wordOfOwn = d.insert("word_occurrences", {{"capture_id", own}});
    const std::int64_t drillOfOwn = d.insert("drill_attempts", {{"capture_id", own}});
    const std::int64_t repairOfOwn = d.insert("word_repair_attempts", {{"source_capture_id", own}});
    // An attempt has no capture of its own here; whether it is personal follows from its session,
    // so the two attempts differ in nothing but session_id.
    const std::int64_t attemptOfOwn = d.insert("exercise_attempt", {{"session_id", ownSession}});
    const std::int64_t attemptOfDrill = d.insert("exercise_attempt", {{"session_id", drillSession}});
    const std::vector<Case> cases{
        {"drill capture", "captures", drill, false, nullptr, nullptr},
        {"shipped script reading", "captures", shipped, false, nullptr, nullptr},
        {"own script reading",
         "captures",
         own,
         true,
         {"title", "transcript_json"},
         {{"title", "Practice"}, {"transcript_json", "{}"}}},
        {"shipped id of another language",
         "captures",
         shippedElsewhere,
         true,
         {"title", "transcript_json"},
         nullptr},
        {"free speech", "captures", d.insert("captures"), true, {"title", "transcript_json"}, nullptr},
        {"entry of own capture",
         "error_entries",
         entryOfOwn,
         true,
         {"summary", "details"},
         {{"summary", "Practice feedback"}, {"details", "{}"}}},
        {"entry of shipped capture", "error_entries", entryOfShipped, false, nullptr, nullptr},
        {"drill entry without capture", "error_entries", looseDrillEntry, false, nullptr, nullptr},
        {"free entry without capture",
         "error_entries",
         looseFreeEntry,
         true,
         {"summary", "details"},
         nullptr},
        {"word of own capture travels whole",
         "word_occurrences",
         wordOfOwn,
         true,
         nullptr,
         {{"token", "think"}}},
        {"drill attempt of own capture",
         "drill_attempts",
         drillOfOwn,
         true,
         {"sentence_text"},
         {{"sentence_text", ""}}},
        {"repair of own capture",
         "word_repair_attempts",
         repairOfOwn,
         true,
         {"prompt_text"},
         {{"prompt_text", nullptr}}},
        {"pitch session",
         "exercise_session",
         ownSession,
         true,
         {"word_list_json"},
         {{"word_list_json", nullptr}}},
        {"drill session", "exercise_session", drillSession, false, nullptr, nullptr},
        {"session of own capture", "exercise_session", fromOwnCapture, true, {"word_list_json"}, nullptr},
        {"attempt of pitch session",
         "exercise_attempt",
         attemptOfOwn,
         true,
         {"target", "payload_json"},
         {{"target", nullptr}, {"payload_json", nullptr}}},
        {"attempt of drill session",
         "exercise_attempt",
         attemptOfDrill,
         false,
         nullptr,
         {{"target", "think"}}},
    };
    // The default options leave personal texts off, which the markers and placeholders in the
    // table depend on.
    const auto records = collect(d);
    for (const Case& c : cases) {
        const LearnerSyncRecord* r = findRecord(records, c.table, idOf(c.table, c.id));
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->payload.value("_personal", false), c.personal) << c.name;
        // A payload without the marker reads as null here, which equals the nullptr in the table.
        // The same line therefore checks both the list of redacted fields and its absence.
        EXPECT_EQ(r->payload.value("_redacted", SyncJson()), c.redacted) << c.name;
        if (c.placeholders.is_object())
            for (const auto& [field, value] : c.placeholders.items()) {
                EXPECT_EQ(r->payload[field], value) << c.name;
            }
    }

    // With personal texts on, the same records carry their content and only the marker.
    const auto shared = collect(d, {.personalTexts = true});
    // The own script reading had "Practice" as its title in the first collection. The stored row
    // was never altered, so the real title is there once the option allows it.
    const LearnerSyncRecord* r = findRecord(shared, "captures", idOf("captures", own));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->payload["title"], "My letter");
    EXPECT_EQ(r->payload["_personal"], true);
    EXPECT_FALSE(r->payload.contains("_redacted"));
}

TEST_F(Outgoing, ParentsTravelAsIdentitiesAndAudioPathsNever) {
    Device& d = device("a");
    // Audio paths are hidden at three depths and under three spellings: audioPath at the top,
    // wav_file_path in an array element, RecordingPath in an object within it. The plain "path"
    // key must survive, which shows that removal goes by specific key names and not by any mention
    // of a path.
    const std::int64_t capture = d.insert(
        "captures",
        {{"capture_mode", "drill"},
         {"transcript_json",
          R"({"audioPath":"/a.wav","words":[{"w":"a","wav_file_path":"/b.wav","n":{"RecordingPath":"x","keep":1}}],"path":"ok"})"}});
    const std::int64_t session = d.insert("exercise_session");
    // The root of this JSON is an array, so the removal has to start from arrays as well as
    // objects.
    d.insert("error_entries",
             {{"capture_id", capture}, {"details", R"([{"audio_path":"/c.wav","ipa":"θ"}])"}});
    d.insert("exercise_attempt", {{"session_id", session}, {"payload_json", "not json {"}});
    d.insert("word_occurrences", {{"capture_id", capture}});
    const auto records = collect(d);
    const std::string captureId =
        std::get<std::string>(d.value("SELECT sync_id FROM captures WHERE id = ?", {SqlValue(capture)}));
    const std::string sessionId = std::get<std::string>(
        d.value("SELECT sync_id FROM exercise_session WHERE id = ?", {SqlValue(session)}));
    for (const LearnerSyncRecord& r : records) {
        // Row numbers and file locations mean something on one device only. A parent's number is
        // replaced by the parent's identity, which a receiver can look up in its own tables.
        EXPECT_FALSE(r.payload.contains("id")) << r.kind;
        EXPECT_FALSE(r.payload.contains("audio_path")) << r.kind;
        EXPECT_FALSE(r.payload.contains("synced_at")) << r.kind;
        EXPECT_FALSE(r.payload.contains("capture_id")) << r.kind;
        if (r.kind == "error_entries" || r.kind == "word_occurrences") {
            EXPECT_EQ(r.payload["capture_sync_id"], captureId);
        }
        if (r.kind == "exercise_attempt") {
            EXPECT_EQ(r.payload["session_sync_id"], sessionId);
            EXPECT_FALSE(r.payload.contains("session_id"));
            EXPECT_EQ(r.payload["payload_json"], "not json {");  // undecodable: as stored
        }
        if (r.kind == "captures") {
            // The cleaned text keeps the order of the remaining keys, and the object "n" stays
            // with its other key. A string comparison would fail if the keys were sorted.
            EXPECT_EQ(r.payload["transcript_json"], R"({"words":[{"w":"a","n":{"keep":1}}],"path":"ok"})");
        }
        if (r.kind == "error_entries") {
            EXPECT_EQ(r.payload["details"], R"([{"ipa":"θ"}])");
        }
    }
}

// Revisions and acknowledgements over consecutive runs of one device.
TEST_F(Outgoing, RevisionsFollowChangesAndAcknowledgements) {
    Device& d = device("a");
    const std::int64_t id = d.insert("drill_attempts");
    auto first = collect(d);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].revision, kT0);  // new: now

    // Time passes but the row does not change, so its tracked fingerprint still matches and the
    // revision stays kT0 instead of moving to kT0 + 60,000. Sending a record again must not make
    // it look newer.
    clock_.advance(60'000);
    auto again = collect(d);  // pushed, not acknowledged: the same revision
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].revision, kT0);
    EXPECT_EQ(again[0].fingerprint, first[0].fingerprint);

    pushAll(d);
    EXPECT_TRUE(collect(d).isEmpty());

    clock_.advance(60'000);
    // The statement sets score and nothing else, so the change is noticed through the record's
    // content. The clock now stands at kT0 + 120,000 after two advances.
    d.exec("UPDATE drill_attempts SET score = 99 WHERE id = ?", {SqlValue(id)});
    auto changed = collect(d);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].revision, kT0 + 120'000);  // changed: now, past the old revision + 1

    // A revision ahead of the clock (pulled from a device whose clock runs fast) moves by one.
    d.exec("UPDATE learner_sync_tracking SET revision = ? WHERE kind = 'drill_attempts'",
           {SqlValue(kT0 + 9'000'000)});
    d.exec("UPDATE drill_attempts SET score = 98 WHERE id = ?", {SqlValue(id)});
    auto ahead = collect(d);
    ASSERT_EQ(ahead.size(), 1);
    // The clock's kT0 + 120,000 would be lower than the tracked kT0 + 9,000,000, and a revision
    // must not go down when the row changes.
    EXPECT_EQ(ahead[0].revision, kT0 + 9'000'001);
}

TEST_F(Outgoing, StaleAcknowledgementLeavesTheRecordUnacknowledged) {
    Device& d = device("a");
    const std::int64_t id = d.insert("drill_attempts");
    auto store = makeStore(d, clock_);
    wait(store->initialize());
    const auto batch = wait(store->collect());
    ASSERT_EQ(batch.size(), 1);
    // Between collection and acknowledgement another collection tracked a changed form.
    d.exec("UPDATE drill_attempts SET score = 12 WHERE id = ?", {SqlValue(id)});
    {
        auto other = makeStore(d, clock_);
        ASSERT_EQ(wait(other->collect()).size(), 1);
    }
    // The batch describes the form before the update, while the tracking now holds the form with
    // score 12. Accepting this acknowledgement would mark the new score as sent, and it would
    // never leave the device.
    wait(store->acknowledge(batch));
    EXPECT_TRUE(isNull(d.value("SELECT acked FROM learner_sync_tracking")));
    const auto next = collect(d);
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].payload["score"], 12);
}

TEST_F(Outgoing, GoneRowsGiveDeletionsFromTheirFirstMissingTimeUntilAcknowledged) {
    Device& d = device("a");
    const std::int64_t id = d.insert("drill_attempts");
    // Read before the row is deleted, since afterwards the table can no longer supply it.
    const std::string syncId = std::get<std::string>(d.value("SELECT sync_id FROM drill_attempts"));
    // This run puts the record into the tracking table. Once the row is gone, that entry is what
    // still tells a collection that something is missing.
    pushAll(d);
    d.exec("DELETE FROM drill_attempts WHERE id = ?", {SqlValue(id)});
    clock_.advance(5'000);
    // The row goes at kT0, but the first collection to miss it runs at kT0 + 5,000, and that time
    // is used. The second run, at kT0 + 65,000, must repeat it, or an unacknowledged deletion
    // would keep getting newer.
    const std::int64_t goneAt = kT0 + 5'000;
    for (int run = 0; run < 2; ++run) {
        const auto records = collect(d);
        ASSERT_EQ(records.size(), 1) << run;
        EXPECT_EQ(records[0].syncId, syncId);
        EXPECT_TRUE(records[0].deleted);
        EXPECT_EQ(records[0].payload, (SyncJson{{"deleted_at", goneAt}, {"updated_at", goneAt}})) << run;
        clock_.advance(60'000);
    }
    pushAll(d);
    EXPECT_TRUE(collect(d).isEmpty());
    // A soft-deleted row is an ordinary record with deleted set.
    d.insert("drill_attempts", {{"deleted_at", kT0}});
    const auto soft = collect(d);
    // One record, not two: the acknowledged deletion of the first row is not sent again.
    ASSERT_EQ(soft.size(), 1);
    EXPECT_TRUE(soft[0].deleted);
}

TEST_F(Outgoing, InitializeRewritesKeyedIdentities) {
    Device& d = device("a");
    // The old form of a skill's identity, "skill-state:" plus the skill, which `initialize`
    // replaces by the form starting with "skill:".
    const auto skillState = [](const char* skill) {
        return stableSyncId(std::string("skill-state:") + skill + ":");
    };
    d.insert("skill_states", {{"skill_id", "sound:θ"}, {"sync_id", skillState("sound:θ")}});
    // A later row already holds the identity this one would get: it stays as it is.
    d.insert("skill_states", {{"skill_id", "sound:ð"}, {"sync_id", skillState("sound:ð")}});
    d.insert("skill_states", {{"skill_id", "sound:x"}, {"sync_id", stableSyncId("skill:sound:ð:")}});
    d.insert("app_preferences", {{"key", "kana_progress.a"}, {"sync_id", "legacy-pref"}});
    d.insert("workout_plans", {{"workspace_id", nullptr}, {"day", "2025-10-01"}, {"sync_id", "plan-random"}});
    const std::int64_t session = d.insert("exercise_session");
    const std::string sessionId = std::get<std::string>(
        d.value("SELECT sync_id FROM exercise_session WHERE id = ?", {SqlValue(session)}));
    // The session's row number appears twice, in source_id and inside the event id. Both forms are
    // local, so two devices would name the same reward differently until the number is replaced.
    d.insert("reward_transactions",
             {{"source_type", "practice_session"},
              {"source_id", std::to_string(session)},
              {"source_event_id", "session:" + std::to_string(session) + ":session_done:xp"},
              {"sync_id", "r-old"}});
    auto store = makeStore(d, clock_);
    wait(store->initialize());

    const auto idOf = [&d](const std::string& sql) { return std::get<std::string>(d.value(sql)); };
    EXPECT_EQ(idOf("SELECT sync_id FROM skill_states WHERE skill_id = 'sound:θ'"),
              stableSyncId("skill:sound:θ:"));
    EXPECT_EQ(idOf("SELECT sync_id FROM skill_states WHERE skill_id = 'sound:ð'"), skillState("sound:ð"));
    EXPECT_EQ(idOf("SELECT sync_id FROM app_preferences"), stableSyncId("preference:kana_progress.a"));
    // A missing workspace is written as the word null, so plans without one still get a fixed
    // identity for each day.
    EXPECT_EQ(idOf("SELECT sync_id FROM workout_plans"), stableSyncId("workout-plan:null:2025-10-01"));
    // The row number in the event gives way to "acct:" and the session's identity. The reward's
    // own identity is then computed from this new event, so the event has to be settled first.
    const std::string event = "session:acct:" + sessionId + ":session_done:xp";
    EXPECT_EQ(idOf("SELECT source_event_id FROM reward_transactions"), event);
    EXPECT_EQ(idOf("SELECT sync_id FROM reward_transactions"), stableSyncId("reward:" + event));
    EXPECT_EQ(idOf("SELECT reward_transaction_id FROM reward_transactions"), stableSyncId("reward:" + event));
}

// A run stopped at any row of the reward rewrite leaves every reversal pointing at a row that
// exists, and the next run finishes the work.
TEST_F(Outgoing, RewardRewriteNeverOrphansAReversal) {
    for (int stopAt = 1; stopAt <= 6; ++stopAt) {
        SCOPED_TRACE(stopAt);
        // A device per stopping point, so that each pass starts from rows no earlier pass has
        // rewritten.
        Device& d = device(QStringLiteral("stop-%1").arg(stopAt));
        const std::int64_t plan = d.insert("workout_plans", {{"day", "2025-10-02"}});
        const std::string planId = stableSyncId("workout-plan:null:2025-10-02");  // after its own rewrite
        // The event's middle part, 7, gives way to the identity of the plan that source_id points
        // to. That identity is itself rewritten by `initialize`, so plans have to be done before
        // the rewards that refer to them.
        d.insert("reward_transactions", {{"source_type", "workout_plan"},
                                         {"source_id", std::to_string(plan)},
                                         {"source_event_id", "challenge:7:payout"},
                                         {"sync_id", "grant-old"}});
        d.insert("reward_transactions", {{"source_event_id", "reversal:grant"},
                                         {"reversal_of", "grant-old"},
                                         {"amount", -10},
                                         {"sync_id", "rev-old"}});
        int asked = 0;
        // The answer turns false at question number stopAt: with 1 the first question already
        // stops the run, with 4 three are answered yes. The range moves the stop through the
        // rewrite one question at a time.
        auto stopping = makeStore(d, clock_, {.current = [&asked, stopAt] { return ++asked < stopAt; }});
        wait(stopping->initialize());
        auto finishing = makeStore(d, clock_);
        wait(finishing->initialize());
        const std::string grant = stableSyncId("reward:challenge:acct:" + planId + ":payout");
        // The end state is what gets checked. Had a stop left the grant renamed and the reversal
        // still naming "grant-old", no row would carry that name any more for the second run to
        // follow.
        EXPECT_EQ(std::get<std::string>(d.value("SELECT reward_transaction_id FROM reward_transactions"
                                                " WHERE source_type = 'workout_plan'")),
                  grant);
        EXPECT_EQ(
            std::get<std::string>(d.value("SELECT reversal_of FROM reward_transactions WHERE amount < 0")),
            grant);
    }
}

TEST_F(Outgoing, StoppedCollectionAnswersNothingAndKeepsWhatItTracked) {
    Device& d = device("a");
    for (int i = 0; i < 5; ++i) d.insert("drill_attempts");
    int asked = 0;
    // Questions 1 to 3 are answered yes and the fourth no, so three of the five rows are tracked
    // before the stop. The partial result is dropped, but the tracking already written stays.
    auto store = makeStore(d, clock_, {.current = [&asked] { return ++asked <= 3; }});
    wait(store->initialize());  // asks nothing: no keyed rows
    EXPECT_TRUE(wait(store->collect()).isEmpty());
    EXPECT_EQ(std::get<std::int64_t>(d.value("SELECT COUNT(*) FROM learner_sync_tracking")), 3 - 0);
    EXPECT_EQ(collect(d).size(), 5);  // the next run sends all, the tracked ones with their revisions
}

}  // namespace
}  // namespace tarvello::app
