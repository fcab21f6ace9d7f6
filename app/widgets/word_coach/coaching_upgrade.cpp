/*
 * Turns a word's evidence into model-written coaching, trying the cache first, then the
 * availability of the model, then a generation whose result is written back. The steps are chained
 * as futures on processContext(), and a failed cache access, availability query or generation
 * becomes an empty answer instead of a failed future. The callbacks hold the shared state by
 * shared_ptr, so a running upgrade does not depend on the caller staying alive. The cache helpers
 * open a library for one access and close it before they report. Two further functions work
 * without the model: one makes evidence from a single word, the other renders evidence with the
 * templates.
 */
#include "widgets/word_coach/coaching_upgrade.hpp"

#include "engine/client/async.hpp"
#include "engine/coaching/pattern_prioritization.hpp"
#include "engine/dao/coaching_dao.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/settings/settings_store.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {

bool appleCoachingEnabledFor(const SettingsStore* settings) {
    return settings && settings->appleIntelligenceCoaching.value();
}

// Finding a row by its key is not enough to show it: the validator runs again on the stored
// content with the evidence of this opening. A rejected row is treated like a miss, and a new
// generation then replaces it under the same key.
bool coachingCacheHitIsValid(const CoachingContent& cached, const CoachingEvidence& evidence) {
    return CoachingOutputValidator().isValid(cached, evidence);
}

namespace {

// Runs `use` on an opened library and closes the handle afterwards, also when `use` failed;
// the future fails when opening or `use` failed.
template <typename T>
QFuture<T> withCoachingLibrary(const CoachingLibraryOpener& openLibrary,
                               std::function<QFuture<T>(ErrorLibrary&)> use) {
    // Copies of the completer share one outcome, so the nested callbacks below can finish the
    // future that is returned here.
    Completer<T> done;
    QFuture<std::shared_ptr<ErrorLibrary>> opened;
    // An opener may throw before it returns a future; turning that into a failed future leaves
    // callers a single failure path.
    try {
        opened = openLibrary();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
    whenDone<std::shared_ptr<ErrorLibrary>>(
        opened, processContext(), [done, use = std::move(use)](QFuture<std::shared_ptr<ErrorLibrary>> f) {
            if (const auto error = failureOf(f)) return done.fail(error);
            std::shared_ptr<ErrorLibrary> library = f.result();
            // A future that succeeds with a null library counts as a failure, because `use` takes
            // a reference.
            if (!library) return done.fail(std::runtime_error("no library"));
            QFuture<T> ran;
            // The library is open from here on. An exception thrown by `use` itself is therefore
            // stored in `ran` rather than reported at once, so that the path through close() below
            // is still taken.
            try {
                ran = use(*library);
            } catch (...) {
                ran = failedFuture<T>(std::current_exception());
            }
            // `use` got only a reference, so this capture keeps the library alive until its future
            // has finished.
            whenDone<T>(ran, processContext(), [done, library](QFuture<T> r) {
                // The outcome is reported only once close() has finished, and the result of
                // closing is ignored: a failed close does not spoil a row that was read well.
                whenDone<void>(library->close(), processContext(), [done, r](QFuture<void>) {
                    if (const auto error = failureOf(r)) return done.fail(error);
                    // QFuture<void> has no result() to pass on, so the void case needs its own
                    // branch.
                    if constexpr (std::is_void_v<T>) {
                        done.complete();
                    } else {
                        done.complete(r.result());
                    }
                });
            });
        });
    return done.future();
}

}  // namespace

QFuture<std::optional<CoachingContent>> readCachedCoaching(const CoachingLibraryOpener& openLibrary,
                                                           const CoachingCacheKey& key) {
    using Result = std::optional<CoachingContent>;
    // A missing opener is treated like a key without a word, so an upgrader can run with no cache
    // at all.
    if (key.tokenNorm.empty() || !openLibrary) return QtFuture::makeReadyFuture(Result());
    Completer<Result> done;
    // A failure and a missing row give the same empty answer; the caller cannot tell them apart
    // and goes on to the model in both cases.
    whenDone<Result>(
        withCoachingLibrary<Result>(
            openLibrary,
            [key](ErrorLibrary& library) { return library.database().coachingDao().getCachedCoaching(key); }),
        processContext(), [done](QFuture<Result> f) { done.complete(failureOf(f) ? Result() : f.result()); });
    return done.future();
}

QFuture<void> writeCachedCoaching(const CoachingLibraryOpener& openLibrary, const CoachingCacheKey& key,
                                  const CoachingContent& content) {
    if (key.tokenNorm.empty() || !openLibrary) return QtFuture::makeReadyFuture();
    Completer<void> done;
    // The key and the content are captured by value because the write starts only after the
    // library has opened, when the caller's references may be gone.
    whenDone<void>(withCoachingLibrary<void>(openLibrary,
                                             [key, content](ErrorLibrary& library) {
                                                 return library.database().coachingDao().putCachedCoaching(
                                                     key, content);
                                             }),
                   processContext(), [done](QFuture<void>) { done.complete(); });
    return done.future();
}

namespace {

// What one opening of the word coach shares between its upgrades.
struct AppleCoachingUpgraderState {
    CoachingEvidenceFor evidenceFor;
    CoachingLibraryOpener openLibrary;
    AppleIntelligenceLlmProvider provider;
    std::shared_ptr<CoachingContentService> service;
    // Empty until the first upgrade asks; afterwards it holds the one outcome that later upgrades
    // wait on, finished or not.
    std::optional<SharedOutcome<bool>> available;

    QFuture<bool> availability() {
        if (!available) {
            // The outcome is stored before the provider is asked, so an upgrade that arrives while
            // the question is pending joins it instead of asking again.
            SharedOutcome<bool> outcome;
            available = outcome;
            QFuture<bool> asked;
            try {
                asked = provider.available();
            } catch (...) {
                asked = QtFuture::makeReadyFuture(false);
            }
            // A failed query is kept as false for the life of this state, so it is not repeated.
            // The callback captures the outcome, not `this`.
            whenDone<bool>(asked, processContext(),
                           [outcome](QFuture<bool> f) { outcome.complete(!failureOf(f) && f.result()); });
        }
        return available->future();
    }
};

using CoachingAnswer = std::optional<CoachingContent>;

// Completes `done` once on each path: empty when the service throws or fails, otherwise with the
// content, whatever its source.
void generateAndCache(const std::shared_ptr<AppleCoachingUpgraderState>& state,
                      const CoachingEvidence& evidence, const CoachingCacheKey& key,
                      const Completer<CoachingAnswer>& done) {
    QFuture<CoachingContent> generated;
    try {
        generated = state->service->generate(evidence);
    } catch (...) {
        return done.complete(CoachingAnswer());
    }
    whenDone<CoachingContent>(generated, processContext(), [state, key, done](QFuture<CoachingContent> g) {
        if (failureOf(g)) return done.complete(CoachingAnswer());
        const CoachingContent content = g.result();
        // Templated or fallback content is made afresh each time; only the model's is kept.
        if (content.source != CoachingSource::appleIntelligence)
            return done.complete(CoachingAnswer(content));
        // The answer waits for the write, but does not depend on it: writeCachedCoaching()
        // completes also when the write failed, so the content is still delivered.
        whenDone<void>(writeCachedCoaching(state->openLibrary, key, content), processContext(),
                       [done, content](QFuture<void>) { done.complete(CoachingAnswer(content)); });
    });
}

}  // namespace

CoachingUpgrade appleCoachingUpgrader(CoachingEvidenceFor evidenceFor, CoachingLibraryOpener openLibrary,
                                      AppleIntelligenceLlmProvider provider,
                                      AppleCoachingUpgraderOptions options) {
    // The service starts as null because it is built from the asset chosen next; it is set before
    // the returned function can run.
    auto state = std::make_shared<AppleCoachingUpgraderState>(AppleCoachingUpgraderState{
        std::move(evidenceFor), std::move(openLibrary), provider, nullptr, std::nullopt});
    const PhonemeCoachingAsset& asset = options.asset ? *options.asset : loadedPhonemeCoaching();
    state->service = std::make_shared<CoachingContentService>(
        std::make_shared<AppleIntelligenceCoachingLlm>(MethodChannelCoachingBridge(provider), asset),
        TemplatedCoachingGenerator(options.filterDrillWordsToTargetSound, asset));
    // Copies of this function share `state`, and with it the service and the availability answer.
    return [state](const WordCoachData& data, const QString& reader) -> QFuture<CoachingAnswer> {
        const std::optional<CoachingEvidence> evidence =
            state->evidenceFor ? state->evidenceFor(data, reader) : std::nullopt;
        // Without evidence there is nothing to look up or generate, so neither the library nor the
        // provider is touched.
        if (!evidence) return QtFuture::makeReadyFuture(CoachingAnswer());
        // The key names the model as source, matching generateAndCache(), which writes only
        // content of that source.
        const CoachingCacheKey key =
            CoachingCacheKey::fromEvidence(*evidence, CoachingSource::appleIntelligence);
        Completer<CoachingAnswer> done;
        whenDone<CoachingAnswer>(readCachedCoaching(state->openLibrary, key), processContext(),
                                 [state, evidence = *evidence, key, done](QFuture<CoachingAnswer> cached) {
                                     // The failure test must come first, since result() on a
                                     // failed future would throw inside the callback.
                                     if (!failureOf(cached) && cached.result() &&
                                         coachingCacheHitIsValid(*cached.result(), evidence))
                                         return done.complete(cached.result());
                                     whenDone<bool>(state->availability(), processContext(),
                                                    [state, evidence, key, done](QFuture<bool> available) {
                                                        if (failureOf(available) || !available.result())
                                                            return done.complete(CoachingAnswer());
                                                        generateAndCache(state, evidence, key, done);
                                                    });
                                 });
        return done.future();
    };
}

CoachingUpgrade appleCoachingUpgraderFor(const SettingsStore* settings, CoachingEvidenceFor evidenceFor,
                                         CoachingLibraryOpener openLibrary,
                                         AppleIntelligenceLlmProvider provider) {
    // The empty function converts to false; a caller has to test it, as calling it throws
    // std::bad_function_call.
    if (!appleCoachingEnabledFor(settings)) return {};
    // The check above has ruled out a null store. The filter is read once here, so a later change
    // of the setting applies only to upgraders made after it.
    return appleCoachingUpgrader(std::move(evidenceFor), std::move(openLibrary), provider,
                                 {settings->filterDrillWordsToTargetSound.value(), nullptr});
}

std::optional<CoachingEvidence> slippedSoundEvidence(const WordCoachData& data,
                                                     const QString& readerLanguage) {
    const WordCoachPhoneme* slipped = nullptr;
    // A mismatch whose expected sound is blank names no sound to coach and is passed over. With a
    // match on "s", a mismatch on " " and mismatches on "r" and "t", the pattern is made for "r";
    // "t" is ignored.
    for (const WordCoachPhoneme& p : data.phonemes)
        if (p.kind != PhonemeKind::match && !p.expected.trimmed().isEmpty()) {
            slipped = &p;
            break;
        }
    if (!slipped) return std::nullopt;
    const std::string native =
        baseLanguageCode(std::optional(data.nativeLanguage), QStringLiteral("en")).toStdString();
    const std::string target =
        baseLanguageCode(std::optional(data.language), QStringLiteral("en")).toStdString();
    // The figures describe a single take: one hit in one word, which makes up the whole share
    // (1.0), with a fixed confidence of 0.5.
    PronunciationPattern pattern;
    pattern.phone = slipped->expected.trimmed().toStdString();
    pattern.hitCount = 1;
    pattern.distinctWordCount = 1;
    pattern.captureShare = 1.0;
    pattern.confidence = 0.5;
    pattern.exampleWords = {data.word.toStdString()};
    if (data.captureId) pattern.captureIds = {*data.captureId};
    const PrioritizationResult ranked = prioritizePatterns({pattern}, native, target);
    // The ranking may leave the pattern out, so a slipped sound does not guarantee evidence;
    // front() below relies on this check.
    if (ranked.isEmpty()) return std::nullopt;
    return CoachingEvidence::fromPrioritized(ranked.patterns.front(), data.word.toStdString(),
                                             data.heardIpa.toStdString(), data.expectedIpa.toStdString(),
                                             native, target, readerLanguage.toStdString());
}

CoachingContent templatedCoachingFor(const CoachingEvidence& evidence, const SettingsStore* settings) {
    // With the disabled model in place the service has only the templates to work from, and the
    // answer comes back directly instead of through a future.
    const CoachingContentService service(
        std::make_shared<DisabledCoachingLlm>(),
        TemplatedCoachingGenerator(!settings || settings->filterDrillWordsToTargetSound.value()));
    return service.generateTemplated(evidence);
}

}  // namespace tarvello::app
