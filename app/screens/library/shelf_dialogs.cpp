#include "screens/library/shelf_dialogs.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>

#include <memory>

namespace tarvello::app {

QFuture<std::optional<Script>> presentShelfDialog(
    QWidget* over, TvDialog::Config config, const QString& hostName,
    const std::function<QWidget*(QWidget*, ShelfDialogClose)>& build) {
    return presentLibraryDialog<Script>(over, config, hostName, build);
}

void showShelfAlert(QWidget* over, const QString& name, const QString& title, const QString& body,
                    const QString& ok) {
    if (!over || !over->window()) return;
    auto* card = new TvDialog({.width = 440});
    auto* host = new TvDialogHost(over->window(), card, true);
    host->setObjectName(name);
    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header =
        new TvDialogHeader({.title = title, .tone = TvDialogTone::warning, .titleSize = 22}, content);
    column->addWidget(header);
    column->addSpacing(header->bottomGap());
    auto* text = new QLabel(body, content);
    text->setWordWrap(true);
    text->setObjectName(name + QStringLiteral("-body"));
    text->setStyleSheet(
        QStringLiteral("color:#%1;font-size:14px;")
            .arg(tokens::schemeOf(over).onSurfaceVariant & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    column->addWidget(text);
    column->addSpacing(20);
    QPointer<TvDialogHost> dialog(host);
    column->addWidget(new TvDialogActions({new TvDialogButton({.label = ok,
                                                               .onPressed =
                                                                   [dialog] {
                                                                       if (dialog) dialog->accept();
                                                                   },
                                                               .key = name + QStringLiteral("-ok")})},
                                          content));
    card->setChild(content);
    QObject::connect(host, &QDialog::finished, host, &QObject::deleteLater);
    host->open();
}

}  // namespace tarvello::app
