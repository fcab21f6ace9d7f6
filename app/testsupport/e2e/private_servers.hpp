#pragma once
// Private servers for the tests that need real ones: a session bus and a PulseAudio
// daemon of their own (null sink, a sine source, a two-channel pipe source), started
// before anything in the process talks to either, and a keyring on a bus of its own.
// Absent when the machine cannot start them; the tests that need them then skip and
// say why. Test-only code.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tarvello::host::testing {

class PrivateSessionBus {
  public:
    // Null (with `why`) when dbus-daemon cannot run here.
    static std::unique_ptr<PrivateSessionBus> start(QString* why);
    ~PrivateSessionBus();
    QString address() const { return address_; }

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// A session bus of a test's own with an unlocked keyring on it (gnome-keyring's secret
// service), for the session kept in the desktop's secret store. Both are children of this
// object and are stopped, the keyring first, before it is gone: a keyring left to notice on
// its own that its bus went away writes its files after the test has removed their folder.
class PrivateKeyring {
  public:
    // `env` names the HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR the keyring keeps its files in.
    // Null, with `why`, when the daemons cannot run here or the secret service never appeared.
    static std::unique_ptr<PrivateKeyring> start(const QProcessEnvironment& env, QString* why);
    ~PrivateKeyring();
    QString busAddress() const { return address_; }

  private:
    QProcess bus_;
    QProcess keyring_;
    QString address_;
};

class PrivatePulse {
  public:
    static constexpr const char* kSine = "tv_sine";
    static constexpr const char* kStereo = "tv_stereo";
    static constexpr const char* kSink = "tv_null";
    static constexpr int kStereoRate = 48000;

    static std::unique_ptr<PrivatePulse> start(QString* why);
    ~PrivatePulse();
    // Runs pactl against this server; its stdout, or empty with `ok` false.
    QString pactl(const QStringList& args, bool* ok = nullptr) const;
    // The FIFO the two-channel source reads interleaved float32 frames from.
    QString stereoFifo() const { return dir_.filePath("stereo.fifo"); }
    // A source named `name` that hears the null sink, made the default one: a sink's
    // monitor is no microphone to the host, a source remapped from it is.
    bool addSinkMicrophone(const QString& name) const;
    // Starts paplay feeding `wav` into the null sink in real time; false when it did not start.
    bool playWav(QProcess& player, const QString& wav) const;

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
};

// The process's private servers, started once by the test program's main before
// anything talks to a sound server or bus (the bus only when asked), and stopped
// before it returns.
void startPrivateServers(bool withBus);
void stopPrivateServers();
// A new private PulseAudio in place of one a test ended.
void restartPrivatePulse();
PrivateSessionBus* privateBus();
PrivatePulse* privatePulse();
QString privateBusProblem();
QString privatePulseProblem();

}  // namespace tarvello::host::testing

#define TV_REQUIRE_PULSE()                          \
    if (!::tarvello::host::testing::privatePulse()) \
    GTEST_SKIP() << "no private PulseAudio: "       \
                 << ::tarvello::host::testing::privatePulseProblem().toStdString()
#define TV_REQUIRE_BUS()                          \
    if (!::tarvello::host::testing::privateBus()) \
    GTEST_SKIP() << "no private session bus: " << ::tarvello::host::testing::privateBusProblem().toStdString()
