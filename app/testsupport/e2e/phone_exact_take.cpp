#include "testsupport/e2e/phone_exact_take.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include "testsupport/e2e/speech_wav.hpp"
#include "util/wav/wav_utils.hpp"

namespace tarvello::app::e2e {
namespace {

// 16,000 samples a second at 2 bytes each are 32,000 bytes a second, or 32 a millisecond.
constexpr int kBytesPerMs = 32;
constexpr int kLeadInMs = 300;
constexpr int kWordGapMs = 120;
constexpr int kSentenceGapMs = 450;
constexpr int kSilenceLevel = 200;  // of 32767: below it espeak-ng's edges count as silence

// Sends one JSON line and reads one JSON object back. A failure gives an empty list, which the
// caller notices because the count no longer matches its words.
QStringList wordIpasOf(const QString& engined, const QString& text, const QString& language) {
    QProcess process;
    process.start(engined, {"--espeak-jsonl"});
    if (!process.waitForStarted(10'000)) return {};
    const QJsonObject line{{"id", "take"}, {"text", text}, {"language_code", language}};
    process.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    // End of input tells the engine that no further line follows; a reader still waiting for one
    // would run into the timeout below.
    process.closeWriteChannel();
    if (!process.waitForFinished(30'000) || process.exitCode() != 0) return {};
    const QJsonObject answer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    QStringList out;
    for (const QJsonValue& token : answer.value("tokens").toArray()) {
        QString ipa = token.toString();
        ipa.remove(QChar(0x02C8)).remove(QChar(0x02CC));
        // Leaves single spaces between phones and none at the ends, so "a  b " becomes "a b".
        out << ipa.split(' ', Qt::SkipEmptyParts).join(' ');
    }
    return out;
}

// The voiced part of one spoken word.
QByteArray trimmedWord(const QByteArray& pcm) {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    // The kept range is [first, last). Quiet samples inside the word stay; a word that is quiet
    // throughout ends with first == last and comes back empty.
    qsizetype first = 0;
    qsizetype last = n;
    while (first < n && std::abs(qFromLittleEndian(s[first])) < kSilenceLevel) ++first;
    while (last > first && std::abs(qFromLittleEndian(s[last - 1])) < kSilenceLevel) --last;
    return pcm.mid(first * 2, (last - first) * 2);
}

}  // namespace

PhoneExactTake buildPhoneExactTake(const QString& engined, const QString& folder, const QString& text,
                                   int wordsPerMinute, int minDurationMs, const QString& language,
                                   const QString& voice) {
    PhoneExactTake take;
    const QStringList words = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    const QStringList ipas = wordIpasOf(engined, text, language);
    // Phones and words are paired by index, so one token more or less would give later words the
    // wrong phones.
    if (words.isEmpty() || ipas.size() != words.size()) return {};
    // The lead-in is 300 * 32 = 9600 zero bytes, which puts the first word's start at 300 ms.
    QByteArray pcm(kLeadInMs * kBytesPerMs, '\0');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString wav = QDir(folder).filePath(QStringLiteral("word-%1.wav").arg(i));
        QString spoken = words[i];
        // Languages the English voice cannot read are spoken by their own voice, unless asked.
        const QString spokenVoice = voice != u"en-us"      ? voice
                                    : language == u"ja-JP" ? QStringLiteral("ja")
                                    : language == u"ko-KR" ? QStringLiteral("ko")
                                                           : QStringLiteral("en-us");
        // Punctuation other than the apostrophe is not spoken, though the plan keeps the word as
        // written. Without the Unicode option \w matches ASCII letters alone, and a Japanese or
        // Korean word would be stripped to nothing.
        spoken.remove(QRegularExpression("[^\\w']", spokenVoice == u"en-us"
                                                        ? QRegularExpression::NoPatternOption
                                                        : QRegularExpression::UseUnicodePropertiesOption));
        if (writeSpeechWav(wav, spoken, wordsPerMinute, spokenVoice) != 0) return {};
        const QByteArray voiced = trimmedWord(speechPcm16k(wav));
        if (voiced.isEmpty()) return {};
        // The division is exact, because the lead-in, the padded words and the pauses are all
        // whole milliseconds.
        const int startMs = static_cast<int>(pcm.size() / kBytesPerMs);
        pcm.append(voiced);
        // Fills the word up to a whole millisecond. A first word of 6410 bytes is 200 ms and 10
        // bytes; 22 zero bytes make it 6432, or 201 ms, so it runs from 300 to 501.
        pcm.append(QByteArray(
            (voiced.size() % kBytesPerMs == 0 ? 0 : kBytesPerMs - voiced.size() % kBytesPerMs), '\0'));
        const int endMs = static_cast<int>(pcm.size() / kBytesPerMs);
        take.words.append({words[i], ipas[i], startMs, endMs});
        const bool sentenceEnd = words[i].endsWith('.') || words[i].endsWith('?') || words[i].endsWith('!');
        // The pause decides the next start: after an end at 501 the next word begins at 621, or at
        // 951 after a sentence. The last word gets its pause too.
        pcm.append(QByteArray((sentenceEnd ? kSentenceGapMs : kWordGapMs) * kBytesPerMs, '\0'));
    }
    // For a minimum of 5000 ms the buffer is filled up to 160,000 bytes; a longer take is left as
    // it is.
    if (pcm.size() < qsizetype(minDurationMs) * kBytesPerMs)
        pcm.append(QByteArray(minDurationMs * kBytesPerMs - pcm.size(), '\0'));
    take.pcm = pcm;

    const QString pcmPath = QDir(folder).filePath("take.pcm");
    take.wavPath = QDir(folder).filePath("take.wav");
    take.planPath = QDir(folder).filePath("plan.json");
    QJsonArray planWords;
    for (const PhoneExactWord& w : take.words)
        planWords.append(
            QJsonObject{{"word", w.word}, {"ipa", w.ipa}, {"start_ms", w.startMs}, {"end_ms", w.endMs}});
    const QJsonObject plan{{"pcm_path", pcmPath}, {"words", planWords}};
    // Comparing the byte count also catches a short write. The file is closed as the lambda
    // returns.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (!write(pcmPath, pcm) || !write(take.wavPath, wrapPcmAsWav(pcm)) ||
        !write(take.planPath, QJsonDocument(plan).toJson()))
        return {};
    return take;
}

QHash<QString, QString> phoneExactEnvironment(const QString& planPath) {
    const QString dir = qEnvironmentVariable("TV_PHONE_EXACT_STAND_INS_DIR");
    return {{"QUINDLE_MODEL_PACK_ID", "e2e-pack"},
            {"QUINDLE_LISNOR_BINARY", dir + "/phone_exact_asrd.py"},
            {"QUINDLE_PHONEMED_BINARY", dir + "/phone_exact_phonemed.py"},
            {"TV_PHONE_EXACT_PLAN", planPath}};
}

}  // namespace tarvello::app::e2e
