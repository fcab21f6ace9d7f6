#include "screens/library/shelf_dialogs.hpp"

#include <QPointer>
#include <QPromise>

#include <memory>

namespace tarvello::app {

QFuture<std::optional<Script>> presentShelfDialog(
    QWidget* over, TvDialog::Config config, const QString& hostName,
    const std::function<QWidget*(QWidget*, ShelfDialogClose)>& build) {
    auto promise = std::make_shared<QPromise<std::optional<Script>>>();
    promise->start();
    if (!over || !over->window()) {
        promise->addResult(std::nullopt);
        promise->finish();
        return promise->future();
    }
    auto* card = new TvDialog(config);
    auto* host = new TvDialogHost(over->window(), card, true);
    host->setObjectName(hostName);
    QPointer<TvDialogHost> dialog(host);
    const ShelfDialogClose close = [dialog, promise](std::optional<Script> result) {
        if (promise->future().isFinished()) return;
        promise->addResult(std::move(result));
        promise->finish();
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    QObject::connect(host, &QDialog::finished, host, [close] { close(std::nullopt); });
    card->setChild(build(card, close));
    host->open();
    return promise->future();
}

}  // namespace tarvello::app
