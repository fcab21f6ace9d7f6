#include <QCoreApplication>

#include <gtest/gtest.h>

// In app_database_test.cpp: a run that leaves an answer queued as its application goes.
int answerLeftAtExit(int argc, char** argv);
// In app_database_test.cpp: a run that ends as the host does with writes still queued.
int writesLeftAtExit(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--answer-left-at-exit") == 0) return answerLeftAtExit(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--writes-left-at-exit") == 0) return writesLeftAtExit(argc, argv);
    // Shared opens and their continuations run on this thread's event loop, as on the UI thread.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
