#pragma once
// The records of a saved take: the take itself, its words, errors and stored analysis, with
// their debug JSON form.

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/takes/record_support.hpp"
#include "engine/takes/take_enums.hpp"

namespace tarvello::app {

// An optional value in the records' debug form: the value, or null.
template <class T>
nlohmann::ordered_json optionalJson(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// One saved take. startedAt is UTC.
struct Capture {
    std::optional<std::int64_t> id;
    std::string title;
    QDateTime startedAt;
    double durationS = 0;
    std::optional<std::int64_t> score;
    std::optional<std::string> audioPath;
    std::string transcriptJson;  // the stored take analysis, a JSON object as text
    std::optional<std::string> workspaceId;
    std::optional<std::string> l1Code;
    std::optional<std::string> l2Code;
    CaptureMode captureMode = CaptureMode::freeSpeech;
    std::optional<std::string> sourceMode;
    // Arrived from another device through sync: its audio stays on the device that recorded it.
    bool fromAnotherDevice = false;

    // What copyWith replaces: an id or score given as none clears it; a title or analysis
    // left as none keeps the current one.
    struct Changes {
        Omittable<std::optional<std::int64_t>> id{};
        std::optional<std::string> title{};
        Omittable<std::optional<std::int64_t>> score{};
        std::optional<std::string> transcriptJson{};
    };

    bool operator==(const Capture&) const = default;
    Capture copyWith(const Changes& changes) const;
    Capture withId(std::optional<std::int64_t> newId) const { return copyWith({.id = newId}); }
};
nlohmann::ordered_json toJson(const Capture& capture);
std::string debugText(const Capture& capture);  // "Capture(id: 4, title: ...)"

// One recurring error of the learner: an accent error of a word or a grammar finding.
struct ErrorEntry {
    std::optional<std::int64_t> id;
    ErrorKind kind = ErrorKind::accent;
    std::string token;
    std::string severity;
    std::string summary;
    QDateTime createdAt;
    std::optional<std::int64_t> captureId;
    std::optional<std::string> workspaceId;
    std::optional<std::string> l1Code;
    std::optional<std::string> l2Code;
    CaptureMode captureMode = CaptureMode::freeSpeech;
    std::optional<std::string> sourceMode;
    std::optional<std::string> grammarProvider;
    std::optional<double> grammarConfidence;
    std::optional<std::string> targetNotationStamp;
    nlohmann::ordered_json details = emptyJsonObject();

    // Every field; the details as JSON values, whatever order their keys were written in.
    bool operator==(const ErrorEntry& other) const;
};
nlohmann::ordered_json toJson(const ErrorEntry& entry);
std::string debugText(const ErrorEntry& entry);

// One word row of a take as the word-row builder makes it, ready to be stored.
struct BuiltWordOccurrence {
    std::optional<std::string> workspaceId;
    std::int64_t captureId = 0;
    std::int64_t wordIndex = 0;
    std::optional<std::string> l1Code;
    std::string l2Code;  // "" when the take has none
    std::string token;
    std::string tokenNorm;
    std::string expectedIpa;
    std::string expectedIpaNorm;
    std::optional<std::string> actualIpa;
    std::optional<std::int64_t> score;
    std::optional<std::int64_t> startMs;
    std::optional<std::int64_t> endMs;
    bool hasAccentError = false;
    bool hasStressError = false;
    std::vector<std::string> failedPhonemes;
    std::int64_t captureStartedAtMs = 0;
    std::optional<std::string> targetNotationStamp;
};

// One stored occurrence of a word in a take, as the history views read it.
struct WordOccurrenceRow {
    std::int64_t captureId = 0;
    std::int64_t wordIndex = 0;
    std::string token;
    std::string expectedIpa;
    std::optional<std::string> actualIpa;
    std::optional<std::int64_t> score;
    std::optional<std::chrono::milliseconds> start;
    std::optional<std::chrono::milliseconds> end;
    std::optional<std::string> audioPath;
    std::vector<std::string> failedPhonemes;
    QDateTime captureStartedAt;
    std::optional<std::string> targetNotationStamp;

    bool operator==(const WordOccurrenceRow&) const = default;
    bool canPlaySlice() const { return audioPath && start && end && *start < *end; }
};
std::string debugText(const WordOccurrenceRow& row);

// What the caller of the take writer knows about a take besides its audio and analysis.
struct PersistedCaptureContext {
    std::optional<std::string> workspaceId;
    std::optional<std::string> l1Code;
    std::string l2Code;
    CaptureMode captureMode = CaptureMode::freeSpeech;
    std::optional<std::string> sourceMode;
    std::optional<std::string> intonationIntent;
    std::optional<std::string> targetNotationStamp;
    std::optional<std::string> expectedText;

    bool operator==(const PersistedCaptureContext&) const = default;
};
std::string debugText(const PersistedCaptureContext& context);

// The query of one word's stored occurrences.
struct WordHistoryQuery {
    std::string token;
    std::string expectedIpa;
    std::string l2Code;
    std::optional<std::string> workspaceId;  // no workspace condition when absent or blank
    int limit = 20;
    bool anyPronunciation = false;
    std::optional<std::int64_t> excludeCaptureId;
};

// ISO-8601 text of a UTC time with milliseconds, as the debug maps write times.
std::string isoUtc(const QDateTime& time);

}  // namespace tarvello::app

template <>
struct std::hash<tarvello::app::Capture> {
    std::size_t operator()(const tarvello::app::Capture& capture) const noexcept;
};
template <>
struct std::hash<tarvello::app::ErrorEntry> {
    std::size_t operator()(const tarvello::app::ErrorEntry& entry) const noexcept;
};
template <>
struct std::hash<tarvello::app::WordOccurrenceRow> {
    std::size_t operator()(const tarvello::app::WordOccurrenceRow& row) const noexcept;
};
template <>
struct std::hash<tarvello::app::PersistedCaptureContext> {
    std::size_t operator()(const tarvello::app::PersistedCaptureContext& context) const noexcept;
};
