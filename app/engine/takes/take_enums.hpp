#pragma once
// The stored enumerations of takes (capture mode, error kind, ...) with the texts the
// database keeps.

#include <optional>
#include <string>
#include <string_view>

namespace tarvello::app {

// Stored enumerations: each value has the text the database keeps. Reading an unknown text gives
// the enumeration's default, except for ErrorKind, which is read strictly.

enum class CaptureMode { freeSpeech, scriptReading, overlay, drill };
std::string_view wireText(CaptureMode mode);
CaptureMode captureModeFromWire(const std::optional<std::string>& text);  // default freeSpeech

enum class ErrorKind { accent, grammar };
std::string_view wireText(ErrorKind kind);
// Throws std::runtime_error "Unknown error kind: <text>".
ErrorKind errorKindFromWire(const std::string& text);

enum class WordRepairStatus { passed, failed, skipped, unscored };
std::string_view wireText(WordRepairStatus status);
WordRepairStatus wordRepairStatusFromWire(const std::optional<std::string>& text);  // default unscored

enum class WordRepairEntryPoint { wordCoach, wordHistory, errorsWord };
std::string_view wireText(WordRepairEntryPoint point);
WordRepairEntryPoint wordRepairEntryPointFromWire(
    const std::optional<std::string>& text);  // default wordCoach

// The engine's verdict label of a scored word or phoneme; an unknown text is no label.
enum class PronunciationLabel { targetMatch, likelyIssue, needsReview, clarityRisk };
std::string_view wireText(PronunciationLabel label);
std::optional<PronunciationLabel> pronunciationLabelFromWire(const std::optional<std::string>& text);

// Exercise progress stages, stored by value name; an unknown name reads as untouched.
enum class PinyinUnitStage { untouched, heard, said, solid, retired };
enum class KanaUnitStage { untouched, read, heard, said, solid, retired };
enum class LengthContrastStage { untouched, heard, said, retired };
enum class StressWordStage { untouched, heard, said, solid, retired };
std::string_view wireText(PinyinUnitStage stage);
std::string_view wireText(KanaUnitStage stage);
std::string_view wireText(LengthContrastStage stage);
std::string_view wireText(StressWordStage stage);
PinyinUnitStage pinyinUnitStageFromWire(const std::optional<std::string>& text);
KanaUnitStage kanaUnitStageFromWire(const std::optional<std::string>& text);
LengthContrastStage lengthContrastStageFromWire(const std::optional<std::string>& text);
StressWordStage stressWordStageFromWire(const std::optional<std::string>& text);

// The verdict of one word in sentence practice; never stored.
enum class SentenceWordStatus { passed, near, failed, missing, unscored };

// Debug texts: the enumeration's name, a dot and the value's name ("WordRepairStatus.passed").
std::string debugText(CaptureMode mode);
std::string debugText(ErrorKind kind);
std::string debugText(WordRepairStatus status);
std::string debugText(WordRepairEntryPoint point);
std::string debugText(PronunciationLabel label);
std::string debugText(PinyinUnitStage stage);
std::string debugText(KanaUnitStage stage);
std::string debugText(LengthContrastStage stage);
std::string debugText(StressWordStage stage);
std::string debugText(SentenceWordStatus status);
// The value's own name ("wordCoach"), as the debug maps write entry points.
std::string_view valueName(WordRepairEntryPoint point);

}  // namespace tarvello::app
