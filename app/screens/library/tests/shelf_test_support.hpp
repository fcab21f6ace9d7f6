#pragma once
// What the shelf's tests share: waiting on futures with the event loop running, and entries.

#include <QApplication>
#include <QFuture>

#include "data/prosody/scripts/bundled_script.hpp"
#include "testsupport/wait/event_wait.hpp"

#include <ostream>

// gtest prints a QString by its text (its byte dump reads past short strings).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tarvello::app::shelf_test {

template <class Done>
inline bool spinUntil(Done done, int ms = 20'000) {
    (void)test_wait::waitUntil(done, ms);
    return done();
}

template <class T>
T awaitShelf(QFuture<T> f) {
    spinUntil([&] { return f.isFinished(); });
    if constexpr (std::is_void_v<T>)
        f.waitForFinished();
    else
        return f.result();
}

inline BundledScript entry(const QString& id, const QString& level, const QString& type = "reading",
                           const QString& text = "Some words to read.") {
    BundledScript e(Script(id, text, id + " title"), "en-US");
    e.level = level;
    e.type = type;
    return e;
}

}  // namespace tarvello::app::shelf_test
