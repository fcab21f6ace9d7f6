#pragma once

// The on-device upgrade of a word's coaching: the templated text the word coach shows at once
// is replaced by the on-device model's phrasing when the learner has on-device coaching on,
// the model answers and the validator accepts it. What the model wrote is kept per learner in
// the coaching cache, so the next opening of the same word is instant and costs no model call.
// Every failure answers none and the card keeps the templated text.

#include "engine/coaching/coaching_content_service.hpp"
#include "engine/coaching/llm_provider.hpp"
#include "engine/coaching/records/coaching_records.hpp"
#include "engine/word_coach/word_coach_data.hpp"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class ErrorLibrary;
class SettingsStore;

using CoachingLibraryOpener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;
// The evidence about the word's slipped sound, for a reader of the given interface language; none
// when the word has no prioritised pattern.
using CoachingEvidenceFor =
    std::function<std::optional<CoachingEvidence>(const WordCoachData&, const QString& readerLanguage)>;
// Upgraded coaching for a word, written in the reader language, or none.
using CoachingUpgrade = std::function<QFuture<std::optional<CoachingContent>>(const WordCoachData&,
                                                                              const QString& readerLanguage)>;

// True only with a settings store whose on-device coaching setting is on.
bool appleCoachingEnabledFor(const SettingsStore* settings);

// Whether cached content may still be shown for the current evidence.
bool coachingCacheHitIsValid(const CoachingContent& cached, const CoachingEvidence& evidence);

// The cached content of the key; none for a key without a word (the database is not opened),
// no entry or any failure. The handle is closed also when the read fails.
QFuture<std::optional<CoachingContent>> readCachedCoaching(const CoachingLibraryOpener& openLibrary,
                                                           const CoachingCacheKey& key);
// Replaces the key's row; does nothing for a key without a word; every failure is ignored.
QFuture<void> writeCachedCoaching(const CoachingLibraryOpener& openLibrary, const CoachingCacheKey& key,
                                  const CoachingContent& content);

struct AppleCoachingUpgraderOptions {
    bool filterDrillWordsToTargetSound = true;
    // The coaching texts the templates are made from; the process-wide asset when none.
    const PhonemeCoachingAsset* asset = nullptr;
};

// The upgrade function of one opening of the word coach. It asks the host at most once
// whether the on-device model is available; every upgrade of the opening waits on that one
// answer. A valid cached row is used before availability is asked.
CoachingUpgrade appleCoachingUpgrader(CoachingEvidenceFor evidenceFor, CoachingLibraryOpener openLibrary,
                                      AppleIntelligenceLlmProvider provider,
                                      AppleCoachingUpgraderOptions options = {});

// The upgrader, or none (no function) with the setting off or without a settings store.
CoachingUpgrade appleCoachingUpgraderFor(const SettingsStore* settings, CoachingEvidenceFor evidenceFor,
                                         CoachingLibraryOpener openLibrary,
                                         AppleIntelligenceLlmProvider provider);

// A one-word host's evidence (the one-word take, before mined patterns are at hand): the
// word's first slipped expected sound as a pattern of its own, ranked against the confusion
// catalogue of the learner's pair. None when every sound matched.
std::optional<CoachingEvidence> slippedSoundEvidence(const WordCoachData& data,
                                                     const QString& readerLanguage);

// The templated coaching of the evidence with the drill-word filter of the settings (on
// without a store), else the safe fallback.
CoachingContent templatedCoachingFor(const CoachingEvidence& evidence, const SettingsStore* settings);

}  // namespace tarvello::app
