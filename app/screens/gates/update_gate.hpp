#pragma once

// The innermost gate: it never blocks its child. After the first frame it asks the
// release check once (again after 6 s, at most twice, while the answer is unavailable)
// and offers an available or required update in a dialog.

#include "services/update/desktop_update.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"
#include "widgets/tv_dialog.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarvello::app {

class DesktopUpdateGate final : public QWidget {
  public:
    struct Env {
        std::function<QFuture<DesktopUpdateResult>()> check;
        std::function<QFuture<bool>(const QString&)> openUrl;  // openExternalUrl
        std::function<QFuture<void>(const QString& feedUrl)> runInAppUpdate;
        QString feedUrl;  // empty: no in-app updating
        QString currentLabel;
        Clock* clock = nullptr;
        CaptureLog* log = nullptr;
    };
    DesktopUpdateGate(Env env, QWidget* child, QWidget* parent = nullptr);
    ~DesktopUpdateGate() override;

    void checkAndPrompt();
    int checks() const { return checks_; }
    TvDialogHost* dialog() const { return dialog_; }
    bool dialogDismissible() const { return dismissible_; }
    // What the dialog's "Update" does for `result`.
    void update(const DesktopUpdateResult& result);

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void prompt(const DesktopUpdateResult& result);
    void openDownload(const std::optional<QString>& url);
    Env env_;
    QWidget* child_;
    bool prompted_ = false, checking_ = false, dismissible_ = true;
    int retries_ = 0, checks_ = 0;
    Subscription retry_;
    QPointer<TvDialogHost> dialog_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Only absolute http and https addresses are opened from a server's answer.
bool isWebAddress(const QString& url);

}  // namespace tarvello::app
