#include "screens/library/my_pitch_data.hpp"

#include "data/prosody/pace/text_language_guess.hpp"
#include "engine/dao/dao_support.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/local_dates.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "util/core/then_on.hpp"
#include "util/ipa/language_code.hpp"

#include <QCoreApplication>
#include <QMap>
#include <QPromise>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace tarvello::app {

namespace {

const QString kImportedFolder = QStringLiteral("Imported texts");
const QString kGeneratedFolder = QStringLiteral("Generated texts");
constexpr int kMaxTags = 8;

bool isMarkerTag(const QString& tag) {
    return tag == u"imported" || tag == u"generated";
}

// The takes of each source as CapturesDao::queryCapturesForSourceMode gives them (live, newest
// start first, then higher id, at most 20, in the workspace when it is not blank), for many
// sources in two statements: the ids by a window over the sources, then their rows. One query
// per pitch walks the workspace's takes once per pitch.
std::map<std::string, std::vector<Capture>> newestTakesBySource(Connection& c,
                                                                const std::vector<std::string>& sources,
                                                                const std::string& workspaceId) {
    std::map<std::string, std::vector<Capture>> out;
    constexpr std::size_t kChunk = 400;  // below every SQLite build's limit of bound values
    for (std::size_t from = 0; from < sources.size(); from += kChunk) {
        std::vector<SqlValue> args;
        std::string marks;
        for (std::size_t i = from; i < std::min(sources.size(), from + kChunk); ++i) {
            if (sources[i].empty()) continue;
            marks += marks.empty() ? "?" : ",?";
            args.emplace_back(sources[i]);
        }
        if (marks.empty()) continue;
        SqlFilter filter;
        filter.add("deleted_at IS NULL").add("source_mode IN (" + marks + ")", args).workspace(workspaceId);
        const std::string newest =
            "SELECT id FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY source_mode ORDER BY started_at "
            "DESC, "
            "id DESC) AS rank FROM captures" +
            filter.where() + ") WHERE rank <= 20";
        std::vector<Capture> takes = CapturesDao::readCaptures(
            c, "SELECT * FROM captures WHERE id IN (" + newest + ") ORDER BY started_at DESC, id DESC",
            filter.args);
        for (Capture& take : takes) out[take.sourceMode.value_or(std::string())].push_back(std::move(take));
    }
    return out;
}

}  // namespace

const QList<Capture>& PitchLibraryData::takesOf(const QString& pitchId) const {
    static const QList<Capture> none;
    const auto it = takesByPitch.constFind(pitchId);
    return it == takesByPitch.constEnd() ? none : *it;
}

bool isPitchPassage(const PastedPassage& passage) {
    return std::none_of(passage.tags.begin(), passage.tags.end(),
                        [](const QString& tag) { return tag.toLower() == u"imported"; });
}

std::optional<QString> nonEmptyFolder(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool sameFolderName(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b) return !a && !b;
    return a->trimmed().toLower() == b->trimmed().toLower();
}

QStringList sortedFolderNames(const QStringList& names) {
    QStringList out = names;
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QStringList pitchFolders(const QStringList& folders, const QList<PastedPassage>& pitches) {
    const auto used = [&pitches](const QString& name) {
        return std::any_of(pitches.begin(), pitches.end(), [&name](const PastedPassage& p) {
            const auto folder = nonEmptyFolder(p.folder);
            return folder && *folder == name;
        });
    };
    QStringList out;
    for (const QString& name : folders) {
        if ((name == kImportedFolder || name == kGeneratedFolder) && !used(name)) continue;
        out << name;
    }
    return out;
}

namespace {

bool passesFilter(const PastedPassage& p, const QString& filter, const PitchLibraryData& data) {
    if (filter == pitch_filter::all) return !p.archived;
    if (filter == pitch_filter::pinned) return p.pinned && !p.archived;
    if (filter == pitch_filter::recent) return !p.archived && !data.takesOf(p.id).isEmpty();
    if (filter == pitch_filter::archive) return p.archived;
    return !p.archived && p.folder && *p.folder == filter;
}

bool matchesQuery(const PastedPassage& p, const QString& query) {
    if (query.isEmpty()) return true;
    if (p.title.toLower().contains(query) || p.text.toLower().contains(query)) return true;
    return std::any_of(p.tags.begin(), p.tags.end(),
                       [&query](const QString& tag) { return tag.toLower().contains(query); });
}

}  // namespace

QList<PastedPassage> visiblePitches(const PitchLibraryData& data, const QString& filter,
                                    const QString& search) {
    const QString query = search.trimmed().toLower();
    QList<PastedPassage> out;
    for (const PastedPassage& p : data.pitches)
        if (passesFilter(p, filter, data) && matchesQuery(p, query)) out << p;
    return out;
}

int activePitchCount(const PitchLibraryData& data) {
    return static_cast<int>(std::count_if(data.pitches.begin(), data.pitches.end(),
                                          [](const PastedPassage& p) { return !p.archived; }));
}

QList<PitchFilterItem> pitchFilterItems(const PitchLibraryData& data, const AppLocalizations& t) {
    int active = 0, pinned = 0, recent = 0, archived = 0;
    QHash<QString, int> perFolder;
    for (const PastedPassage& p : data.pitches) {
        if (!data.takesOf(p.id).isEmpty()) ++recent;
        if (p.archived) {
            ++archived;
            continue;
        }
        ++active;
        if (p.pinned) ++pinned;
        if (p.folder && !p.folder->isEmpty()) ++perFolder[*p.folder];
    }
    QStringList names = data.folders;
    names << perFolder.keys();
    names = sortedFolderNames(names);
    QList<PitchFilterItem> items{
        {pitch_filter::all, t.myPitchFilterAll(), active, PitchFilterIcon::books, false},
        {pitch_filter::pinned, t.myPitchFilterPinned(), pinned, PitchFilterIcon::star, false},
        {pitch_filter::recent, t.myPitchFilterRecent(), recent, PitchFilterIcon::history, false}};
    for (const QString& name : names)
        items.append({name, name, perFolder.value(name), PitchFilterIcon::folder, true});
    items.append(
        {pitch_filter::archive, t.myPitchFilterArchive(), archived, PitchFilterIcon::archive, false});
    return items;
}

QList<PastedPassage> pinnedPitches(const PitchLibraryData& data) {
    QList<PastedPassage> out;
    for (const PastedPassage& p : data.pitches)
        if (p.pinned && !p.archived) out << p;
    return out;
}

QStringList topSounds(const PastedPassage& pitch) {
    PhonemeHits hits = pitch.phonemeHits;
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    QStringList out;
    for (const auto& [sound, count] : hits) out << sound;
    return out;
}

std::optional<int> bestScore(const QList<Capture>& takes) {
    std::optional<int> best;
    for (const Capture& c : takes)
        if (c.score && (!best || *c.score > *best)) best = static_cast<int>(*c.score);
    return best;
}

QString pitchPreview(const PastedPassage& pitch) {
    // Collapsing never lengthens a text and a prefix collapses to a prefix of the whole (its
    // end trimmed): one that still runs past 120 characters begins as the whole does, so a
    // long script is collapsed only as far as the card shows it.
    constexpr qsizetype kPrefix = 512;
    if (pitch.text.size() > kPrefix) {
        const QString head = collapseUnicodeSpaces(pitch.text.left(kPrefix));
        if (head.size() > 120) return head.left(117) + QStringLiteral("...");
    }
    const QString text = collapseUnicodeSpaces(pitch.text);
    if (text.size() <= 120) return text;
    return text.left(117) + QStringLiteral("...");
}

int pitchWordCount(const PastedPassage& pitch) {
    return pitch.wordCount();
}

QString pitchDateLabel(const AppLocalizations& t, const QDateTime& at) {
    return l10n::localDateTime(t.localeName(), at);
}

QString pitchDurationLabel(const AppLocalizations& t, const PastedPassage& pitch) {
    const int seconds = toBundledScript(pitch).durationSecTarget;
    if (seconds < 60) return t.durationSeconds(seconds);
    return t.durationMinutes((seconds + 59) / 60);
}

QStringList takeBadges(const AppLocalizations& t, const QList<Capture>& takes) {
    QStringList badges;
    qsizetype best = -1;
    std::int64_t running = -1;
    for (qsizetype i = 0; i < takes.size(); ++i) {
        const std::int64_t score = takes[i].score.value_or(-1);
        if (score > running) {
            running = score;
            best = i;
        }
    }
    for (qsizetype i = 0; i < takes.size(); ++i)
        badges << (i == 0 ? t.myPitchMetricLatest() : i == best ? t.myPitchMetricBest() : QString());
    return badges;
}

QString trendText(const AppLocalizations& t, std::optional<int> best, std::optional<int> latest) {
    if (!best || !latest) return t.myPitchNoTakesYet();
    return t.myPitchTrend(*best - *latest);
}

QString deleteFolderBody(const AppLocalizations& t, int count) {
    if (count == 0) return t.myPitchDeleteEmptyFolderBody();
    return t.myPitchDeleteFolderBody(count);
}

QStringList normalisePitchTags(const QStringList& entries, const QStringList& carried) {
    QStringList carriedLower;
    for (const QString& tag : carried) carriedLower << tag.trimmed().toLower();
    QStringList out;
    for (const QString& entry : entries) {
        for (QString piece : entry.split(QRegularExpression(QStringLiteral("[,#]")))) {
            piece = collapseUnicodeSpaces(piece);
            piece.replace(QLatin1Char(' '), QLatin1Char('-'));
            piece = piece.toLower();
            if (piece.isEmpty() || out.contains(piece)) continue;
            if (isMarkerTag(piece) && !carriedLower.contains(piece)) continue;
            out << piece;
        }
    }
    return out.mid(0, kMaxTags);
}

std::optional<PitchLanguageWarning> pitchLanguageWarningFor(const QString& language, const QString& text) {
    const QString base = baseLanguageCode(language, QString());
    if (base.isEmpty()) return std::nullopt;
    const std::optional<QString> guess = roughPitchLanguageFamily(text);
    if (!guess || *guess == base) return std::nullopt;
    return PitchLanguageWarning{pitchLanguageCodeForFamily(*guess), pitchLanguageLabelForFamily(*guess),
                                pitchLanguageLabelForFamily(base)};
}

QFuture<PitchLibraryData> loadPitchLibrary(const PitchLibrarySources& sources,
                                           const ActiveWorkspace& workspace) {
    auto promise = std::make_shared<QPromise<PitchLibraryData>>();
    promise->start();
    QFuture<PitchLibraryData> out = promise->future();
    if (!sources.store) {
        promise->addResult(PitchLibraryData{});
        promise->finish();
        return out;
    }
    auto data = std::make_shared<PitchLibraryData>();
    const auto finish = [promise, data] {
        promise->addResult(*data);
        promise->finish();
    };
    const auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    // Continuations hop to the UI thread through the application object, which outlives the load.
    QObject* app = QCoreApplication::instance();
    PastedPassageStore* store = sources.store;
    const auto openLibrary = sources.openLibrary;
    const std::string workspaceId = workspace.id.toStdString();
    const QString language = workspace.l2Code;

    const auto readTakes = [app, data, finish, workspaceId](std::shared_ptr<ErrorLibrary> library) {
        std::vector<std::string> sources;
        for (const PastedPassage& pitch : data->pitches) sources.push_back(trimmed(pitch.id.toStdString()));
        thenOn(library->database().run<std::map<std::string, std::vector<Capture>>>(
                   [sources, workspaceId](Connection& c) {
                       return newestTakesBySource(c, sources, workspaceId);
                   }),
               app, [=](QFuture<std::map<std::string, std::vector<Capture>>> done) {
                   try {
                       done.waitForFinished();
                       if (done.isCanceled()) throw std::runtime_error("take query cancelled");
                       for (const auto& [source, takes] : done.result())
                           data->takesByPitch.insert(QString::fromStdString(source),
                                                     QList<Capture>(takes.begin(), takes.end()));
                   } catch (...) {
                       data->takesByPitch.clear();
                       data->historyUnreadable = true;
                   }
                   thenOn(library->close(), app, [finish](QFuture<void>) { finish(); });
               });
    };

    thenOn(store->load(), app, [=](QFuture<QList<PastedPassage>> loaded) {
        try {
            loaded.waitForFinished();
            if (loaded.isCanceled()) throw std::runtime_error("own texts read cancelled");
            for (const PastedPassage& p : loaded.result())
                if (isPitchPassage(p) && p.languageCode == language) data->pitches << p;
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        thenOn(store->loadFolders(), app, [=](QFuture<QStringList> folders) {
            try {
                folders.waitForFinished();
                if (folders.isCanceled()) throw std::runtime_error("folder read cancelled");
                data->folders = pitchFolders(folders.result(), data->pitches);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            if (data->pitches.isEmpty() || !openLibrary) {
                finish();
                return;
            }
            QFuture<std::shared_ptr<ErrorLibrary>> opening;
            try {
                opening = openLibrary();
            } catch (...) {
                data->historyUnreadable = true;
                finish();
                return;
            }
            thenOn(opening, app, [=](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
                std::shared_ptr<ErrorLibrary> library;
                try {
                    opened.waitForFinished();
                    if (!opened.isCanceled()) library = opened.result();
                } catch (...) {
                }
                if (!library) {
                    data->historyUnreadable = true;
                    finish();
                    return;
                }
                readTakes(library);
            });
        });
    });
    return out;
}

}  // namespace tarvello::app
