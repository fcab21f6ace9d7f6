#pragma once

// The built-in test tone the boot warm-up analyses once, so the first real take does
// not pay for the engine's first inference: 3.99 s of 440 Hz, 16 kHz mono 16-bit PCM.

#include <QByteArray>

namespace tarvello::app {

struct PrewarmAudio {
    static QByteArray buildWav();
    static QByteArray buildBase64();
};

}  // namespace tarvello::app
