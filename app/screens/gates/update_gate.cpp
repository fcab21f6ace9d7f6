/*
 * Checks for a newer desktop version, prompts when there is one, and leads the learner to the
 * in-app updater or the download page. The start, a return to the foreground, a retry timer and
 * the dialog's check-again button all go through checkAndPrompt(), where checking_ and prompted_
 * stop overlapping checks and second dialogs. prompt() builds the dialog, whose update button
 * calls update(); that uses the updater when a feed is set, and openDownload() otherwise or after
 * a failure. Answers arrive later through futures, so the download and updater handlers look at
 * alive_ before touching the gate.
 */
#include "screens/gates/update_gate.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// These names go to the log and are not translated, so entries read the same in each interface
// language.
QString statusName(DesktopUpdateStatus s) {
    switch (s) {
        case DesktopUpdateStatus::current:
            return QStringLiteral("current");
        case DesktopUpdateStatus::updateAvailable:
            return QStringLiteral("updateAvailable");
        case DesktopUpdateStatus::unsupported:
            return QStringLiteral("unsupported");
        case DesktopUpdateStatus::unavailable:
            return QStringLiteral("unavailable");
    }
    // Reached only by a value outside the enumerators, which is treated as unavailable;
    // statusMessage() does the same.
    return QStringLiteral("unavailable");
}

// Joins version and build in the form of the current label: "1.5.0" with build "90" gives
// "1.5.0+90". With neither, the result is empty, and prompt() puts a general wording in its place.
QString latestLabel(const DesktopUpdateResult& r) {
    QString label = r.latestVersion.value_or(QString());
    // An empty build is treated like a missing one, so no bare plus sign is left at the end.
    if (r.latestBuild && !r.latestBuild->isEmpty()) label += u'+' + *r.latestBuild;
    return label;
}

// The check's one sentence for its status, in the interface language.
QString statusMessage(const AppLocalizations& t, DesktopUpdateStatus s) {
    switch (s) {
        case DesktopUpdateStatus::current:
            return t.updateStatusCurrent();
        case DesktopUpdateStatus::updateAvailable:
            return t.updateStatusAvailable();
        case DesktopUpdateStatus::unsupported:
            return t.updateStatusUnsupported();
        case DesktopUpdateStatus::unavailable:
            return t.updateStatusUnavailable();
    }
    return t.updateStatusUnavailable();
}

}  // namespace

bool isWebAddress(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

DesktopUpdateGate::DesktopUpdateGate(Env env, QWidget* child, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), child_(child) {
    setObjectName(QStringLiteral("desktop-update-gate"));
    // After trimming, a feed of only spaces is empty, so the isEmpty() tests in update() and
    // prompt() treat it as no feed.
    env_.feedUrl = env_.feedUrl.trimmed();
    // The gate becomes the parent of the wrapped view, so the view is destroyed with it;
    // resizeEvent() keeps it at full size.
    child_->setParent(this);
    // The zero timer delays the first check until the event loop runs, when construction is over.
    // With the gate as its context, it does not fire once the gate is gone.
    QTimer::singleShot(0, this, [this] { checkAndPrompt(); });
    // Back in the foreground after being away: ask again, unless the dialog was shown.
    seenActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationStateChanged(state); });
}

void DesktopUpdateGate::applicationStateChanged(Qt::ApplicationState state) {
    // The first activation of a launch is no return: the check after the first frame covers it.
    if (state != Qt::ApplicationActive) {
        // Leaving counts only after the app has been active once. In the order Inactive, Active,
        // Hidden, Active, only the last step starts a check.
        away_ = seenActive_;
        return;
    }
    seenActive_ = true;
    if (!away_) return;
    // Cleared at once, so a second Active without leaving in between does not check again.
    away_ = false;
    checkAndPrompt();
}

// Handlers still waiting for an answer share the alive_ flag and see it turn false. The dialog is
// a child of the window, not of the gate, so it would stay on screen if it were not deleted here.
DesktopUpdateGate::~DesktopUpdateGate() {
    *alive_ = false;
    if (dialog_) dialog_->deleteLater();
}

void DesktopUpdateGate::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // No layout manages the child, so its size has to follow the gate by hand.
    child_->setGeometry(rect());
}

void DesktopUpdateGate::checkAndPrompt() {
    // prompted_ stays set after the learner chooses to wait, so later returns to the foreground
    // ask nothing more. Only the check-again button clears it.
    if (checking_ || prompted_ || !env_.check) return;
    checking_ = true;
    ++checks_;
    onOutcomeOn(env_.check(), this, [this](std::optional<DesktopUpdateResult> r, QString error) {
        // Cleared before the result is looked at, so the failure path below resets it too;
        // otherwise no later check could start.
        checking_ = false;
        if (!r) {
            // The check reports network failures as results; anything else is logged, never thrown.
            if (env_.log) env_.log->log(QStringLiteral("desktop.update.check.failed"), {{"err", error}});
            return;
        }
        // A required update prompts whatever its status says.
        const bool shouldPrompt = r->required || r->status == DesktopUpdateStatus::updateAvailable;
        if (env_.log)
            env_.log->log(QStringLiteral("desktop.update.check"), {{"status", statusName(r->status)},
                                                                   {"required", r->required},
                                                                   {"shouldPrompt", shouldPrompt},
                                                                   {"current", env_.currentLabel},
                                                                   {"latest", latestLabel(*r)}});
        if (shouldPrompt) {
            prompted_ = true;
            prompt(*r);
            return;
        }
        // Two retries follow the first check, so an unavailable service is asked at about 0, 6 and
        // 12 seconds. Nothing here resets the count, so a later unavailable answer gets no new
        // round of retries. Without a clock there are none.
        if (r->status == DesktopUpdateStatus::unavailable && retries_ < 2 && env_.clock) {
            ++retries_;
            // The retry passes through the same guards, so it does nothing if another check is
            // running or has already prompted.
            retry_ = env_.clock->startTimer(6000, [this] { checkAndPrompt(); });
        }
    });
}

void DesktopUpdateGate::openDownload(const std::optional<QString>& url) {
    // A missing address, one that is not a web address, or no way to open it ends here with a log
    // entry, and an open dialog is left as it is.
    if (!url || !isWebAddress(*url) || !env_.openUrl) {
        if (env_.log)
            env_.log->log(QStringLiteral("desktop.update.download.refused"),
                          {{"url", url.value_or(QString())}});
        return;
    }
    // Remembers the dialog open at this moment. If it is gone when the browser answers the pointer
    // is null, and a newer dialog is not closed by mistake.
    QPointer<TvDialogHost> dialog = dialog_;
    std::shared_ptr<bool> alive = alive_;
    const QString address = *url;
    onOutcomeOn(env_.openUrl(address), this,
                [this, alive, dialog, address](std::optional<bool> opened, QString) {
                    // Must come before a member is used; the handler owns a share of the flag, so
                    // reading it is valid even after the gate is destroyed.
                    if (!*alive) return;
                    // Without a browser the learner can still copy the address.
                    if (!opened.value_or(false))
                        showNotice(AppLocalizations::of(this).updateOpenUrl(address));
                    // Closes whether or not the browser opened, since the notice lies on the gate
                    // and is readable without the dialog.
                    if (dialog) dialog->deleteLater();
                });
}

void DesktopUpdateGate::showNotice(const QString& text) {
    if (env_.log) env_.log->log(QStringLiteral("desktop.update.notice"), {{"text", text}});
    // Removes an earlier notice at once, so two never lie on top of each other. With none there,
    // this deletes a null pointer, which does nothing.
    delete notice_.data();
    auto* notice = new TvText({.text = text, .wrap = true, .alignment = Qt::AlignCenter}, this);
    notice->setObjectName(QStringLiteral("update-open-url-notice"));
    notice->setAutoFillBackground(true);
    notice->setContentsMargins(16, 10, 16, 10);
    // Leaves 16 pixels on each side, up to 560 wide and never under 120: a gate 900 wide gives
    // 560, one 390 wide gives 358, and one 100 wide gives 120.
    const int w = std::min(width() - 32, 560);
    notice->setFixedWidth(std::max(w, 120));
    // The height of wrapped text depends on its width, so the width is fixed first, then the size
    // is computed, and only then is the position worked out from it.
    notice->adjustSize();
    notice->move((width() - notice->width()) / 2, height() - notice->height() - 24);
    notice->show();
    // The wrapped view fills the gate, so the notice has to be lifted above it.
    notice->raise();
    notice_ = notice;
    // Without a clock the notice stays until another one replaces it or the gate goes away.
    if (env_.clock)
        noticeTimer_ = env_.clock->startTimer(4000, [this] {
            delete notice_.data();
            noticeTimer_ = {};
        });
}

void DesktopUpdateGate::update(const DesktopUpdateResult& result) {
    if (!env_.feedUrl.isEmpty() && env_.runInAppUpdate) {
        // A failed in-app update falls back to the download page; its failure is only logged.
        std::shared_ptr<bool> alive = alive_;
        // Copied because the handler runs later, when the caller's result may no longer exist.
        const std::optional<QString> url = result.downloadUrl;
        onOutcomeOn(env_.runInAppUpdate(env_.feedUrl), this, [this, alive, url](QString error) {
            // An empty error means the updater succeeded, and the download page is then not
            // opened.
            if (!*alive || error.isEmpty()) return;
            if (env_.log) env_.log->log(QStringLiteral("desktop.update.inapp.failed"), {{"err", error}});
            openDownload(url);
        });
        return;
    }
    openDownload(result.downloadUrl);
}

void DesktopUpdateGate::prompt(const DesktopUpdateResult& r) {
    // Set before the host is built, since the host is given this value and dialogDismissible() is
    // expected to match it.
    dismissible_ = !r.required;
    const AppLocalizations& t = AppLocalizations::of(this);
    const QString title = r.required ? t.updateDialogTitleRequired() : t.updateDialogTitleAvailable();
    const QString latest = latestLabel(r);
    // The header carries the message; each further line is a text of its own, so none is cut.
    const QStringList lines{
        t.updateDialogVersions(env_.currentLabel, latest.isEmpty() ? t.updateLatestVersion() : latest),
        r.required ? t.updateDialogInstallRequired() : t.updateDialogInstallWhenReady()};
    // Long release notes scroll with the card rather than run past its edge in a short window.
    auto* card = new TvDialog({.width = 460, .padding = {28, 28, 28, 28}, .scrollable = true});
    // Given the whole window instead of the gate, which is why the gate's destructor has to delete
    // it separately.
    auto* host = new TvDialogHost(window(), card, dismissible_);
    host->setObjectName(QStringLiteral("desktop-update-dialog"));
    dialog_ = host;
    auto* body = new QWidget(card);
    auto* col = new QVBoxLayout(body);
    col->addWidget(new TvDialogHeader(
        {.title = title,
         .subtitle = statusMessage(t, r.status),
         .tone = r.required ? TvDialogTone{0xFFFFF1C9, 0xFF8A5D00} : TvDialogTone{0xFFD8FBE8, 0xFF0E8A5A}},
        body));
    for (const QString& l : lines) {
        tokens::TvTextStyle style;
        style.size = 15;
        col->addWidget(
            new TvText({.text = l, .style = style, .color = onSurfaceVariant(), .wrap = true}, body));
    }
    // What the release brings, when the check says.
    const QString notesTitle = r.notesTitle.value_or(QString()).trimmed();
    // Trimmed before the test below, so notes of only spaces count as missing. Either part alone
    // is enough to show the section.
    const QString notesBody = r.notesBody.value_or(QString()).trimmed();
    if (!notesTitle.isEmpty() || !notesBody.isEmpty()) {
        const tokens::TvTheme& theme = tokens::tvThemeOf(this);
        auto* notes = new QWidget(body);
        notes->setObjectName(QStringLiteral("update-notes"));
        auto* nc = new QVBoxLayout(notes);
        nc->setContentsMargins(24, 12, 24, 8);
        nc->setSpacing(4);
        // A body without a title gets the plain heading, so no dash is left with nothing after it.
        const QString heading =
            notesTitle.isEmpty() ? t.updateNotesHeading() : t.updateNotesHeadingTitled(notesTitle);
        auto* head = new TvText({.text = heading, .style = theme.text.titleSmall, .wrap = true}, notes);
        head->setObjectName(QStringLiteral("update-notes-title"));
        nc->addWidget(head);
        if (!notesBody.isEmpty()) {
            auto* text = new TvText(
                {.text = notesBody, .style = theme.text.bodySmall, .color = onSurfaceVariant(), .wrap = true},
                notes);
            text->setObjectName(QStringLiteral("update-notes-body"));
            nc->addWidget(text);
        }
        col->addWidget(notes);
    }
    col->addSpacing(16);
    std::vector<QWidget*> actions;
    // The dialog is deleted later and not at once, so a button can still be pressed after it has
    // gone or twice before; the handlers test this pointer first.
    QPointer<TvDialogHost> dlg(host);
    // An optional update can be put off. A required one offers a new check in that place, so the
    // learner can go on once the service no longer demands it.
    if (!r.required) {
        actions.push_back(new TvButton({.onPressed =
                                            [dlg] {
                                                if (dlg) dlg->deleteLater();
                                            },
                                        .label = t.commonLater(),
                                        .kind = TvButtonKind::ghost,
                                        .key = QStringLiteral("update-later")},
                                       body));
    } else {
        actions.push_back(new TvButton({.onPressed =
                                            [this, dlg] {
                                                if (dlg) dlg->deleteLater();
                                                // Must be cleared before the call below, which would
                                                // otherwise return at once. If the new answer still
                                                // calls for an update, a fresh dialog is built.
                                                prompted_ = false;
                                                checkAndPrompt();
                                            },
                                        .label = t.updateCheckAgain(),
                                        .kind = TvButtonKind::ghost,
                                        .key = QStringLiteral("update-check-again")},
                                       body));
    }
    // With neither a feed nor an address the update button has nothing to start, so it gets an
    // empty handler.
    const bool canUpdate = !env_.feedUrl.isEmpty() || r.downloadUrl.has_value();
    actions.push_back(new TvButton({.onPressed = canUpdate ? std::function<void()>([this, dlg, r] {
                                        // The in-app updater takes over at once; the download page
                                        // closes the dialog once the browser was asked to open it.
                                        if (!env_.feedUrl.isEmpty() && dlg) dlg->deleteLater();
                                        // Works on a copy of the result held by the handler,
                                        // because the reference passed to prompt() ends with the
                                        // check's own handler, long before a press.
                                        update(r);
                                    })
                                                           : std::function<void()>(),
                                    .label = t.commonUpdate(),
                                    .key = QStringLiteral("update-now")},
                                   body));
    col->addWidget(new TvDialogActions(actions, body));
    card->setChild(body);
    // Shown last, when the card holds its full content, so it never appears half built.
    host->show();
}

}  // namespace tarvello::app
