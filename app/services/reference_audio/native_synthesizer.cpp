/*
 * Sends speech and stretch requests to the native engine over a method channel and lets callers
 * who ask for the same thing share one answer. render() resolves the model folder, builds a key
 * from it and the arguments, and asks the transport only if that key has no outcome yet.
 * Successful renders stay for the life of the synthesizer and failed ones are dropped, while
 * AudioStretcher shares a call only as long as it is in flight. Callbacks hold the state weakly,
 * so a reply that comes after the owner has gone still completes its future but skips map and log.
 */
#include "services/reference_audio/native_synthesizer.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "channels/method_channel.hpp"
#include "data/prosody/records/json_reading.hpp"
#include "services/models/runtime_speech_models.hpp"
#include "services/settings/settings_rules.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

QString orEmpty(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QVariant logValue(const nlohmann::ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>();
    // Integers must be tested before is_number(), which is true for them as well and would log
    // them as doubles.
    if (value.is_number_integer()) return QVariant::fromValue(value.get<qint64>());
    if (value.is_number()) return value.get<double>();
    // Null, arrays and objects become an invalid QVariant; only single values are carried into the
    // log.
    return QVariant();
}

QVariant optionalText(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

QVariantMap toVariantMap(const nlohmann::ordered_json& object) {
    // Goes through JSON text so that nested values are converted to Qt types along with the top
    // level.
    return QJsonDocument::fromJson(QByteArray::fromStdString(object.dump())).object().toVariantMap();
}

// The reply of a method that answers one JSON object as text. `failure` makes the
// transport's own exception.
template <typename E>
std::optional<nlohmann::json> replyObject(const channels::MethodResponse& response, const QString& prefix,
                                          const QString& notRegistered, const QString& empty,
                                          const QString& nonObject) {
    // The checks run from the transport inwards: error reply, no handler, empty value, wrong type,
    // not an object. The function either returns an object or throws, which is why the callers
    // dereference the optional untested. With prefix "Native stretch", code "E1" and no message,
    // the text is "Native stretch E1: (no message)."
    if (response.isError()) {
        const QString message =
            response.error.message.isEmpty() ? QStringLiteral("(no message)") : response.error.message;
        throw E(prefix + QLatin1Char(' ') + response.error.code + QStringLiteral(": ") + message +
                QLatin1Char('.'));
    }
    if (!response.isSuccess()) throw E(notRegistered);
    if (!response.value.isValid() || response.value.isNull() ||
        (response.value.typeId() == QMetaType::QString && response.value.toString().isEmpty()))
        throw E(empty);
    // This case throws JsonTypeError rather than E, so a handler that catches only the transport's
    // exception does not see it.
    if (response.value.typeId() != QMetaType::QString)
        throw JsonTypeError("the engine's reply is not a text");
    const nlohmann::json decoded =
        nlohmann::json::parse(response.value.toString().toStdString(), nullptr, false);
    // Text that is not JSON at all ends here as well, because the parse above reports it as a
    // discarded value instead of throwing.
    if (!decoded.is_object()) throw E(nonObject);
    return decoded;
}

}  // namespace

// Fields are read one by one and a missing or mistyped one is passed over without an error. A
// reply without a path is sorted out later: AudioStretcher::stretch() takes an empty path to mean
// no clip.
StretchedClip StretchedClip::fromJson(const nlohmann::json& object) {
    StretchedClip clip;
    if (const auto p = object.find("wav_path"); p != object.end() && p->is_string())
        clip.wavPath = QString::fromStdString(p->get<std::string>());
    if (const auto d = object.find("duration_ms"); d != object.end() && d->is_number())
        clip.durationMs = static_cast<int>(std::trunc(d->get<double>()));
    if (const auto f = object.find("factor"); f != object.end() && f->is_number())
        clip.factor = f->get<double>();
    if (const auto c = object.find("cached"); c != object.end() && c->is_boolean())
        clip.cached = c->get<bool>();
    return clip;
}

QFuture<SynthesizeResponse> MethodChannelSynthesisTransport::synthesize(const SynthesizeRequest& request) {
    Completer<SynthesizeResponse> done;
    // The callback holds its own copy of the completer, so the answer can arrive long after this
    // method and its channel object are gone.
    channels::MethodChannel(*messenger_, QString::fromLatin1(kEngineChannel))
        .invokeMethod(QStringLiteral("synthesize"), toVariantMap(request.toJson()),
                      [done](const channels::MethodResponse& response) {
                          try {
                              const auto object = replyObject<SynthesisException>(
                                  response, QStringLiteral("Native synthesizer"),
                                  QStringLiteral("Native engine plugin is not registered. Check "
                                                 "QuindleEnginePlugin in the Linux host."),
                                  QStringLiteral("Native synthesizer returned an empty response."),
                                  QStringLiteral("Native synthesizer returned a non-object JSON payload."));
                              done.complete(SynthesizeResponse::fromJson(*object));
                          } catch (...) {
                              // Whatever replyObject() or fromJson() throws goes into the future,
                              // so no exception leaves the channel's callback.
                              done.fail(std::current_exception());
                          }
                      });
    return done.future();
}

// Sends the factor as given; the range check is in AudioStretcher::stretch(), which a direct
// caller of this transport bypasses.
QFuture<StretchedClip> MethodChannelStretchTransport::stretch(const QString& wavPath, double factor) {
    Completer<StretchedClip> done;
    channels::MethodChannel(*messenger_, QString::fromLatin1(kEngineChannel))
        .invokeMethod(QStringLiteral("stretchWav"),
                      QVariantMap{{QStringLiteral("wav_path"), wavPath}, {QStringLiteral("factor"), factor}},
                      [done](const channels::MethodResponse& response) {
                          try {
                              const auto object = replyObject<StretchException>(
                                  response, QStringLiteral("Native stretch"),
                                  QStringLiteral("Native engine plugin is not registered for stretchWav."),
                                  QStringLiteral("Native stretch returned an empty response."),
                                  QStringLiteral("Native stretch returned a non-object payload."));
                              done.complete(StretchedClip::fromJson(*object));
                          } catch (...) {
                              done.fail(std::current_exception());
                          }
                      });
    return done.future();
}

bool isCompactSystemVoice(const std::optional<QString>& voiceId) {
    // Both dots belong to the match: "x.compact.y" counts and "x.compact" does not. An absent id
    // is not compact.
    return voiceId && voiceId->contains(QLatin1String(".compact."));
}

// Held by shared_ptr and seen weakly by the reply callbacks, which must not keep a dropped
// synthesizer's state alive.
struct NativeSynthesizer::State {
    std::shared_ptr<SynthesisTransport> transport;
    // Not owned: the log has to outlive this state, because replies write to it as long as the
    // state exists.
    CaptureLog* log;
    TtsArtifactLookup artifacts;
    // Holds pending and finished renders alike; an entry leaves only when its render fails.
    QHash<QString, SharedOutcome<SynthesizeResponse>> renders;
};

NativeSynthesizer::NativeSynthesizer(std::shared_ptr<SynthesisTransport> transport, CaptureLog& log,
                                     TtsArtifactLookup artifacts)
    : state_(std::make_shared<State>(State{std::move(transport), &log, std::move(artifacts), {}})) {}

std::shared_ptr<NativeSynthesizer> NativeSynthesizer::native(channels::BinaryMessenger& messenger,
                                                             CaptureLog& log, TtsArtifactLookup artifacts) {
    return std::make_shared<NativeSynthesizer>(std::make_shared<MethodChannelSynthesisTransport>(messenger),
                                               log, std::move(artifacts));
}

namespace {
// The lookup shared by the whole process, empty until setProcessArtifactLookup() assigns to the
// returned reference. Synthesizers without a lookup of their own use it.
TtsArtifactLookup& processArtifactLookup() {
    static TtsArtifactLookup lookup;
    return lookup;
}
}  // namespace

TtsArtifactLookup downloadedVoiceLookup(std::shared_ptr<const RuntimeSpeechModelManager> manager) {
    // The lambda owns a share of the manager, so the manager lives at least as long as the lookup.
    return [manager](const QString& modelId, const QString& locale) -> std::optional<TtsArtifactChoice> {
        std::optional<RuntimeModelArtifact> artifact;
        const TtsVoiceProfile profile =
            TtsModelCatalog::readingVoiceRouteForLocale(locale, ReadingVoiceMode::enhanced).profile;
        // The voice routed for the locale is preferred, but only if its backend is the model asked
        // for; otherwise the search goes by model id alone.
        if (!profile.isSystem() && profile.backend == modelId.trimmed())
            artifact = manager->ttsArtifactForProfile(profile);
        if (!artifact) artifact = manager->ttsArtifactForModelId(modelId, locale);
        // A voice that is known but not ready is treated like a missing one, so the request goes
        // out without a folder.
        if (!artifact || !manager->isReady(*artifact)) return std::nullopt;
        // The version is part of the key: artifact "a" at version "3" gives "a@3". Updated content
        // thus gets a new render key, and audio made with the old files is not reused.
        return TtsArtifactChoice{artifact->id + QLatin1Char('@') + artifact->contentVersion(),
                                 manager->artifactDir(*artifact)};
    };
}

void NativeSynthesizer::setProcessArtifactLookup(TtsArtifactLookup lookup) {
    processArtifactLookup() = std::move(lookup);
}

std::optional<TtsArtifactChoice> NativeSynthesizer::resolveArtifact(const RenderArgs& args) const {
    // lookupModelId changes only which folder is searched for; the request itself still names
    // ttsModelId.
    const QString modelId = args.lookupModelId.value_or(args.ttsModelId);
    // An own lookup wins. The shared one is read at each call, so setting it later also affects
    // synthesizers that already exist.
    const TtsArtifactLookup& lookup = state_->artifacts ? state_->artifacts : processArtifactLookup();
    // System voices have no model folder, so they skip the lookup.
    if (TtsModelIds::isSystem(modelId) || !lookup) return std::nullopt;
    try {
        return lookup(modelId, args.locale);
    } catch (...) {
        return std::nullopt;  // a lookup that fails sends the request without a model folder
    }
}

QString NativeSynthesizer::requestKey(const RenderArgs& args,
                                      const std::optional<TtsArtifactChoice>& artifact) {
    // Every argument that shapes the audio has to appear here, or different requests would share
    // one render. Absent values leave an empty slot so that the others keep their place: no rate
    // gives "", a rate of 0 gives "0.000". Numbers count to three decimals, so rates of 1.0001 and
    // 1.0004 share a render. lookupModelId takes part only through the artifact key at the end.
    const QStringList parts{args.text,
                            args.locale,
                            orEmpty(args.accent),
                            args.ttsModelId,
                            orEmpty(args.ttsVoiceId),
                            QString(),
                            args.rate ? QString::number(*args.rate, 'f', 3) : QString(),
                            QString::number(args.paceScale, 'f', 3),
                            orEmpty(args.authoredPhonemes),
                            orEmpty(args.personaId),
                            args.align ? QStringLiteral("align") : QString(),
                            artifact ? artifact->key : QString()};
    return parts.join(QLatin1Char('|'));
}

QFuture<SynthesizeResponse> NativeSynthesizer::render(const RenderArgs& args) {
    // Resolved before the key is built because the key contains it: once a voice has become ready,
    // the same text gets a new key and is rendered again with the model.
    const std::optional<TtsArtifactChoice> artifact = resolveArtifact(args);
    const QString key = requestKey(args, artifact);
    if (const auto it = state_->renders.constFind(key); it != state_->renders.constEnd()) return it->future();

    SharedOutcome<SynthesizeResponse> outcome;
    // Entered before sending, so the same request made while this one is under way joins it
    // instead of reaching the engine twice.
    state_->renders.insert(key, outcome);
    SynthesizeRequest request;
    request.text = args.text;
    request.locale = args.locale;
    request.accent = args.accent;
    request.ttsModelId = args.ttsModelId;
    // Folder and artifact id are set together or not at all.
    if (artifact) {
        request.ttsModelDir = artifact->folder;
        request.ttsArtifactId = artifact->key;
    }
    request.ttsVoiceId = args.ttsVoiceId;
    request.rate = args.rate;
    request.paceScale = args.paceScale;
    request.authoredPhonemes = args.authoredPhonemes;
    request.personaId = args.personaId;
    request.align = args.align;

    QFuture<SynthesizeResponse> sent;
    try {
        sent = state_->transport->synthesize(request);
    } catch (...) {
        // A transport that throws at once is turned into a failed future, so it takes the same
        // path as a late failure and its map entry is removed.
        sent = failedFuture<SynthesizeResponse>(std::current_exception());
    }
    const std::weak_ptr<State> weak = state_;
    whenDone<SynthesizeResponse>(
        sent, processContext(), [weak, key, outcome, args, artifact](QFuture<SynthesizeResponse> done) {
            const std::shared_ptr<State> state = weak.lock();
            if (const std::exception_ptr failure = failureOf(done)) {
                // Removed before the outcome fails, so a caller that retries on the failure starts
                // a new request instead of getting the stored error.
                if (state) state->renders.remove(key);
                return outcome.fail(failure);
            }
            const SynthesizeResponse response = done.result();
            if (state) {
                // Puts what was asked next to what was delivered, so a change of model or persona
                // shows in a single record.
                CaptureLogData data{{QStringLiteral("locale"), args.locale},
                                    {QStringLiteral("asked_model"), args.ttsModelId},
                                    {QStringLiteral("asked_persona"), optionalText(args.personaId)},
                                    {QStringLiteral("model_dir"), artifact.has_value()},
                                    {QStringLiteral("pace_scale"), args.paceScale},
                                    {QStringLiteral("got_backend"), optionalText(response.nativeBackend)},
                                    {QStringLiteral("got_persona"), optionalText(response.personaId)},
                                    {QStringLiteral("fallback"), optionalText(response.fallbackReason)}};
                // The response's own route details are added to the same record, with names and
                // values as the response gives them.
                const nlohmann::ordered_json route = response.routeDiagnostic();
                for (auto it = route.begin(); it != route.end(); ++it)
                    data.append({QString::fromStdString(it.key()), logValue(it.value())});
                state->log->log(QStringLiteral("tts.request"), data);
                const QString reason = orEmpty(response.fallbackReason);
                const QString stderrText = orEmpty(response.nativeStderr);
                // Error output from the engine is enough for this record even when no fall-back is
                // reported; the reason then reads "(none)".
                if (!reason.isEmpty() || !stderrText.isEmpty()) {
                    CaptureLogData fallback{
                        {QStringLiteral("context"), QStringLiteral("render")},
                        {QStringLiteral("reason"), reason.isEmpty() ? QStringLiteral("(none)") : reason},
                        {QStringLiteral("tts_model_id"), optionalText(response.ttsModelId)},
                        {QStringLiteral("locale"), optionalText(response.locale)}};
                    if (!stderrText.isEmpty()) fallback.append({QStringLiteral("native_stderr"), stderrText});
                    state->log->log(QStringLiteral("tts.fallback"), fallback);
                }
                if (isCompactSystemVoice(response.voiceId))
                    state->log->log(QStringLiteral("tts.voice.compact"),
                                    {{QStringLiteral("text"), args.text},
                                     {QStringLiteral("locale"), args.locale},
                                     {QStringLiteral("voice_id"), *response.voiceId},
                                     {QStringLiteral("response_locale"), optionalText(response.locale)}});
            }
            // Comes after the logging and outside the state check, so callers get their response
            // even if the synthesizer has gone.
            outcome.complete(response);
        });
    return outcome.future();
}

struct AudioStretcher::State {
    std::shared_ptr<StretchTransport> transport;
    // The number tells which call made the entry, so a reply can recognise its own.
    QHash<QString, std::pair<int, SharedOutcome<std::optional<StretchedClip>>>> inFlight;
    int nextCall = 0;
};

AudioStretcher::AudioStretcher(std::shared_ptr<StretchTransport> transport)
    : state_(std::make_shared<State>(State{std::move(transport), {}, 0})) {}

std::shared_ptr<AudioStretcher> AudioStretcher::native(channels::BinaryMessenger& messenger) {
    return std::make_shared<AudioStretcher>(std::make_shared<MethodChannelStretchTransport>(messenger));
}

QFuture<std::optional<StretchedClip>> AudioStretcher::stretch(const QString& wavPath, double factor) {
    Completer<std::optional<StretchedClip>> none;
    // Factors outside 1.01 to 4.0 give no clip and do not reach the engine; 1.0, for example,
    // would change nothing. Infinity and NaN need the explicit test, since NaN passes both
    // comparisons.
    if (wavPath.isEmpty() || !std::isfinite(factor) || factor < 1.01 || factor > 4.0) {
        none.complete(std::nullopt);
        return none.future();
    }
    // The key rounds to four decimals, so 1.25 becomes "1.2500", while the engine receives the
    // factor unrounded.
    const QString key = wavPath + QLatin1Char('|') + QString::number(factor, 'f', 4);
    if (const auto it = state_->inFlight.constFind(key); it != state_->inFlight.constEnd())
        return it->second.future();

    SharedOutcome<std::optional<StretchedClip>> outcome;
    const int call = ++state_->nextCall;
    state_->inFlight.insert(key, {call, outcome});
    QFuture<StretchedClip> sent;
    try {
        sent = state_->transport->stretch(wavPath, factor);
    } catch (...) {
        // An immediate throw joins the path of late failures and ends as an empty result.
        sent = failedFuture<StretchedClip>(std::current_exception());
    }
    const std::weak_ptr<State> weak = state_;
    whenDone<StretchedClip>(sent, processContext(), [weak, key, call, outcome](QFuture<StretchedClip> done) {
        if (const std::shared_ptr<State> state = weak.lock()) {
            const auto it = state->inFlight.constFind(key);
            // The entry goes on success too, so the same stretch asked for later is sent again.
            // The number check spares an entry made under this key by another call.
            if (it != state->inFlight.constEnd() && it->first == call) state->inFlight.remove(key);
        }
        // Failures and empty paths both become an empty optional, so callers test for a missing
        // clip instead of catching exceptions.
        if (failureOf(done)) return outcome.complete(std::nullopt);
        const StretchedClip clip = done.result();
        outcome.complete(clip.wavPath.isEmpty() ? std::nullopt : std::optional<StretchedClip>(clip));
    });
    return outcome.future();
}

}  // namespace tarvello::app
