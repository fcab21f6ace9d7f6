#include "services/export/take_export.hpp"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <memory>

namespace tarvello::app::TakeExport {
namespace {

using json = nlohmann::ordered_json;

const QString kDash = QStringLiteral(" \u2014 ");

json parseOrDiscard(const std::string& text) {
    return json::parse(text, nullptr, false);
}

// The text form of a JSON member: a text as it is, other values as JSON, absent or null empty.
QString memberText(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

TakeAccentMarker markerFrom(const json& object) {
    return {memberText(object, "word"), memberText(object, "expected_ipa"), memberText(object, "actual_ipa"),
            std::nullopt};
}

QString localDate(const QDateTime& when) {
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString scoreText(const Capture& take) {
    return take.score ? QString::number(*take.score) : QStringLiteral("\u2014");
}

QString folderTitle(const Capture& take) {
    QString title = sanitizedTitle(take.title);
    if (title.isEmpty()) title = QStringLiteral("Take");
    return title + kDash + localDate(take.startedAt);
}

std::optional<QString> existingAudio(const Capture& take) {
    if (!take.audioPath || take.audioPath->empty()) return std::nullopt;
    const QString path = QString::fromStdString(*take.audioPath);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    return path;
}

QString transcriptText(const Capture& take) {
    const QString stored = QString::fromStdString(take.transcriptJson);
    const json root = parseOrDiscard(take.transcriptJson);
    if (!root.is_object()) return stored;
    if (const auto t = root.find("transcript"); t != root.end() && t->is_string()) {
        const QString text = QString::fromStdString(t->get<std::string>()).trimmed();
        if (!text.isEmpty()) return text + QLatin1Char('\n');
    }
    if (const auto words = root.find("words"); words != root.end() && words->is_array()) {
        QStringList parts;
        for (const json& word : *words) {
            QString text;
            if (word.is_string()) {
                text = QString::fromStdString(word.get<std::string>());
            } else if (word.is_object()) {
                if (const auto t = word.find("text"); t != word.end() && t->is_string())
                    text = QString::fromStdString(t->get<std::string>());
            }
            if (!text.trimmed().isEmpty()) parts << text;
        }
        const QString joined = parts.join(QLatin1Char(' ')).trimmed();
        if (!joined.isEmpty()) return joined + QLatin1Char('\n');
    }
    return stored;
}

QString prettyTranscript(const Capture& take) {
    const json root = parseOrDiscard(take.transcriptJson);
    if (root.is_discarded()) return QString::fromStdString(take.transcriptJson);
    return QString::fromStdString(root.dump(2)) + QLatin1Char('\n');
}

// One archive written to its file: entries are produced when libzip reads them at close,
// one at a time, and the file appears complete under its name or not at all.
class ZipWriter {
  public:
    explicit ZipWriter(const QString& path) : path_(path) {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            throw TakeExportError("Cannot create the folder " + info.absolutePath().toStdString());
        int error = 0;
        archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive_) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const std::string text = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw TakeExportError("Cannot write " + path.toStdString() + ": " + text);
        }
    }
    ~ZipWriter() {
        if (archive_) zip_discard(archive_);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addLazy(const QString& name, std::function<QByteArray()> produce, const QDateTime& mtime) {
        auto* entry = new LazyEntry{std::move(produce), {}, 0, mtime.toSecsSinceEpoch(), {}};
        zip_error_init(&entry->error);
        zip_source_t* source = zip_source_function(archive_, &LazyEntry::callback, entry);
        if (!source) {
            zip_error_fini(&entry->error);
            delete entry;
            fail("Cannot add " + name.toStdString());
        }
        add(name, source, mtime);
    }
    void addFile(const QString& name, const QString& file, const QDateTime& mtime) {
        zip_source_t* source = zip_source_file(archive_, QFile::encodeName(file).constData(), 0, -1);
        if (!source) fail("Cannot read " + file.toStdString());
        add(name, source, mtime);
    }
    void close() {
        if (zip_close(archive_) != 0) fail("Cannot write " + path_.toStdString());
        archive_ = nullptr;
    }

  private:
    struct LazyEntry {
        std::function<QByteArray()> produce;
        QByteArray data;
        qsizetype at;
        time_t mtime;
        zip_error_t error;

        static zip_int64_t callback(void* state, void* out, zip_uint64_t length, zip_source_cmd_t command) {
            auto* self = static_cast<LazyEntry*>(state);
            switch (command) {
                case ZIP_SOURCE_OPEN:
                    try {
                        self->data = self->produce();
                    } catch (...) {
                        zip_error_set(&self->error, ZIP_ER_READ, 0);
                        return -1;
                    }
                    self->at = 0;
                    return 0;
                case ZIP_SOURCE_READ: {
                    const auto n = std::min<zip_uint64_t>(
                        length, static_cast<zip_uint64_t>(self->data.size() - self->at));
                    std::memcpy(out, self->data.constData() + self->at, n);
                    self->at += static_cast<qsizetype>(n);
                    return static_cast<zip_int64_t>(n);
                }
                case ZIP_SOURCE_CLOSE:
                    self->data = QByteArray();
                    return 0;
                case ZIP_SOURCE_STAT: {
                    auto* st = static_cast<zip_stat_t*>(out);
                    zip_stat_init(st);
                    st->mtime = self->mtime;
                    st->valid |= ZIP_STAT_MTIME;
                    return sizeof(zip_stat_t);
                }
                case ZIP_SOURCE_ERROR:
                    return zip_error_to_data(&self->error, out, length);
                case ZIP_SOURCE_FREE:
                    zip_error_fini(&self->error);
                    delete self;
                    return 0;
                case ZIP_SOURCE_SUPPORTS:
                    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                          ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                          -1);
                default:
                    zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                    return -1;
            }
        }
    };

    void add(const QString& name, zip_source_t* source, const QDateTime& mtime) {
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index =
            zip_file_add(archive_, utf8.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            fail("Cannot add " + name.toStdString());
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // Regular files readable by everyone, writable by the owner.
        if (zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_UNIX, (0100644u) << 16) != 0 ||
            zip_set_file_compression(archive_, i, ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(archive_, i, mtime.toSecsSinceEpoch(), 0) != 0)
            fail("Cannot add " + name.toStdString());
    }
    [[noreturn]] void fail(const std::string& what) {
        throw TakeExportError(what + ": " + zip_strerror(archive_));
    }

    QString path_;
    zip_t* archive_ = nullptr;
};

// The takes of the export in order, fetched a page at a time as the archive reads them.
class PageCursor {
  public:
    PageCursor(TakeExport::TakePage page, std::size_t pageSize)
        : page_(std::move(page)), pageSize_(pageSize) {}
    const Capture& at(std::size_t index) {
        if (index < start_ || index >= start_ + takes_.size()) {
            takes_ = page_(index, pageSize_);
            start_ = index;
            if (takes_.empty()) throw TakeExportError("The take library returned fewer takes than before.");
        }
        return takes_[index - start_];
    }

  private:
    TakeExport::TakePage page_;
    std::size_t pageSize_;
    std::size_t start_ = 0;
    std::vector<Capture> takes_;
};

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

}  // namespace

QString extension(TakeExportKind kind) {
    switch (kind) {
        case TakeExportKind::archive:
            return QStringLiteral("zip");
        case TakeExportKind::soundSummary:
            return QStringLiteral("md");
        case TakeExportKind::text:
            return QStringLiteral("txt");
        case TakeExportKind::transcriptData:
            return QStringLiteral("json");
    }
    return {};
}

QString menuLabel(TakeExportKind kind) {
    switch (kind) {
        case TakeExportKind::archive:
            return QStringLiteral("Everything zip");
        case TakeExportKind::soundSummary:
            return QStringLiteral("Sound summary");
        case TakeExportKind::text:
            return QStringLiteral("Text");
        case TakeExportKind::transcriptData:
            return QStringLiteral("Transcript data");
    }
    return {};
}

static QString nameSuffix(TakeExportKind kind) {
    switch (kind) {
        case TakeExportKind::archive:
            return {};
        case TakeExportKind::soundSummary:
            return kDash + QStringLiteral("sound summary");
        case TakeExportKind::text:
            return kDash + QStringLiteral("text");
        case TakeExportKind::transcriptData:
            return kDash + QStringLiteral("transcript data");
    }
    return {};
}

QString sanitizedTitle(const std::string& title) {
    QString kept;
    for (const char c : title) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == ' ' || c == '_' || c == '-';
        if (allowed) kept += QLatin1Char(c);
    }
    return kept.simplified();
}

QString defaultFileName(const Capture& take, TakeExportKind kind) {
    return folderTitle(take) + nameSuffix(kind) + QLatin1Char('.') + extension(kind);
}

std::vector<TakeAccentMarker> readTakeAccentMarkers(const std::string& transcriptJson) {
    std::vector<TakeAccentMarker> out;
    const json root = parseOrDiscard(transcriptJson);
    if (!root.is_object()) return out;
    if (const auto markers = root.find("accent_markers"); markers != root.end() && markers->is_array()) {
        for (const json& m : *markers) {
            if (!m.is_object()) continue;
            TakeAccentMarker marker = markerFrom(m);
            if (const auto index = m.find("word_index"); index != m.end() && index->is_number())
                marker.wordIndex = static_cast<int>(std::trunc(index->get<double>()));
            out.push_back(marker);
        }
    }
    if (const auto words = root.find("words"); words != root.end() && words->is_array()) {
        for (std::size_t i = 0; i < words->size(); ++i) {
            const json& word = (*words)[i];
            if (!word.is_object()) continue;
            const auto markers = word.find("accent_markers");
            if (markers == word.end() || !markers->is_array()) continue;
            for (const json& m : *markers) {
                if (!m.is_object()) continue;
                // A marker names its own word where the heard word it is filed under is another.
                TakeAccentMarker marker = markerFrom(m);
                if (!m.contains("word")) marker.word = memberText(word, "text");
                const auto index = m.find("word_index");
                marker.wordIndex = index != m.end() && index->is_number()
                                       ? static_cast<int>(std::trunc(index->get<double>()))
                                       : static_cast<int>(i);
                out.push_back(marker);
            }
        }
    }
    return out;
}

QString markdownSummary(const Capture& take) {
    QString md;
    md += QStringLiteral("# ") + QString::fromStdString(take.title) + QLatin1Char('\n');
    md += QLatin1Char('\n');
    md += QStringLiteral("- **Started**: ") +
          take.startedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
          QLatin1Char('\n');
    md += QStringLiteral("- **Duration**: ") +
          QString::number(static_cast<long long>(std::floor(take.durationS + 0.5))) + QStringLiteral("s\n");
    md += QStringLiteral("- **Score**: ") + scoreText(take) + QStringLiteral(" / 100\n");
    md += QStringLiteral("\n## Notes\n\n");
    md += QStringLiteral(
        "Generated by Tarvello. `transcript.json` carries the raw engine response (accent_markers, GOP "
        "scores, "
        "grammar). `audio.wav` is the original take. Open the JSON in your editor of choice or share the "
        "archive "
        "with a coach.\n");
    const std::vector<TakeAccentMarker> markers = readTakeAccentMarkers(take.transcriptJson);
    if (!markers.empty()) {
        md += QStringLiteral("\n## Errors caught (%1)\n\n").arg(markers.size());
        const std::size_t shown = std::min<std::size_t>(markers.size(), 20);
        for (std::size_t i = 0; i < shown; ++i) {
            const TakeAccentMarker& m = markers[i];
            md += QStringLiteral("- `") + (m.word.isEmpty() ? QStringLiteral("?") : m.word) +
                  QStringLiteral("` \u2014 expected `") + m.expectedIpa + QStringLiteral("` heard `") +
                  m.actualIpa + QStringLiteral("`\n");
        }
        if (markers.size() > 20) md += QStringLiteral("- \u2026 (%1 more)\n").arg(markers.size() - 20);
    }
    return md;
}

QString textContent(const Capture& take, TakeExportKind kind) {
    switch (kind) {
        case TakeExportKind::soundSummary:
            return markdownSummary(take);
        case TakeExportKind::text:
            return transcriptText(take);
        case TakeExportKind::transcriptData:
            return prettyTranscript(take);
        case TakeExportKind::archive:
            break;
    }
    throw std::invalid_argument("kind: Archive exports are written as zip bytes.");
}

static void writeSingleArchive(const Capture& take, const QString& path) {
    ZipWriter zip(path);
    const QByteArray transcript = QByteArray::fromStdString(take.transcriptJson);
    zip.addLazy(
        QStringLiteral("transcript.json"), [transcript] { return transcript; }, take.startedAt);
    if (const auto audio = existingAudio(take))
        zip.addFile(QStringLiteral("audio.wav"), *audio, take.startedAt);
    zip.addLazy(
        QStringLiteral("summary.md"), [take] { return utf8(markdownSummary(take)); }, take.startedAt);
    zip.close();
}

void exportTake(const Capture& take, const QString& path, TakeExportKind kind) {
    if (kind == TakeExportKind::archive) return writeSingleArchive(take, path);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw TakeExportError("Cannot create the folder " + info.absolutePath().toStdString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw TakeExportError("Cannot write " + path.toStdString());
    file.write(utf8(textContent(take, kind)));
    if (!file.commit()) throw TakeExportError("Cannot write " + path.toStdString());
}

QByteArray bytesFor(const Capture& take, TakeExportKind kind) {
    if (kind != TakeExportKind::archive) return utf8(textContent(take, kind));
    // One take's archive is small: built in a private folder and read back.
    QTemporaryDir folder;
    if (!folder.isValid()) throw TakeExportError("No temporary folder for the archive");
    const QString path = folder.filePath(QStringLiteral("take.zip"));
    writeSingleArchive(take, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw TakeExportError("Cannot read back " + path.toStdString());
    const QByteArray bytes = file.readAll();
    return bytes;
}

void exportAllTakes(const QString& path, const TakePage& page, std::size_t pageSize) {
    struct Row {
        QString folder;
        std::optional<QString> audio;
        QDateTime startedAt;
    };
    std::vector<Row> rows;
    QString index = QStringLiteral("# Tarvello \u2014 data export\n\n");
    QString lines;
    for (std::size_t offset = 0;; offset += pageSize) {
        const std::vector<Capture> takes = page(offset, pageSize);
        for (const Capture& take : takes) {
            Row row{QStringLiteral("%1").arg(rows.size() + 1, 3, 10, QLatin1Char('0')) + kDash +
                        folderTitle(take),
                    existingAudio(take), take.startedAt};
            lines += QStringLiteral("- `") + row.folder + QStringLiteral("` \u2014 score ") +
                     scoreText(take) + QStringLiteral(" / 100\n");
            rows.push_back(std::move(row));
        }
        if (takes.size() < pageSize) break;
    }
    index += QStringLiteral("- **Takes**: %1\n\n").arg(rows.size());
    index += QStringLiteral(
        "Each folder holds one take: `transcript.json` (raw engine response), `audio.wav` (the recording) "
        "and "
        "`summary.md`.\n\n");
    index += lines;
    lines.clear();

    ZipWriter zip(path);
    auto cursor = std::make_shared<PageCursor>(page, pageSize);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        zip.addLazy(
            row.folder + QStringLiteral("/transcript.json"),
            [cursor, i] { return QByteArray::fromStdString(cursor->at(i).transcriptJson); }, row.startedAt);
        zip.addLazy(
            row.folder + QStringLiteral("/summary.md"),
            [cursor, i] { return utf8(markdownSummary(cursor->at(i))); }, row.startedAt);
        if (row.audio) zip.addFile(row.folder + QStringLiteral("/audio.wav"), *row.audio, row.startedAt);
    }
    zip.addLazy(
        QStringLiteral("index.md"), [index] { return utf8(index); }, QDateTime::currentDateTimeUtc());
    zip.close();
}

void exportAllTakes(const QString& path, const std::vector<Capture>& takes) {
    exportAllTakes(path, [&takes](std::size_t offset, std::size_t limit) {
        std::vector<Capture> out;
        for (std::size_t i = offset; i < takes.size() && i < offset + limit; ++i) out.push_back(takes[i]);
        return out;
    });
}

}  // namespace tarvello::app::TakeExport
