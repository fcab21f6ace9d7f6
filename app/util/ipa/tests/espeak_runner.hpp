#pragma once
// Test support: the IPA the real eSpeak NG program writes for a text.

#include <QProcess>
#include <QString>

namespace tarvello::app::testsupport {

// The IPA that the real eSpeak NG program writes for a text (the engine's phonemiser).
inline QString espeakIpa(const QString& voice, const QString& text) {
    QProcess process;
    process.start(QStringLiteral("espeak-ng"),
                  {QStringLiteral("--ipa"), QStringLiteral("-q"), QStringLiteral("-v"), voice, text});
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return QStringLiteral("<espeak-ng failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace tarvello::app::testsupport
