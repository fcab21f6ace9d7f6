// The one column table of the learner database: every table, its columns in declaration order
// (SQL name, field name, SQL type, constraint text) and its table constraint. The CREATE TABLE
// statements, row records, companions and integrity checks are all generated from it.
#pragma once

// TV_DB_TABLES(T): T(sql name, accessor, table type, row record, companion, rowid slot, table constraint)
#define TV_DB_TABLES(T)                                                                                      \
    T(captures, captures, Captures, CapturesRow, CapturesCompanion, NO_ROWID, "")                            \
    T(error_entries, errorEntries, ErrorEntries, ErrorEntriesRow, ErrorEntriesCompanion, NO_ROWID,           \
      "UNIQUE(kind, token, summary, time_bucket)")                                                           \
    T(drill_attempts, drillAttempts, DrillAttempts, DrillAttemptsRow, DrillAttemptsCompanion, NO_ROWID, "")  \
    T(usage_events, usageEvents, UsageEvents, UsageEvent, UsageEventsCompanion, NO_ROWID, "")                \
    T(app_preferences, appPreferences, AppPreferences, AppPreference, AppPreferencesCompanion, ROWID, "")    \
    T(word_occurrences, wordOccurrences, WordOccurrences, WordOccurrencesRow, WordOccurrencesCompanion,      \
      NO_ROWID, "UNIQUE(capture_id, word_index)")                                                            \
    T(word_repair_attempts, wordRepairAttempts, WordRepairAttempts, WordRepairAttemptsRow,                   \
      WordRepairAttemptsCompanion, NO_ROWID, "")                                                             \
    T(coaching_cache, coachingCache, CoachingCache, CoachingCacheData, CoachingCacheCompanion, ROWID,        \
      "PRIMARY KEY(l2_code, l1_code, reader_code, token_norm, expected_ipa_norm, target_phone, source, "     \
      "content_version)")                                                                                    \
    T(exercise_session, exerciseSession, ExerciseSession, ExerciseSessionData, ExerciseSessionCompanion,     \
      NO_ROWID, "")                                                                                          \
    T(exercise_attempt, exerciseAttempt, ExerciseAttempt, ExerciseAttemptData, ExerciseAttemptCompanion,     \
      NO_ROWID, "")                                                                                          \
    T(sync_state, syncState, SyncState, SyncStateData, SyncStateCompanion, ROWID, "")                        \
    T(workout_plans, workoutPlans, WorkoutPlans, WorkoutPlansRow, WorkoutPlansCompanion, NO_ROWID, "")       \
    T(skill_evidence, skillEvidence, SkillEvidenceTable, SkillEvidenceData, SkillEvidenceCompanion,          \
      NO_ROWID, "")                                                                                          \
    T(skill_states, skillStates, SkillStates, SkillState, SkillStatesCompanion, NO_ROWID,                    \
      "UNIQUE(skill_id, workspace_id)")                                                                      \
    T(motivation_impressions, motivationImpressions, MotivationImpressions, MotivationImpression,            \
      MotivationImpressionsCompanion, NO_ROWID, "")                                                          \
    T(reward_transactions, rewardTransactions, RewardTransactions, RewardTransaction,                        \
      RewardTransactionsCompanion, NO_ROWID, "")                                                             \
    T(challenges, challenges, Challenges, ChallengeEntry, ChallengesCompanion, NO_ROWID, "")                 \
    T(economy_language_state, economyLanguageState, EconomyLanguageState, EconomyLanguageStateData,          \
      EconomyLanguageStateCompanion, NO_ROWID, "UNIQUE(account_id, workspace_id, l2_code)")                  \
    T(streak_protected_days, streakProtectedDays, StreakProtectedDays, StreakProtectedDay,                   \
      StreakProtectedDaysCompanion, NO_ROWID, "UNIQUE(account_id, workspace_id, l2_code, local_day)")        \
    T(error_word_days, errorWordDays, ErrorWordDays, ErrorWordDaysRow, ErrorWordDaysCompanion, NO_ROWID, "") \
    T(capture_slots, captureSlots, CaptureSlots, CaptureSlotsRow, CaptureSlotsCompanion, NO_ROWID, "")

// Deleting a row here reaches into other tables once foreign keys are on: its word_occurrences go
// with it, while error_entries, drill_attempts, word_repair_attempts and exercise_session keep
// their rows and lose the link. Setting deleted_at is an UPDATE, so it sets off none of this.
// INSERT OR REPLACE on an existing sync_id deletes the old row first, with the same effects,
// whereas ON CONFLICT DO UPDATE keeps the row and its id. capture_slots is derived from these
// rows: a take started at 2,000,000 ms falls in slot 2, since 2,000,000 / 900,000 is 2.22.
#define TV_DB_COLUMNS_captures(C)                                        \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")             \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                          \
    C(title, title, Text, "NOT NULL")                                    \
    C(started_at, startedAt, Integer, "NOT NULL")                        \
    C(duration_s, durationS, Real, "NOT NULL")                           \
    C(score, score, Integer, "")                                         \
    C(audio_path, audioPath, Text, "")                                   \
    C(transcript_json, transcriptJson, Text, "NOT NULL")                 \
    C(workspace_id, workspaceId, Text, "")                               \
    C(l1_code, l1Code, Text, "")                                         \
    C(l2_code, l2Code, Text, "")                                         \
    C(capture_mode, captureMode, Text, "NOT NULL DEFAULT 'free_speech'") \
    C(source_mode, sourceMode, Text, "")                                 \
    C(created_at, createdAt, Integer, "NOT NULL")                        \
    C(updated_at, updatedAt, Integer, "NOT NULL")                        \
    C(deleted_at, deletedAt, Integer, "")                                \
    C(synced_at, syncedAt, Integer, "")

// The table constraint allows one row per kind, token, summary and time_bucket. Workspace and
// language are not in that key, and a soft-deleted row still occupies it, so a repeat has to
// update the row found there, for example by raising count from its default of 1. error_word_days
// groups these rows by created_at: 200,000,000 ms / 86,400,000 is 2.31, hence day 2.
// target_notation_stamp is nullable and stands last, which is where SQLite puts a column added by
// ALTER TABLE, so an upgraded table and a new one can share the same column order.
#define TV_DB_COLUMNS_error_entries(C)                                             \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")                       \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                                    \
    C(kind, kind, Text, "NOT NULL")                                                \
    C(token, token, Text, "NOT NULL")                                              \
    C(severity, severity, Text, "NOT NULL")                                        \
    C(summary, summary, Text, "NOT NULL")                                          \
    C(audio_path, audioPath, Text, "")                                             \
    C(capture_id, captureId, Integer, "REFERENCES captures(id)ON DELETE SET NULL") \
    C(workspace_id, workspaceId, Text, "")                                         \
    C(l1_code, l1Code, Text, "")                                                   \
    C(l2_code, l2Code, Text, "")                                                   \
    C(capture_mode, captureMode, Text, "NOT NULL DEFAULT 'free_speech'")           \
    C(source_mode, sourceMode, Text, "")                                           \
    C(grammar_provider, grammarProvider, Text, "")                                 \
    C(grammar_confidence, grammarConfidence, Real, "")                             \
    C(details, details, Text, "NOT NULL")                                          \
    C(count, count, Integer, "NOT NULL DEFAULT 1")                                 \
    C(time_bucket, timeBucket, Integer, "NOT NULL")                                \
    C(created_at, createdAt, Integer, "NOT NULL")                                  \
    C(updated_at, updatedAt, Integer, "NOT NULL")                                  \
    C(deleted_at, deletedAt, Integer, "")                                          \
    C(synced_at, syncedAt, Integer, "")                                            \
    C(target_notation_stamp, targetNotationStamp, Text, "")

// capture_id has to stay nullable, because ON DELETE SET NULL writes NULL into it when the capture
// is removed; with NOT NULL the delete of the capture would fail instead. The attempt then lives
// on with its own phoneme, sentence_text and score, so a reader must not expect to find a capture
// for each attempt. A NULL score is not a zero: AVG over 80, NULL and 60 gives 70, because SQLite
// leaves the NULL out. audio_path is plain text to the database, so deleting the row does not
// touch a file it names.
#define TV_DB_COLUMNS_drill_attempts(C)                                            \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")                       \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                                    \
    C(phoneme, phoneme, Text, "NOT NULL")                                          \
    C(started_at, startedAt, Integer, "NOT NULL")                                  \
    C(score, score, Integer, "")                                                   \
    C(sentence_text, sentenceText, Text, "NOT NULL")                               \
    C(audio_path, audioPath, Text, "")                                             \
    C(capture_id, captureId, Integer, "REFERENCES captures(id)ON DELETE SET NULL") \
    C(created_at, createdAt, Integer, "NOT NULL")                                  \
    C(updated_at, updatedAt, Integer, "NOT NULL")                                  \
    C(deleted_at, deletedAt, Integer, "")                                          \
    C(synced_at, syncedAt, Integer, "")

// An insert must bring its own sync_id, event_kind, at, app_version and both row times, since none
// of them has a default and all are NOT NULL. Because sync_id is UNIQUE, storing the same event
// twice under one sync_id is refused rather than counted twice. payload_json may be NULL, so a
// reader has to test for that before parsing. Rows whose synced_at was never set are found with IS
// NULL; a comparison such as synced_at < updated_at yields NULL for them and silently drops them
// from the result.
#define TV_DB_COLUMNS_usage_events(C)                        \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT") \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")              \
    C(event_kind, eventKind, Text, "NOT NULL")               \
    C(at, at, Integer, "NOT NULL")                           \
    C(app_version, appVersion, Text, "NOT NULL")             \
    C(payload_json, payloadJson, Text, "")                   \
    C(created_at, createdAt, Integer, "NOT NULL")            \
    C(updated_at, updatedAt, Integer, "NOT NULL")            \
    C(deleted_at, deletedAt, Integer, "")                    \
    C(synced_at, syncedAt, Integer, "")

// The preference name is the primary key, so there is no numeric id and one name has one row. NOT
// NULL is spelled out because SQLite otherwise accepts NULL in a text primary key. An insert can
// collide on key or on sync_id, so an upsert by name must use key as its conflict target; a clash
// on sync_id alone would still be an error. A soft-deleted preference keeps its name taken, which
// means that setting it again has to update that row and clear deleted_at, not insert a second
// one.
#define TV_DB_COLUMNS_app_preferences(C)          \
    C(key, key, Text, "NOT NULL PRIMARY KEY")     \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")   \
    C(value_json, valueJson, Text, "NOT NULL")    \
    C(created_at, createdAt, Integer, "NOT NULL") \
    C(updated_at, updatedAt, Integer, "NOT NULL") \
    C(deleted_at, deletedAt, Integer, "")         \
    C(synced_at, syncedAt, Integer, "")

// Rows belong to their capture: capture_id is NOT NULL and cascades, so they vanish with it, but
// only on connections where foreign keys are on, which openingStep sets. UNIQUE(capture_id,
// word_index) gives each position in a capture one row; analysing capture 7 again cannot add
// another row for word 0, it must update or first remove the old one. Soft-deleting the capture
// leaves these rows as they are, so they need their own deleted_at. capture_started_at repeats the
// capture's start and has to be changed along with it, as no foreign key keeps the two equal.
#define TV_DB_COLUMNS_word_occurrences(C)                                                  \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")                               \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                                            \
    C(workspace_id, workspaceId, Text, "")                                                 \
    C(capture_id, captureId, Integer, "NOT NULL REFERENCES captures(id)ON DELETE CASCADE") \
    C(word_index, wordIndex, Integer, "NOT NULL")                                          \
    C(l1_code, l1Code, Text, "")                                                           \
    C(l2_code, l2Code, Text, "NOT NULL")                                                   \
    C(token, token, Text, "NOT NULL")                                                      \
    C(token_norm, tokenNorm, Text, "NOT NULL")                                             \
    C(expected_ipa, expectedIpa, Text, "NOT NULL")                                         \
    C(expected_ipa_norm, expectedIpaNorm, Text, "NOT NULL")                                \
    C(actual_ipa, actualIpa, Text, "")                                                     \
    C(score, score, Integer, "")                                                           \
    C(start_ms, startMs, Integer, "")                                                      \
    C(end_ms, endMs, Integer, "")                                                          \
    C(has_accent_error, hasAccentError, Integer, "NOT NULL DEFAULT 0")                     \
    C(has_stress_error, hasStressError, Integer, "NOT NULL DEFAULT 0")                     \
    C(failed_phonemes_json, failedPhonemesJson, Text, "NOT NULL DEFAULT '[]'")             \
    C(capture_started_at, captureStartedAt, Integer, "NOT NULL")                           \
    C(created_at, createdAt, Integer, "NOT NULL")                                          \
    C(updated_at, updatedAt, Integer, "NOT NULL")                                          \
    C(deleted_at, deletedAt, Integer, "")                                                  \
    C(synced_at, syncedAt, Integer, "")                                                    \
    C(target_notation_stamp, targetNotationStamp, Text, "")

// session_id is text without a REFERENCES clause, unlike the integer session_id of
// exercise_attempt, so SQLite neither checks it nor deletes attempts along with a session.
// Removing the source capture clears only source_capture_id; source_word_index, source_start_ms
// and source_end_ms keep their values and then point into nothing, so test the capture id before
// using them. Attempt numbers are not unique per session: two rows with number 2 are both
// accepted. The JSON defaults '{}' and '[]' apply when a column is left out of the insert, while
// an explicit NULL is still rejected.
#define TV_DB_COLUMNS_word_repair_attempts(C)                                                   \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")                                    \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                                                 \
    C(session_id, sessionId, Text, "NOT NULL")                                                  \
    C(workspace_id, workspaceId, Text, "")                                                      \
    C(l1_code, l1Code, Text, "")                                                                \
    C(l2_code, l2Code, Text, "NOT NULL")                                                        \
    C(token, token, Text, "NOT NULL")                                                           \
    C(expected_ipa, expectedIpa, Text, "NOT NULL")                                              \
    C(actual_ipa_before, actualIpaBefore, Text, "")                                             \
    C(analyzed_actual_ipa, analyzedActualIpa, Text, "")                                         \
    C(source_capture_id, sourceCaptureId, Integer, "REFERENCES captures(id)ON DELETE SET NULL") \
    C(source_word_index, sourceWordIndex, Integer, "")                                          \
    C(source_start_ms, sourceStartMs, Integer, "")                                              \
    C(source_end_ms, sourceEndMs, Integer, "")                                                  \
    C(entry_point, entryPoint, Text, "NOT NULL")                                                \
    C(attempt_number, attemptNumber, Integer, "NOT NULL")                                       \
    C(status, status, Text, "NOT NULL")                                                         \
    C(score, score, Integer, "")                                                                \
    C(target_phoneme_scores, targetPhonemeScores, Text, "NOT NULL DEFAULT '{}'")                \
    C(phoneme_alignments_json, phonemeAlignmentsJson, Text, "NOT NULL DEFAULT '[]'")            \
    C(audio_path, audioPath, Text, "")                                                          \
    C(prompt_text, promptText, Text, "")                                                        \
    C(created_at, createdAt, Integer, "NOT NULL")                                               \
    C(updated_at, updatedAt, Integer, "NOT NULL")                                               \
    C(deleted_at, deletedAt, Integer, "")                                                       \
    C(synced_at, syncedAt, Integer, "")

// The primary key spans eight columns, everything except content_json and created_at, so a lookup
// must supply all eight to be sure of at most one row. Each key column is NOT NULL because SQLite
// treats NULLs in such a key as different from each other, and two entries for the same word would
// then both be stored. content_version is part of the key: raising it from 1 to 2 adds a row
// beside the old one, which stays until something deletes it. There is no sync_id, updated_at or
// deleted_at, so code written for those columns cannot handle this table.
#define TV_DB_COLUMNS_coaching_cache(C)                               \
    C(l2_code, l2Code, Text, "NOT NULL")                              \
    C(l1_code, l1Code, Text, "NOT NULL DEFAULT ''")                   \
    C(reader_code, readerCode, Text, "NOT NULL DEFAULT ''")           \
    C(token_norm, tokenNorm, Text, "NOT NULL")                        \
    C(expected_ipa_norm, expectedIpaNorm, Text, "NOT NULL")           \
    C(target_phone, targetPhone, Text, "NOT NULL")                    \
    C(source, source, Text, "NOT NULL")                               \
    C(content_json, contentJson, Text, "NOT NULL")                    \
    C(content_version, contentVersion, Integer, "NOT NULL DEFAULT 0") \
    C(created_at, createdAt, Integer, "NOT NULL")

// Deleting a session removes its exercise_attempt rows by cascade, while deleting the capture it
// came from only clears source_capture_id. Deleting a capture therefore never takes the attempts
// with it. done_count starts at 0, so done_count + 1 works on a new row; planned_count may be
// NULL, and done_count / planned_count is then NULL rather than an error. Both are integers, so
// SQLite also divides 3 / 4 to 0 unless one side is cast to a real. done_count is a stored number,
// to be written together with the attempts it stands for.
#define TV_DB_COLUMNS_exercise_session(C)                                                       \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")                                    \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                                                 \
    C(kind, kind, Text, "NOT NULL")                                                             \
    C(status, status, Text, "NOT NULL")                                                         \
    C(started_at, startedAt, Integer, "NOT NULL")                                               \
    C(ended_at, endedAt, Integer, "")                                                           \
    C(workspace_id, workspaceId, Text, "")                                                      \
    C(l1_code, l1Code, Text, "")                                                                \
    C(l2_code, l2Code, Text, "")                                                                \
    C(planned_count, plannedCount, Integer, "")                                                 \
    C(done_count, doneCount, Integer, "NOT NULL DEFAULT 0")                                     \
    C(word_list_json, wordListJson, Text, "")                                                   \
    C(source_capture_id, sourceCaptureId, Integer, "REFERENCES captures(id)ON DELETE SET NULL") \
    C(created_at, createdAt, Integer, "NOT NULL")                                               \
    C(updated_at, updatedAt, Integer, "NOT NULL")                                               \
    C(deleted_at, deletedAt, Integer, "")                                                       \
    C(synced_at, syncedAt, Integer, "")

// The parent session must be in the table before its first attempt is inserted, as session_id is
// NOT NULL and checked against exercise_session(id). It refers to that table's local integer id,
// not to its sync_id, so a row carried over from another database file needs the id looked up
// again. redo_n is 0 when the insert leaves it out. No constraint covers session_id, seq and
// redo_n: the pairs (3, 0) and (3, 1) are separate rows, but a second (3, 0) is accepted too, so
// whoever writes the rows has to keep the numbering distinct.
#define TV_DB_COLUMNS_exercise_attempt(C)                                                          \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")                                       \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                                                    \
    C(session_id, sessionId, Integer, "NOT NULL REFERENCES exercise_session(id)ON DELETE CASCADE") \
    C(seq, seq, Integer, "NOT NULL")                                                               \
    C(redo_n, redoN, Integer, "NOT NULL DEFAULT 0")                                                \
    C(target, target, Text, "")                                                                    \
    C(expected_ipa, expectedIpa, Text, "")                                                         \
    C(actual_ipa, actualIpa, Text, "")                                                             \
    C(score, score, Integer, "")                                                                   \
    C(status, status, Text, "NOT NULL")                                                            \
    C(payload_json, payloadJson, Text, "")                                                         \
    C(started_at, startedAt, Integer, "NOT NULL")                                                  \
    C(ended_at, endedAt, Integer, "")                                                              \
    C(created_at, createdAt, Integer, "NOT NULL")                                                  \
    C(updated_at, updatedAt, Integer, "NOT NULL")                                                  \
    C(deleted_at, deletedAt, Integer, "")                                                          \
    C(synced_at, syncedAt, Integer, "")

// One row per target_table, which is the primary key and the only column that must be given; the
// others may all be NULL in a new row. NULL is not zero in comparisons: retry_at <= now is neither
// true nor false for a row without a retry time, so a query that wants such rows has to add OR
// retry_at IS NULL. The same holds for the cursor columns, where NULL must be handled before any
// comparison. The table has no sync_id, row times or deleted_at of its own, and must be kept out
// of code that loops over those columns.
#define TV_DB_COLUMNS_sync_state(C)                            \
    C(target_table, targetTable, Text, "NOT NULL PRIMARY KEY") \
    C(last_pushed_at, lastPushedAt, Integer, "")               \
    C(last_attempt_at, lastAttemptAt, Integer, "")             \
    C(last_error, lastError, Text, "")                         \
    C(pull_cursor_at, pullCursorAt, Integer, "")               \
    C(pull_cursor_id, pullCursorId, Text, "")                  \
    C(pending_parent_json, pendingParentJson, Text, "")        \
    C(retry_at, retryAt, Integer, "")

// Only sync_id is unique besides the id, so the database accepts several plans for the same day,
// workspace and language, and a reader that wants one must choose by an explicit order. day is
// text, unlike the integer day of error_word_days, and compares character by character: a range
// over it follows the calendar only while the strings have a fixed width and run from year to day.
// active_seconds is NOT NULL with default 0 so that adding to it works from the start; 0 + 30 is
// 30, where NULL + 30 would stay NULL.
#define TV_DB_COLUMNS_workout_plans(C)                                      \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")                \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                             \
    C(day, day, Text, "NOT NULL")                                           \
    C(workspace_id, workspaceId, Text, "")                                  \
    C(l2_code, l2Code, Text, "NOT NULL")                                    \
    C(situation, situation, Text, "NOT NULL")                               \
    C(status, status, Text, "NOT NULL DEFAULT 'ready'")                     \
    C(plan_json, planJson, Text, "NOT NULL")                                \
    C(done_block_ids_json, doneBlockIdsJson, Text, "NOT NULL DEFAULT '[]'") \
    C(active_seconds, activeSeconds, Integer, "NOT NULL DEFAULT 0")         \
    C(started_at, startedAt, Integer, "")                                   \
    C(completed_at, completedAt, Integer, "")                               \
    C(created_at, createdAt, Integer, "NOT NULL")                           \
    C(updated_at, updatedAt, Integer, "NOT NULL")                           \
    C(deleted_at, deletedAt, Integer, "")                                   \
    C(synced_at, syncedAt, Integer, "")

// Several rows may exist for one skill, since only sync_id must differ; storing one observation
// twice under two sync_ids leaves two pieces of evidence. workspace_id may be NULL here but not in
// skill_states, so a join on workspace_id with = finds no partner for the NULL rows; map NULL to
// the default used there first. success has no default and must be stated on each insert, while
// delayed_check falls back to 0. Both are plain integers without a CHECK, so the writer has to
// keep them to the values its readers test for.
#define TV_DB_COLUMNS_skill_evidence(C)                           \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")      \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                   \
    C(skill_id, skillId, Text, "NOT NULL")                        \
    C(workspace_id, workspaceId, Text, "")                        \
    C(l2_code, l2Code, Text, "NOT NULL")                          \
    C(at, at, Integer, "NOT NULL")                                \
    C(confidence, confidence, Text, "NOT NULL")                   \
    C(success, success, Integer, "NOT NULL")                      \
    C(context_key, contextKey, Text, "NOT NULL")                  \
    C(session_key, sessionKey, Text, "NOT NULL")                  \
    C(delayed_check, delayedCheck, Integer, "NOT NULL DEFAULT 0") \
    C(source, source, Text, "NOT NULL")                           \
    C(created_at, createdAt, Integer, "NOT NULL")                 \
    C(updated_at, updatedAt, Integer, "NOT NULL")                 \
    C(deleted_at, deletedAt, Integer, "")                         \
    C(synced_at, syncedAt, Integer, "")

// UNIQUE(skill_id, workspace_id) allows one state per skill and workspace. workspace_id is NOT
// NULL with a default because SQLite never sees two NULLs as equal in a UNIQUE constraint, and a
// skill without a workspace could then get a second row. l2_code is stored but not in the key, so
// the same skill_id in the same workspace cannot have one row for each language. An upsert has to
// name both key columns as its conflict target. The counters start at 0, but policy_version has no
// default and must come with each new row.
#define TV_DB_COLUMNS_skill_states(C)                                       \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")                \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                             \
    C(skill_id, skillId, Text, "NOT NULL")                                  \
    C(workspace_id, workspaceId, Text, "NOT NULL DEFAULT ''")               \
    C(l2_code, l2Code, Text, "NOT NULL")                                    \
    C(state, state, Text, "NOT NULL")                                       \
    C(refresh_due, refreshDue, Integer, "NOT NULL DEFAULT 0")               \
    C(trusted_sessions, trustedSessions, Integer, "NOT NULL DEFAULT 0")     \
    C(trusted_contexts, trustedContexts, Integer, "NOT NULL DEFAULT 0")     \
    C(consecutive_misses, consecutiveMisses, Integer, "NOT NULL DEFAULT 0") \
    C(last_trusted_at, lastTrustedAt, Integer, "")                          \
    C(policy_version, policyVersion, Integer, "NOT NULL")                   \
    C(created_at, createdAt, Integer, "NOT NULL")                           \
    C(updated_at, updatedAt, Integer, "NOT NULL")                           \
    C(deleted_at, deletedAt, Integer, "")                                   \
    C(synced_at, syncedAt, Integer, "")

// action_taken is NULL until a value is written, and that matters in filters: action_taken <> 'x'
// leaves out the rows with NULL, so counting impressions without a given action needs IS NOT 'x'
// or a separate NULL test. Several rows may share an intent_id and surface, as only sync_id is
// unique. There are no workspace or language columns, so these rows cannot be split by either from
// this table alone. at and created_at are separate required values, and an insert that gives only
// one of them fails.
#define TV_DB_COLUMNS_motivation_impressions(C)              \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT") \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")              \
    C(intent_id, intentId, Text, "NOT NULL")                 \
    C(surface, surface, Text, "NOT NULL")                    \
    C(at, at, Integer, "NOT NULL")                           \
    C(action_taken, actionTaken, Text, "")                   \
    C(created_at, createdAt, Integer, "NOT NULL")            \
    C(updated_at, updatedAt, Integer, "NOT NULL")            \
    C(deleted_at, deletedAt, Integer, "")                    \
    C(synced_at, syncedAt, Integer, "")

// source_event_id is UNIQUE, which lets one event be booked once: if event e1 has added 10, a
// second insert for e1 is refused and the sum stays 10. A soft-deleted row still holds its event.
// A reversal is a row like any other, so it needs a source_event_id and reward_transaction_id of
// its own; reversal_of has no REFERENCES clause and is not checked. INSERT OR IGNORE also swallows
// clashes on sync_id and reward_transaction_id as well as missing NOT NULL values, so check
// whether a row was added. SUM(amount) over no rows is NULL, not 0.
#define TV_DB_COLUMNS_reward_transactions(C)                               \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")               \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                            \
    C(reward_transaction_id, rewardTransactionId, Text, "NOT NULL UNIQUE") \
    C(account_id, accountId, Text, "NOT NULL")                             \
    C(workspace_id, workspaceId, Text, "")                                 \
    C(l2_code, l2Code, Text, "NOT NULL")                                   \
    C(economy_version, economyVersion, Integer, "NOT NULL")                \
    C(asset_id, assetId, Text, "NOT NULL")                                 \
    C(amount, amount, Integer, "NOT NULL")                                 \
    C(reason, reason, Text, "NOT NULL")                                    \
    C(source_event_id, sourceEventId, Text, "NOT NULL UNIQUE")             \
    C(source_type, sourceType, Text, "NOT NULL")                           \
    C(source_id, sourceId, Text, "NOT NULL")                               \
    C(created_at, createdAt, Integer, "NOT NULL")                          \
    C(updated_at, updatedAt, Integer, "NOT NULL")                          \
    C(reversal_of, reversalOf, Text, "")                                   \
    C(deleted_at, deletedAt, Integer, "")                                  \
    C(synced_at, syncedAt, Integer, "")

// target, stake and ends_at must be set on creation, while progress and payout start at 0. A
// payout of 0 therefore does not tell an open challenge from one settled with nothing; settled_at,
// NULL until written, does. state and settled_at are independent columns, so both belong in the
// same UPDATE, or a reader can see one without the other. Nothing in the table limits how many
// challenges a workspace and language may have at once, nor requires ends_at to lie after
// started_at; such limits rest with the code that inserts.
#define TV_DB_COLUMNS_challenges(C)                          \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT") \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")              \
    C(workspace_id, workspaceId, Text, "")                   \
    C(l2_code, l2Code, Text, "NOT NULL")                     \
    C(kind, kind, Text, "NOT NULL")                          \
    C(target, target, Integer, "NOT NULL")                   \
    C(stake, stake, Integer, "NOT NULL")                     \
    C(progress, progress, Integer, "NOT NULL DEFAULT 0")     \
    C(payout, payout, Integer, "NOT NULL DEFAULT 0")         \
    C(state, state, Text, "NOT NULL")                        \
    C(started_at, startedAt, Integer, "NOT NULL")            \
    C(ends_at, endsAt, Integer, "NOT NULL")                  \
    C(settled_at, settledAt, Integer, "")                    \
    C(created_at, createdAt, Integer, "NOT NULL")            \
    C(updated_at, updatedAt, Integer, "NOT NULL")            \
    C(deleted_at, deletedAt, Integer, "")                    \
    C(synced_at, syncedAt, Integer, "")

// One row per account, workspace and target language, held by the table constraint; workspace_id
// is NOT NULL with a default so that this also works without a workspace. A row with a new sync_id
// is still refused when its account, workspace and language are already present, so an upsert by
// sync_id alone does not cover that case. shields_owned and shields_equipped are two separate
// numbers with no CHECK between them: an update that lowers owned from 2 to 1 leaves equipped at 2
// unless it changes both. equipped_since_day and equipped_frame_id may be NULL.
#define TV_DB_COLUMNS_economy_language_state(C)                         \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")            \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                         \
    C(account_id, accountId, Text, "NOT NULL")                          \
    C(workspace_id, workspaceId, Text, "NOT NULL DEFAULT ''")           \
    C(l2_code, l2Code, Text, "NOT NULL")                                \
    C(shields_owned, shieldsOwned, Integer, "NOT NULL DEFAULT 0")       \
    C(shields_equipped, shieldsEquipped, Integer, "NOT NULL DEFAULT 0") \
    C(equipped_since_day, equippedSinceDay, Text, "")                   \
    C(equipped_frame_id, equippedFrameId, Text, "")                     \
    C(created_at, createdAt, Integer, "NOT NULL")                       \
    C(updated_at, updatedAt, Integer, "NOT NULL")                       \
    C(deleted_at, deletedAt, Integer, "")                               \
    C(synced_at, syncedAt, Integer, "")

// Two rules meet here. The table constraint gives a day one row per account, workspace and
// language, and source_event_id is UNIQUE across the whole table. After e1 has protected day A, e1
// for day B is refused, and so is e2 for day A in the same scope; covering two days takes two
// event ids. local_day is text for a local calendar day, so it must be matched with days built
// from capture_slots, not with the UTC days of error_word_days. At UTC+5:30, for example, local
// midnight is 18:30 UTC, exactly 74 quarter hours into the UTC day.
#define TV_DB_COLUMNS_streak_protected_days(C)                 \
    C(id, id, Integer, "NOT NULL PRIMARY KEY AUTOINCREMENT")   \
    C(sync_id, syncId, Text, "NOT NULL UNIQUE")                \
    C(account_id, accountId, Text, "NOT NULL")                 \
    C(workspace_id, workspaceId, Text, "NOT NULL DEFAULT ''")  \
    C(l2_code, l2Code, Text, "NOT NULL")                       \
    C(local_day, localDay, Text, "NOT NULL")                   \
    C(source_event_id, sourceEventId, Text, "NOT NULL UNIQUE") \
    C(created_at, createdAt, Integer, "NOT NULL")              \
    C(updated_at, updatedAt, Integer, "NOT NULL")              \
    C(deleted_at, deletedAt, Integer, "")                      \
    C(synced_at, syncedAt, Integer, "")

// TV_DB_INDEXES(I): I(accessor, SQL name), in creation order.
#define TV_DB_INDEXES(I)                                                    \
    I(errorEntriesKindTokenIdx, error_entries_kind_token_idx)               \
    I(errorEntriesCreatedIdx, error_entries_created_idx)                    \
    I(errorEntriesKindCreatedIdx, error_entries_kind_created_idx)           \
    I(errorEntriesCaptureIdx, error_entries_capture_idx)                    \
    I(errorEntriesWorkspaceCreatedIdx, error_entries_workspace_created_idx) \
    I(capturesStartedIdx, captures_started_idx)                             \
    I(capturesWorkspaceStartedIdx, captures_workspace_started_idx)          \
    I(capturesModeStartedIdx, captures_mode_started_idx)                    \
    I(drillAttemptsPhonemeIdx, drill_attempts_phoneme_idx)                  \
    I(usageEventsAtIdx, usage_events_at_idx)                                \
    I(usageEventsSyncedIdx, usage_events_synced_idx)                        \
    I(wordOccurrencesLookupIdx, word_occurrences_lookup_idx)                \
    I(wordOccurrencesCaptureIdx, word_occurrences_capture_idx)              \
    I(wordRepairSessionIdx, word_repair_session_idx)                        \
    I(wordRepairSourceIdx, word_repair_source_idx)                          \
    I(wordRepairAggregateIdx, word_repair_aggregate_idx)                    \
    I(exerciseSessionStartedIdx, exercise_session_started_idx)              \
    I(exerciseSessionWorkspaceIdx, exercise_session_workspace_idx)          \
    I(exerciseSessionStatusIdx, exercise_session_status_idx)                \
    I(exerciseAttemptSessionIdx, exercise_attempt_session_idx)              \
    I(workoutPlansDayIdx, workout_plans_day_idx)                            \
    I(skillEvidenceSkillIdx, skill_evidence_skill_idx)                      \
    I(motivationImpressionsIntentIdx, motivation_impressions_intent_idx)    \
    I(rewardTransactionsScopeIdx, reward_transactions_scope_idx)            \
    I(challengesScopeIdx, challenges_scope_idx)                             \
    I(economyLanguageStateScopeIdx, economy_language_state_scope_idx)       \
    I(streakProtectedDaysScopeIdx, streak_protected_days_scope_idx)

// The live accent entries of one word, expected IPA and UTC day, kept by triggers on error_entries
// so the screens' error aggregates read a row per word and day instead of parsing every entry.
#define TV_DB_COLUMNS_error_word_days(C)        \
    C(workspace_id, workspaceId, Text, "")      \
    C(l2_code, l2Code, Text, "")                \
    C(kind, kind, Text, "NOT NULL")             \
    C(token, token, Text, "NOT NULL")           \
    C(expected_ipa, expectedIpa, Text, "")      \
    C(day, day, Integer, "NOT NULL")            \
    C(count, count, Integer, "NOT NULL")        \
    C(last_seen, lastSeen, Integer, "NOT NULL") \
    C(actual_ipa, actualIpa, Text, "")          \
    C(newest_id, newestId, Integer, "NOT NULL")

// The live takes of one workspace and target language that started in one quarter of an hour
// (slot n: [n, n + 1) × 15 minutes since the epoch), kept by triggers on captures, so the practice
// days, streaks and home board read a row per quarter hour instead of every take. Every time zone's
// midnight falls on a quarter hour, so the slots add up to exact local days in any of them.
#define TV_DB_COLUMNS_capture_slots(C)                         \
    C(workspace_id, workspaceId, Text, "")                     \
    C(l2_code, l2Code, Text, "")                               \
    C(slot, slot, Integer, "NOT NULL")                         \
    C(takes, takes, Integer, "NOT NULL")                       \
    C(duration_s, durationS, Real, "NOT NULL")                 \
    C(scored, scored, Integer, "NOT NULL")                     \
    C(score_sum, scoreSum, Integer, "NOT NULL")                \
    C(newest_started_at, newestStartedAt, Integer, "NOT NULL") \
    C(newest_title, newestTitle, Text, "NOT NULL")
