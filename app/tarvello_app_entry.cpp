// The one symbol the host resolves when it loads the App library.
//   messenger: a tarvello::channels::BinaryMessenger* (packages/channels), the
//              App's end of the host's channels; valid for the life of the process
//              and to be used on the UI thread.
//   content:   the main window's content area, which the App fills.
// Returns 0 when the App started; the start-up sequence runs on from here and puts
// the root view into `content` when it is done.
#include "startup/app_boot.hpp"

#include <QWidget>

extern "C" __attribute__((visibility("default"))) int tarvello_app_main(void* messenger, QWidget* content) {
    tarvello::app::startTarvelloApp(static_cast<tarvello::channels::BinaryMessenger*>(messenger), content);
    return 0;
}
