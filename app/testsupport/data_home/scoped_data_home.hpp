#pragma once

// A test's own data folder: XDG_DATA_HOME points into it for as long as it lives, and gets
// its earlier value back before the folder is removed. The process-wide capture log opens an
// account's file under XDG_DATA_HOME on a thread of its own whenever a line of another account
// comes; a late line after the folder went would otherwise make the folder again, and nobody
// would remove it. Declared as a fixture's first member, it goes after the stores and
// databases the rest of the fixture closes. Test-only code.

#include "util/capture_log/capture_log.hpp"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <optional>
#include <vector>

namespace tarvello::testsupport {

class ScopedDataHome {
  public:
    struct Options {
        // QTemporaryDir's template; empty: a folder named after the program in the temporary folder.
        QString templatePath;
        // Where in the folder XDG_DATA_HOME points; empty: the folder itself.
        QString subFolder;
    };

    explicit ScopedDataHome(Options options = {})
        : dir_(options.templatePath.isEmpty() ? QTemporaryDir() : QTemporaryDir(options.templatePath)) {
        previous_ = current();
        live().push_back(this);
        const QString home = options.subFolder.isEmpty() ? dir_.path() : dir_.filePath(options.subFolder);
        qputenv("XDG_DATA_HOME", home.toUtf8());
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

    // Homes may go in any order (fixtures held in optionals, two devices of one test): the one
    // made after this takes over what this found, so the variable never comes back to a
    // folder already removed.
    ~ScopedDataHome() {
        // What the process's log has queued reaches its file first: its writer, busy on a line an
        // application's last jobs logged as it went, would otherwise write into the folder as it
        // is removed and leave it behind.
        // Polled, not waited on: as a program's main returns, its application object is gone, and
        // with it what QFuture's wait leans on.
        const QFuture<void> written = app::CaptureLog::instance().flush();
        while (!written.isFinished()) QThread::msleep(1);
        std::vector<ScopedDataHome*>& homes = live();
        const auto self = std::find(homes.begin(), homes.end(), this);
        if (self + 1 != homes.end()) {
            (*(self + 1))->previous_ = previous_;
        } else if (previous_) {
            qputenv("XDG_DATA_HOME", *previous_);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
        homes.erase(self);
    }

    bool isValid() const { return dir_.isValid(); }
    // For a home kept to the process's end, whose destructor never runs: the folder goes now.
    bool remove() { return dir_.remove(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

  private:
    static std::optional<QByteArray> current() {
        if (!qEnvironmentVariableIsSet("XDG_DATA_HOME")) return std::nullopt;
        return qgetenv("XDG_DATA_HOME");
    }
    // The homes alive now, oldest first; made and removed on the test's thread.
    static std::vector<ScopedDataHome*>& live() {
        static std::vector<ScopedDataHome*> homes;
        return homes;
    }

    QTemporaryDir dir_;
    std::optional<QByteArray> previous_;
};

}  // namespace tarvello::testsupport
