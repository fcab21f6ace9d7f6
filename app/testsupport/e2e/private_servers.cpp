/*
 * Runs a session bus, a keyring and a PulseAudio server as child processes, so that tests need not
 * use the desktop's own. Each start function waits until its server is usable and returns the
 * object, or null with the reason in `why`; an object given up halfway stops its children in its
 * destructor. The bus and PulseAudio are announced to this process through environment variables,
 * while the keyring keeps its bus address to itself. The functions at the end hold one shared bus
 * and one shared PulseAudio server for a whole test program.
 */
#include "testsupport/e2e/private_servers.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "testsupport/wait/event_wait.hpp"

namespace tarvello::host::testing {

namespace {
// Asks the child to end, and kills it after 3 seconds. The second wait collects a killed child, so
// that the QProcess is not destroyed while it still runs; after a normal end it returns at once.
void stopChild(QProcess& child) {
    if (child.state() == QProcess::NotRunning) return;
    child.terminate();
    if (!child.waitForFinished(3000)) child.kill();
    child.waitForFinished(3000);
}

// Starts a session bus (with `extra` arguments) in `daemon` and reads the address it prints; empty,
// with `why`, when it did not start.
QString startBus(QProcess& daemon, const QStringList& extra, int readyMs, QString* why) {
    // Without forking, the daemon stays this QProcess's child and can be stopped through it. The
    // address goes to standard output, and its arrival is also the sign that the bus is up. `why`
    // must not be null.
    daemon.start("dbus-daemon",
                 QStringList{"--session", "--nofork", "--nopidfile", "--print-address=1"} + extra);
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(readyMs)) {
        *why = "dbus-daemon did not start: " + QString::fromUtf8(daemon.readAllStandardError());
        return {};
    }
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    if (address.isEmpty()) *why = "dbus-daemon printed no address";
    return address;
}
}  // namespace

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::start(QString* why) {
    const QString program = QStandardPaths::findExecutable("dbus-daemon");
    if (program.isEmpty()) {
        *why = "dbus-daemon is not installed";
        return nullptr;
    }
    std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus);
    // The socket lies in the object's own folder, so two buses never meet on one path.
    bus->address_ = startBus(bus->daemon_, {"--address=unix:path=" + bus->dir_.filePath("bus")}, 5000, why);
    if (bus->address_.isEmpty()) return nullptr;
    // Set after success alone, so a failed start leaves the variable as it was. Qt opens its
    // shared session connection on first use, so this has to happen before anything asks for it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address_.toUtf8());
    return bus;
}

PrivateSessionBus::~PrivateSessionBus() {
    stopChild(daemon_);
}

std::unique_ptr<PrivateKeyring> PrivateKeyring::start(const QProcessEnvironment& env, QString* why) {
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            *why = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
            return nullptr;
        }
    std::unique_ptr<PrivateKeyring> keyring(new PrivateKeyring);
    keyring->bus_.setProcessEnvironment(env);
    keyring->address_ = startBus(keyring->bus_, {}, app::test_wait::deadlineMs(10000), why);
    if (keyring->address_.isEmpty()) return nullptr;
    // The bus address goes into a copy of the environment: the keyring daemon joins the new bus,
    // and this process's own variables stay untouched.
    QProcessEnvironment keyringEnv = env;
    keyringEnv.insert("DBUS_SESSION_BUS_ADDRESS", keyring->address_);
    QProcess& daemon = keyring->keyring_;
    daemon.setProcessEnvironment(keyringEnv);
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    // In the foreground, so that it stays this object's child; it reads the password that
    // unlocks its login keyring from stdin.
    daemon.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!daemon.waitForStarted(5000)) {
        *why = "gnome-keyring-daemon did not start";
        return nullptr;
    }
    daemon.write("tarvello-test");
    // The daemon reads the password up to the end of its input, so the channel has to be closed
    // before it can unlock.
    daemon.closeWriteChannel();
    // Qt keeps connections by name for the whole process; the object's address makes the name
    // unique among the keyrings alive.
    const QString probe =
        QStringLiteral("tv-keyring-probe-%1").arg(reinterpret_cast<quintptr>(keyring.get()));
    bool up = false;
    {
        // The inner block drops this handle before the disconnect below, which would otherwise
        // leave the connection open through it.
        QDBusConnection connection = QDBusConnection::connectToBus(keyring->address_, probe);
        // The wait also ends when the daemon exits, so that a crash does not cost the full 20
        // seconds. The check after it then tells a service that appeared from a daemon that died.
        up = connection.isConnected() &&
             app::test_wait::waitUntil(
                 [&] {
                     return daemon.state() != QProcess::Running ||
                            connection.interface()->isServiceRegistered(
                                QStringLiteral("org.freedesktop.secrets"));
                 },
                 20000) &&
             daemon.state() == QProcess::Running;
    }
    QDBusConnection::disconnectFromBus(probe);
    if (!up) {
        *why =
            "the keyring's secret service did not appear: " + QString::fromUtf8(daemon.readAll()).right(600);
        return nullptr;
    }
    return keyring;
}

PrivateKeyring::~PrivateKeyring() {
    stopChild(keyring_);
    stopChild(bus_);
}

// Writes a start script and a client configuration into the object's folder, runs the daemon on
// them and polls until it answers.
std::unique_ptr<PrivatePulse> PrivatePulse::start(QString* why) {
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    if (program.isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty()) {
        *why = "pulseaudio or pactl is not installed";
        return nullptr;
    }
    std::unique_ptr<PrivatePulse> pulse(new PrivatePulse);
    const QString dir = pulse->dir_.path();
    QFile script(dir + "/default.pa");
    script.open(QIODevice::WriteOnly);
    // The null sink takes playback without a sound card, and the sine source is the default
    // microphone with a steady 440 Hz tone. The pipe source plays whatever is written to its FIFO
    // as two-channel float samples.
    script.write(QString("load-module module-native-protocol-unix auth-anonymous=1 socket=%1/native\n"
                         "load-module module-null-sink sink_name=%2\n"
                         "load-module module-sine-source source_name=%3 frequency=440 rate=48000\n"
                         "load-module module-pipe-source source_name=%4 file=%1/stereo.fifo channels=2 "
                         "format=float32le rate=%5\n"
                         "set-default-source %3\n"
                         "set-default-sink %2\n")
                     .arg(dir, kSink, kSine, kStereo)
                     .arg(kStereoRate)
                     .toUtf8());
    script.close();
    QFile client(dir + "/client.conf");
    client.open(QIODevice::WriteOnly);
    // A client that finds no server must fail, not start a server of its own.
    client.write("autospawn = no\n");
    client.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the daemon's settings, runtime files and state in the object's folder, away from the
    // user's.
    env.insert("HOME", dir);
    env.insert("PULSE_RUNTIME_PATH", dir + "/runtime");
    env.insert("PULSE_STATE_PATH", dir + "/state");
    env.remove("DBUS_SESSION_BUS_ADDRESS");  // the daemon needs no bus; it must not find the tests' one
    pulse->daemon_.setProcessEnvironment(env);
    pulse->daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // -n leaves out the installed start script and -F loads the one written above. The idle time
    // of -1 keeps the daemon running while no client is connected.
    pulse->daemon_.start(program, {"-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                                   "--use-pid-file=no", "--log-target=stderr", "-F", dir + "/default.pa"});
    if (!pulse->daemon_.waitForStarted(5000)) {
        *why = "pulseaudio did not start";
        return nullptr;
    }
    // Set before the polling, because the pactl children inherit this environment and find the
    // server through it.
    qputenv("PULSE_SERVER", QString("unix:" + dir + "/native").toUtf8());
    qputenv("PULSE_CLIENTCONFIG", QString(dir + "/client.conf").toUtf8());
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        bool ok = false;
        pulse->pactl({"info"}, &ok);
        // Ready means that the server answers and that the pipe source has made its FIFO, which
        // tests may open straight away.
        if (ok && QFile::exists(dir + "/stereo.fifo")) return pulse;
        // A daemon that has exited will not come up, so the rest of the 15 seconds is skipped.
        if (pulse->daemon_.state() != QProcess::Running) break;
        QThread::msleep(100);
    }
    *why = "pulseaudio did not come up: " + QString::fromUtf8(pulse->daemon_.readAll()).right(600);
    // Points later clients at a socket that does not exist; with the variable unset they would
    // look for the user's own server.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tarvello-test/pulse");
    return nullptr;
}

PrivatePulse::~PrivatePulse() {
    stopChild(daemon_);
}

QString PrivatePulse::pactl(const QStringList& args, bool* ok) const {
    QProcess p;
    p.start("pactl", args);
    const bool done = p.waitForFinished(5000);
    // The exit code means something only after a normal exit, so that is checked first. `ok` may
    // be null, and after a timeout the output read so far is still returned.
    if (ok) *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!done) p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool PrivatePulse::addSinkMicrophone(const QString& name) const {
    bool ok = false;
    // The source repeats the null sink's monitor, so whatever is played into the sink is heard at
    // this microphone.
    pactl({"load-module", "module-remap-source", "source_name=" + name,
           QString("master=") + kSink + ".monitor"},
          &ok);
    // `ok` is used again, so the result is true only if the source was loaded and also became the
    // default.
    if (ok) pactl({"set-default-source", name}, &ok);
    return ok;
}

bool PrivatePulse::playWav(QProcess& player, const QString& wav) const {
    // Returns once playback has started, not when it ends; the caller owns `player` and must keep
    // it alive until then.
    player.start("paplay", {"--device", kSink, wav});
    return player.waitForStarted(5000);
}

namespace {
std::unique_ptr<PrivateSessionBus> gBus;
std::unique_ptr<PrivatePulse> gPulse;
// These texts have a meaning only while the matching pointer is null, since a successful start
// does not clear them.
QString gBusProblem = QStringLiteral("not started for these tests");
QString gPulseProblem = QStringLiteral("not started for these tests");
}  // namespace

void startPrivateServers(bool withBus) {
    if (withBus) gBus = PrivateSessionBus::start(&gBusProblem);
    gPulse = PrivatePulse::start(&gPulseProblem);
}

void restartPrivatePulse() {
    // Stops the old daemon first; assignment alone would start the new one while the old still
    // ran.
    gPulse.reset();
    gPulse = PrivatePulse::start(&gPulseProblem);
}

// Also works when nothing was started, as resetting an empty pointer does nothing.
void stopPrivateServers() {
    gPulse.reset();
    gBus.reset();
}

PrivateSessionBus* privateBus() {
    return gBus.get();
}
PrivatePulse* privatePulse() {
    return gPulse.get();
}
QString privateBusProblem() {
    return gBusProblem;
}
QString privatePulseProblem() {
    return gPulseProblem;
}

}  // namespace tarvello::host::testing
