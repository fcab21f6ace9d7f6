#pragma once
// The frame both shelf dialogs open in: a card over the window that completes, once, with the
// `Script` the dialog closed with, or with none when it was dismissed.

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "data/prosody/scripts/script.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {

using ShelfDialogClose = std::function<void(std::optional<Script>)>;

// A card over the window of `over` that completes once with what `close` is given (none when
// dismissed); `build` makes its content given the close action. The host is named `hostName`.
template <typename T>
QFuture<std::optional<T>> presentLibraryDialog(
    QWidget* over, TvDialog::Config card, const QString& hostName,
    const std::function<QWidget*(QWidget* card, std::function<void(std::optional<T>)> close)>& build) {
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    if (!over || !over->window()) {
        promise->addResult(std::nullopt);
        promise->finish();
        return promise->future();
    }
    auto* dialogCard = new TvDialog(card);
    auto* host = new TvDialogHost(over->window(), dialogCard, true);
    host->setObjectName(hostName);
    QPointer<TvDialogHost> dialog(host);
    const std::function<void(std::optional<T>)> close = [dialog, promise](std::optional<T> result) {
        if (promise->future().isFinished()) return;
        promise->addResult(std::move(result));
        promise->finish();
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    QObject::connect(host, &QDialog::finished, host, [close] { close(std::nullopt); });
    dialogCard->setChild(build(dialogCard, close));
    host->open();
    return promise->future();
}

// `build` makes the card's content given the close action; the host is named `hostName`.
QFuture<std::optional<Script>> presentShelfDialog(
    QWidget* over, TvDialog::Config card, const QString& hostName,
    const std::function<QWidget*(QWidget* card, ShelfDialogClose)>& build);

// A one-button alert over the window, named `name`; its body is "<name>-body", its button "<name>-ok".
void showShelfAlert(QWidget* over, const QString& name, const QString& title, const QString& body,
                    const QString& ok);

}  // namespace tarvello::app
