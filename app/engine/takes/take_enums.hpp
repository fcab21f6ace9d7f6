#pragma once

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
WordRepairEntryPoint wordRepairEntryPointFromWire(const std::optional<std::string>& text);  // default wordCoach

}  // namespace tarvello::app
