#pragma once
// Re-keying of stored words when a language's target notation changes, so old takes keep
// matching the current expected pronunciations.

#include <QFuture>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvello::app {

class AppDatabase;
class CaptureLog;

// What re-keying needs of the language data and the engine.
struct NotationServices {
    // The current target-notation stamp of a language; none for a language the registry lacks.
    std::function<std::optional<std::string>(const std::string& languageCode)> currentStamp;
    // The expected IPA of a token in the current notation (the engine's target phonemiser).
    std::function<QFuture<std::vector<std::string>>(const std::string& token,
                                                    const std::string& languageCode)>
        phonemize;
    CaptureLog* log = nullptr;  // where a run is logged; none: the App's capture log
};

// Counts of one re-keying run, as logged under "library.target_ipa_rekey".
struct RekeyReport {
    int staleRows = 0;
    int rewrittenRows = 0;
    int mergedRows = 0;
    int personalKeys = 0;
    int failedTokens = 0;
    bool operator==(const RekeyReport&) const = default;
};

// Rewrites live accent entries whose expected IPA was written under an older target notation,
// merging the rows that then describe the same error and renaming personal training words to the
// new aggregate keys. One run at a time per database: a caller arriving while one runs shares it,
// and each row is re-read inside the transaction, so a merge is never applied twice.
QFuture<RekeyReport> rekeyStaleTargets(AppDatabase& db, const NotationServices& services, std::int64_t nowMs);

// What an open does: one cheap read of the (language, stamp) pairs in use, and a re-keying run
// only when one of them is not its language's current stamp. A pair a complete run has already
// tried (its phonemiser answered blank) is remembered in the database and not tried again, after
// a restart too: re-keying happens once per notation change, not on every open or launch. An empty
// report when nothing ran.
QFuture<RekeyReport> rekeyIfNotationChanged(AppDatabase& db, const NotationServices& services,
                                            std::int64_t nowMs);

}  // namespace tarvello::app
