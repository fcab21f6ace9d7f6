#include "engine/capture/capture_writer.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <set>
#include <stdexcept>

#include "engine/capture/take_analysis_fields.hpp"
#include "engine/client/async.hpp"
#include "engine/dao/error_entry_builders.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/capture_files.hpp"
#include "engine/db/row_codec.hpp"
#include "engine/db/sqlite_database.hpp"
#include "engine/library_events/library_events.hpp"
#include "engine/scoring/target_notation_stamp.hpp"
#include "engine/takes/stored_take_analysis.hpp"
#include "tone/tone_analysis.hpp"
#include "util/account/active_account.hpp"
#include "util/core/disk_full.hpp"
#include "util/core/then_on.hpp"
#include "util/wav/wav_utils.hpp"

namespace tarvello::app {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr qint64 kPreviewMaxAgeS = 3600;
// A take's WAV is followed by its row within seconds; a WAV without a row this much older
// belongs to no running writer.
constexpr qint64 kOrphanMinAgeS = 3600;
constexpr int kMaxNameSuffix = 1000;

qint64 totalBytes(const QList<QByteArray>& chunks) {
    qint64 total = 0;
    for (const QByteArray& c : chunks) total += c.size();
    return total;
}

// Writes a new file at `path`; false when a file of that name exists already. Any other failure
// throws and leaves no file behind.
bool tryWriteNewWav(const QString& path, const QList<QByteArray>& chunks) {
    const qint64 total = totalBytes(chunks);
    if (total > qint64(0xFFFFFFFFu) - 36) throw std::runtime_error("The take is too long for one WAV file");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path)) return false;
        throw std::runtime_error("Cannot create " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    // The header counts the data only once all of it is in the file: a process killed while
    // writing leaves a file of no data, which the start-up sweep knows for torn.
    bool ok = file.write(wavHeader(0, 16000)) == 44;
    for (const QByteArray& c : chunks) {
        if (!ok) break;
        ok = file.write(c) == c.size();
    }
    const QByteArray header = wavHeader(std::uint32_t(total), 16000);
    ok = ok && file.flush() && file.seek(0) && file.write(header) == header.size() && file.flush();
    if (!ok) {
        const std::string why = file.errorString().toStdString();
        file.close();
        file.remove();
        throwIfNoRoomFor(path, total + 44, why);
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + why);
    }
    file.close();
    return true;
}

// Whether the file is a WAV a take can be played from: its data chunk is not empty and lies
// wholly inside the file. A process killed while it wrote the file leaves one that is not.
bool isWholeWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return true;  // unreadable here: not ours to judge
    const qint64 size = file.size();
    const QByteArray head = file.read(4096);
    if (head.size() < 44 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return false;
    for (qint64 at = 12; at + 8 <= head.size();) {
        const quint32 length = qFromLittleEndian<quint32>(head.constData() + at + 4);
        if (head.mid(at, 4) == "data") return length > 0 && at + 8 + qint64(length) <= size;
        at += 8 + qint64(length) + (length & 1);
    }
    return false;
}

// The files a sweep may judge: those not written to for this long, so that none a take is
// still writing (it writes every few milliseconds) is taken for torn.
constexpr qint64 kSettledS = 60;

// The take files the attempts of the database at `path` name, read without changing it; none
// when it cannot be read.
std::optional<std::set<QString>> audioNamedIn(const QString& path) {
    try {
        Database db(path.toStdString(), true);
        db.execute("PRAGMA busy_timeout = 5000");
        std::set<QString> named;
        for (const char* table : {"captures", "drill_attempts", "word_repair_attempts"})
            for (const ResultRow& r :
                 db.select(std::string("SELECT audio_path FROM ") + table + " WHERE audio_path IS NOT NULL"))
                named.insert(QFileInfo(QString::fromStdString(rowcodec::textOf(r.at("audio_path"))))
                                 .absoluteFilePath());
        return named;
    } catch (const std::exception& e) {
        qWarning("capture.sweep.rows_unread %s", e.what());
        return std::nullopt;
    }
}

template <class T>
QFuture<T> failedFuture(std::exception_ptr error) {
    Completer<T> c;
    c.fail(error);
    return c.future();
}

}  // namespace

CaptureWriterEnvironment CaptureWriterEnvironment::forAccount(const ActiveAccount& account,
                                                              channels::BinaryMessenger& messenger) {
    CaptureWriterEnvironment env;
    env.capturesDir = [&account](bool create) { return account.dataDir(QStringLiteral("captures"), create); };
    env.openLibrary = [&account, &messenger] { return ErrorLibrary::open(account, messenger); };
    env.currentNotationStamp = currentTargetNotationStamp;
    env.toneAnalyzer = makeToneAnalyzer();
    env.libraryChanged = [] { LibraryEvents::instance().bumpLibraryRevision(); };
    env.practiceTakeFolders = [] {
        return QStringList{practiceTakeFolder(QStringLiteral("drills")),
                           practiceTakeFolder(QStringLiteral("word-repair"))};
    };
    env.accountDatabases = [] {
        QStringList files;
        const QString guest = QDir(ActiveAccount::folderFor(QString::fromLatin1(ActiveAccount::kGuest)))
                                  .filePath(AppDatabase::fileName());
        if (QFileInfo::exists(guest)) files << guest;
        const QDir users(QDir(ActiveAccount::dataRoot()).filePath(QStringLiteral("users")));
        for (const QString& key : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString file = QDir(users.filePath(key)).filePath(AppDatabase::fileName());
            if (QFileInfo::exists(file)) files << file;
        }
        return files;
    };
    return env;
}

CaptureWriter::CaptureWriter(CaptureWriterEnvironment environment) : env_(std::move(environment)) {}

std::optional<microseconds> CaptureWriter::pcm16MonoDuration(const QList<QByteArray>& chunks) {
    const qint64 samples = totalBytes(chunks) / 2;
    if (samples <= 0) return std::nullopt;
    // Nearest microsecond, halves up: samples × 62.5 µs.
    return microseconds((samples * 1'000'000 * 2 + 16'000) / (2 * 16'000));
}

void CaptureWriter::writeWavFile(const QString& path, const QList<QByteArray>& chunks) {
    if (!tryWriteNewWav(path, chunks))
        throw std::runtime_error("The file " + path.toStdString() + " exists already");
}

QString CaptureWriter::writeWavExclusive(const QString& folder, const QString& stem,
                                         const QList<QByteArray>& chunks) {
    const QDir dir(folder);
    for (int n = 0; n < kMaxNameSuffix; ++n) {
        const QString name =
            n == 0 ? stem + QStringLiteral(".wav") : QStringLiteral("%1-%2.wav").arg(stem).arg(n);
        const QString path = dir.filePath(name);
        if (tryWriteNewWav(path, chunks)) return path;
    }
    throw std::runtime_error("No free file name for " + stem.toStdString() + " in " + folder.toStdString());
}

QFuture<std::optional<Capture>> CaptureWriter::persist(
    const QList<QByteArray>& pcmChunks, const PersistedCaptureContext& context, milliseconds takeDuration,
    const StitchedResult& result, const QDateTime& startedAt, const QString& title) const {
    const bool hasAudio = totalBytes(pcmChunks) > 0;
    if (result.words.isEmpty() && result.accentMarkers.isEmpty() && !hasAudio)
        return QtFuture::makeReadyFuture(std::optional<Capture>());

    QObject* loop = QCoreApplication::instance();
    const CaptureWriterEnvironment env = env_;
    Completer<std::optional<Capture>> done;

    QFuture<std::optional<QString>> audio = QtFuture::makeReadyFuture(std::optional<QString>());
    if (hasAudio) {
        const QString stem = QString::number(startedAt.toMSecsSinceEpoch());
        audio = thenOn(env.capturesDir(true), loop, [stem, pcmChunks](const QString& folder) {
                    return runOffUiThread([folder, stem, pcmChunks] {
                        return std::optional<QString>(writeWavExclusive(folder, stem, pcmChunks));
                    });
                }).unwrap();
    }

    thenOn(audio, loop, [=](QFuture<std::optional<QString>> written) {
        std::optional<QString> audioPath;
        try {
            audioPath = written.result();
        } catch (...) {
            done.fail(std::current_exception());  // nothing stored yet
            return;
        }
        // The new WAV belongs to the writer until a committed row records it.
        auto dropAudio = [audioPath] {
            if (audioPath) QFile::remove(*audioPath);
        };

        Capture take;
        std::function<std::vector<ErrorEntry>(std::int64_t)> entriesOf;
        try {
            const std::optional<microseconds> audioUs =
                hasAudio ? pcm16MonoDuration(pcmChunks) : std::nullopt;
            std::optional<milliseconds> audioMs;
            if (audioUs) audioMs = std::chrono::duration_cast<milliseconds>(*audioUs);

            std::optional<std::string> stamp;
            if (result.targetNotationStamp)
                stamp = result.targetNotationStamp->toStdString();
            else if (env.currentNotationStamp)
                stamp = env.currentNotationStamp(context.l2Code);
            PersistedCaptureContext stamped = context;
            stamped.targetNotationStamp = stamp;

            const TakeAnalysisFields fields = takeAnalysisFieldsOf(result);
            const auto tone =
                computeToneAnalysisJson(context.expectedText, context.l2Code, fields, env.toneAnalyzer);
            const std::string json = buildTranscriptJson(
                audioMs, takeDuration, context.expectedText, context.intonationIntent, context.l2Code,
                context.expectedText, fields, tone, std::nullopt, false, stamp);

            take.title = title.toStdString();
            take.startedAt = startedAt;
            take.durationS = double((audioMs ? *audioMs : takeDuration).count()) / 1000.0;
            if (result.overallScore) take.score = *result.overallScore;
            if (audioPath) take.audioPath = audioPath->toStdString();
            take.transcriptJson = json;
            take.workspaceId = context.workspaceId;
            take.l1Code = context.l1Code;
            take.l2Code = context.l2Code;
            take.captureMode = context.captureMode;
            take.sourceMode = context.sourceMode;
            // Every reader of the stored score sees the number the take's review shows.
            if (env.payloadReader && env.reviewTolerance) {
                const std::optional<int> shown =
                    reviewedTakeScore(take, env.payloadReader, env.reviewTolerance());
                take.score = shown ? std::optional<std::int64_t>(*shown) : std::nullopt;
            }

            const std::vector<engine::AccentMarker> markers(result.accentMarkers.begin(),
                                                            result.accentMarkers.end());
            const std::vector<engine::GrammarError> grammar = engineGrammarErrorsOf(result.grammarErrors);
            entriesOf = [markers, grammar, startedAt, stamped, context](std::int64_t id) {
                std::vector<ErrorEntry> entries;
                for (const auto& m : markers)
                    entries.push_back(accentMarkerToEntry(m, startedAt, id, stamped));
                for (const auto& g : grammar)
                    entries.push_back(grammarErrorToEntry(g, startedAt, id, context));
                return entries;
            };
        } catch (...) {
            dropAudio();
            done.fail(std::current_exception());
            return;
        }

        thenOn(env.openLibrary(), loop, [=](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
            std::shared_ptr<ErrorLibrary> library;
            try {
                library = opened.result();
            } catch (...) {
                dropAudio();
                done.fail(std::current_exception());
                return;
            }
            thenOn(library->addCaptureWithEntries(take, entriesOf), loop, [=](QFuture<Capture> added) {
                std::optional<Capture> stored;
                std::exception_ptr error;
                try {
                    stored = added.result();
                } catch (...) {
                    error = std::current_exception();
                    dropAudio();  // the transaction rolled back: no row refers to it
                }
                if (stored && env.libraryChanged) env.libraryChanged();
                thenOn(library->close(), loop, [=](QFuture<void> closed) {
                    try {
                        closed.waitForFinished();
                    } catch (const std::exception& e) {
                        // The take is committed; a handle that did not close changes nothing of it.
                        qWarning("capture.persist.close_failed %s", e.what());
                    }
                    if (error)
                        done.fail(error);
                    else
                        done.complete(stored);
                });
            });
        });
    });
    return done.future();
}

QFuture<QString> CaptureWriter::writeTempWav(const QList<QByteArray>& pcmChunks) const {
    const QString stem = QStringLiteral("_preview-%1").arg(env_.now().toMSecsSinceEpoch());
    return thenOn(env_.capturesDir(true), QCoreApplication::instance(),
                  [stem, pcmChunks](const QString& folder) {
                      return runOffUiThread(
                          [folder, stem, pcmChunks] { return writeWavExclusive(folder, stem, pcmChunks); });
                  })
        .unwrap();
}

QFuture<void> CaptureWriter::deletePreviewWav(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return QtFuture::makeReadyFuture();
    return runOffUiThread([p = *path] { QFile::remove(p); });
}

QFuture<int> CaptureWriter::sweepStale() const {
    const QDateTime cutoff = env_.now().addSecs(-kPreviewMaxAgeS);
    return thenOn(env_.capturesDir(false), QCoreApplication::instance(),
                  [cutoff](const QString& folder) {
                      return runOffUiThread([folder, cutoff] {
                          int deleted = 0;
                          const QDir dir(folder);
                          if (folder.isEmpty() || !dir.exists()) return 0;
                          const QFileInfoList entries = dir.entryInfoList(
                              {QStringLiteral("*.wav")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
                          for (const QFileInfo& info : entries) {
                              if (!info.fileName().startsWith(QLatin1String("_preview-"))) continue;
                              if (!info.isFile() || info.isSymLink()) continue;
                              const QDateTime modified = info.lastModified().toUTC();
                              if (!modified.isValid() || modified >= cutoff) continue;
                              if (QFile::remove(info.absoluteFilePath())) ++deleted;
                          }
                          return deleted;
                      });
                  })
        .unwrap();
}

QFuture<int> CaptureWriter::sweepOrphans() const {
    const QDateTime cutoff = env_.now().addSecs(-kOrphanMinAgeS);
    const QDateTime settled = env_.now().addSecs(-kSettledS);
    const QStringList practiceFolders = env_.practiceTakeFolders ? env_.practiceTakeFolders() : QStringList();
    const CaptureWriterEnvironment env = env_;
    QObject* loop = QCoreApplication::instance();
    Completer<int> done;
    thenOn(env.capturesDir(false), loop, [=](QFuture<QString> found) {
        QString folder;
        try {
            folder = found.result();
        } catch (...) {
            done.fail(std::current_exception());
            return;
        }
        // The candidates first: a launch that finds none opens no database. In the account's
        // captures folder a take file no row names goes once it is old enough; there and in the
        // practice folders a torn file or one a recording never named ("*.part") goes whatever
        // its age. The practice folders are shared by every account, so a whole file there goes
        // only once the rows of every account were read and none names it.
        QStringList candidates;
        // Whole files of the shared folders: they go only when every account's rows were read.
        std::set<QString> sharedWhole;
        const auto collect = [&](const QString& path, bool ownFolder) {
            const QDir dir(path);
            if (path.isEmpty() || !dir.exists()) return;
            for (const QFileInfo& info : dir.entryInfoList(
                     {QStringLiteral("*.wav"), QStringLiteral("*.part")}, QDir::Files | QDir::NoSymLinks)) {
                if (info.fileName().startsWith(QLatin1String("_preview-")) || info.isSymLink()) continue;
                const QDateTime modified = info.lastModified().toUTC();
                if (!modified.isValid() || modified >= settled) continue;
                const QString file = info.absoluteFilePath();
                const bool unnamed = info.suffix() == QLatin1String("part");
                if (unnamed || !isWholeWav(file) || (ownFolder && modified < cutoff)) {
                    candidates.append(file);
                } else if (!ownFolder && env.accountDatabases) {
                    candidates.append(file);
                    sharedWhole.insert(file);
                }
            }
        };
        collect(folder, true);
        for (const QString& practice : practiceFolders) collect(practice, false);
        if (candidates.isEmpty()) return done.complete(0);
        thenOn(env.openLibrary(), loop, [=](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
            std::shared_ptr<ErrorLibrary> library;
            try {
                library = opened.result();
            } catch (...) {
                done.fail(std::current_exception());
                return;
            }
            thenOn(library->database().run<std::set<QString>>([](Connection& c) {
                std::set<QString> named;
                for (const char* table : {"captures", "drill_attempts", "word_repair_attempts"})
                    for (const ResultRow& r : c.select(std::string("SELECT audio_path FROM ") + table +
                                                       " WHERE audio_path IS NOT NULL"))
                        named.insert(QFileInfo(QString::fromStdString(rowcodec::textOf(r.at("audio_path"))))
                                         .absoluteFilePath());
                return named;
            }),
                   loop, [=](QFuture<std::set<QString>> rows) {
                       const QStringList databases =
                           sharedWhole.empty() ? QStringList() : env.accountDatabases();
                       thenOn(runOffUiThread([databases] {
                                  std::optional<std::set<QString>> all = std::set<QString>();
                                  for (const QString& db : databases) {
                                      const std::optional<std::set<QString>> named = audioNamedIn(db);
                                      if (!named) return std::optional<std::set<QString>>();
                                      all->insert(named->begin(), named->end());
                                  }
                                  return all;
                              }),
                              loop, [=](QFuture<std::optional<std::set<QString>>> elsewhere) {
                                  int deleted = 0;
                                  std::exception_ptr error;
                                  try {
                                      const std::set<QString> named = rows.result();
                                      const std::optional<std::set<QString>> byAny = elsewhere.result();
                                      for (const QString& path : candidates) {
                                          if (named.count(path)) continue;
                                          if (sharedWhole.count(path) && (!byAny || byAny->count(path)))
                                              continue;
                                          if (QFile::remove(path)) ++deleted;
                                      }
                                  } catch (...) {
                                      // nothing is removed without the rows
                                      error = std::current_exception();
                                  }
                                  thenOn(library->close(), loop, [=](QFuture<void>) {
                                      if (error)
                                          done.fail(error);
                                      else
                                          done.complete(deleted);
                                  });
                              });
                   });
        });
    });
    return done.future();
}

}  // namespace tarvello::app
