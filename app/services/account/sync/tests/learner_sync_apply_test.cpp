// The incoming side of the sync store on real database files: two devices kept in step, parents
// first and pending parents (also over a restart), the conflict rules, deletions, kept local
// content under redaction, colliding entries and attempts, malformed pages that roll back, stops,
// own texts, and skill states rebuilt from their evidence.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <random>

#include "engine/dao/sync_ids.hpp"
#include "services/account/sync/learner_sync_record.hpp"
#include "services/account/sync/tests/sync_fixture.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/prefs/preference_store.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// Shared helpers for the tests below. The payload builders give the smallest record the store
// accepts, with times at kT0 so that the revision passed to pulled() decides between versions.
// Revisions aimed at an existing local row lie just above kT0, while rows new to a device make do
// with small ones such as 5.
class Incoming : public SyncTest {
  protected:
    // Builds and initializes a fresh store for each call, so whatever one call hands to the next
    // has gone through the device's database. The result holds the records that could not be
    // written yet. A record that was ignored as older is not among them, so an empty result does
    // not prove that a row changed.
    QList<SyncJson> apply(Device& d, const QList<SyncJson>& records, StoreOptions options = {}) {
        auto store = makeStore(d, clock_, std::move(options));
        wait(store->initialize());
        return wait(store->apply(records));
    }
    // Counts soft-deleted rows too, since a deletion only sets deleted_at. The table name is
    // joined into the SQL as plain text, so pass fixed names only.
    std::int64_t count(Device& d, const std::string& table) {
        return std::get<std::int64_t>(d.value("SELECT COUNT(*) FROM " + table));
    }
    // The score also shifts updated_at, so two drills with different scores differ in both
    // columns.
    SyncJson drill(std::int64_t score) {
        return {{"phoneme", "θ"},           {"started_at", kT0}, {"score", score},
                {"sentence_text", "Think"}, {"created_at", kT0}, {"updated_at", kT0 + score}};
    }
    // Title and transcript are the two fields that the redaction test replaces, and the title is
    // the one that the malformed page leaves out.
    SyncJson capture(const std::string& title) {
        return {{"title", title},
                {"started_at", kT0},
                {"duration_s", 3.5},
                {"transcript_json", R"({"words":[]})"},
                {"capture_mode", "free_speech"},
                {"l2_code", "en-US"},
                {"created_at", kT0},
                {"updated_at", kT0}};
    }
    SyncJson session() {
        return {{"kind", "sound.drill"},
                {"status", "done"},
                {"started_at", kT0},
                {"created_at", kT0},
                {"updated_at", kT0}};
    }
    // The parent is named by its sync id, because local row ids differ between devices. The store
    // has to turn it into the local session_id before it can insert the row, which is why an
    // attempt without its session waits.
    SyncJson attempt(const std::string& sessionId, int seq) {
        return {{"session_sync_id", sessionId},
                {"seq", seq},
                {"status", "done"},
                {"started_at", kT0},
                {"created_at", kT0},
                {"updated_at", kT0}};
    }
};

// A year of practice in miniature on device A, in every synced table, reaches device B through
// shuffled pages; B then has nothing to send and holds the same live rows but for local ids
// (a row deleted on A before it ever travelled is only remembered as gone).
TEST_F(Incoming, TwoDevicesAgreeAfterShuffledPages) {
    Device& a = device("a");
    // Each round makes 11 rows: a capture, three words, an error entry, a drill, a repair, a
    // session, two attempts and a reward. Six rounds give 66, and the single rows after the loop
    // add 8.
    for (int i = 0; i < 6; ++i) {
        const std::int64_t c = a.insert("captures", {{"title", "Take " + std::to_string(i)},
                                                     {"capture_mode", i % 2 ? "drill" : "script_reading"},
                                                     {"source_mode", "paste-" + std::to_string(i)}});
        for (int w = 0; w < 3; ++w)
            a.insert("word_occurrences", {{"capture_id", c}, {"word_index", w}, {"score", 50 + w}});
        a.insert("error_entries", {{"capture_id", c}, {"token", "t" + std::to_string(i)}});
        a.insert("drill_attempts", {{"capture_id", c}});
        a.insert("word_repair_attempts", {{"source_capture_id", c}});
        const std::int64_t s = a.insert("exercise_session", {{"source_capture_id", c}, {"kind", "reading"}});
        a.insert("exercise_attempt", {{"session_id", s}, {"seq", 1}});
        // Deleted before the first collect, so device B hears of this attempt only as a deletion.
        // It still counts as a record on the wire, and the six of them are the missing_at rows
        // expected at the end.
        a.insert("exercise_attempt", {{"session_id", s}, {"seq", 2}, {"deleted_at", kT0}});
        // insert() returns the local id, but the reward must name the session by an id that means
        // the same on both devices, so the sync id is read back here.
        const std::string sessionId = std::get<std::string>(
            a.value("SELECT sync_id FROM exercise_session WHERE id = ?", {SqlValue(s)}));
        a.insert("reward_transactions",
                 {{"source_type", "practice_session"},
                  {"source_id", sessionId},
                  {"source_event_id", "session:acct:" + sessionId + ":session_done:xp"}});
    }
    a.insert("app_preferences", {{"key", "sound_mastery.θ"}});
    // Plans, skill states, economy states and protected days get an id derived from what they
    // describe. Two devices that each make such a row on their own then arrive at the same id
    // instead of two rows.
    a.insert("workout_plans", {{"sync_id", stableSyncId("workout-plan:null:2025-10-08")}});
    a.insert("skill_evidence");
    a.insert("skill_states", {{"sync_id", stableSyncId("skill:sound:θ:")}});
    a.insert("motivation_impressions");
    a.insert("challenges");
    a.insert("economy_language_state", {{"sync_id", stableSyncId("economy:acct::en-US")}});
    a.insert("streak_protected_days", {{"sync_id", stableSyncId("streak:acct::en-US:2025-10-08")}});

    // Personal texts are shared on both sides. Otherwise a private text could arrive as a
    // placeholder, and the comparison of the tables at the end would fail.
    auto sender = makeStore(a, clock_, {.personalTexts = true});
    wait(sender->initialize());
    QList<SyncJson> wire = wireOf(wait(sender->collect()));
    // 6 * 11 + 8 = 74 records. A new synced table or a further insert above must be added to this
    // sum.
    ASSERT_EQ(wire.size(), 6 * 11 + 8);
    // The fixed seed keeps the order the same from run to run with a given standard library, so a
    // failure can be repeated.
    std::mt19937 shuffle(7);
    std::shuffle(wire.begin(), wire.end(), shuffle);

    Device& b = device("b");
    auto receiver = makeStore(b, clock_, {.personalTexts = true});
    wait(receiver->initialize());
    // Pages of 9 over 74 records make nine rounds, and the last one, at 72, holds just two because
    // mid() stops at the end of the list.
    for (qsizetype at = 0; at < wire.size(); at += 9) {
        // The pending records are read back and handed in again with each page. Without this a
        // child whose parent comes in a later page would never be tried again.
        const LearnerSyncState state = wait(receiver->readState());
        wait(receiver->applyPage({state.pending, {}, wire.mid(at, 9), kT0 + at, "cursor"}));
    }
    const LearnerSyncState end = wait(receiver->readState());
    EXPECT_TRUE(end.pending.isEmpty());
    EXPECT_EQ(end.cursorId, "cursor");

    // A new store on the same database shows that the knowledge of what has already travelled is
    // kept in the file and not in the receiver object.
    auto next = makeStore(b, clock_, {.personalTexts = true});
    wait(next->initialize());
    EXPECT_TRUE(wait(next->collect()).isEmpty());
    for (const std::string& table : learnerSyncTables())
        EXPECT_EQ(b.comparable(table), a.comparable(table)) << table;
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM learner_sync_tracking WHERE missing_at IS NOT NULL"),
              SqlValue(std::int64_t{6}));
}

// Whatever the order within a batch, parents are written first and nothing waits.
TEST_F(Incoming, ParentsComeFirstWithinABatch) {
    // Each order names the child before its parent, so writing in the order of arrival would leave
    // a record waiting. The last one also puts an unrelated kind between the two.
    const std::vector<std::vector<std::string>> orders{{"error_entries", "captures"},
                                                       {"exercise_attempt", "exercise_session"},
                                                       {"word_occurrences", "captures"},
                                                       {"exercise_attempt", "captures", "exercise_session"}};
    int n = 0;
    for (const auto& order : orders) {
        // A fresh device for each order, so no parent from an earlier round can help a child.
        Device& d = device(QStringLiteral("order-%1").arg(n++));
        QList<SyncJson> batch;
        for (const std::string& kind : order) {
            if (kind == "captures") batch.push_back(pulled(kind, "cap-1", 5, capture("Mine")));
            if (kind == "exercise_session") batch.push_back(pulled(kind, "ses-1", 5, session()));
            if (kind == "exercise_attempt") batch.push_back(pulled(kind, "att-1", 5, attempt("ses-1", 1)));
            if (kind == "error_entries")
                batch.push_back(pulled(kind, "err-1", 5,
                                       {{"kind", "phoneme"},
                                        {"token", "a"},
                                        {"severity", "low"},
                                        {"summary", "s"},
                                        {"details", "{}"},
                                        {"time_bucket", 1},
                                        {"created_at", kT0},
                                        {"updated_at", kT0},
                                        {"capture_sync_id", "cap-1"}}));
            if (kind == "word_occurrences")
                batch.push_back(pulled(kind, "wo-1", 5,
                                       {{"word_index", 0},
                                        {"l2_code", "en-US"},
                                        {"token", "a"},
                                        {"token_norm", "a"},
                                        {"expected_ipa", "a"},
                                        {"expected_ipa_norm", "a"},
                                        {"capture_started_at", kT0},
                                        {"created_at", kT0},
                                        {"updated_at", kT0},
                                        {"capture_sync_id", "cap-1"}}));
        }
        EXPECT_TRUE(apply(d, batch).isEmpty()) << n;
        for (const std::string& kind : order) EXPECT_EQ(count(d, kind), 1) << kind;
    }
}

TEST_F(Incoming, AnAttemptWaitsForItsSessionAlsoOverARestart) {
    Device& b = device("b");
    {
        // The inner scope ends this store before the device is reopened, so nothing held in memory
        // can carry the waiting record over.
        auto store = makeStore(b, clock_);
        wait(store->initialize());
        const auto waiting = wait(store->applyPage(
            {{}, {}, {pulled("exercise_attempt", "att-1", 5, attempt("ses-1", 1))}, kT0, "c1"}));
        EXPECT_EQ(waiting.size(), 1);
    }
    EXPECT_EQ(count(b, "exercise_attempt"), 0);
    // A waiting record is kept in the pending list alone. It has neither a row nor a tracking row
    // until its parent is there.
    EXPECT_EQ(count(b, "learner_sync_tracking"), 0);
    b.reopen();

    auto store = makeStore(b, clock_);
    wait(store->initialize());
    const LearnerSyncState state = wait(store->readState());
    ASSERT_EQ(state.pending.size(), 1);
    EXPECT_EQ(state.pending[0]["syncId"], "att-1");
    // The pending attempt is handed in together with the page that brings its session, and one
    // call is enough to write both.
    EXPECT_TRUE(wait(store->applyPage(
                         {state.pending, {}, {pulled("exercise_session", "ses-1", 5, session())}, kT0, "c2"}))
                    .isEmpty());
    // The session was inserted on this device, so the attempt must carry the local id given to it
    // here and not the sync id from the wire.
    EXPECT_EQ(b.value("SELECT session_id FROM exercise_attempt"), b.value("SELECT id FROM exercise_session"));
    EXPECT_TRUE(wait(store->readState()).pending.isEmpty());
}

// A pulled drill attempt against the local row of the same identity, by what the tracking row
// says of it.
TEST_F(Incoming, RevisionAndAcknowledgementMatrix) {
    // A pulled record wins if its revision is above the tracked one, or equal to it when the local
    // version was acknowledged. A local change made since the row was tracked beats both: there
    // even 500 against 101 is not applied.
    struct Case {
        const char* name;
        std::int64_t trackedRevision;
        bool acked;
        bool changedHere;
        std::int64_t pulledRevision;
        bool applied;
    };
    const std::vector<Case> cases{
        {"older over tracked", 101, true, false, 100, false},
        {"tie over unacknowledged local", 101, false, false, 101, false},
        {"tie over acknowledged local", 101, true, false, 101, true},
        {"newer over unacknowledged local", 101, false, false, 102, true},
        {"newer over a local change since", 101, true, true, 500, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        Device& d = device(QStringLiteral("m-%1").arg(n++));
        d.insert("drill_attempts", {{"sync_id", "dr-1"}, {"score", 40}});
        auto store = makeStore(d, clock_);
        wait(store->initialize());
        // The tracking row must exist before the updates below, as an UPDATE that matches no row
        // changes nothing and the case would then test something else.
        ASSERT_EQ(wait(store->collect()).size(), 1);
        d.exec("UPDATE learner_sync_tracking SET revision = ?", {SqlValue(c.trackedRevision)});
        // A row counts as acknowledged when acked equals the fingerprint of its content, so
        // copying one to the other stands for a push that was accepted.
        if (c.acked) d.exec("UPDATE learner_sync_tracking SET acked = fingerprint");
        // Only the table is edited, not the tracking row, so the stored fingerprint no longer fits
        // the content. That mismatch is how the store can tell a local change.
        if (c.changedHere) d.exec("UPDATE drill_attempts SET score = 41");
        EXPECT_TRUE(apply(d, {pulled("drill_attempts", "dr-1", c.pulledRevision, drill(77))}).isEmpty());
        // 77 is the pulled score, 40 the one first inserted and 41 the later local edit, so the
        // value tells which version survived.
        EXPECT_EQ(std::get<std::int64_t>(d.value("SELECT score FROM drill_attempts")),
                  c.applied ? 77 : (c.changedHere ? 41 : 40))
            << c.name;
    }
}

TEST_F(Incoming, DeletionsKeepRowsAndRememberMissingOnes) {
    Device& d = device("d");
    d.insert("drill_attempts", {{"sync_id", "dr-1"}});
    // The row stays and takes the revision of the deletion for deleted_at, updated_at and
    // synced_at alike.
    apply(d, {pulled("drill_attempts", "dr-1", kT0 + 9, SyncJson::object(), true)});
    const auto rows = d.rows("SELECT deleted_at, updated_at, synced_at FROM drill_attempts");
    ASSERT_EQ(rows.size(), 1);
    for (const SqlValue& v : rows[0].values()) EXPECT_EQ(v, SqlValue(kT0 + 9));

    // There is no local row dr-2 to mark, so the deletion is kept in the tracking table with its
    // revision, 300, and no row is made up for it.
    apply(d, {pulled("drill_attempts", "dr-2", 300, SyncJson::object(), true)});
    EXPECT_EQ(d.value("SELECT missing_at FROM learner_sync_tracking WHERE sync_id = 'dr-2'"),
              SqlValue(std::int64_t{300}));
    // A version as old as the deletion must not bring the row back, so 300 against 300 is refused
    // and 301 is taken. The first count of 1 is the deleted dr-1, which is still in the table.
    apply(d, {pulled("drill_attempts", "dr-2", 300, drill(5))});
    EXPECT_EQ(count(d, "drill_attempts"), 1);
    apply(d, {pulled("drill_attempts", "dr-2", 301, drill(5))});
    EXPECT_EQ(count(d, "drill_attempts"), 2);
    // Neither comes back as a push.
    auto store = makeStore(d, clock_);
    wait(store->initialize());
    EXPECT_TRUE(wait(store->collect()).isEmpty());
}

TEST_F(Incoming, RedactedContentKeepsWhatTheLearnerHas) {
    // What a sender transmits when it withholds the text: neutral values in the columns, and their
    // names in _redacted so that the receiver does not take them for content.
    SyncJson redacted = capture("Practice");
    redacted["transcript_json"] = "{}";
    redacted["score"] = 99;
    redacted["_personal"] = true;
    redacted["_redacted"] = {"title", "transcript_json"};
    // Personal content in clear. A receiver that does not share personal texts must treat it as if
    // it had come redacted, hence the same placeholders in the expected results.
    SyncJson real = capture("Dear Anna");
    real["_personal"] = true;
    struct Case {
        const char* name;
        bool local;
        bool personalTexts;
        SyncJson payload;
        std::string title;
        std::string transcript;
    };
    // A local title and transcript survive both a redacted record and one this device keeps
    // private. Placeholders are stored only where there is no local take, and the real text only
    // where sharing is on.
    const std::vector<Case> cases{
        {"redacted over a local take", true, true, redacted, "My letter", R"({"words":["mine"]})"},
        {"redacted without a local take", false, true, redacted, "Practice", "{}"},
        {"real content kept private, local take", true, false, real, "My letter", R"({"words":["mine"]})"},
        {"real content kept private, no local take", false, false, real, "Practice", "{}"},
        {"real content shared", false, true, real, "Dear Anna", R"({"words":[]})"},
    };
    int n = 0;
    for (const Case& c : cases) {
        Device& d = device(QStringLiteral("r-%1").arg(n++));
        if (c.local)
            d.insert(
                "captures",
                {{"sync_id", "cap-1"}, {"title", "My letter"}, {"transcript_json", R"({"words":["mine"]})"}});
        apply(d, {pulled("captures", "cap-1", kT0 + 1, c.payload)}, {.personalTexts = c.personalTexts});
        EXPECT_EQ(d.value("SELECT title FROM captures"), SqlValue(c.title)) << c.name;
        EXPECT_EQ(d.value("SELECT transcript_json FROM captures"), SqlValue(c.transcript)) << c.name;
    }
    // A stored placeholder stays marked: a later push of the take names it redacted again.
    Device& d = device("r-1");
    // Without a change the pulled take would not be collected at all. The new score makes it
    // travel, and the title must then still be named as a placeholder, or other devices would take
    // "Practice" for the real one.
    d.exec("UPDATE captures SET score = 12");
    auto store = makeStore(d, clock_, {.personalTexts = true});
    wait(store->initialize());
    const auto records = wait(store->collect());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].payload["_redacted"], (SyncJson{"title", "transcript_json"}));
    EXPECT_EQ(records[0].payload["score"], 12);
}

TEST_F(Incoming, CollidingEntriesAndAttemptsGetPlacesOfTheirOwn) {
    Device& d = device("c");
    // Same kind, token, summary and bucket as the pulled entry below but another sync id, so the
    // two are different entries that want the same place.
    d.insert("error_entries", {{"sync_id", "local-e"},
                               {"kind", "phoneme"},
                               {"token", "a"},
                               {"summary", "s"},
                               {"time_bucket", 20'000}});
    const std::int64_t s = d.insert("exercise_session", {{"sync_id", "ses-1"}});
    d.insert("exercise_attempt", {{"session_id", s}, {"seq", 1}});
    d.insert("exercise_attempt", {{"session_id", s}, {"seq", 2}});
    // The unknown column must be skipped without failing the record, so that a device with a newer
    // table layout can still send to this one.
    const SyncJson entry{{"kind", "phoneme"}, {"token", "a"},      {"severity", "low"},
                         {"summary", "s"},    {"details", "{}"},   {"time_bucket", 20'000},
                         {"created_at", kT0}, {"updated_at", kT0}, {"column_of_tomorrow", 1}};
    EXPECT_TRUE(apply(d, {pulled("error_entries", "far-e", 5, entry),
                          pulled("exercise_attempt", "far-a", 5, attempt("ses-1", 1))})
                    .isEmpty());
    // The entry moves to a bucket taken from its own sync id: the first 12 hex digits of the hash,
    // 48 bits, negated. That fits easily in 64 bits, stays clear of positive buckets such as
    // 20'000, and comes out the same on any device.
    const std::int64_t bucket =
        -static_cast<std::int64_t>(std::stoull(sha256Hex("far-e").substr(0, 12), nullptr, 16));
    EXPECT_EQ(d.value("SELECT time_bucket FROM error_entries WHERE sync_id = 'far-e'"), SqlValue(bucket));
    // The pulled attempt asks for seq 1, but 1 and 2 are taken in this session, so it gets the
    // next free number, 3.
    EXPECT_EQ(d.value("SELECT seq FROM exercise_attempt WHERE sync_id = 'far-a'"), SqlValue(std::int64_t{3}));
}

TEST_F(Incoming, IgnoredAndUnmatchedRecords) {
    Device& d = device("i");
    d.insert("workout_plans",
             {{"sync_id", stableSyncId("workout-plan:null:2025-10-08")}, {"day", "2025-10-08"}});
    SyncJson plan{{"day", "2025-10-08"},      {"l2_code", "en-US"}, {"situation", "daily"},
                  {"plan_json", "{\"x\":1}"}, {"created_at", kT0},  {"updated_at", kT0}};
    apply(
        d,
        {pulled(
             "app_preferences", stableSyncId("preference:settings.themeMode"), 5,
             {{"key", "settings.themeMode"}, {"value_json", "1"}, {"created_at", kT0}, {"updated_at", kT0}}),
         pulled("workout_plans", "plan-random", 5, plan)});
    // The theme is a setting of the device and its key is not synced, unlike the sound_mastery and
    // kana_progress keys in the other tests. The record is dropped rather than kept waiting.
    EXPECT_EQ(count(d, "app_preferences"), 0);
    EXPECT_EQ(count(d, "workout_plans"), 2);  // not the stable plan of that day: no natural key match
    // This record carries the sync id of the local plan, so it updates that row in place and the
    // count stays at 2.
    apply(d, {pulled("workout_plans", stableSyncId("workout-plan:null:2025-10-08"), kT0 + 5, plan)});
    EXPECT_EQ(count(d, "workout_plans"), 2);
    EXPECT_EQ(d.value("SELECT plan_json FROM workout_plans WHERE sync_id = ?",
                      {SqlValue(stableSyncId("workout-plan:null:2025-10-08"))}),
              SqlValue(std::string("{\"x\":1}")));
}

TEST_F(Incoming, RewardSourcesAndNaturalKeysFindLocalRows) {
    Device& d = device("n");
    const std::int64_t challenge = d.insert("challenges", {{"sync_id", "ch-1"}});
    d.insert("app_preferences",
             {{"key", "kana_progress.a"}, {"sync_id", "legacy-pref"}, {"value_json", "1"}});
    // source_id holds a value that means nothing on this device. The challenge is to be found
    // through _source_sync_id, and the local id then replaces what came over the wire.
    const auto reward = [](const std::string& source, const std::string& event) {
        return SyncJson{{"account_id", "acct"},       {"reward_transaction_id", "rt-" + event},
                        {"l2_code", "en-US"},         {"economy_version", 1},
                        {"asset_id", "crystal"},      {"amount", 5},
                        {"reason", "challenge_won"},  {"source_event_id", event},
                        {"source_type", "challenge"}, {"source_id", "elsewhere"},
                        {"created_at", kT0},          {"updated_at", kT0},
                        {"_source_sync_id", source}};
    };
    auto store = makeStore(d, clock_);  // no initialize: the preference keeps its old id
    const auto waiting = wait(store->apply(
        {pulled("reward_transactions", "rw-1", 5, reward("ch-1", "challenge:acct:ch-1:payout")),
         pulled("reward_transactions", "rw-2", 5, reward("ch-gone", "challenge:acct:ch-gone:payout")),
         pulled("app_preferences", stableSyncId("preference:kana_progress.a"), kT0 + 5,
                {{"key", "kana_progress.a"},
                 {"value_json", "2"},
                 {"created_at", kT0},
                 {"updated_at", kT0 + 5}})}));
    // Only the reward whose challenge is not here waits; it does not hold back the others in the
    // same batch.
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0]["syncId"], "rw-2");
    EXPECT_EQ(d.value("SELECT source_id FROM reward_transactions"), SqlValue(std::to_string(challenge)));
    // The local preference has another sync id but the same key, so it is matched by key, updated,
    // and given the stable id. Inserting instead would leave two rows for one key.
    EXPECT_EQ(count(d, "app_preferences"), 1);
    EXPECT_EQ(d.value("SELECT value_json FROM app_preferences"), SqlValue(std::string("2")));
    EXPECT_EQ(d.value("SELECT sync_id FROM app_preferences"),
              SqlValue(stableSyncId("preference:kana_progress.a")));
}

// A malformed or failing record rolls its whole page back, as the file shows after a restart.
TEST_F(Incoming, MalformedPagesLeaveNoRow) {
    SyncJson untitled = capture("x");
    untitled.erase("title");
    SyncJson textRevision = pulled("captures", "cap-3", 5, capture("z"));
    textRevision["revision"] = "5";
    struct Case {
        const char* name;
        SyncJson bad;
        std::string failure;
    };
    // The first three are refused for the shape of the record, while the missing title is caught
    // by the database's own NOT NULL rule. The texts are parts of the expected message, not the
    // whole.
    const std::vector<Case> cases{
        {"unknown kind", pulled("foo", "f-1", 5, SyncJson::object()), "Unsupported sync kind foo"},
        {"revision not a number", textRevision, "numeric revision"},
        {"payload not an object",
         SyncJson{{"kind", "captures"}, {"syncId", "c"}, {"revision", 1}, {"payload", 3}}, "payload object"},
        {"a column the table needs", pulled("captures", "cap-2", 5, untitled), "NOT NULL"},
    };
    int n = 0;
    for (const Case& c : cases) {
        Device& d = device(QStringLiteral("bad-%1").arg(n++));
        auto store = makeStore(d, clock_);
        wait(store->initialize());
        // Two good records share the page with the bad one. They are what would be left behind if
        // the page were not written as a single transaction.
        const std::string failure =
            failureOf(store->applyPage({{},
                                        {},
                                        {pulled("captures", "cap-1", 5, capture("fine")),
                                         pulled("drill_attempts", "dr-1", 5, drill(3)), c.bad},
                                        kT0,
                                        "moved"}));
        EXPECT_NE(failure.find(c.failure), std::string::npos) << c.name << ": " << failure;
        d.reopen();
        EXPECT_EQ(count(d, "captures"), 0) << c.name;
        EXPECT_EQ(count(d, "drill_attempts"), 0) << c.name;
        EXPECT_EQ(count(d, "learner_sync_tracking"), 0) << c.name;
        // The cursor must not reach "moved" either, or the next pull would start after a page that
        // was never stored.
        EXPECT_TRUE(isNull(d.value("SELECT pull_cursor_id FROM sync_state WHERE target_table = 'tvl063'")))
            << c.name;
    }
}

TEST_F(Incoming, AStoppedRunWritesNothing) {
    Device& d = device("s");
    const QList<SyncJson> page{pulled("drill_attempts", "dr-1", 5, drill(1)),
                               pulled("drill_attempts", "dr-2", 5, drill(2))};
    // With current() false from the start, apply() writes nothing and hands both records back as
    // waiting instead of failing.
    EXPECT_EQ(apply(d, page, {.current = [] { return false; }}).size(), 2);
    EXPECT_EQ(count(d, "drill_attempts"), 0);

    int asked = 0;
    // Answers true twice and false from the third question on, so the stop comes after the run has
    // begun. Here applyPage() fails and the transaction is undone, where apply() above just
    // returned the records.
    auto store = makeStore(d, clock_, {.current = [&asked] { return ++asked < 3; }});
    EXPECT_EQ(failureOf(store->applyPage({{}, {}, page, kT0, "moved"})), "Account changed");
    d.reopen();
    EXPECT_EQ(count(d, "drill_attempts"), 0);
}

TEST_F(Incoming, OwnTextsTravelOnlyWhenShared) {
    // Locals go in reverse order, so the passages are released before the preferences and these
    // before the directory that holds their file.
    QTemporaryDir prefsDir;
    PreferenceStore prefs(prefsDir.filePath("prefs.json"));
    auto passages = std::make_shared<PastedPassageStore>(prefs, QString(), clock_);
    const SyncJson passage{
        {"id", "paste-1"}, {"title", "Letter"}, {"text", "Dear Anna"}, {"updatedAt", "2025-10-09T00:00:00Z"}};
    const auto ids = [&passages] {
        std::vector<std::string> out;
        for (const SyncJson& row : wait(passages->syncRows())) out.push_back(row.value("id", std::string()));
        return out;
    };
    Device& d = device("t");
    apply(d, {pulled("passage", "paste-1", 5, passage)}, {.personalTexts = false, .passages = passages});
    EXPECT_TRUE(ids().empty());
    // The same record at the same revision 5 is taken once sharing is on, so the refusal before it
    // must not have been noted as applied.
    apply(d, {pulled("passage", "paste-1", 5, passage)}, {.personalTexts = true, .passages = passages});
    EXPECT_EQ(ids(), std::vector<std::string>{"paste-1"});

    // Applied here, it is not sent back; a new folder is.
    wait(passages->saveFolder(QStringLiteral("Letters")));
    auto store = makeStore(d, clock_, {.personalTexts = true, .passages = passages});
    wait(store->initialize());
    const auto records = wait(store->collect());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].kind, "passage_folder");
    EXPECT_EQ(records[0].payload["name"], "Letters");
    // The folder was collected but never acknowledged, so it is still due. Only the private
    // setting holds it back.
    auto privateStore = makeStore(d, clock_, {.personalTexts = false, .passages = passages});
    EXPECT_TRUE(wait(privateStore->collect()).isEmpty());
}

TEST_F(Incoming, SkillStatesAreRebuiltOnlyWhenTheyDiffer) {
    Device& d = device("k");
    d.insert("skill_evidence", {{"success", 1}});
    d.insert(
        "skill_evidence",
        {{"success", 1}, {"at", kT0 - 3'600'000}, {"session_key", "2025-10-09"}, {"context_key", "read"}});
    auto store = makeStore(d, clock_);
    wait(store->initialize());
    // The return value says whether anything was written: true for the first build, false when the
    // evidence gives what is already stored.
    EXPECT_TRUE(wait(store->rebuildSkillStates()));
    const SqlValue written = d.value("SELECT state FROM skill_states WHERE skill_id = 'sound:θ'");
    EXPECT_FALSE(isNull(written));
    EXPECT_FALSE(wait(store->rebuildSkillStates()));
    // Both evidence rows are successes, so four misses in a row cannot follow from them. The
    // stored state therefore differs whatever was written before, and the rebuild must restore it.
    d.exec("UPDATE skill_states SET state = 'stable', consecutive_misses = 4");
    EXPECT_TRUE(wait(store->rebuildSkillStates()));
    EXPECT_EQ(d.value("SELECT state FROM skill_states"), written);
}

}  // namespace
}  // namespace tarvello::app
