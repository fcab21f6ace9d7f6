#pragma once

// A take for the phone-exact recogniser stand-ins: espeak-ng says each word of a text on its
// own, the words are laid end to end with short pauses (longer after a sentence), and the
// plan the stand-ins read records every word with its eSpeak phones and its exact times. The
// stand-ins then hear exactly what was said, so any difference between the live and the
// refined analysis of the take is the live pipeline's own. Test-only code.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace tarvello::app::e2e {

struct PhoneExactWord {
    QString word;  // as written, punctuation included
    QString ipa;   // the engine's phones of the word in its sentence, stress marks left out
    int startMs = 0;
    int endMs = 0;
};

struct PhoneExactTake {
    QByteArray pcm;  // 16 kHz, 16-bit mono
    QList<PhoneExactWord> words;
    QString planPath;
    QString wavPath;  // the take as a WAV file, for its whole-take analysis
    int durationMs() const { return static_cast<int>(pcm.size() / 32); }
};

// Builds the take of `text` in `folder` at `wordsPerMinute`, padded with silence to at least
// `minDurationMs`; the phones come from `engined --espeak-jsonl` of the whole text in
// `language`; the words are spoken by espeak-ng's `voice` (another voice than en-us keeps every
// letter of every script). An empty take when espeak-ng or engined fails.
PhoneExactTake buildPhoneExactTake(const QString& engined, const QString& folder, const QString& text,
                                   int wordsPerMinute, int minDurationMs,
                                   const QString& language = QStringLiteral("en-US"),
                                   const QString& voice = QStringLiteral("en-us"));

// What an engine start sends so that it runs the phone-exact stand-ins (from
// TV_PHONE_EXACT_STAND_INS_DIR) on the take whose plan is `planPath`.
QHash<QString, QString> phoneExactEnvironment(const QString& planPath);

}  // namespace tarvello::app::e2e
