#pragma once

// Saved takes as files the learner keeps or shares: one take as a ZIP (analysis, recording,
// Markdown summary) or as one Markdown, text or JSON file; every take as one ZIP with a
// folder per take and an index. Archives are written straight to their file, one entry at a
// time, so memory does not grow with the audio or the number of takes; a failed export
// leaves no file behind.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/takes/take_records.hpp"

namespace tarvello::app {

enum class TakeExportKind { archive, soundSummary, text, transcriptData };

// A failure to read a take's audio or to write the export.
class TakeExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TakeAccentMarker {
    QString word;
    QString expectedIpa;
    QString actualIpa;
    std::optional<int> wordIndex;
    bool operator==(const TakeAccentMarker&) const = default;
};

namespace TakeExport {

QString extension(TakeExportKind kind);
QString menuLabel(TakeExportKind kind);

// Writes the kind's content to `path` (its folder made first), replacing a file there.
void exportTake(const Capture& take, const QString& path, TakeExportKind kind);
// The ZIP of one take for `archive`, else the UTF-8 text content.
QByteArray bytesFor(const Capture& take, TakeExportKind kind);
// The text of a text kind; throws std::invalid_argument for `archive`.
QString textContent(const Capture& take, TakeExportKind kind);

// Up to `limit` takes from position `offset` of the export's order; fewer at the end.
using TakePage = std::function<std::vector<Capture>(std::size_t offset, std::size_t limit)>;
// Every take of `page` (read twice, in pages of `pageSize`) into one ZIP at `path`.
void exportAllTakes(const QString& path, const TakePage& page, std::size_t pageSize = 200);
void exportAllTakes(const QString& path, const std::vector<Capture>& takes);

QString defaultFileName(const Capture& take, TakeExportKind kind);
QString markdownSummary(const Capture& take);
QString sanitizedTitle(const std::string& title);
std::vector<TakeAccentMarker> readTakeAccentMarkers(const std::string& transcriptJson);

}  // namespace TakeExport

}  // namespace tarvello::app
