#include "testsupport/e2e/speech_wav.hpp"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtEndian>

#include <cmath>

namespace tarvello::app::e2e {

int writeSpeechWav(const QString& path, const QString& text, int wordsPerMinute, const QString& voice) {
    QStringList args{"-v", voice};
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

QByteArray speechPcm16k(const QString& wavPath) {
    constexpr int kRate = 16000;
    const QByteArray wav = fileBytes(wavPath);
    const qsizetype data = wav.indexOf("data");
    if (wav.size() < 44 || data < 0) return {};
    const int rate = static_cast<int>(qFromLittleEndian<quint32>(wav.constData() + 24));
    if (rate <= 0) return {};
    const auto* in = reinterpret_cast<const qint16*>(wav.constData() + data + 8);
    const qsizetype n = (wav.size() - data - 8) / 2;
    const qsizetype outCount = n * kRate / rate;
    QByteArray out(outCount * 2, '\0');
    for (qsizetype i = 0; i < outCount; ++i) {
        const double at = static_cast<double>(i) * rate / kRate;
        const auto j = static_cast<qsizetype>(at);
        const double f = at - static_cast<double>(j);
        const double a = qFromLittleEndian(in[j]);
        const double b = j + 1 < n ? qFromLittleEndian(in[j + 1]) : a;
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(a + (b - a) * f)), out.data() + 2 * i);
    }
    return out;
}

}  // namespace tarvello::app::e2e
