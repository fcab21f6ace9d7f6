#pragma once
// What the hub's tests share: waiting with the event loop running, widgets found by name, and
// gallery sheets into <build>/gallery/library.

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QWidget>

#include "screens/home/tests/shell_fixture.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"

namespace tarvello::app::testing {

template <class Done>
bool spinUntil(Done done, int ms = 20'000) {
    (void)test_wait::waitUntil(done, ms);
    return done();
}

template <class T>
T awaitDone(QFuture<T> f) {
    spinUntil([&] { return f.isFinished(); });
    return f.result();
}

// Controls without Q_OBJECT are found by name and cast.
template <class T = QWidget>
T* named(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

inline void saveHubGallery(QWidget& window, const QString& name) {
    const QString folder = tokens::galleryDirFor(QStringLiteral("library"));
    QDir().mkpath(folder);
    settle();
    window.grab().save(folder + "/" + name + ".png");
}

}  // namespace tarvello::app::testing
