// The one symbol the host resolves when it loads the App library.
//   messenger: a tarvello::channels::BinaryMessenger* (packages/channels), the
//              App's end of the host's channels; valid for the life of the process
//              and to be used on the UI thread.
//   content:   the main window's content area, which the App fills.
// Returns 0 when the App started; the start-up sequence runs on from here and puts
// the root view into `content` when it is done.
#include "startup/app_boot.hpp"
#include "tv_design_tokens/fonts.hpp"

#include <QDebug>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int tarvello_app_main(void* messenger, QWidget* content) {
    // The App's own fonts first, so every screen built later finds its families; a
    // missing family falls back and is only reported.
    const auto fonts = tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    for (const QString& file : fonts.failedFiles)
        qWarning().noquote() << "tarvello: unreadable font file" << file;
    if (!fonts.missingFamilies.isEmpty()) {
        qWarning().noquote() << "tarvello: fonts not found, using fallbacks:"
                             << fonts.missingFamilies.join(", ");
    }
    tarvello::app::bootTarvelloApp(static_cast<tarvello::channels::BinaryMessenger*>(messenger), content);
    return 0;
}
