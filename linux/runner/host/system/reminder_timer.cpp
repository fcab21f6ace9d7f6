/*
 * Keeps one systemd user timer in step with the earliest due reminder. available() finds out once
 * whether a user manager can be used; apply() then writes a service and a timer unit and has
 * systemctl load and start them, or takes both away when nothing is due. Paths reach the service
 * unit only through systemdQuoted(), and a word that cannot be quoted stops the arming before any
 * file is written. When a step fails, its message goes into `error` and apply() returns false.
 */
#include "host/system/reminder_timer.hpp"

#include "host/system/host_log.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarvello::host {

namespace {

constexpr int kSystemctlTimeoutMs = 10000;

// QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves the
// earlier unit whole. A folder that could not be made shows up as a failed open().
bool writeUnitFile(const QString& path, const QString& text, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error) *error = "Could not write " + path + ": " + file.errorString();
        return false;
    }
    return true;
}

}  // namespace

std::optional<QString> systemdQuoted(const QString& word, bool dollars) {
    QString out = QStringLiteral("\"");
    for (const QChar c : word) {
        // A line break inside a word would end the unit's line and start another directive.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
        // Each special character gets its escape in front: 50%"a becomes "50%%\"a".
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
        if (c == QLatin1Char('%')) out += QLatin1Char('%');
        // Command lines expand $NAME, so there $ is doubled. Environment= lines do not, and a
        // doubled $ would stay in the value.
        if (dollars && c == QLatin1Char('$')) out += QLatin1Char('$');
        out += c;
    }
    return out + QLatin1Char('"');
}

ReminderTimerOptions ReminderTimerOptions::forThisUser(const QString& storePath) {
    ReminderTimerOptions o;
    o.storePath = storePath;
    o.unitDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/systemd/user");
    // The variable wins over the default. The folder of the program is known only once an
    // application object exists; without either the path stays empty, and so does systemctl.
    o.helperPath = qEnvironmentVariable("TARVELLO_REMINDER_HELPER");
    if (o.helperPath.isEmpty() && QCoreApplication::instance())
        o.helperPath = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvello-reminders");
    o.busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // Without the helper nothing could fire while the host is closed: the host keeps firing.
    if (QFileInfo(o.helperPath).isExecutable()) o.systemctl = QStringLiteral("systemctl");
    return o;
}

QString SystemdReminderTimer::timerPath() const {
    return options_.unitDir + QLatin1Char('/') + options_.unitName + QStringLiteral(".timer");
}

QString SystemdReminderTimer::servicePath() const {
    return options_.unitDir + QLatin1Char('/') + options_.unitName + QStringLiteral(".service");
}

// OnCalendar without a zone is read as local time, hence the conversion: 07:30 UTC in a zone one
// hour ahead is written as 08:30:00. AccuracySec is set because systemd may otherwise delay a
// timer by up to a minute.
QString SystemdReminderTimer::timerUnitText(const QDateTime& due) const {
    // Local calendar time to the second; a time missed while the machine was off fires at the
    // next start, and the helper then drops what is too late.
    return QStringLiteral("[Unit]\nDescription=Tarvello practice reminders\n\n[Timer]\nOnCalendar=") +
           due.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral("\nAccuracySec=1s\nPersistent=true\nUnit=") + options_.unitName +
           QStringLiteral(".service\n\n[Install]\nWantedBy=timers.target\n");
}

std::optional<QString> SystemdReminderTimer::serviceUnitText() const {
    const auto helper = systemdQuoted(options_.helperPath, true);
    const auto store = systemdQuoted(options_.storePath, true);
    if (!helper || !store) return std::nullopt;
    QString text =
        QStringLiteral("[Unit]\nDescription=Tarvello practice reminders\n\n[Service]\nType=oneshot\n");
    if (!options_.busAddress.isEmpty()) {
        // Name and value are quoted together as one word, which keeps the whole assignment in one
        // piece.
        const auto bus =
            systemdQuoted(QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + options_.busAddress, false);
        if (!bus) return std::nullopt;
        text += QStringLiteral("Environment=") + *bus + QLatin1Char('\n');
    }
    const auto unit = systemdQuoted(options_.unitName, true);
    if (!unit) return std::nullopt;
    return text + QStringLiteral("ExecStart=") + *helper + QStringLiteral(" --fire --store ") + *store +
           QStringLiteral(" --unit ") + *unit + QLatin1Char('\n');
}

// Blocks the caller until systemctl ends, with separate limits for starting and finishing. True
// only for a normal exit with code 0.
bool SystemdReminderTimer::run(const QStringList& args, QString* output, QString* error) const {
    QProcess p;
    p.setProgram(options_.systemctl);
    p.setArguments(QStringList{QStringLiteral("--user")} + args);
    p.start();
    if (!p.waitForStarted(kSystemctlTimeoutMs) || !p.waitForFinished(kSystemctlTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        if (error) *error = "systemctl --user " + args.join(' ') + ": " + p.errorString();
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    // The exit code means something only after a normal exit, so the exit status is tested first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = "systemctl --user " + args.join(' ') +
                     " failed: " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

bool SystemdReminderTimer::available() {
    if (available_) return *available_;
    // Stored before the checks, so an early return or a systemctl that does not answer is
    // remembered as a no and not tried again.
    available_ = false;
    if (options_.systemctl.isEmpty() || options_.unitDir.isEmpty()) return false;
    // The state is printed whatever the exit code ("degraded" exits non-zero and still runs timers).
    QProcess p;
    p.start(options_.systemctl, {QStringLiteral("--user"), QStringLiteral("is-system-running")});
    if (p.waitForStarted(kSystemctlTimeoutMs) && p.waitForFinished(kSystemctlTimeoutMs)) {
        const QString state = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        // These are the states in which a manager is there to take units, even if it is still
        // starting or has failed units. Others, such as "offline", count as no timer.
        available_ = state == u"running" || state == u"degraded" || state == u"starting" ||
                     state == u"initializing" || state == u"maintenance";
        if (!*available_)
            hostLog("Reminders: no systemd user timer (systemctl --user says \"" + state + "\")");
    } else {
        p.kill();
        p.waitForFinished(1000);
    }
    return *available_;
}

bool SystemdReminderTimer::apply(const std::optional<QDateTime>& due, QString* error) {
    const QString timer = options_.unitName + QStringLiteral(".timer");
    if (!due) {
        // With neither file there is nothing to undo, and systemctl is not run at all.
        if (!QFile::exists(timerPath()) && !QFile::exists(servicePath())) return true;
        // Stopped and disabled before the files go, so no stale timer can start the helper.
        bool ok = run({QStringLiteral("stop"), timer}, nullptr, error);
        // run() stands before `&& ok` so that this step is taken even when the stop failed. The
        // error pointer is passed only while all went well, which keeps the first failure's text.
        ok = run({QStringLiteral("disable"), timer}, nullptr, ok ? error : nullptr) && ok;
        QFile::remove(timerPath());
        QFile::remove(servicePath());
        // The reload comes after the removal, so the manager forgets the deleted units.
        return run({QStringLiteral("daemon-reload")}, nullptr, ok ? error : nullptr) && ok;
    }
    const auto service = serviceUnitText();
    if (!service) {
        if (error) *error = QStringLiteral("The reminder helper's path can not be written into a unit");
        return false;
    }
    // The order matters, and the first failure ends the chain. The service exists before the timer
    // that names it, and the reload makes systemd read the new text before it is enabled. The last
    // step is a restart because starting a timer that is already active would keep its old time.
    return writeUnitFile(servicePath(), *service, error) &&
           writeUnitFile(timerPath(), timerUnitText(*due), error) &&
           run({QStringLiteral("daemon-reload")}, nullptr, error) &&
           run({QStringLiteral("enable"), timer}, nullptr, error) &&
           run({QStringLiteral("restart"), timer}, nullptr, error);
}

}  // namespace tarvello::host
