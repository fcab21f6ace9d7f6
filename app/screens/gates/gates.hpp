#pragma once

// The start-up gates between launch and the home shell: the dependency health gate (a
// blocked screen when the engine or a mandatory file is missing), the provisioning gate
// (a checklist while the models download), the warm-up checklist, and the warm-up
// blocker in front of every recording.

#include "screens/gates/first_launch_labels.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/subscription.hpp"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;
class QVBoxLayout;
class QTimer;

namespace tarvello::app {

class SettingsStore;
class TvText;
using GateChildFactory = std::function<QWidget*(QWidget* parent)>;

// The support address shown in every support block.
QString supportAddress();

// The support line and "Copy debug info" under a failed or stalled set-up.
class ProvisioningSupportActions final : public QWidget {
  public:
    ProvisioningSupportActions(FirstLaunchStatus status, bool centred, QWidget* parent = nullptr);
    // What the copy button put on the clipboard last (tests read it).
    QString copiedText() const { return copied_; }

  private:
    FirstLaunchStatus status_;
    QString copied_;
};

// One tick per model, the overall bar, the activity line and the note of this launch.
class WarmupStageChecklist final : public QWidget {
  public:
    WarmupStageChecklist(QList<ModelDownloadProgress> models, WarmupContext context, bool showHeadline,
                         QWidget* parent = nullptr);
    std::optional<double> progress() const { return progress_; }

  private:
    std::optional<double> progress_;
};

// One warm-up tip at a time, the next every 7 seconds; `firstTip` carries a running
// carousel's place over a rebuild.
class WarmupTipsCarousel final : public QWidget {
  public:
    static constexpr int kIntervalMs = 7000;
    explicit WarmupTipsCarousel(QWidget* parent = nullptr, int firstTip = 0);
    int tip() const { return tip_; }
    QString text() const;
    // One timer tick (the timer calls it; tests call it directly).
    void next();

  private:
    int tip_;
    TvText* label_;
};

class DependencyBlockedScreen final : public QWidget {
  public:
    // What stopped, when it is the start-up itself rather than one of the engine's dependencies:
    // the screen then says the app could not start, and names the cause in place of a component.
    struct StartupCause {
        QString title, body;
        QString error;  // "<step>: <error>", shown where a component would be named
    };
    // With a settings store, the interface-language selector sits in its top right corner.
    DependencyBlockedScreen(DependencyFailure failure, CaptureLog& log, QWidget* parent = nullptr,
                            std::optional<StartupCause> startup = std::nullopt,
                            SettingsStore* settings = nullptr);
    QString debugInfo() const;
    std::optional<QString> logPath() const { return logPath_; }

  protected:
    // The page's texts are read as it is laid out: a new interface language lays it out again.
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    DependencyFailure failure_;
    std::optional<StartupCause> startup_;
    CaptureLog* log_;
    std::optional<QString> logPath_;
    QVBoxLayout* column_ = nullptr;
};

// Shows its child until the health check reports a hard dependency failure.
class DependencyHealthGate final : public QWidget {
  public:
    DependencyHealthGate(DependencyHealthCheck& check, GateChildFactory child, CaptureLog& log,
                         QWidget* parent = nullptr, SettingsStore* settings = nullptr);
    QWidget* child() const { return child_; }
    DependencyBlockedScreen* blockedScreen() const { return blocked_; }

  private:
    void follow(const DependencyHealthStatus& status);
    DependencyHealthCheck* check_;
    GateChildFactory factory_;
    CaptureLog* log_;
    SettingsStore* settings_;
    QStackedLayout* stack_;
    QPointer<QWidget> child_;
    QPointer<DependencyBlockedScreen> blocked_;
    Subscription sub_;
};

class UiLanguageSelector;
class SetupBar;

// The interface-language selector of a full-window screen, keyed `key`, in its top right
// corner 12 from the edges inside its margins, kept there as the screen resizes; none without
// a settings store.
UiLanguageSelector* addCornerLanguageSelector(QWidget* screen, SettingsStore* settings, const QString& key);

// With a settings store, the interface-language selector sits in its top right corner.
class ProvisioningScreen final : public QWidget {
  public:
    ProvisioningScreen(FirstLaunchStatus status, std::function<void()> retry, QWidget* parent = nullptr,
                       SettingsStore* settings = nullptr);
    // A new status. While the same models download, the rows and the hint change in place, so
    // the language selector and its open menu stay; anything else lays the page out anew.
    void setStatus(FirstLaunchStatus status);
    UiLanguageSelector* languageSelector() const { return languageSelector_; }

  protected:
    void changeEvent(QEvent*) override;

  private:
    struct Row {
        TvText* bytes = nullptr;
        TvText* state = nullptr;
        SetupBar* bar = nullptr;
    };
    // What the page lays out for a status; statuses of one layout update it in place.
    static QString layoutOf(const FirstLaunchStatus& status);
    void build(const QWidget* textsFrom);
    QString hintText(const AppLocalizations& texts) const;
    FirstLaunchStatus status_;
    std::function<void()> retry_;
    QVBoxLayout* column_ = nullptr;
    std::vector<Row> rows_;
    TvText* hint_ = nullptr;
    QString shape_;
    UiLanguageSelector* languageSelector_ = nullptr;
};

// Starts the set-up after its first frame and shows the provisioning screen while the
// models are missing and the set-up downloads or has failed.
class ProvisioningGate final : public QWidget {
  public:
    ProvisioningGate(FirstLaunchSetup& setup, GateChildFactory child, QWidget* parent = nullptr,
                     SettingsStore* settings = nullptr);
    QWidget* child() const { return child_; }
    ProvisioningScreen* screen() const { return screen_; }

  private:
    void follow(const FirstLaunchStatus& status);
    FirstLaunchSetup* setup_;
    SettingsStore* settings_;
    GateChildFactory factory_;
    QStackedLayout* stack_;
    QPointer<QWidget> child_;
    QPointer<ProvisioningScreen> screen_;
    Subscription sub_;
};

// The content of the modal warm-up blocker. It closes with true once the set-up is
// ready, and with false when the learner goes back or cancels.
class WarmupBlockerSheet final : public QWidget {
  public:
    struct Env {
        FirstLaunchSetup* setup = nullptr;
        Notifier<EngineWarmupState>* warmup = nullptr;
        WarmupContext context = WarmupContext::returning;
        CaptureLog* log = nullptr;
        int stallThresholdMs = 240000;
    };
    WarmupBlockerSheet(Env env, std::function<void(bool)> close, QWidget* parent = nullptr);
    ~WarmupBlockerSheet() override;

    // One 5-second timer tick (the timer calls it; tests call it directly).
    void tick();
    bool stalled() const { return stalled_; }
    qint64 quietMs() const { return quietMs_; }
    QString stateKey() const { return stateKey_; }

  private:
    void onStatus();
    void redraw();
    void finish(bool proceed);
    Env env_;
    std::function<void(bool)> close_;
    QString signature_;
    qint64 quietMs_ = 0;
    bool stalled_ = false;
    bool closed_ = false;
    int tip_ = 0;
    QPointer<WarmupTipsCarousel> carousel_;
    QString stateKey_;
    QVBoxLayout* column_;
    QTimer* timer_;
    Subscription statusSub_, warmupSub_;
};

// Engine ready: the set-up's phase is ready or the engine's warm-up is.
bool engineReadyForRecording(const FirstLaunchStatus& status, EngineWarmupState warmup);

// Answers true at once when the engine is ready; otherwise starts the set-up and shows the
// blocker over `host`'s window until it closes. Callers record only on true.
QFuture<bool> awaitEngineWarmupOrShowBlocker(QWidget* host, const QString& surface,
                                             WarmupBlockerSheet::Env env);

// The blocker over the App's own set-up, engine state and log, naming this launch's warm-up.
WarmupBlockerSheet::Env appWarmupBlockerEnv();

}  // namespace tarvello::app
