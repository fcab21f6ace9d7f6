#pragma once
// Stores a finished live take: its WAV file in the account's captures folder, the take row with
// its stored analysis, its error entries and word rows; and writes and sweeps the preview WAVs
// of a paused take.

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "data/prosody/records/live_result.hpp"
#include "engine/review/live_review_transcript.hpp"
#include "engine/takes/take_records.hpp"
#include "engine/takes/tone_analysis_json.hpp"

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

class ActiveAccount;
class ErrorLibrary;

// What the writer reaches outside itself. `forAccount` gives the App's own; tests replace parts.
struct CaptureWriterEnvironment {
    // The active account's "captures" folder, created with its parents when `create` is set.
    std::function<QFuture<QString>(bool create)> capturesDir;
    // A facade handle of the writer's own, closed when the take is stored.
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    std::function<std::optional<std::string>(const std::optional<std::string>&)> currentNotationStamp;
    ToneAnalyzer toneAnalyzer;
    // Told once a take is stored, so that open views reload; by default the library revision.
    std::function<void()> libraryChanged;
    // The folders of drill and word-repair takes, shared by every account; none: not swept.
    std::function<QStringList()> practiceTakeFolders;
    // The database file of every account on this machine, the active one's included. The files
    // of the shared practice folders belong to whichever account's rows name them, so a whole
    // file there goes only when none of these names it; none: such files are kept.
    std::function<QStringList()> accountDatabases;
    // The stored-take reader of the take's review and the tolerance the learner reviews takes
    // with. With both, a take is stored with the number its review shows, as the refiner
    // rewrites it; without, with the engine's utterance score.
    DetailPayloadReader payloadReader;
    std::function<FeedbackTolerance()> reviewTolerance;

    // The account's data folder, the facade on the host's channels, the shipped tone analyser.
    // Both must outlive the environment.
    static CaptureWriterEnvironment forAccount(const ActiveAccount& account,
                                               channels::BinaryMessenger& messenger);
};

// The writer keeps nothing between calls but its environment; every call may overlap others.
class CaptureWriter {
  public:
    explicit CaptureWriter(CaptureWriterEnvironment environment);

    // Stores the take and returns it with its id; none (nothing written) when it has no words, no
    // accent markers and no audio. The WAV is written first and never replaces another take's:
    // a name already taken gets a "-1", "-2", … suffix. The row, its error entries and word rows
    // go in one transaction; when that fails the new WAV is removed again, so a failed take
    // leaves nothing behind, and the failure reaches the caller.
    QFuture<std::optional<Capture>> persist(const QList<QByteArray>& pcmChunks,
                                            const PersistedCaptureContext& context,
                                            std::chrono::milliseconds takeDuration,
                                            const StitchedResult& result, const QDateTime& startedAt,
                                            const QString& title) const;

    // "_preview-<now ms>.wav" in the captures folder; its path.
    QFuture<QString> writeTempWav(const QList<QByteArray>& pcmChunks) const;
    // Deletes a preview file; never fails.
    static QFuture<void> deletePreviewWav(const std::optional<QString>& path);
    // Deletes the preview files last modified more than an hour ago; how many went.
    QFuture<int> sweepStale() const;
    // Deletes the take WAVs that no take row names once they were last modified longer ago
    // than a take takes to be stored (an hour): what a process killed between a take's WAV
    // and its row left behind. Files no row names that are torn (no data, or data cut short)
    // or were never named by their recording ("*.part") go at any age, in the practice take
    // folders too, and so do whole files there that no account's rows name (a take killed after
    // its recording, before its row); only files written to in the last minute are left, as a
    // take may still be writing them. How many went.
    QFuture<int> sweepOrphans() const;

    // The audio length of 16 kHz mono 16-bit PCM, in microseconds; none without one whole sample.
    static std::optional<std::chrono::microseconds> pcm16MonoDuration(const QList<QByteArray>& pcmChunks);
    // Writes header and chunks to a new file at `path`, failing when the file exists; a failed write
    // leaves no file. Throws std::runtime_error.
    static void writeWavFile(const QString& path, const QList<QByteArray>& pcmChunks);
    // Writes "<stem>.wav" in `folder`, or "<stem>-<n>.wav" for the first n ≥ 1 not taken; the path.
    static QString writeWavExclusive(const QString& folder, const QString& stem,
                                     const QList<QByteArray>& pcmChunks);

  private:
    CaptureWriterEnvironment env_;
};

}  // namespace tarvello::app
