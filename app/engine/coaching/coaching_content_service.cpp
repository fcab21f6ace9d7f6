/*
 * Produces the coaching text for one slipped sound, trying the model's phrasing first and falling
 * back to templates. The service passes the evidence to its adapter; the Apple Intelligence
 * adapter sends it through the bridge, reads the JSON answer with coachingProseFromWireJson and
 * lays the prose over templated content. The result comes back as a future, which the service
 * validates before use. An empty optional means no usable phrasing and a failed future means an
 * error; the service answers both with generateTemplated.
 */
#include "engine/coaching/coaching_content_service.hpp"
#include "engine/coaching/coaching_text.hpp"

#include <QString>

#include "engine/client/async.hpp"

namespace tarvello::app {
namespace {}  // namespace

std::optional<std::pair<std::string, std::vector<std::string>>> coachingProseFromWireJson(
    const nlohmann::json& answer) {
    // Only a boolean false refuses here. A missing flag, or one of another type such as the string
    // "false", leaves the decision to the explanation.
    if (const auto it = answer.find("available"); it != answer.end() && it->is_boolean() && !it->get<bool>())
        return std::nullopt;
    const auto explanationAt = answer.find("explanation");
    if (explanationAt == answer.end()) return std::nullopt;
    // A value of the wrong kind throws: the caller falls back to templated coaching.
    const std::string explanation = coachingTrimmed(explanationAt->get<std::string>());
    if (explanation.empty()) return std::nullopt;
    std::vector<std::string> sentences;
    if (const auto it = answer.find("drill_sentences"); it != answer.end()) {
        // The conversion throws on anything but an array, null included, while a non-string item
        // inside the array is merely skipped.
        for (const auto& item : it->get<nlohmann::json::array_t>()) {
            if (!item.is_string()) continue;
            const std::string s = coachingTrimmed(item.get<std::string>());
            if (s.empty()) continue;
            sentences.push_back(s);
            // The limit counts kept sentences, not items read: [7, "A", "B", "C"] gives A and B.
            if (sentences.size() == 2) break;
        }
    }
    return std::pair{explanation, sentences};
}

QFuture<std::optional<CoachingContent>> DisabledCoachingLlm::phrase(const CoachingEvidence&) {
    Completer<std::optional<CoachingContent>> done;
    done.complete(std::nullopt);
    return done.future();
}

QFuture<std::optional<nlohmann::json>> MethodChannelCoachingBridge::generate(const CoachingEvidence& evidence,
                                                                             std::int64_t limitMs) const {
    return provider_.generateCoaching(limitMs, coachingEvidenceToWireJson(evidence));
}

QFuture<std::optional<CoachingContent>> AppleIntelligenceCoachingLlm::phrase(
    const CoachingEvidence& evidence) {
    Completer<std::optional<CoachingContent>> done;
    // The callback captures the asset's address instead of this, so it does not need the adapter,
    // but the asset itself must outlive the pending answer.
    const PhonemeCoachingAsset* asset = &asset_;
    whenDone<std::optional<nlohmann::json>>(
        bridge_.generate(evidence, kCoachingPhraseLimitMs), processContext(),
        [done, evidence, asset](QFuture<std::optional<nlohmann::json>> answered) {
            // result() rethrows a failure of the bridge, and prose of the wrong kind throws too.
            // Both are moved into the returned future, where the service sees them.
            try {
                const auto answer = answered.result();
                if (!answer) return done.complete(std::nullopt);
                const auto prose = coachingProseFromWireJson(*answer);
                if (!prose) return done.complete(std::nullopt);
                CoachingContent content = TemplatedCoachingGenerator(true, *asset).generate(evidence);
                content.explanation = prose->first;
                // Replaces the templated drills even when the model sent none, so the list may end
                // up empty.
                content.drillSentences = prose->second;
                content.source = CoachingSource::appleIntelligence;
                content.modelName = kAppleIntelligenceModelName;
                done.complete(std::optional(std::move(content)));
            } catch (...) {
                done.fail(std::current_exception());
            }
        });
    return done.future();
}

CoachingContent safeFallbackCoaching(const CoachingEvidence& evidence, const PhonemeCoachingAsset& asset) {
    CoachingContent c;
    const std::string& general = asset.forLanguage(evidence.readerLanguage).genericHint;
    c.explanation = general.empty() ? std::string(kCoachingSafeFallback) : general;
    c.source = CoachingSource::builtIn;
    c.referencedPhones = {evidence.targetPhone};
    return c;
}

// The fallback is returned without another validation, which ends the chain.
CoachingContent CoachingContentService::generateTemplated(const CoachingEvidence& evidence) const {
    CoachingContent content = templated_.generate(evidence);
    if (validator_.isValid(content, evidence)) return content;
    return safeFallbackCoaching(evidence, templated_.asset());
}

QFuture<CoachingContent> CoachingContentService::generate(const CoachingEvidence& evidence) const {
    Completer<CoachingContent> done;
    if (!adapter_ || !adapter_->isEnabled()) {
        done.complete(generateTemplated(evidence));
        return done.future();
    }
    QFuture<std::optional<CoachingContent>> phrased;
    // An adapter may throw before it has a future to return; that case gets the same templated
    // answer as a failed future.
    try {
        phrased = adapter_->phrase(evidence);
    } catch (...) {
        done.complete(generateTemplated(evidence));
        return done.future();
    }
    // The service is built per use and may be gone when the model answers: keep copies.
    const auto adapter = adapter_;
    const CoachingContentService self = *this;
    whenDone<std::optional<CoachingContent>>(
        phrased, processContext(),
        [done, evidence, self, adapter](QFuture<std::optional<CoachingContent>> f) {
            // The failure check comes first because result() would rethrow inside the callback and
            // leave done uncompleted.
            if (!failureOf(f)) {
                const auto content = f.result();
                if (content && self.validator_.isValid(*content, evidence)) return done.complete(*content);
            }
            done.complete(self.generateTemplated(evidence));
        });
    return done.future();
}

}  // namespace tarvello::app
