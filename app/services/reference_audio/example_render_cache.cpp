/*
 * Keeps synthesis responses in a hash, with their order in a separate list, and mirrors them to a
 * JSON file through a pool of one thread. put() and evict() change memory at once and then ask for
 * a write; a worker receives only the path and finished bytes, not the containers. Two counters,
 * writes asked for and writes done, drive the loop until they meet, and then the waiters of
 * writesIdle() are released. ensureLoaded() belongs before the first put(), since a write stores
 * just what memory holds when it starts.
 */
#include "services/reference_audio/example_render_cache.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>
#include <cstdio>

#include "data/prosody/records/review_timeline_json.hpp"
#include "engine/client/async.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

using Loaded = std::vector<std::pair<QString, SynthesizeResponse>>;

// Entries of a cache file in order; an unreadable, malformed or other-version file gives
// what was read so far (nothing for a wrong version).
Loaded readFile(const QString& path) {
    Loaded out;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return out;
    const QByteArray text = file.readAll();
    // Parsing with exceptions off gives a discarded value for broken text, which the object test
    // below turns into an empty result.
    const nlohmann::json root = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (!root.is_object()) return out;
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number() ||
        static_cast<long long>(version->get<double>()) != ExampleRenderCache::kVersion)
        return out;
    const auto entries = root.find("entries");
    if (entries == root.end() || !entries->is_object()) return out;
    try {
        // nlohmann::json holds object keys sorted, so the entries arrive in key order.
        for (auto it = entries->begin(); it != entries->end(); ++it) {
            if (!it->is_object()) continue;
            const auto wav = it->find("wav_path");
            // An entry without a usable wav path is passed over and the loop goes on, whereas an
            // exception from fromJson ends it.
            if (wav == it->end() || !wav->is_string() || wav->get<std::string>().empty()) continue;
            out.emplace_back(QString::fromStdString(it.key()), SynthesizeResponse::fromJson(*it));
        }
    } catch (...) {
        // A damaged entry ends the load; what was read stays.
    }
    return out;
}

bool writeAtomically(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The temporary file lies in the target's own folder because rename() cannot move a file
    // between file systems.
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The data is forced to disk before the rename, so that after a crash the real name does not
    // point to a half-written file. The tests short-circuit: a short write skips both flush and
    // fsync.
    const bool written = file.write(content) == content.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        // On failure the previous cache file is untouched and only the temporary one goes.
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void putText(nlohmann::ordered_json& out, const char* key, const std::optional<QString>& value) {
    // An absent text leaves its key out instead of writing null.
    if (value) out[key] = value->toStdString();
}

}  // namespace

nlohmann::ordered_json exampleCacheEntryJson(const SynthesizeResponse& r) {
    nlohmann::ordered_json out;
    // readFile() skips entries that lack this key, so its name has to match there.
    out["wav_path"] = r.wavPath.toStdString();
    out["duration_ms"] = r.durationMs;
    putText(out, "voice_id", r.voiceId);
    putText(out, "locale", r.locale);
    putText(out, "tts_model_id", r.ttsModelId);
    putText(out, "tts_artifact_id", r.ttsArtifactId);
    putText(out, "tts_voice_id", r.ttsVoiceId);
    putText(out, "fallback_reason", r.fallbackReason);
    putText(out, "native_backend", r.nativeBackend);
    putText(out, "persona_id", r.personaId);
    putText(out, "system_voice_quality", r.systemVoiceQuality);
    if (r.reviewTimeline) out["review_timeline"] = toJson(*r.reviewTimeline);
    return out;
}

ExampleRenderCache::ExampleRenderCache(QString filePath) : filePath_(std::move(filePath)) {
    // With one thread the load and the writes cannot overlap, so two writes do not meet in the
    // same temporary file.
    writer_.setMaxThreadCount(1);
}

ExampleRenderCache::~ExampleRenderCache() {
    // Waits for the queued read or write to end before the members go.
    writer_.waitForDone();
}

QString ExampleRenderCache::defaultFilePath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return {};
    return QDir(base).filePath(QStringLiteral("tarvello/example_render_cache.json"));
}

ExampleRenderCache& ExampleRenderCache::instance() {
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static ExampleRenderCache* cache = new ExampleRenderCache(defaultFilePath());
    return *cache;
}

QString ExampleRenderCache::buildKey(const QString& artifactVersion, const QString& locale,
                                     const QString& text, const QString& voiceKey) {
    // The key's order differs from the parameters': version "1", locale "en", text "Hi" and voice
    // "v" give "Hi|en|v|1". Changing it would orphan the entries already on disk.
    return QStringList{text, locale, voiceKey, artifactVersion}.join(QLatin1Char('|'));
}

QFuture<void> ExampleRenderCache::ensureLoaded() {
    if (load_) return load_->future();
    SharedOutcome<void> done;
    // Stored before the read starts, so a call made meanwhile joins this load.
    load_ = done;
    thenOn(QtConcurrent::run(&writer_, [path = filePath_] { return readFile(path); }), this,
           [this, done](QFuture<Loaded> finished) {
               Loaded entries;
               try {
                   entries = finished.result();
               } catch (...) {
               }
               for (auto& [key, response] : entries) {
                   if (entries_.contains(key)) continue;  // put while the load ran: the newer render wins
                   order_.push_back(key);
                   entries_.insert(key, std::make_shared<const SynthesizeResponse>(std::move(response)));
               }
               // Also reached when the read failed, which counts as an empty load. It is set
               // before the future completes, so waiters find isLoaded() true.
               loaded_ = true;
               done.complete();
           });
    return load_->future();
}

std::optional<SynthesizeResponse> ExampleRenderCache::lookup(const QString& key) const {
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) return std::nullopt;
    // Returns a copy, which a later put or evict does not change. Whether the WAV still exists is
    // not checked here.
    return **it;
}

void ExampleRenderCache::put(const QString& key, std::shared_ptr<const SynthesizeResponse> response) {
    if (key.isEmpty() || !response || response->wavPath.isEmpty() || response->durationMs <= 0) return;
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        // Compares the pointers, not the contents: an equal response in another object is stored
        // and written again. A replaced entry keeps its place in order_.
        if (*it == response) return;
        *it = std::move(response);
    } else {
        order_.push_back(key);
        entries_.insert(key, std::move(response));
    }
    scheduleWrite();
}

void ExampleRenderCache::evict(const QString& key) {
    // An unknown key changes nothing and so causes no write.
    if (!entries_.remove(key)) return;
    std::erase(order_, key);
    scheduleWrite();
}

QByteArray ExampleRenderCache::serialise() const {
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    // order_ and entries_ must hold the same keys: a key found only in order_ would give a null
    // pointer here, and it is dereferenced.
    for (const QString& key : order_)
        entries[key.toStdString()] = exampleCacheEntryJson(*entries_.value(key));
    const nlohmann::ordered_json root{{"version", kVersion}, {"entries", entries}};
    return QByteArray::fromStdString(root.dump());
}

void ExampleRenderCache::scheduleWrite() {
    // Suppose one put starts a write and two more arrive while it runs: scheduled_ is 3 and
    // written_ becomes 1. The second write already contains everything, the third repeats it, and
    // at 3 == 3 the loop ends.
    ++scheduled_;
    if (!writing_) runNextWrite();
}

void ExampleRenderCache::runNextWrite() {
    if (written_ == scheduled_) {
        writing_ = false;
        // The list is swapped out first, so a waiter that registers another one does not change
        // the list being walked.
        for (const auto& waiter : std::exchange(idleWaiters_, {})) waiter();
        return;
    }
    writing_ = true;
    // The snapshot is taken as the write starts, so a burst of puts ends with all of them.
    const QByteArray content = serialise();
    thenOn(QtConcurrent::run(&writer_,
                             [path = filePath_, content] {
                                 if (!path.isEmpty())
                                     writeAtomically(
                                         path, content);  // a failed write is dropped; the next tries again
                             }),
           this, [this] {
               // Failed writes count too; otherwise the counters would not meet and writesIdle()
               // would not complete.
               ++written_;
               runNextWrite();
           });
}

QFuture<void> ExampleRenderCache::writesIdle() {
    Completer<void> done;
    if (!writing_) {
        done.complete();
    } else {
        idleWaiters_.push_back([done] { done.complete(); });
    }
    return done.future();
}

}  // namespace tarvello::app
