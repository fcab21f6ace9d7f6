/*
 * Translates the take enumerations to and from their wire texts, and to readable names for
 * debugging. Each wire table pairs values with texts; textOf searches it by value and valueOf by
 * text, so one table serves both directions. Debug names take another path: dotted uses the
 * value's number as an index into a name list, which therefore has to follow declaration order.
 * Readers differ on missing or unknown text: most fall back to a fixed value, pronunciation labels
 * give none, and error kinds throw.
 */
#include "engine/takes/take_enums.hpp"

#include <array>
#include <stdexcept>
#include <utility>

namespace tarvello::app {
namespace {

// N has to equal the number of rows. More rows do not compile; fewer leave filler pairs with an
// empty text, and valueOf would then match an empty string to the enumeration's zero value.
template <class E, std::size_t N>
using Cases = std::array<std::pair<E, std::string_view>, N>;

// The writer and the reader share these rows. If a text is changed here, data holding the old one
// is no longer recognised and captureModeFromWire reads it as freeSpeech.
constexpr Cases<CaptureMode, 4> kCaptureModes{{{CaptureMode::freeSpeech, "free_speech"},
                                               {CaptureMode::scriptReading, "script_reading"},
                                               {CaptureMode::overlay, "overlay"},
                                               {CaptureMode::drill, "drill"}}};
// This table also supplies the debug names through namesOf, so the row order matters: row i must
// be the value numbered i.
constexpr Cases<ErrorKind, 2> kErrorKinds{{{ErrorKind::accent, "accent"}, {ErrorKind::grammar, "grammar"}}};
constexpr Cases<WordRepairStatus, 4> kRepairStatuses{{{WordRepairStatus::passed, "passed"},
                                                      {WordRepairStatus::failed, "failed"},
                                                      {WordRepairStatus::skipped, "skipped"},
                                                      {WordRepairStatus::unscored, "unscored"}}};
// The debug names of this enumeration come from kEntryPointNames, as "word_coach" and wordCoach
// differ. A new entry point needs a row here and a name there.
constexpr Cases<WordRepairEntryPoint, 3> kEntryPoints{{{WordRepairEntryPoint::wordCoach, "word_coach"},
                                                       {WordRepairEntryPoint::wordHistory, "word_history"},
                                                       {WordRepairEntryPoint::errorsWord, "errors_word"}}};
constexpr Cases<PronunciationLabel, 4> kLabels{{{PronunciationLabel::targetMatch, "target_match"},
                                                {PronunciationLabel::likelyIssue, "likely_issue"},
                                                {PronunciationLabel::needsReview, "needs_review"},
                                                {PronunciationLabel::clarityRisk, "clarity_risk"}}};
constexpr Cases<PinyinUnitStage, 5> kPinyinStages{{{PinyinUnitStage::untouched, "untouched"},
                                                   {PinyinUnitStage::heard, "heard"},
                                                   {PinyinUnitStage::said, "said"},
                                                   {PinyinUnitStage::solid, "solid"},
                                                   {PinyinUnitStage::retired, "retired"}}};
// "read" sits between untouched and heard, so "heard" is row 2 here but row 1 in the pinyin table.
// Rows can't be copied between the two tables by position.
constexpr Cases<KanaUnitStage, 6> kKanaStages{{{KanaUnitStage::untouched, "untouched"},
                                               {KanaUnitStage::read, "read"},
                                               {KanaUnitStage::heard, "heard"},
                                               {KanaUnitStage::said, "said"},
                                               {KanaUnitStage::solid, "solid"},
                                               {KanaUnitStage::retired, "retired"}}};
// This table has no "solid" row, so that text, valid for the other stage tables, is unknown here.
constexpr Cases<LengthContrastStage, 4> kLengthStages{{{LengthContrastStage::untouched, "untouched"},
                                                       {LengthContrastStage::heard, "heard"},
                                                       {LengthContrastStage::said, "said"},
                                                       {LengthContrastStage::retired, "retired"}}};
constexpr Cases<StressWordStage, 5> kStressStages{{{StressWordStage::untouched, "untouched"},
                                                   {StressWordStage::heard, "heard"},
                                                   {StressWordStage::said, "said"},
                                                   {StressWordStage::solid, "solid"},
                                                   {StressWordStage::retired, "retired"}}};

// Compares values, so apart from the first row the order plays no part. A value with no row gets
// the first row's text, so the function always returns something. The view points at a string
// literal and stays valid for the whole run.
template <class E, std::size_t N>
std::string_view textOf(const Cases<E, N>& cases, E value) {
    for (const auto& [v, text] : cases)
        if (v == value) return text;
    return cases.front().second;
}

// The match is exact, with no trimming or case folding: "drill" is found, "Drill" is not. Missing
// and unknown text both give none, so a caller handles the two with a single fallback.
template <class E, std::size_t N>
std::optional<E> valueOf(const Cases<E, N>& cases, const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    for (const auto& [v, t] : cases)
        if (t == *text) return v;
    return std::nullopt;
}

// Joins type and name with a dot: the value numbered 1 with kCaptureModeNames gives
// "CaptureMode.scriptReading". This relies on the values counting up from 0 without gaps.
template <class E, std::size_t N>
std::string dotted(std::string_view type, const std::array<std::string_view, N>& names, E value) {
    const auto index = static_cast<std::size_t>(value);
    // The bound check keeps a number outside the list from reading past the array; it yields the
    // first name. A negative number becomes a huge size_t and is caught by the same test.
    return std::string(type) + "." + std::string(index < N ? names[index] : names.front());
}

// Value names in declaration order, where they differ from the wire texts.
constexpr std::array<std::string_view, 4> kCaptureModeNames{"freeSpeech", "scriptReading", "overlay",
                                                            "drill"};
constexpr std::array<std::string_view, 3> kEntryPointNames{"wordCoach", "wordHistory", "errorsWord"};
constexpr std::array<std::string_view, 4> kLabelNames{"targetMatch", "likelyIssue", "needsReview",
                                                      "clarityRisk"};
// Used by debugText alone; SentenceWordStatus has no wire table here.
constexpr std::array<std::string_view, 5> kSentenceStatusNames{"passed", "near", "failed", "missing",
                                                               "unscored"};

// Names of enumerations whose wire texts are their value names.
template <class E, std::size_t N>
constexpr std::array<std::string_view, N> namesOf(const Cases<E, N>& cases) {
    std::array<std::string_view, N> names{};
    // Texts are taken by row position, not by the value in the row. For the pinyin stages,
    // names[2] is "said", which is right only while that stage is numbered 2.
    for (std::size_t i = 0; i < N; ++i) names[i] = cases[i].second;
    return names;
}

}  // namespace

// The debug form differs from the wire form: scriptReading is "CaptureMode.scriptReading" here and
// "script_reading" in wireText. captureModeFromWire does not read the debug form back.
std::string debugText(CaptureMode mode) {
    return dotted("CaptureMode", kCaptureModeNames, mode);
}
std::string debugText(ErrorKind kind) {
    // namesOf builds a temporary array on each call. It lives until dotted has returned, and
    // dotted copies the characters into its own string.
    return dotted("ErrorKind", namesOf(kErrorKinds), kind);
}
std::string debugText(WordRepairStatus status) {
    return dotted("WordRepairStatus", namesOf(kRepairStatuses), status);
}
std::string debugText(WordRepairEntryPoint point) {
    return dotted("WordRepairEntryPoint", kEntryPointNames, point);
}
std::string debugText(PronunciationLabel label) {
    return dotted("PronunciationLabel", kLabelNames, label);
}
std::string debugText(PinyinUnitStage stage) {
    return dotted("PinyinUnitStage", namesOf(kPinyinStages), stage);
}
std::string debugText(KanaUnitStage stage) {
    return dotted("KanaUnitStage", namesOf(kKanaStages), stage);
}
std::string debugText(LengthContrastStage stage) {
    return dotted("LengthContrastStage", namesOf(kLengthStages), stage);
}
std::string debugText(StressWordStage stage) {
    return dotted("StressWordStage", namesOf(kStressStages), stage);
}
std::string debugText(SentenceWordStatus status) {
    return dotted("SentenceWordStatus", kSentenceStatusNames, status);
}
// The bare name without the type, "wordHistory" where debugText gives
// "WordRepairEntryPoint.wordHistory". Out-of-range numbers get the first name, as in dotted.
std::string_view valueName(WordRepairEntryPoint point) {
    const auto index = static_cast<std::size_t>(point);
    return index < kEntryPointNames.size() ? kEntryPointNames[index] : kEntryPointNames.front();
}

std::string_view wireText(CaptureMode mode) {
    return textOf(kCaptureModes, mode);
}
// Missing and unknown text both read as free speech, so the caller always gets a usable mode, but
// can't tell that a fallback was taken.
CaptureMode captureModeFromWire(const std::optional<std::string>& text) {
    return valueOf(kCaptureModes, text).value_or(CaptureMode::freeSpeech);
}

std::string_view wireText(ErrorKind kind) {
    return textOf(kErrorKinds, kind);
}
// The one reader here that throws: an error kind has no neutral value to fall back on, and a guess
// would file the error under the wrong kind. Callers must expect std::runtime_error, whose message
// holds the text.
ErrorKind errorKindFromWire(const std::string& text) {
    if (auto kind = valueOf(kErrorKinds, std::optional<std::string>(text))) return *kind;
    throw std::runtime_error("Unknown error kind: " + text);
}

std::string_view wireText(WordRepairStatus status) {
    return textOf(kRepairStatuses, status);
}
// Falls back to unscored, so an unreadable status never counts as a pass or a failure.
WordRepairStatus wordRepairStatusFromWire(const std::optional<std::string>& text) {
    return valueOf(kRepairStatuses, text).value_or(WordRepairStatus::unscored);
}

std::string_view wireText(WordRepairEntryPoint point) {
    return textOf(kEntryPoints, point);
}
WordRepairEntryPoint wordRepairEntryPointFromWire(const std::optional<std::string>& text) {
    return valueOf(kEntryPoints, text).value_or(WordRepairEntryPoint::wordCoach);
}

std::string_view wireText(PronunciationLabel label) {
    return textOf(kLabels, label);
}
// Hands on the none from valueOf instead of choosing a label, so the caller decides what an absent
// or unknown one means.
std::optional<PronunciationLabel> pronunciationLabelFromWire(const std::optional<std::string>& text) {
    return valueOf(kLabels, text);
}

std::string_view wireText(PinyinUnitStage stage) {
    return textOf(kPinyinStages, stage);
}
std::string_view wireText(KanaUnitStage stage) {
    return textOf(kKanaStages, stage);
}
std::string_view wireText(LengthContrastStage stage) {
    return textOf(kLengthStages, stage);
}
std::string_view wireText(StressWordStage stage) {
    return textOf(kStressStages, stage);
}
// Unknown text counts as no progress. "read" is a kana stage only, so it gives untouched here but
// KanaUnitStage::read in the next function.
PinyinUnitStage pinyinUnitStageFromWire(const std::optional<std::string>& text) {
    return valueOf(kPinyinStages, text).value_or(PinyinUnitStage::untouched);
}
KanaUnitStage kanaUnitStageFromWire(const std::optional<std::string>& text) {
    return valueOf(kKanaStages, text).value_or(KanaUnitStage::untouched);
}
// "solid" reads as untouched here, because this enumeration has no such stage; "said" and
// "retired" are read as usual.
LengthContrastStage lengthContrastStageFromWire(const std::optional<std::string>& text) {
    return valueOf(kLengthStages, text).value_or(LengthContrastStage::untouched);
}
StressWordStage stressWordStageFromWire(const std::optional<std::string>& text) {
    return valueOf(kStressStages, text).value_or(StressWordStage::untouched);
}

}  // namespace tarvello::app
