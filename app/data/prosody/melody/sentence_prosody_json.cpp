/*
 * Turns a sentence analysis and its nested parts into JSON, with snake_case keys and enum values
 * spelled like their enumerators. The analysis calls toJson on each review, which calls it on its
 * target and observation. Optional values are left out when unset, not written as null, so a
 * reader must expect missing keys. Keys appear in the order of assignment, because ordered_json
 * keeps insertion order.
 */
#include "data/prosody/melody/sentence_prosody.hpp"
#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

namespace {
// The JSON library has no built-in conversion from QString, so text passes through here as UTF-8.
std::string s(const QString& text) {
    return text.toStdString();
}
}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// enumerator. A value outside the enum falls through to a null QString, which would be written as
// an empty string. The other switches below follow the same pattern.
QString toJsonName(SentenceIntent value) {
    switch (value) {
        case SentenceIntent::statement:
            return QStringLiteral("statement");
        case SentenceIntent::question:
            return QStringLiteral("question");
        case SentenceIntent::exclamation:
            return QStringLiteral("exclamation");
    }
    return {};
}

QString toJsonName(ProsodyEventAnchor value) {
    switch (value) {
        case ProsodyEventAnchor::sentenceEnd:
            return QStringLiteral("sentenceEnd");
        case ProsodyEventAnchor::focusWord:
            return QStringLiteral("focusWord");
        case ProsodyEventAnchor::unknown:
            return QStringLiteral("unknown");
    }
    return {};
}

QString toJsonName(ObservedPitchEvent value) {
    switch (value) {
        case ObservedPitchEvent::boundaryRise:
            return QStringLiteral("boundaryRise");
        case ObservedPitchEvent::boundaryFall:
            return QStringLiteral("boundaryFall");
        case ObservedPitchEvent::boundaryLevel:
            return QStringLiteral("boundaryLevel");
        case ObservedPitchEvent::nuclearRiseFall:
            return QStringLiteral("nuclearRiseFall");
        case ObservedPitchEvent::unavailable:
            return QStringLiteral("unavailable");
    }
    return {};
}

// As evaluate assigns them, observeOnly means the target was not up for comparison, while
// unavailable means it was but the evidence did not allow a verdict.
QString toJsonName(ProsodyResultStatus value) {
    switch (value) {
        case ProsodyResultStatus::match:
            return QStringLiteral("match");
        case ProsodyResultStatus::partialMatch:
            return QStringLiteral("partialMatch");
        case ProsodyResultStatus::needsWork:
            return QStringLiteral("needsWork");
        case ProsodyResultStatus::observeOnly:
            return QStringLiteral("observeOnly");
        case ProsodyResultStatus::unavailable:
            return QStringLiteral("unavailable");
    }
    return {};
}

// Statements and exclamations carry none, while unknown belongs to a question whose type could not
// be told, for instance for lack of a profile. classifyQuestion gives echo only if a profile names
// it as the default.
QString toJsonName(ProsodyQuestionType value) {
    switch (value) {
        case ProsodyQuestionType::none:
            return QStringLiteral("none");
        case ProsodyQuestionType::polar:
            return QStringLiteral("polar");
        case ProsodyQuestionType::wh:
            return QStringLiteral("wh");
        case ProsodyQuestionType::alternative:
            return QStringLiteral("alternative");
        case ProsodyQuestionType::echo:
            return QStringLiteral("echo");
        case ProsodyQuestionType::unknown:
            return QStringLiteral("unknown");
    }
    return {};
}

QString toJsonName(ExpectedPitchEvent value) {
    switch (value) {
        case ExpectedPitchEvent::boundaryFall:
            return QStringLiteral("boundaryFall");
        case ExpectedPitchEvent::boundaryRise:
            return QStringLiteral("boundaryRise");
        case ExpectedPitchEvent::nuclearRiseFall:
            return QStringLiteral("nuclearRiseFall");
        case ExpectedPitchEvent::salientDelivery:
            return QStringLiteral("salientDelivery");
        case ExpectedPitchEvent::unknown:
            return QStringLiteral("unknown");
    }
    return {};
}

// A two-way test, so a mode other than compare is written as observe.
QString toJsonName(ProsodyVerdictMode value) {
    return value == ProsodyVerdictMode::compare ? QStringLiteral("compare") : QStringLiteral("observe");
}

nlohmann::ordered_json SentenceProsodyTarget::toJson() const {
    nlohmann::ordered_json json;
    json["sentence_index"] = sentenceIndex;
    // Two integers in braces become a JSON array, for example [1, 3], with both ends inclusive.
    json["word_range"] = {startWordIndex, endWordIndex};
    json["excerpt"] = s(excerpt);
    json["punctuation"] = s(punctuation);
    json["intent"] = s(toJsonName(intent));
    json["question_type"] = s(toJsonName(questionType));
    json["expected_event"] = s(toJsonName(expectedEvent));
    json["anchor"] = s(toJsonName(anchor));
    json["source"] = s(source);
    // Absent when no profile was found for the language; the source text then reads "punctuation"
    // alone.
    if (profileId) {
        json["profile_id"] = s(*profileId);
    }
    json["verdict_mode"] = s(toJsonName(verdictMode));
    json["confidence"] = roundedForStorage(confidence, 2);
    return json;
}

// Rounding touches only the written numbers; the struct keeps its full values.
nlohmann::ordered_json SentenceProsodyObservation::toJson() const {
    nlohmann::ordered_json json;
    json["observed_event"] = s(toJsonName(observedEvent));
    json["terminal_event"] = s(toJsonName(terminalEvent));
    json["voiced_coverage"] = roundedForStorage(voicedCoverage, 3);
    json["pitch_range_semitones"] = roundedForStorage(pitchRangeSemitones, 2);
    // The three prominence values are tested one by one, so a word can be written without the
    // rise-fall flag.
    if (prominentWordIndex) {
        json["prominent_word_index"] = *prominentWordIndex;
    }
    if (prominentWord) {
        json["prominent_word"] = s(*prominentWord);
    }
    if (prominentWordHasRiseFall) {
        json["prominent_word_has_rise_fall"] = *prominentWordHasRiseFall;
    }
    json["duration_ms"] = durationMs;
    json["speech_rate_wpm"] = roundedForStorage(speechRateWpm, 1);
    json["aligned_phones_per_second"] = roundedForStorage(alignedPhonesPerSecond, 2);
    json["internal_pause_ms"] = internalPauseMs;
    json["longest_internal_pause_ms"] = longestInternalPauseMs;
    json["alignment_coverage"] = roundedForStorage(alignmentCoverage, 3);
    return json;
}

nlohmann::ordered_json SentenceProsodyReview::toJson() const {
    nlohmann::ordered_json json;
    json["target"] = target.toJson();
    json["observation"] = observation.toJson();
    json["status"] = s(toJsonName(status));
    // evaluate leaves the reason unset only for a match, so this key also appears beside
    // partialMatch and needsWork.
    if (unscoredReason) {
        json["unscored_reason"] = s(*unscoredReason);
    }
    return json;
}

nlohmann::ordered_json SentenceProsodyAnalysis::toJson() const {
    nlohmann::ordered_json json;
    json["version"] = version;
    json["profile_version"] = profileVersion;
    json["language_code"] = s(languageCode);
    if (suppressedReason) {
        json["suppressed_reason"] = s(*suppressedReason);
    }
    // Made as an array up front, so an analysis with no sentences gives [] and not null.
    auto list = nlohmann::ordered_json::array();
    for (const SentenceProsodyReview& review : sentences) {
        list.push_back(review.toJson());
    }
    json["sentences"] = std::move(list);
    return json;
}

}  // namespace tarvello::app
