#pragma once

// Speech for the tests that need a voice: espeak-ng's en-us voice written to a WAV file.
// Test-only code.

#include <QByteArray>
#include <QString>

namespace tarvello::app::e2e {

// espeak-ng saying `text` into the WAV file `path`, at `wordsPerMinute` (0: its default
// pace); espeak-ng's exit status, not 0 when it failed or is missing.
int writeSpeechWav(const QString& path, const QString& text, int wordsPerMinute = 0,
                   const QString& voice = QStringLiteral("en-us"));

// The bytes of the file at `path`; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

// The samples of espeak-ng's 16-bit mono WAV at `wavPath`, resampled linearly to 16 kHz;
// empty when it cannot be read.
QByteArray speechPcm16k(const QString& wavPath);

// The samples after the "data" chunk header of the WAV file at `path`; empty without one.
QByteArray wavData(const QString& path);

}  // namespace tarvello::app::e2e
