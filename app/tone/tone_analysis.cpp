/*
 * Cuts a take's pitch contour into one piece per Mandarin syllable and pairs each piece with the
 * tone expected there, or records why that was not possible. analyzeTones derives the targets from
 * the text, groups the aligned phones into as many time spans, and slices the semitone contour by
 * those spans. The result is written to and read from JSON here too, where a record holds either a
 * reason or a list of syllables. makeToneAnalyzer wraps all this as a callback that fetches the
 * lexicon anew for each take.
 */
#include "tone/tone_analysis.hpp"

#include <algorithm>
#include <cmath>

#include "data/prosody/melody/semitone_contour.hpp"
#include "data/prosody/records/json_reading.hpp"
#include "tarvello_mandarin_readings/han_script.hpp"
#include "tone/pinyin_annotation.hpp"

namespace tarvello::app {
namespace {

// The values toneUnavailableReasonFromWire searches. A new reason has to be added here as well as
// to the switches, or its stored name cannot be read back.
constexpr ToneUnavailableReason kReasons[] = {
    ToneUnavailableReason::noCapability, ToneUnavailableReason::noTargets,   ToneUnavailableReason::noF0,
    ToneUnavailableReason::noAlignment,  ToneUnavailableReason::poorQuality, ToneUnavailableReason::noScorer,
};

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

QString toWire(ToneUnavailableReason reason) {
    switch (reason) {
        case ToneUnavailableReason::noCapability:
            return QStringLiteral("no_capability");
        case ToneUnavailableReason::noTargets:
            return QStringLiteral("no_targets");
        case ToneUnavailableReason::noF0:
            return QStringLiteral("no_f0");
        case ToneUnavailableReason::noAlignment:
            return QStringLiteral("no_alignment");
        case ToneUnavailableReason::poorQuality:
            return QStringLiteral("poor_quality");
        case ToneUnavailableReason::noScorer:
            return QStringLiteral("no_scorer");
    }
    // Reached only by a value outside the enumeration. With no default case in the switch, a
    // compiler can warn when a new reason is left out.
    return {};
}

// Goes through toWire for the comparison, so each name is spelled in one place. An absent name and
// an unknown one both give nullopt; a caller that must tell them apart has to check the input
// itself, as ToneAnalysis::fromJson does.
std::optional<ToneUnavailableReason> toneUnavailableReasonFromWire(const std::optional<QString>& wire) {
    if (!wire) return std::nullopt;
    for (ToneUnavailableReason reason : kReasons) {
        if (toWire(reason) == *wire) return reason;
    }
    return std::nullopt;
}

TextKey toneUnavailableTextKey(ToneUnavailableReason reason) {
    switch (reason) {
        case ToneUnavailableReason::noTargets:
            return TextKey::toneObserveNoTargets;
        case ToneUnavailableReason::noF0:
            return TextKey::toneObserveNoF0;
        case ToneUnavailableReason::noAlignment:
            return TextKey::toneObserveNoAlignment;
        case ToneUnavailableReason::poorQuality:
            return TextKey::toneObservePoorQuality;
        // A missing capability and a missing scorer share one message for the learner, although
        // their wire names stay distinct.
        case ToneUnavailableReason::noCapability:
        case ToneUnavailableReason::noScorer:
            return TextKey::toneObserveUnavailable;
    }
    return TextKey::toneObserveUnavailable;
}

// An ordered object keeps the members in the sequence written here, so equal targets serialize to
// the same text.
nlohmann::ordered_json toJson(const ToneTarget& target) {
    return {{"hanzi", utf8(target.hanzi)},
            {"pinyin", utf8(target.pinyin)},
            {"underlying_tone", target.underlyingTone},
            {"surface_tone", target.surfaceTone},
            {"source_start", target.sourceStart},
            {"source_end", target.sourceEnd},
            {"provider", utf8(target.provider)},
            {"provider_version", utf8(target.providerVersion)},
            {"confidence", target.confidence}};
}

std::optional<ToneTarget> toneTargetFromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const nlohmann::json* hanzi = jsonMember(value, "hanzi");
    // The character and both tones are required, because an observation means nothing without
    // them. The remaining members fall back to empty text or 0. Tone numbers are taken as they
    // come, with no range check.
    if (hanzi == nullptr || !hanzi->is_string()) return std::nullopt;
    const std::optional<int> underlying = readTruncatedInt(value, "underlying_tone");
    const std::optional<int> surface = readTruncatedInt(value, "surface_tone");
    if (!underlying || !surface) return std::nullopt;
    ToneTarget target;
    target.hanzi = QString::fromStdString(hanzi->get<std::string>());
    target.underlyingTone = *underlying;
    target.surfaceTone = *surface;
    target.pinyin = readText(value, "pinyin").value_or(QString());
    target.sourceStart = readTruncatedInt(value, "source_start").value_or(0);
    target.sourceEnd = readTruncatedInt(value, "source_end").value_or(0);
    target.provider = readText(value, "provider").value_or(QString());
    target.providerVersion = readText(value, "provider_version").value_or(QString());
    target.confidence = readNumber(value, "confidence").value_or(0);
    return target;
}

nlohmann::ordered_json ToneSyllableObservation::toJson() const {
    nlohmann::ordered_json contour = nlohmann::ordered_json::array();
    for (const std::optional<double>& value : contourSemitones) {
        // A frame without a pitch value is stored as null, not skipped, so a frame's position in
        // the array still gives its time within the syllable.
        contour.push_back(value ? nlohmann::ordered_json(roundedForStorage(*value, 2))
                                : nlohmann::ordered_json());
    }
    // The qualification is needed: inside this member function a plain toJson would find the
    // class's own member and hide the free function for targets.
    return {{"target", app::toJson(target)},
            {"start_ms", startMs},
            {"end_ms", endMs},
            {"contour_semitones", contour}};
}

std::optional<ToneSyllableObservation> ToneSyllableObservation::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const nlohmann::json* target = jsonMember(value, "target");
    // Two kinds of failure are kept apart here. An unusable target gives nullopt, which lets the
    // caller drop this one syllable, while a contour of the wrong type throws JsonTypeError, which
    // ends the reading of the whole analysis.
    std::optional<ToneTarget> parsed = target ? toneTargetFromJson(*target) : std::nullopt;
    if (!parsed) return std::nullopt;
    ToneSyllableObservation observation{*parsed,
                                        readTruncatedInt(value, "start_ms").value_or(0),
                                        readTruncatedInt(value, "end_ms").value_or(0),
                                        {}};
    if (const nlohmann::json* contour = jsonMember(value, "contour_semitones")) {
        if (!contour->is_array())
            throw JsonTypeError(QStringLiteral("\"contour_semitones\" is not an array"));
        for (const nlohmann::json& frame : *contour) {
            if (frame.is_null()) {
                observation.contourSemitones.append(std::nullopt);
            } else if (frame.is_number()) {
                observation.contourSemitones.append(frame.get<double>());
            } else {
                throw JsonTypeError(
                    QStringLiteral("\"contour_semitones\" holds a value that is not a number"));
            }
        }
    }
    return observation;
}

// Leaves the syllables empty and the other fields at their defaults; the reason alone marks the
// result as unavailable.
ToneAnalysis ToneAnalysis::unavailable(ToneUnavailableReason reason) {
    ToneAnalysis analysis;
    analysis.unavailableReason = reason;
    return analysis;
}

nlohmann::ordered_json ToneAnalysis::toJson() const {
    nlohmann::ordered_json out{
        {"version", version}, {"targets_version", targetsVersion}, {"observe_only", observeOnly}};
    // A reason replaces the syllable list entirely, so a reader never finds both in a record
    // written here.
    if (unavailableReason) {
        out["unavailable_reason"] = utf8(toWire(*unavailableReason));
        return out;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ToneSyllableObservation& syllable : syllables) list.push_back(syllable.toJson());
    out["syllables"] = std::move(list);
    return out;
}

std::optional<ToneAnalysis> ToneAnalysis::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const nlohmann::json* version = jsonMember(value, "version");
    // The sign is checked after truncation, so 0.9 counts as 0 and is rejected, while 1.9 is read
    // as version 1.
    if (version == nullptr || !version->is_number() || truncateToInt(version->get<double>()) <= 0)
        return std::nullopt;
    ToneAnalysis analysis;
    analysis.version = truncateToInt(version->get<double>());
    const std::optional<QString> reason = readText(value, "unavailable_reason");
    if (reason) {
        analysis.unavailableReason = toneUnavailableReasonFromWire(reason);
        // An unknown reason rejects the record. Carrying on would leave the reason unset, and the
        // analysis would look like a successful one.
        if (!analysis.unavailableReason) return std::nullopt;
    }
    analysis.targetsVersion = readTruncatedInt(value, "targets_version").value_or(0);
    const nlohmann::json* observeOnly = jsonMember(value, "observe_only");
    if (observeOnly != nullptr && !observeOnly->is_boolean()) {
        throw JsonTypeError(QStringLiteral("\"observe_only\" is not a boolean"));
    }
    // An absent flag reads as true, so a record has to say false explicitly to be more than an
    // observation.
    analysis.observeOnly = observeOnly == nullptr || observeOnly->get<bool>();
    if (analysis.unavailableReason) return analysis;
    if (const nlohmann::json* syllables = jsonMember(value, "syllables")) {
        if (!syllables->is_array()) throw JsonTypeError(QStringLiteral("\"syllables\" is not an array"));
        for (const nlohmann::json& element : *syllables) {
            // Elements without a usable target are skipped, so the list can come out shorter than
            // the stored array.
            if (auto observation = ToneSyllableObservation::fromJson(element))
                analysis.syllables.append(*observation);
        }
    }
    return analysis;
}

// The first character that is not a stress mark, length mark, diacritic or dot in kSkipped
// decides. "ˈaɪ" is a nucleus because a follows the stress mark, whereas "ja" is not, since j
// comes first. A phone that is empty or made up only of marks is not one either.
bool isVowelNucleus(const QString& phoneIpa) {
    static const std::u32string_view kSkipped = U"ˈˌː\u032A.";
    static const std::u32string_view kVowels = U"aeiouyæɑɐəɚɛɜɔøœʊʌɪʏɤ";
    for (char32_t c : phoneIpa.toUcs4()) {
        if (kSkipped.find(c) != std::u32string_view::npos) continue;
        return kVowels.find(c) != std::u32string_view::npos;
    }
    return false;
}

// Splits the phones into exactly count syllables, or gives nullopt when the number of vowel phones
// differs, since there would then be no reliable way to pair spans with targets.
std::optional<QList<SyllableSpan>> groupSyllableSpans(const QList<PhonemeAlignment>& alignments, int count) {
    if (alignments.isEmpty() || count <= 0) return std::nullopt;
    QList<PhonemeAlignment> phones = alignments;
    // Later steps take neighbours in the list as neighbours in time. The stable sort keeps phones
    // with the same start in their given order.
    std::stable_sort(phones.begin(), phones.end(), [](const PhonemeAlignment& a, const PhonemeAlignment& b) {
        return a.startMs < b.startMs;
    });
    QList<bool> nucleus(phones.size());
    QList<qsizetype> nuclei;
    for (qsizetype i = 0; i < phones.size(); ++i) {
        nucleus[i] = isVowelNucleus(phones[i].ipa);
        if (nucleus[i]) nuclei.append(i);
    }
    if (nuclei.size() != count) return std::nullopt;
    QList<qsizetype> starts;
    for (qsizetype k = 0; k < nuclei.size(); ++k) {
        const qsizetype j = nuclei[k];
        // A syllable after the first starts one phone before its vowel, or at the vowel itself
        // when the phone before it is a vowel too. For t a n x ɤ the nuclei are 1 and 4, so the
        // starts are 0 and 3 and the n stays with the first syllable. The first syllable takes all
        // leading phones. From the second one on, j is at least 1, so j - 1 is a valid index.
        starts.append(k == 0 ? 0 : (nucleus[j - 1] ? j : j - 1));
    }
    QList<SyllableSpan> spans;
    for (qsizetype k = 0; k < starts.size(); ++k) {
        // A syllable runs up to the phone before the next start, and the last one to the end of
        // the list. Each start lies after the previous nucleus, so no span is empty.
        const qsizetype last = k + 1 < starts.size() ? starts[k + 1] - 1 : phones.size() - 1;
        spans.append({phones[starts[k]].startMs, phones[last].endMs});
    }
    return spans;
}

// The checks run in a fixed order and the first that fails names the reason: language and script,
// recording quality, targets, pitch, then alignment. Reordering them changes what the learner is
// told when several apply.
ToneAnalysis analyzeTones(const QList<double>& f0Hz, int hopMs, const QString& languageCode,
                          const MandarinLexicon& lexicon, const QList<PhonemeAlignment>& alignments,
                          const std::optional<QString>& recordingQualityLabel, const QString& targetText) {
    if (!isMandarinTargetLanguage(std::optional(languageCode)) || !mandarin::containsHanScript(targetText)) {
        return ToneAnalysis::unavailable(ToneUnavailableReason::noCapability);
    }
    // The label is compared without regard to case, and a take without a label passes.
    if (recordingQualityLabel && recordingQualityLabel->toLower() == u"poor") {
        return ToneAnalysis::unavailable(ToneUnavailableReason::poorQuality);
    }
    const ToneTargetResult result = toneTargetsFor(targetText, lexicon);
    const QList<ToneTarget> targets = result.targets();
    // One unresolved syllable is enough to give up, because the number of targets is also the
    // number of vowels the alignment has to show.
    if (!result.complete() || targets.isEmpty())
        return ToneAnalysis::unavailable(ToneUnavailableReason::noTargets);
    if (f0Hz.isEmpty() || hopMs <= 0) return ToneAnalysis::unavailable(ToneUnavailableReason::noF0);
    const auto spans = groupSyllableSpans(alignments, int(targets.size()));
    if (!spans) return ToneAnalysis::unavailable(ToneUnavailableReason::noAlignment);

    // The whole take is converted once and then sliced, so the syllables are pieces of one contour
    // and not converted separately.
    const SemitoneContour semitones = semitoneContour(f0Hz);
    const qsizetype frames = semitones.size();
    ToneAnalysis analysis;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const SyllableSpan& span = (*spans)[i];
        // Dividing by a double keeps the fraction for floor and ceil. Integer division would turn
        // 248 / 10 into 24 and lose the last, partly covered frame.
        const double hop = hopMs;
        // The start is rounded down and the end up, so frames that are only partly covered are
        // included. With a hop of 10, a span from 125 to 248 gives first 12 and end 25, which is
        // 13 frames. Clamping to the contour, and the end to at least first, means a span past the
        // last frame gives an empty piece and never a negative length.
        const qsizetype first = std::clamp<qsizetype>(qsizetype(std::floor(span.startMs / hop)), 0, frames);
        const qsizetype end = std::clamp<qsizetype>(qsizetype(std::ceil(span.endMs / hop)), first, frames);
        analysis.syllables.append({targets[i], span.startMs, span.endMs, semitones.mid(first, end - first)});
    }
    return analysis;
}

// An empty function selects the default loader. A loader passed in by the caller is used as it is,
// so exceptions it throws are not caught here.
ToneAnalyzer makeToneAnalyzer(std::function<std::shared_ptr<const MandarinLexicon>()> lexicon) {
    if (!lexicon) {
        lexicon = []() -> std::shared_ptr<const MandarinLexicon> {
            try {
                return MandarinLexicon::loadFromAsset().result();
            } catch (const std::exception&) {
                return nullptr;  // a later take tries the load again
            }
        };
    }
    return [lexicon = std::move(lexicon)](
               const TakeAnalysisFields& result, const std::string& languageCode,
               const std::string& expectedText,
               const std::optional<std::string>& qualityLabel) -> std::optional<nlohmann::ordered_json> {
        // The local shared pointer keeps the lexicon alive for the whole call, because
        // analyzeTones only borrows a reference to it.
        const std::shared_ptr<const MandarinLexicon> loaded = lexicon();
        // Without a lexicon there is no record at all, which differs from an analysis that carries
        // an unavailable reason.
        if (!loaded) return std::nullopt;
        std::optional<QString> label;
        if (qualityLabel) label = QString::fromStdString(*qualityLabel);
        return analyzeTones(result.f0Contour, result.f0HopMs, QString::fromStdString(languageCode), *loaded,
                            result.phonemeAlignments, label, QString::fromStdString(expectedText))
            .toJson();
    };
}

}  // namespace tarvello::app
