/*
 * Matches recognised text against fixed phrase lists by comparing keys reduced to lower-case
 * letters and digits, so case, spaces and punctuation make no difference. The lists are turned
 * into key sets once, on first use, and both public functions look up keys made by the same
 * normalisation. One judges a whole text, the other searches the end of a word list from the
 * longest possible tail down. A phrase in the middle of other speech is not found.
 */
#include "engine/live/hallucination_filter.hpp"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace tarvello::app {
namespace {

// Lower-cases the text and deletes each run of characters that are neither letters nor numbers,
// spaces included: "Thank you!" becomes "thankyou". Stored phrases and tested text must both pass
// through here, or their keys would not meet.
QString normalizePhrase(const QString& text) {
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return text.toLower().remove(nonWord);
}

const QStringList& conversationalPhrases() {
    // The entry "." has no letter or digit and reduces to an empty key, so a text made only of
    // punctuation counts as a conversational phrase.
    static const QStringList phrases = {
        QStringLiteral("thank you"),
        QStringLiteral("thank you very much"),
        QStringLiteral("thank you so much"),
        QStringLiteral("subscribe"),
        QStringLiteral("bye"),
        QStringLiteral("bye bye"),
        QStringLiteral("goodbye"),
        QStringLiteral("okay"),
        QStringLiteral("ok"),
        QStringLiteral("."),
        QString(),
        QStringLiteral("спасибо"),
        QStringLiteral("пока"),
        QStringLiteral("danke"),
        QStringLiteral("merci"),
        QStringLiteral("gracias"),
    };
    return phrases;
}

// Spellings such as "fürs" and "für's" fall on one key, so listing both is harmless. The spaces
// between words still matter here, because maxBroadcastWords() counts words by them.
const QStringList& broadcastPhrases() {
    static const QStringList phrases = {
        QStringLiteral("thank you for watching"),
        QStringLiteral("thanks for watching"),
        QStringLiteral("thanks for watching, and i'll see you next time"),
        QStringLiteral("thanks for watching and see you in the next video"),
        QStringLiteral("see you in the next video"),
        QStringLiteral("don't forget to like and subscribe"),
        QStringLiteral("please subscribe"),
        QStringLiteral("продолжение следует"),
        QStringLiteral("спасибо за просмотр"),
        QStringLiteral("субтитры сделал диматорзок"),
        QStringLiteral("субтитры делал диматорзок"),
        QStringLiteral("субтитры создавал диматорзок"),
        QStringLiteral("редактор субтитров а.синецкая корректор а.егорова"),
        QStringLiteral("vielen dank fürs zuschauen"),
        QStringLiteral("vielen dank für's zuschauen"),
        QStringLiteral("untertitel im auftrag des zdf für funk, 2017"),
        QStringLiteral("untertitelung des zdf für funk, 2017"),
        QStringLiteral("untertitel von stephanie geiges"),
        QStringLiteral("merci d'avoir regardé cette vidéo"),
        QStringLiteral("merci d'avoir regardé la vidéo"),
        QStringLiteral("sous-titres réalisés para la communauté d'amara.org"),
        QStringLiteral("sous-titres réalisés par la communauté d'amara.org"),
        QStringLiteral("sous-titrage société radio-canada"),
        QStringLiteral("sous-titrage st 501"),
        QStringLiteral("subtítulos realizados por la comunidad de amara.org"),
        QStringLiteral("gracias por ver el video"),
        QStringLiteral("gracias por ver el vídeo"),
        QStringLiteral("sottotitoli creati dalla comunità amara.org"),
        QStringLiteral("grazie per aver guardato"),
        QStringLiteral("grazie per aver guardato il video"),
        QStringLiteral("legendas pela comunidade amara.org"),
        QStringLiteral("obrigado por assistir"),
        QStringLiteral("obrigado por assistir ao vídeo"),
        QStringLiteral("ondertitels ingediend door de amara.org gemeenschap"),
        QStringLiteral("ondertiteld door de amara.org gemeenschap"),
        QStringLiteral("bedankt voor het kijken"),
        QStringLiteral("izlediğiniz için teşekkürler"),
        QStringLiteral("izlediğiniz için teşekkür ederim"),
        QStringLiteral("altyazı m.k."),
        QStringLiteral("ご視聴ありがとうございました"),
        QStringLiteral("시청해주셔서 감사합니다"),
        QStringLiteral("구독과 좋아요 부탁드립니다"),
        QStringLiteral("谢谢观看"),
        QStringLiteral("谢谢大家观看"),
        QStringLiteral("字幕由amara.org社区提供"),
        QStringLiteral("请不吝点赞 订阅 转发 打赏支持明镜与点点栏目"),
        QStringLiteral("ačiū, kad žiūrėjote"),
    };
    return phrases;
}

QSet<QString> normalizedSet(const QStringList& phrases) {
    QSet<QString> out;
    for (const QString& phrase : phrases) out.insert(normalizePhrase(phrase));
    return out;
}

const QSet<QString>& conversationalNormalized() {
    static const QSet<QString> set = normalizedSet(conversationalPhrases());
    return set;
}

const QSet<QString>& broadcastNormalized() {
    static const QSet<QString> set = normalizedSet(broadcastPhrases());
    return set;
}

// Bounds the tail search. The longest entry, "thanks for watching and see you in the next video",
// has 10 words, so no longer tail is tried; the bound grows by itself when a longer phrase is
// added.
int maxBroadcastWords() {
    static const int most = [] {
        qsizetype n = 1;
        for (const QString& phrase : broadcastPhrases())
            n = std::max(n, phrase.split(QLatin1Char(' ')).size());
        return static_cast<int>(n);
    }();
    return most;
}

}  // namespace

bool isLikelyWhisperHallucination(const QString& text, bool alsoConversational) {
    const QString key = normalizePhrase(text);
    if (broadcastNormalized().contains(key)) return true;
    // The flag decides for short phrases: "bye" alone gives true with it and false without it.
    return alsoConversational && conversationalNormalized().contains(key);
}

int trailingWhisperHallucinationWordCount(const QStringList& words) {
    if (words.isEmpty()) return 0;
    const int n = std::min(static_cast<int>(words.size()), maxBroadcastWords());
    // Going from the longest tail down makes the first hit the longest: a transcript ending in
    // "thanks for watching and see you in the next video" gives 10, not the 6 of "see you in the
    // next video".
    for (int k = n; k >= 1; --k) {
        const QString key = normalizePhrase(words.sliced(words.size() - k).join(QLatin1Char(' ')));
        // A word of pure punctuation adds nothing to the key but still counts as a word: "please",
        // "subscribe", "!" gives 3.
        if (!key.isEmpty() && broadcastNormalized().contains(key)) return k;
    }
    return 0;
}

}  // namespace tarvello::app
