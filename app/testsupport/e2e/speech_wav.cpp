#include "testsupport/e2e/speech_wav.hpp"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace tarvello::app::e2e {

int writeSpeechWav(const QString& path, const QString& text, int wordsPerMinute) {
    QStringList args{"-v", "en-us"};
    if (wordsPerMinute > 0) args << "-s" << QString::number(wordsPerMinute);
    args << "-w" << path << text;
    return QProcess::execute("espeak-ng", args);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray wavData(const QString& path) {
    const QByteArray wav = fileBytes(path);
    const qsizetype data = wav.indexOf("data");
    return data < 0 ? QByteArray() : wav.mid(data + 8);
}

}  // namespace tarvello::app::e2e
