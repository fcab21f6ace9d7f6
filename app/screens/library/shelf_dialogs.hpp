#pragma once
// The frame both shelf dialogs open in: a card over the window that completes, once, with the
// `Script` the dialog closed with, or with none when it was dismissed.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

#include "data/prosody/scripts/script.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {

using ShelfDialogClose = std::function<void(std::optional<Script>)>;

// `build` makes the card's content given the close action; the host is named `hostName`.
QFuture<std::optional<Script>> presentShelfDialog(
    QWidget* over, TvDialog::Config card, const QString& hostName,
    const std::function<QWidget*(QWidget* card, ShelfDialogClose)>& build);

// A one-button alert over the window, named `name`; its body is "<name>-body", its button "<name>-ok".
void showShelfAlert(QWidget* over, const QString& name, const QString& title, const QString& body,
                    const QString& ok);

}  // namespace tarvello::app
