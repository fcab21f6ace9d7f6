#pragma once

// Which synthesis response belongs to which example rendering, kept across runs so that an
// example panel can play a sentence at once while the engine's WAV still exists. Entries
// live in memory and are mirrored to one versioned JSON file; writes run one at a time in
// the order scheduled, each with the entries as they are when it runs, and replace the file
// whole (written beside it, then moved over it).

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

#include "engine/client/async.hpp"
#include "engine/records/synthesis_records.hpp"

namespace tarvello::app {

class ExampleRenderCache : public QObject {
  public:
    static constexpr int kVersion = 6;

    // `filePath` empty: nothing is read or written.
    explicit ExampleRenderCache(QString filePath);
    ~ExampleRenderCache() override;
    // The shared cache: "example_render_cache.json" in the App's data folder (one for
    // every account).
    static ExampleRenderCache& instance();
    static QString defaultFilePath();

    // Starts the one load on the first call; later calls return a future of the same load.
    QFuture<void> ensureLoaded();
    bool isLoaded() const { return loaded_; }

    std::optional<SynthesizeResponse> lookup(const QString& key) const;
    // Ignored for an empty key, an empty wav path or a duration of 0 or less; storing the
    // very object already stored under the key writes nothing.
    void put(const QString& key, std::shared_ptr<const SynthesizeResponse> response);
    void evict(const QString& key);

    static QString buildKey(const QString& artifactVersion, const QString& locale, const QString& text,
                            const QString& voiceKey);

    // Completes when every write scheduled so far has run (or failed).
    QFuture<void> writesIdle();
    int scheduledWrites() const { return scheduled_; }

  private:
    void scheduleWrite();
    void runNextWrite();
    QByteArray serialise() const;

    QString filePath_;
    std::vector<QString> order_;
    QHash<QString, std::shared_ptr<const SynthesizeResponse>> entries_;
    // Panels opened while the file is read each wait on it: one future apiece.
    std::optional<SharedOutcome<void>> load_;
    bool loaded_ = false;
    int scheduled_ = 0;
    int written_ = 0;
    bool writing_ = false;
    std::vector<std::function<void()>> idleWaiters_;
    QThreadPool writer_;
};

// The entry object of the cache file: wav path and duration, then the present texts and
// the review timeline.
nlohmann::ordered_json exampleCacheEntryJson(const SynthesizeResponse& response);

}  // namespace tarvello::app
