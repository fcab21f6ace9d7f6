/*
 * Turns a reading request into speech audio, choosing voice and persona from the settings, locale
 * and exercise. A read first tries to render at normal pace and stretch that clip; when no
 * stretched clip comes of it, the engine is asked for the requested pace directly. A direct read
 * that the engine refuses for its accent is rendered once more with the automatic voice, and the
 * locale is remembered so that later reads skip the refused voice. Remembered locales and the
 * record of stretch results belong to the process, so what one service learns steers the others.
 */
#include "services/reference_audio/reading_speech_service.hpp"

#include <QSet>

#include <cmath>
#include <stdexcept>

#include "data/prosody/records/review_timeline_json.hpp"
#include "services/models/tts_model_catalog.hpp"
#include "services/settings/settings_rules.hpp"
#include "services/settings/settings_store.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

// Shared by every service of the process, touched on the UI thread only.
struct ProcessState {
    // Holds keys made by localeKey; insertion and lookup must both go through it, or a refused
    // locale would not be recognised again.
    QSet<QString> uncertifiedLocales;
    std::shared_ptr<AudioStretcher> sharedStretcher;
    bool stretchSucceeded = false;
    // Counts failures since the last success, and closes the stretch path only while no stretch
    // has ever succeeded.
    int consecutiveStretchFailures = 0;
};
// Built on first use and handed out by reference, so a caller's change is seen by every service.
ProcessState& processState() {
    static ProcessState state;
    return state;
}

// Folds spelling variants together: " en-GB " and "en-gb" give the same key.
QString localeKey(const QString& locale) {
    return locale.trimmed().toLower();
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The asked identity supplies the requested persona, the response what was really used.
ReadingResult resultFrom(const SynthesizeResponse& response, const ReadingVoiceIdentity& asked) {
    ReadingResult r;
    r.wavPath = response.wavPath;
    r.response = response;
    r.requestedPersonaId = asked.persona ? std::optional<QString>(asked.persona->id) : std::nullopt;
    // The engine's persona is reported only if one was asked for and the response names a route;
    // otherwise personaId stays unset.
    if (asked.persona && response.ttsRouteId) r.personaId = response.personaId;
    r.inputMode = response.inputMode;
    r.backend = response.nativeBackend;
    r.fallbackReason = response.fallbackReason;
    return r;
}

// Rethrowing is the way to see the type behind an exception_ptr. The pointer must not be null, so
// callers test for a failure first. Anything but a SynthesisException counts as no refusal.
bool isAccentRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SynthesisException& e) {
        return e.isAccentNotCertified();
    } catch (...) {
        return false;
    }
}

}  // namespace

QString toString(ReadingSurface surface) {
    switch (surface) {
        case ReadingSurface::word:
            return QStringLiteral("word");
        case ReadingSurface::passage:
            return QStringLiteral("passage");
        case ReadingSurface::coaching:
            return QStringLiteral("coaching");
    }
    // Reached only by a value outside the cases above, which yields an empty string.
    return {};
}

double ReadingRequest::effectivePace() const {
    // An explicit scale outranks the named pace: paceScale 0.75 with pace half gives 0.75, not
    // 0.5.
    if (paceScale) return *paceScale;
    return pace == ReadingPace::half ? 0.5 : 1.0;
}

// Hashes the id in the FNV-1a manner, but over whole UTF-16 units rather than bytes, so an
// exercise keeps its persona across runs without anything being stored. Reordering or resizing the
// registry reassigns exercises.
ReadingPersona ReadingPersonaRouter::assignForExercise(const QString& exerciseId) {
    std::uint32_t hash = 0x811c9dc5u;
    for (const QChar unit : exerciseId) {
        hash ^= unit.unicode();
        // Unsigned 32-bit arithmetic wraps on overflow, which the hash relies on.
        hash *= 16777619u;
    }
    const QList<ReadingPersona>& all = ReadingPersonaRegistry::all();
    // The remainder stays below the registry's size, so the index is in range as long as the
    // registry is not empty.
    return all.at(static_cast<qsizetype>(hash % static_cast<std::uint32_t>(all.size())));
}

ReadingPersona ReadingPersonaRouter::resolve(const std::optional<QString>& settingsPersonaId,
                                             const std::optional<QString>& exerciseId) {
    // An exercise outranks the persona in the settings. The id is trimmed before hashing, so stray
    // spaces do not change the voice.
    if (exerciseId && !exerciseId->trimmed().isEmpty()) return assignForExercise(exerciseId->trimmed());
    if (const auto chosen = ReadingPersonaRegistry::byId(settingsPersonaId.value_or(QString())))
        return *chosen;
    // Used when the chosen id is absent or unknown. This id must stay in the registry, because the
    // result is dereferenced directly.
    return *ReadingPersonaRegistry::byId(QStringLiteral("female-1"));
}

ReadingVoiceRouteForLocale TtsExampleRouting::settingsRoutes(const SettingsStore* settings) {
    // Captures the bare pointer and reads the model at each call, so a changed setting takes
    // effect at once; the store must outlive the returned function.
    return [settings](const QString&, ReadingVoiceMode mode) {
        if (mode == ReadingVoiceMode::system || !settings) return ReadingVoiceRoute{true, QString()};
        const QString model = settings->ttsModelId.value();
        return ReadingVoiceRoute{TtsModelIds::isSystem(model), model};
    };
}

ReadingVoiceRoute TtsExampleRouting::catalogueRoute(const QString& locale, ReadingVoiceMode mode) {
    const ReadingVoiceProfileRoute route = TtsModelCatalog::readingVoiceRouteForLocale(locale, mode);
    return ReadingVoiceRoute{route.isSystem(), route.profile.backend};
}

TtsExampleRoute TtsExampleRouting::resolveForLocale(const SettingsStore* settings, const QString& locale,
                                                    const ReadingVoiceRouteForLocale& routes) {
    const ReadingVoiceMode mode = settings ? settings->readingVoiceMode.value() : ReadingVoiceMode::system;
    // An injected router wins, then the catalogue once the model configs are loaded, and until
    // then the model named in the settings.
    const ReadingVoiceRoute route = routes                   ? routes(locale, mode)
                                    : ModelConfigs::loaded() ? catalogueRoute(locale, mode)
                                                             : settingsRoutes(settings)(locale, mode);
    TtsExampleRoute out;
    out.modelId = QStringLiteral("automatic");
    static const QSet<QString> neural{QStringLiteral("supertonic"), QStringLiteral("piper"),
                                      QStringLiteral("kokoro")};
    // Only these three backends replace the default: a non-system route to "piper" gives "piper",
    // while one to any other backend stays "automatic".
    if (!route.system && neural.contains(route.backend)) out.modelId = route.backend;
    if (settings) {
        // An empty accent setting is passed on as absent rather than as an empty string.
        out.accent = nonEmpty(settings->accent.value());
        out.voiceId = settings->ttsVoiceId.value();
    }
    return out;
}

ReadingSpeechService::ReadingSpeechService(const SettingsStore* settings,
                                           std::shared_ptr<NativeSynthesizer> synthesizer, CaptureLog& log,
                                           std::shared_ptr<AudioStretcher> stretcher,
                                           ReadingVoiceRouteForLocale routes)
    : settings_(settings),
      synthesizer_(std::move(synthesizer)),
      log_(&log),
      stretcher_(stretcher ? std::move(stretcher) : processState().sharedStretcher),
      routes_(std::move(routes)) {}

void ReadingSpeechService::setSharedStretcher(std::shared_ptr<AudioStretcher> stretcher) {
    processState().sharedStretcher = std::move(stretcher);
}

void ReadingSpeechService::resetProcessStateForTesting() {
    // Also drops the shared stretcher, not just the remembered locales and stretch counts.
    processState() = ProcessState{};
}

ReadingVoiceIdentity ReadingSpeechService::resolveVoiceIdentity(const ReadingRequest& request) const {
    const TtsExampleRoute route = TtsExampleRouting::resolveForLocale(settings_, request.locale, routes_);
    if (TtsModelIds::isSystem(route.modelId)) return {route.modelId, std::nullopt, std::nullopt};
    // After one accent refusal, every service goes straight to the automatic voice for this
    // locale, sparing a render that would be refused.
    if (processState().uncertifiedLocales.contains(localeKey(request.locale)))
        return ReadingVoiceIdentity::automatic();
    const std::optional<QString> exercise =
        request.exerciseId && !request.exerciseId->trimmed().isEmpty() ? request.exerciseId : std::nullopt;
    // The engine is asked for "enhanced", while the concrete model, such as "kokoro", travels
    // beside it for finding the downloaded artefact.
    return {QStringLiteral("enhanced"), route.modelId,
            ReadingPersonaRouter::resolve(settings_ ? settings_->readingPersonaId.value() : std::nullopt,
                                          exercise)};
}

RenderArgs ReadingSpeechService::renderArgs(const ReadingRequest& request, const TtsExampleRoute& route,
                                            const ReadingVoiceIdentity& identity, bool withVoiceId) const {
    RenderArgs args;
    args.text = request.text;
    args.locale = request.locale;
    args.accent = route.accent;
    args.ttsModelId = identity.ttsModelId;
    args.lookupModelId = identity.resolvedModelId;
    // Left out on the retry after an accent refusal, so the automatic voice is not tied to the
    // voice id chosen for the refused one.
    if (withVoiceId) args.ttsVoiceId = route.voiceId;
    args.rate = request.rate;
    args.paceScale = request.effectivePace();
    args.authoredPhonemes = request.authoredPhonemes;
    if (identity.persona) args.personaId = identity.persona->id;
    args.align = request.align;
    return args;
}

QFuture<ReadingResult> ReadingSpeechService::readDirect(const ReadingRequest& request) const {
    // A view made without the engine's synthesizer (a test host, a screen built early) reads
    // nothing, and says so, rather than calling through a null pointer.
    if (!synthesizer_) {
        Completer<ReadingResult> none;
        none.fail(std::make_exception_ptr(std::runtime_error("No speech synthesizer is available.")));
        return none.future();
    }
    // Missing settings are logged but do not stop the read; it goes on without an accent or voice
    // id from the settings.
    if (!settings_)
        log_->log(QStringLiteral("tts.settings.missing"),
                  {{QStringLiteral("locale"), request.locale},
                   {QStringLiteral("surface"), toString(request.surface)}});
    const TtsExampleRoute route = TtsExampleRouting::resolveForLocale(settings_, request.locale, routes_);
    const ReadingVoiceIdentity identity = resolveVoiceIdentity(request);
    Completer<ReadingResult> done;
    // The callbacks hold a copy, so the read can finish after this service is gone. The settings
    // and the log are not copied and must outlive it.
    const ReadingSpeechService self = *this;
    whenDone<SynthesizeResponse>(
        synthesizer_->render(renderArgs(request, route, identity, true)), processContext(),
        [self, request, route, identity, done](QFuture<SynthesizeResponse> rendered) {
            const std::exception_ptr failure = failureOf(rendered);
            if (!failure) return done.complete(resultFrom(rendered.result(), identity));
            // Only a refused "enhanced" read is retried. The retry's own callback passes on any
            // failure, so there are at most two renders.
            if (identity.ttsModelId != QLatin1String("enhanced") || !isAccentRefusal(failure))
                return done.fail(failure);
            processState().uncertifiedLocales.insert(localeKey(request.locale));
            self.log_->log(QStringLiteral("tts.fallback"),
                           {{QStringLiteral("context"), QStringLiteral("reading_service")},
                            {QStringLiteral("reason"), QStringLiteral("accent_not_certified")},
                            {QStringLiteral("locale"), request.locale}});
            const ReadingVoiceIdentity system = ReadingVoiceIdentity::automatic();
            whenDone<SynthesizeResponse>(
                self.synthesizer_->render(self.renderArgs(request, route, system, false)), processContext(),
                [identity, done](QFuture<SynthesizeResponse> again) {
                    if (const std::exception_ptr retryFailure = failureOf(again))
                        return done.fail(retryFailure);
                    // Built with the automatic identity that was really rendered; the persona
                    // first asked for is then put back, so the caller can see that it was not
                    // honoured.
                    ReadingResult r = resultFrom(again.result(), ReadingVoiceIdentity::automatic());
                    r.requestedPersonaId =
                        identity.persona ? std::optional<QString>(identity.persona->id) : std::nullopt;
                    r.fallbackReason = QStringLiteral("accent_not_certified");
                    done.complete(r);
                });
        });
    return done.future();
}

// An empty result means that stretching does not apply or did not work and the caller should read
// directly; a failed future means that the normal-pace read itself failed.
QFuture<std::optional<ReadingResult>> ReadingSpeechService::readStretched(
    const ReadingRequest& request) const {
    Completer<std::optional<ReadingResult>> done;
    const double pace = request.effectivePace();
    const double factor = 1.0 / pace;
    const ProcessState& health = processState();
    // Pace 0.5 gives factor 2.0 and passes, and 0.25 gives exactly 4.0 and still passes, but 0.2
    // gives 5.0 and is turned away. Pace 0.995 is under 0.999, yet its factor of about 1.005 is
    // too small. Three failures with no success so far also close this path.
    if (!stretcher_ || !std::isfinite(pace) || pace >= 0.999 || pace <= 0 || factor < 1.01 || factor > 4.0 ||
        !(health.stretchSucceeded || health.consecutiveStretchFailures < 3)) {
        done.complete(std::nullopt);
        return done.future();
    }
    ReadingRequest normal = request;
    normal.pace = ReadingPace::normal;
    normal.rate.reset();
    // paceScale outranks pace, so leaving it set would slow the clip twice: rendered at 0.5 and
    // then stretched by 2.0, it would play at a quarter of normal speed.
    normal.paceScale.reset();
    const ReadingSpeechService self = *this;
    whenDone<ReadingResult>(
        readDirect(normal), processContext(), [self, request, factor, done](QFuture<ReadingResult> read) {
            if (const std::exception_ptr failure = failureOf(read)) return done.fail(failure);
            const ReadingResult base = read.result();
            // No file means nothing to stretch; this is not counted as a stretch failure.
            if (base.wavPath.isEmpty()) return done.complete(std::nullopt);
            whenDone<std::optional<StretchedClip>>(
                self.stretcher_->stretch(base.wavPath, factor), processContext(),
                [self, request, factor, base, done](QFuture<std::optional<StretchedClip>> stretched) {
                    // A failed future is treated like a missing clip, so a stretch problem leads
                    // to a direct read instead of an error.
                    const std::optional<StretchedClip> clip =
                        failureOf(stretched) ? std::nullopt : stretched.result();
                    ProcessState& state = processState();
                    if (!clip) {
                        ++state.consecutiveStretchFailures;
                        self.log_->log(
                            QStringLiteral("tts.pace.stretch_unavailable"),
                            {{QStringLiteral("surface"), toString(request.surface)},
                             {QStringLiteral("factor"), factor},
                             {QStringLiteral("consecutive_failures"), state.consecutiveStretchFailures}});
                        return done.complete(std::nullopt);
                    }
                    // From here on later failures no longer close the stretch path, however many
                    // follow one another.
                    state.stretchSucceeded = true;
                    state.consecutiveStretchFailures = 0;
                    self.log_->log(
                        QStringLiteral("tts.pace.derived"),
                        {{QStringLiteral("surface"), toString(request.surface)},
                         {QStringLiteral("factor"), factor},
                         {QStringLiteral("clip_cached"), clip->cached},
                         {QStringLiteral("backend"), base.backend ? QVariant(*base.backend) : QVariant()}});
                    // Persona, backend and fallback reason carry over from the normal-pace read;
                    // only the audio and its timing change.
                    ReadingResult slow = base;
                    slow.wavPath = clip->wavPath;
                    std::optional<ReviewTimeline> timeline;
                    // Timings were made for the normal-pace clip, so they are scaled by the same
                    // factor as the audio to stay in step with it.
                    if (base.response.reviewTimeline)
                        timeline = timeScaled(*base.response.reviewTimeline, factor);
                    slow.response = base.response.withAudio(clip->wavPath, clip->durationMs, timeline);
                    done.complete(slow);
                });
        });
    return done.future();
}

QFuture<ReadingResult> ReadingSpeechService::read(const ReadingRequest& request) const {
    Completer<ReadingResult> done;
    const ReadingSpeechService self = *this;
    whenDone<std::optional<ReadingResult>>(
        readStretched(request), processContext(),
        [self, request, done](QFuture<std::optional<ReadingResult>> stretched) {
            // A failure here came from the normal-pace read, and is reported without trying a
            // direct one.
            if (const std::exception_ptr failure = failureOf(stretched)) return done.fail(failure);
            if (const auto slow = stretched.result()) return done.complete(*slow);
            // Passes the original request with its pace and rate intact, so the engine does the
            // slowing itself.
            whenDone<ReadingResult>(self.readDirect(request), processContext(),
                                    [done](QFuture<ReadingResult> direct) {
                                        if (const auto f = failureOf(direct)) return done.fail(f);
                                        done.complete(direct.result());
                                    });
        });
    return done.future();
}

// Hands on the response alone. The requested persona and the fallback reason set after an accent
// refusal live on the ReadingResult, so callers who need them must use read.
QFuture<SynthesizeResponse> ReadingSpeechService::readSynthesis(const ReadingRequest& request) const {
    Completer<SynthesizeResponse> done;
    whenDone<ReadingResult>(read(request), processContext(), [done](QFuture<ReadingResult> read) {
        if (const auto f = failureOf(read)) return done.fail(f);
        done.complete(read.result().response);
    });
    return done.future();
}

}  // namespace tarvello::app
