// The capture log's tests. Started with "--log-then-quit N", the program is instead the
// process a test watches end: N lines on the process-wide log, the last of them long enough to
// still be on its way to the file, then the application object goes and the process ends at
// once, as the host's does.
#include "util/capture_log/capture_log.hpp"

#include <QCoreApplication>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

[[noreturn]] void logThenQuit(int argc, char** argv, int lines) {
    {
        QCoreApplication app(argc, argv);
        for (int i = 0; i < lines - 1; ++i)
            tarvello::app::CaptureLog::instance().log("quit.line", {{"n", i}});
        tarvello::app::CaptureLog::instance().log("quit.last",
                                                  {{"text", QString(4 << 20, QLatin1Char('x'))}});
    }
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--log-then-quit") == 0)
        logThenQuit(argc, argv, std::stoi(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
