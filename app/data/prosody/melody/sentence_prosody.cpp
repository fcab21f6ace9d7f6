/*
 * Splits a take's words into sentences at their closing marks and judges each sentence's pitch
 * against what its mark and wording suggest. For each span, targetFor fixes the expected event,
 * observeSentence measures the pitch with that event in hand, and evaluate turns the pair into a
 * status and a reason. The word evidence is built once per take and shared by its sentences. Takes
 * in a lexical pitch family leave before any of this starts.
 */
#include "data/prosody/melody/sentence_prosody.hpp"

#include <QRegularExpression>

#include "data/prosody/melody/sentence_prosody_steps.hpp"
#include "data/prosody/melody/take_prosody.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {

namespace sentence_prosody {

// Closing quotes and brackets may follow the marks, so a quoted "Really?!" still yields the run
// "?!". A question mark anywhere in the run wins over an exclamation mark, so "?!" and "!?" both
// become "?". An ellipsis or "。" becomes ".".
std::optional<QString> terminalPunctuation(const QString& token) {
    static const QRegularExpression pattern(QStringLiteral("([.!?…。！？]+)[\"”’\\)\\]\\}]*$"));
    const QRegularExpressionMatch match = pattern.match(token.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString run = match.captured(1);
    if (run.contains(QLatin1Char('?')) || run.contains(QChar(0xFF1F))) {
        return QStringLiteral("?");
    }
    if (run.contains(QLatin1Char('!')) || run.contains(QChar(0xFF01))) {
        return QStringLiteral("!");
    }
    return QStringLiteral(".");
}

// Each closing token ends a span and the next span starts one word later, so spans are in order
// and never overlap. For "Hi.", "Are", "you", "ok?", "yes" the result is 0 to 0 with "." and 1 to
// 3 with "?"; the trailing "yes" belongs to no span and gets no review.
QList<SentenceSpan> sentenceSpans(const QStringList& words) {
    QList<SentenceSpan> spans;
    int start = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (const auto mark = terminalPunctuation(words.at(i))) {
            spans.append({start, i, *mark});
            start = i + 1;
        }
    }
    return spans;
}

// Marks that are tokens of their own would otherwise stand after a space: "Well", ",", "yes", "!"
// becomes "Well, yes!".
QString joinWords(const QStringList& tokens) {
    static const QRegularExpression spaceBeforeMark(QStringLiteral("\\s+([,.;:!?…。！？])"));
    QString joined = tokens.join(QLatin1Char(' '));
    joined.replace(spaceBeforeMark, QStringLiteral("\\1"));
    return joined.trimmed();
}

// The first test that hits returns, so their order is part of the result: a question with both an
// alternative word and a wh word is alternative, and one with a polar marker and a wh word is
// polar. If nothing hits, the profile's default type is used.
ProsodyQuestionType classifyQuestion(const QStringList& tokens, const SentenceProsodyProfile& profile) {
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QStringList normalised;
    for (const QString& token : tokens) {
        // Punctuation inside a token becomes a space, so "Est-ce" turns into "est ce". Profile
        // entries have to be lower case to match the result.
        const QString cleaned = token.toLower().replace(nonWord, QStringLiteral(" ")).trimmed();
        if (!cleaned.isEmpty()) {
            normalised.append(cleaned);
        }
    }
    if (normalised.isEmpty()) {
        return ProsodyQuestionType::unknown;
    }
    const auto anyIn = [&normalised](const QSet<QString>& set) {
        return std::any_of(normalised.begin(), normalised.end(),
                           [&set](const QString& t) { return set.contains(t); });
    };
    if (anyIn(profile.alternativeWords)) {
        return ProsodyQuestionType::alternative;
    }
    // The outer spaces let a phrase match at either end of the sentence, while the spaces around
    // the phrase keep it from matching inside a longer word.
    const QString padded = QLatin1Char(' ') + normalised.join(QLatin1Char(' ')) + QLatin1Char(' ');
    for (const QString& phrase : profile.polarPhrases) {
        if (padded.contains(QLatin1Char(' ') + phrase + QLatin1Char(' '))) {
            return ProsodyQuestionType::polar;
        }
    }
    if (profile.polarStarters.contains(normalised.first()) || anyIn(profile.polarMarkers)) {
        return ProsodyQuestionType::polar;
    }
    if (anyIn(profile.whWords)) {
        return ProsodyQuestionType::wh;
    }
    return profile.questionDefaultType;
}

// Starts from the struct's defaults, an unknown event and observe mode, and overwrites what each
// branch knows. The exclamation and no-profile branches leave the mode at observe, so evaluate
// does not compare those sentences.
SentenceProsodyTarget targetFor(const SentenceSpan& span, int sentenceIndex, const QStringList& words,
                                const std::optional<SentenceProsodyProfile>& profile) {
    // The end index is inclusive, so a span from 1 to 3 takes three tokens.
    const QStringList tokens = words.mid(span.start, span.end - span.start + 1);
    SentenceProsodyTarget target;
    target.sentenceIndex = sentenceIndex;
    target.startWordIndex = span.start;
    target.endWordIndex = span.end;
    target.excerpt = joinWords(tokens);
    target.punctuation = span.punctuation;
    target.source = QStringLiteral("punctuation");
    if (profile) {
        target.profileId = profile->id;
    }
    const bool question = span.punctuation == QLatin1String("?");
    if (span.punctuation == QLatin1String("!")) {
        // Exclamations are never compared, whatever the profile says of statements.
        target.intent = SentenceIntent::exclamation;
        target.expectedEvent = ExpectedPitchEvent::salientDelivery;
        target.confidence = 0.7;
    } else if (!profile) {
        target.intent = question ? SentenceIntent::question : SentenceIntent::statement;
        target.questionType = question ? ProsodyQuestionType::unknown : ProsodyQuestionType::none;
        target.confidence = 0.55;
    } else if (question) {
        target.intent = SentenceIntent::question;
        target.questionType = classifyQuestion(tokens, *profile);
        target.expectedEvent = profile->questionEventFor(target.questionType);
        target.verdictMode = profile->questionVerdictFor(target.questionType);
        target.source = QStringLiteral("punctuation+grammar+") + profile->id;
        target.confidence = target.verdictMode == ProsodyVerdictMode::compare ? 0.8 : 0.65;
        switch (target.expectedEvent) {
            case ExpectedPitchEvent::boundaryFall:
            case ExpectedPitchEvent::boundaryRise:
                target.anchor = ProsodyEventAnchor::sentenceEnd;
                break;
            case ExpectedPitchEvent::nuclearRiseFall:
                target.anchor = ProsodyEventAnchor::focusWord;
                break;
            default:
                target.anchor = ProsodyEventAnchor::unknown;
                break;
        }
    } else {
        target.intent = SentenceIntent::statement;
        target.expectedEvent = profile->statementEvent;
        target.verdictMode = profile->statementVerdict;
        target.anchor = ProsodyEventAnchor::sentenceEnd;
        target.source = QStringLiteral("punctuation+") + profile->id;
        target.confidence = target.verdictMode == ProsodyVerdictMode::compare ? 0.82 : 0.68;
    }
    return target;
}

// Missing evidence is ruled out before pitch is compared, so a sentence lacking data comes out as
// unavailable and not as needsWork. A reason goes with every status except match.
Evaluation evaluate(const SentenceProsodyTarget& target, const SentenceProsodyObservation& observation) {
    const auto because = [](ProsodyResultStatus status, const char* reason) {
        return Evaluation{status, QString::fromLatin1(reason)};
    };
    const ExpectedPitchEvent expected = target.expectedEvent;
    if (target.verdictMode == ProsodyVerdictMode::observe || expected == ExpectedPitchEvent::unknown ||
        expected == ExpectedPitchEvent::salientDelivery) {
        return because(ProsodyResultStatus::observeOnly, "target_not_comparison_gated");
    }
    if (observation.alignmentCoverage < 0.5) {
        return because(ProsodyResultStatus::unavailable, "insufficient_acoustic_evidence");
    }
    if (expected == ExpectedPitchEvent::boundaryFall || expected == ExpectedPitchEvent::boundaryRise) {
        const ObservedPitchEvent terminal = observation.terminalEvent;
        if (terminal == ObservedPitchEvent::unavailable) {
            return because(ProsodyResultStatus::unavailable, "boundary_pitch_unavailable");
        }
        // A level ending counts as undecided, not as the wrong direction, so it does not lead to
        // needsWork.
        if (terminal == ObservedPitchEvent::boundaryLevel) {
            return because(ProsodyResultStatus::unavailable, "boundary_direction_ambiguous");
        }
        if ((expected == ExpectedPitchEvent::boundaryRise && terminal == ObservedPitchEvent::boundaryRise) ||
            (expected == ExpectedPitchEvent::boundaryFall && terminal == ObservedPitchEvent::boundaryFall)) {
            return {ProsodyResultStatus::match, std::nullopt};
        }
        return because(ProsodyResultStatus::needsWork, "boundary_direction_differs");
    }
    // The remaining comparable event is the rise-fall on the focus word.
    if (observation.voicedCoverage < 0.15) {
        return because(ProsodyResultStatus::unavailable, "insufficient_acoustic_evidence");
    }
    if (!observation.prominentWordIndex) {
        return because(ProsodyResultStatus::unavailable, "focus_shape_unavailable");
    }
    // partialMatch is the best a rise-fall can reach: the target names no focus word, so the shape
    // on the most prominent word cannot be confirmed as being on the intended one. An unset flag
    // is read as false and ends in needsWork.
    if (observation.prominentWordHasRiseFall.value_or(false)) {
        return because(ProsodyResultStatus::partialMatch, "focus_word_target_unknown");
    }
    return because(ProsodyResultStatus::needsWork, "rise_fall_shape_missing");
}

}  // namespace sentence_prosody

SentenceProsodyAnalysis analyzeSentenceProsody(const QList<PhonemeAlignment>& alignments,
                                               const SentenceProsodyProfileCatalog& catalog,
                                               const QList<double>& f0Hz, int f0HopMs,
                                               const QString& languageCode,
                                               const std::optional<QString>& family, const QList<double>& rms,
                                               int rmsHopMs, const QStringList& words) {
    using namespace sentence_prosody;
    SentenceProsodyAnalysis analysis;
    analysis.languageCode = languageCode;
    // The result then carries the reason and an empty sentence list, which tells it apart from a
    // take that simply had no closing marks.
    if (family && isLexicalPitchFamily(baseLanguageCode(*family, QString()))) {
        analysis.suppressedReason = QStringLiteral("lexical_pitch_lane");
        return analysis;
    }
    const QList<SentenceSpan> spans = sentenceSpans(words);
    const std::optional<SentenceProsodyProfile> profile = catalog.profileFor(languageCode);
    const QHash<int, WordEvidence> evidence =
        buildWordEvidence(alignments, f0Hz, f0HopMs, rms, rmsHopMs, static_cast<int>(words.size()));
    for (int i = 0; i < spans.size(); ++i) {
        SentenceProsodyReview review;
        review.target = targetFor(spans.at(i), i, words, profile);
        review.observation =
            observeSentence(spans.at(i), evidence, alignments, words, review.target.expectedEvent);
        const Evaluation verdict = evaluate(review.target, review.observation);
        review.status = verdict.status;
        review.unscoredReason = verdict.reason;
        analysis.sentences.append(std::move(review));
    }
    return analysis;
}

}  // namespace tarvello::app
