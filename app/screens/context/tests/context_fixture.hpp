#pragma once

// What the context controls' tests share: a themed window with an English catalogue, a
// real settings store over a temporary account, and fakes of the microphone parts and
// the player that the tests drive by hand.

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/context/mic_level_check.hpp"
#include "services/audio/audio_recorder.hpp"
#include "services/audio/mic_meter_controller.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/context/mic_picker.hpp"
#include "widgets/scopes/app_scopes.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tarvello::app::testing {

inline bool spinUntil(const std::function<bool()>& done, int ms = 5000) {
    return test_wait::waitUntil(done, ms);
}

inline void settle() {
    // Until a few rounds in a row handle nothing: each step of a chain has a turn of its own.
    QEventLoop loop;
    for (int round = 0, quiet = 0; round < 1000 && quiet < 3; ++round) {
        const bool handled = loop.processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        quiet = handled ? 0 : quiet + 1;
    }
}

template <typename T>
T await(QFuture<T> f) {
    EXPECT_TRUE(spinUntil([&] { return f.isFinished(); })) << "future never finished";
    if constexpr (!std::is_void_v<T>) return f.result();
}

// A future the test settles when it wants.
template <typename T>
struct Deferred {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    Deferred() { promise->start(); }
    QFuture<T> future() const { return promise->future(); }
    void resolve(T value) {
        promise->addResult(std::move(value));
        promise->finish();
    }
    void fail(const char* why) {
        promise->setException(std::make_exception_ptr(std::runtime_error(why)));
        promise->finish();
    }
};

// A guest account in a temporary data folder with its preferences and learner database.
struct StoreAccount {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    StoreAccount() {
        account.setKey("acct_context");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log));
    }
    ~StoreAccount() {
        store.reset();
        await(AppDatabase::closeAllShared());
    }
};

// A top-level window with the theme and an English catalogue.
class ContextWindow final : public QWidget {
  public:
    explicit ContextWindow(QSize size = {480, 720}, tokens::Brightness b = tokens::Brightness::light)
        : scopes_(
              this, AppLocale::fromTag(u"en"),
              {.mode = b == tokens::Brightness::dark ? tokens::ThemeMode::dark : tokens::ThemeMode::light}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        resize(size);
        show();
    }

  private:
    // Laid out as the App lays out its root: on this, the top-level window.
    AppScopes scopes_;
};

// The platform recorder: permission and listing as the test sets them; counts disposals.
struct RecorderLog {
    bool permission = true;
    int created = 0, disposed = 0;
};
class FakeRecorder final : public AudioRecorder {
  public:
    explicit FakeRecorder(std::shared_ptr<RecorderLog> log) : log_(std::move(log)) { ++log_->created; }
    QFuture<bool> hasPermission() override { return QtFuture::makeReadyFuture(log_->permission); }
    QFuture<QList<AudioInputDevice>> listInputDevices() override {
        return QtFuture::makeReadyFuture(QList<AudioInputDevice>{});
    }
    QFuture<ChunkStream> startStream(const RecordConfig&) override {
        return QtFuture::makeReadyFuture(ChunkStream());
    }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> dispose() override {
        ++log_->disposed;
        return QtFuture::makeReadyFuture();
    }

  private:
    std::shared_ptr<RecorderLog> log_;
};

// The meter's recorder: remembers which devices it was started on.
struct MeterLog {
    std::vector<std::optional<QString>> startedOn;  // device ids, none for the system default
    int stops = 0;
};
class FakeMeterRecorder final : public MeterRecorder {
  public:
    explicit FakeMeterRecorder(std::shared_ptr<MeterLog> log) : log_(std::move(log)) {}
    QFuture<bool> hasPermission() override { return QtFuture::makeReadyFuture(true); }
    QFuture<ChunkStream> startStream(const std::optional<AudioInputDevice>& device) override {
        log_->startedOn.push_back(device ? std::optional<QString>(device->id) : std::nullopt);
        return QtFuture::makeReadyFuture(ChunkStream());
    }
    QFuture<void> stop() override {
        ++log_->stops;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> dispose() override { return QtFuture::makeReadyFuture(); }

  private:
    std::shared_ptr<MeterLog> log_;
};

// The player: remembers what it was asked to play; the test ends playback.
struct PlayerLog {
    std::vector<QString> played;
    QByteArray firstBytes;  // the first played file as it was at play time
    bool refuse = false;
    Notifier<bool>* playing = nullptr;
};
class FakeCheckPlayer final : public CheckPlayer {
  public:
    explicit FakeCheckPlayer(std::shared_ptr<PlayerLog> log) : log_(std::move(log)) {
        log_->playing = &playing_;
    }
    ~FakeCheckPlayer() override { log_->playing = nullptr; }
    QFuture<bool> play(const QString& path) override {
        log_->played.push_back(path);
        if (log_->firstBytes.isEmpty()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) log_->firstBytes = f.readAll();
        }
        if (log_->refuse) return QtFuture::makeReadyFuture(false);
        playing_.set(true);
        return QtFuture::makeReadyFuture(true);
    }
    Notifier<bool>& playing() override { return playing_; }
    QFuture<void> stop() override {
        playing_.set(false);
        return QtFuture::makeReadyFuture();
    }

  private:
    std::shared_ptr<PlayerLog> log_;
    Notifier<bool> playing_{false};
};

// The devices of a listing.
inline AudioInputDevice device(const QString& id, const QString& label,
                               AudioInputDeviceKind kind = AudioInputDeviceKind::usb) {
    return {id, label, kind, {}};
}

// Microphone parts over fakes: a listing the test answers (or that never answers), the fake
// recorder and meter, the fake clock.
struct FakeMic {
    std::shared_ptr<RecorderLog> recorders = std::make_shared<RecorderLog>();
    std::shared_ptr<MeterLog> meter = std::make_shared<MeterLog>();
    FakeClock clock;
    // What each listing answers; none: the listing hangs.
    std::optional<QList<AudioInputDevice>> listing = QList<AudioInputDevice>{};
    bool listingFails = false;
    int listings = 0;
    std::vector<Deferred<QList<AudioInputDevice>>> hung;

    MicDevicesEnv env() {
        MicDevicesEnv e;
        e.clock = &clock;
        e.recorders = [r = recorders] { return std::make_unique<FakeRecorder>(r); };
        e.meterRecorders = [m = meter] { return std::make_unique<FakeMeterRecorder>(m); };
        e.listDevices = [this]() -> QFuture<QList<AudioInputDevice>> {
            ++listings;
            if (listingFails)
                return QtFuture::makeExceptionalFuture<QList<AudioInputDevice>>(
                    std::make_exception_ptr(std::runtime_error("listing failed")));
            if (listing) return QtFuture::makeReadyFuture(*listing);
            hung.emplace_back();
            return hung.back().future();
        };
        return e;
    }
};

}  // namespace tarvello::app::testing
