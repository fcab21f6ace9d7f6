// The one symbol the host resolves when it loads the App library. The App's own
// start-up sequence is installed here once it exists; until then the host's
// window stays empty.
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int tarvello_app_main(void* messenger, QWidget* content) {
    (void)messenger;
    (void)content;
    return 0;
}
