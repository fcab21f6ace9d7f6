/*
 * Backs the sounds tests with a temporary database and an off-screen window. A test seeds rows
 * through SoundsRig, takes a SoundsServices from it and puts a screen into a SoundsWindow; the
 * services open the same file, and what the screen plays, pushes, pops or starts ends up in the
 * rig's lists for checking. Asynchronous calls are made blocking by await, which spins events
 * through spinUntil. The service callbacks point back into the rig, so declare the rig before any
 * window that uses them.
 */
#pragma once
// The sounds screens over a real learner database file: accent slips on given days, drill
// attempts with scores, a clip player that records what it was asked to play, pages pushed
// over the screen kept in a list, and the App's scopes on a themed window.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "screens/sounds/sounds_services.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/core/then_on.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/take_review/history_audio_player.hpp"

namespace tarvello::app::sounds_testing {

// Widgets dropped with deleteLater, as popPage does, stay alive under plain event processing when
// no event loop runs, so the callback delivers their DeferredDelete events explicitly.
inline bool spinUntil(const std::function<bool()>& done, int ms = 8000) {
    return test_wait::waitUntil(done, ms,
                                [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
}

// Uses EXPECT because ASSERT cannot return from a non-void function. A timeout is recorded as a
// failure, and result() then still blocks until a value is there; a void future has no value to
// fetch, so the call just returns.
template <typename T>
T await(QFuture<T> f) {
    EXPECT_TRUE(spinUntil([&] { return f.isFinished(); }));
    if constexpr (!std::is_void_v<T>) return f.result();
}

// Plays nothing: each play call adds one line to the log and reports completion at once. The log
// is borrowed, may be null, and must outlive the player. A range given to playFrom is dropped, so
// it logs the same "play <path>" as play.
struct RecordingPlayer final : HistoryAudioPlayer {
    explicit RecordingPlayer(QStringList* log) : log_(log) {}
    QFuture<void> play(const QString& path) override { return note("play " + path); }
    QFuture<void> playFrom(const QString& path, std::optional<PlayerMicros>,
                           std::optional<PlayerMicros>) override {
        return note("play " + path);
    }
    QFuture<void> playAsset(const QString& asset) override { return note("asset " + asset); }
    QFuture<void> playAssetSequence(const QStringList& assets) override {
        return note("assets " + assets.join(","));
    }
    QFuture<void> preload(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> preloadAsset(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> seek(PlayerMicros) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> setSpeed(double) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> setVolume(double) override { return QtFuture::makeReadyFuture(); }
    void dispose() override {}

  private:
    QFuture<void> note(const QString& s) {
        if (log_) *log_ << s;
        return QtFuture::makeReadyFuture();
    }
    QStringList* log_;
};

// A learner database file with slips and drill attempts written the way the App stores them.
struct SoundsRig {
    QTemporaryDir dir{QDir::tempPath() + "/tv-sounds-XXXXXX"};
    // Built from dir, so it must stay declared after it.
    QString path = dir.filePath(AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db;
    // Numbers the slip rows; it feeds both sync_id and time_bucket, so no two rows of one rig
    // share either value.
    int serial = 0;
    QStringList played;
    QStringList events;
    std::vector<QPointer<QWidget>> pushed;
    QSet<QString> flags;

    SoundsRig() {
        LanguageRegistry::ensureLoaded().waitForFinished();
        db = await(AppDatabase::openAt(path));
    }
    // The body runs before the members are destroyed, so the databases are closed before dir
    // removes the folder that holds the file.
    ~SoundsRig() { (void)await(AppDatabase::closeAllShared()); }

    // The returned function copies the path instead of holding the rig, and builds the
    // ErrorLibrary on the application object's thread.
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> opener() {
        const QString file = path;
        return [file] {
            return thenOn(AppDatabase::openAt(file), QCoreApplication::instance(),
                          [](std::shared_ptr<AppDatabase> d) { return std::make_shared<ErrorLibrary>(d); });
        };
    }

    // `count` accent slips of a word whose expected IPA holds the sound, `daysAgo` days back.
    void addSlips(const std::string& token, const std::string& expectedIpa, int daysAgo, std::int64_t count,
                  const std::string& language = "en-US") {
        if (count == 0) return;
        // The cast keeps the product in 64 bits: 25 days is 2,160,000,000 ms, more than a 32-bit
        // int holds. The extra second puts even a slip of day 0 in the past.
        const std::int64_t created =
            QDateTime::currentMSecsSinceEpoch() - std::int64_t(daysAgo) * 86'400'000 - 1000;
        // Eleven values for twelve columns, in column order, since severity is the literal 'low'
        // in the SQL. A braced list is evaluated left to right, so ++serial has run before serial
        // is read again for time_bucket: the first row gets "rig-1" and bucket 1.
        const std::vector<SqlValue> args{
            SqlValue("rig-" + std::to_string(++serial)),
            SqlValue(std::string("accent")),
            SqlValue(token),
            SqlValue(expectedIpa + " \u2192 x"),
            SqlValue(nlohmann::ordered_json{{"expected_ipa", expectedIpa}, {"actual_ipa", "x"}}.dump()),
            SqlValue(count),
            SqlValue(static_cast<std::int64_t>(serial)),
            SqlValue(created),
            SqlValue(created),
            SqlValue(language),
            SqlValue()};
        (void)await(db->run<void>([args](Connection& c) {
            c.execute(
                "INSERT INTO error_entries (sync_id, kind, token, severity, summary, details, count, "
                "time_bucket, "
                "created_at, updated_at, l2_code, workspace_id) VALUES (?, ?, ?, 'low', ?, ?, ?, ?, ?, ?, ?, "
                "?)",
                args);
        }));
    }

    void addDrill(const std::string& phoneme, const std::string& sentence, std::optional<std::int64_t> score,
                  int minutesAgo) {
        DrillAttempt a;
        a.phoneme = phoneme;
        a.sentenceText = sentence;
        a.score = score;
        a.startedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        ErrorLibrary library(db);
        (void)await(library.addDrillAttempt(a));
    }

    std::shared_ptr<SoundsServices> services() {
        auto s = std::make_shared<SoundsServices>();
        s->openLibrary = opener();
        s->makePlayer = [this] { return std::make_unique<RecordingPlayer>(&played); };
        // Reads flags at the time of the call, so a test may change them after handing out the
        // services.
        s->featureEnabled = [this](const QString& f) { return flags.contains(f); };
        // setParent hides a widget, so show has to come after it; raise then puts the page above
        // the screen it covers.
        s->pushPage = [this](QWidget* from, QWidget* page) {
            pushed.push_back(page);
            page->setParent(from->window());
            page->setGeometry(from->window()->rect());
            page->show();
            page->raise();
        };
        // The page goes only when deferred deletes are delivered. Its entry stays in pushed, where
        // the QPointer then turns null, so the list still counts closed pages.
        s->popPage = [this](QWidget* page) {
            events << "pop";
            page->hide();
            page->deleteLater();
        };
        s->openDrill = [this](QWidget*, const QString& phoneme, const DrillCatalog&, int index) {
            events << QStringLiteral("drill %1 %2").arg(phoneme).arg(index);
        };
        return s;
    }
};

struct SoundsWindow : QWidget {
    AppScopes scopes;
    explicit SoundsWindow(QSize size, tokens::ThemeMode mode = tokens::ThemeMode::light,
                          const AppLocale& locale = AppLocale::fromTag(u"en"))
        : scopes(this, locale, {.mode = mode}) {
        // Lets show() run layout and painting without a window appearing on the desktop.
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(size);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
    }
    template <typename W>
    W* add(W* view) {
        layout()->addWidget(view);
        show();
        // Runs the pending layout, so the caller gets the view at its real size.
        QApplication::processEvents();
        return view;
    }
    void save(const QString& name) {
        QApplication::processEvents();
        const QString folder = tokens::galleryDirFor(QStringLiteral("sounds"));
        QDir().mkpath(folder);
        grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
};

}  // namespace tarvello::app::sounds_testing
