#pragma once
// One child run to its end, in the host's Qt types, through the native runner
// (common/child_process.hpp): its own process group, stdin written and stdout and
// stderr drained together in one poll loop, and a time limit that covers the whole
// run, writing included.
#include "host/system/host_layout.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace tarvello::host {

struct ChildSpec {
    QString program;
    QStringList arguments;
    Environment environment;
    // Written whole, then closed; without it the child's stdin is /dev/null.
    std::optional<QByteArray> stdinData;
    // From launch; then SIGTERM to the child's group, and SIGKILL after the grace period.
    std::chrono::milliseconds timeLimit{std::chrono::minutes(30)};
    std::chrono::milliseconds killGrace{std::chrono::seconds(2)};
};

struct ChildOutcome {
    bool launched = false;
    QString launchError;    // when not launched
    int status = -1;        // the exit status, or 128 + the signal for a killed child
    bool timedOut = false;  // the time limit ran out and the child was signalled
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
};

ChildOutcome runChild(const ChildSpec& spec);

// A child's output as text; nothing when it is not valid UTF-8.
std::optional<QString> utf8(const QByteArray& bytes);

// Sends the signal to every child of runChild that still runs, so that a host
// shutting down does not wait for engine runs it no longer needs.
void signalRunningChildren(int signal);

// Writing to a pipe whose reader is gone must fail with EPIPE, not end the host.
void ignoreSigpipe();

}  // namespace tarvello::host
