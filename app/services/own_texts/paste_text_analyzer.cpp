#include "services/own_texts/paste_text_analyzer.hpp"

#include <QSet>

#include <algorithm>

#include "data/ipa_validation.hpp"
#include "data/phoneme_families.hpp"
#include "engine/dao/sync_ids.hpp"

namespace tarvello::app {
namespace {

// Letters and digits of every script, read by code point so letters outside the basic plane
// count too.
bool isLetterOrDigitAt(const QString& s, qsizetype i, qsizetype* width) {
    char32_t code = s[i].unicode();
    *width = 1;
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(s[i], s[i + 1]);
        *width = 2;
    }
    return QChar::isLetterOrNumber(code);
}

// Lower-cased, without leading and trailing characters that are neither letters nor digits.
QString cleanedWord(const QString& word) {
    const QString lower = word.toLower();
    qsizetype start = 0, end = lower.size(), width = 1;
    while (start < end && !isLetterOrDigitAt(lower, start, &width)) start += width;
    while (end > start) {
        qsizetype at = end - 1;
        if (lower[at].isLowSurrogate() && at > start && lower[at - 1].isHighSurrogate()) --at;
        if (isLetterOrDigitAt(lower, at, &width)) break;
        end = at;
    }
    return lower.mid(start, end - start);
}

bool isVowel(QChar c) {
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u';
}

// A letter not followed by one of `blockers`: "a(?![iruwy])".
bool letterNotFollowedBy(const QString& w, QChar letter, QStringView blockers) {
    for (qsizetype i = 0; i < w.size(); ++i)
        if (w[i] == letter && (i + 1 >= w.size() || !blockers.contains(w[i + 1]))) return true;
    return false;
}

const QSet<QString>& voicedThWords() {
    static const QSet<QString> words{"the",     "this",    "that",    "these",  "those",   "then",
                                     "than",    "there",   "their",   "them",   "they",    "though",
                                     "thus",    "with",    "without", "either", "neither", "other",
                                     "another", "brother", "mother",  "father", "weather"};
    return words;
}

// The English letter patterns, in their order.
void englishSounds(const QString& w, QStringList& out) {
    const auto has = [&w](const char* piece) { return w.contains(QLatin1String(piece)); };
    if (has("th")) out.append(voicedThWords().contains(w) ? QStringLiteral("ð") : QStringLiteral("θ"));
    if (has("sh")) out.append(QStringLiteral("ʃ"));
    if (has("ch")) out.append(QStringLiteral("tʃ"));
    if (w.startsWith(u'j') || has("dge") ||
        (w.size() >= 3 && w.endsWith(QLatin1String("ge")) && isVowel(w[w.size() - 3])))
        out.append(QStringLiteral("dʒ"));
    if (has("zh") || has("sion")) out.append(QStringLiteral("ʒ"));
    if (has("v")) out.append(QStringLiteral("v"));
    if (has("r")) out.append(QStringLiteral("ɹ"));
    for (const char* end : {"er", "ir", "ur", "ear", "or"})
        if (w.endsWith(QLatin1String(end))) {
            out.append(QStringLiteral("ɝ"));
            break;
        }
    if (has("ee") || has("ea") || has("ie") || has("ei")) out.append(QStringLiteral("iː"));
    if (has("i") || has("y")) out.append(QStringLiteral("ɪ"));
    if (has("oo") || has("ew") || has("ue")) out.append(QStringLiteral("uː"));
    if (has("u") || has("oo")) out.append(QStringLiteral("ʊ"));
    if (letterNotFollowedBy(w, u'a', u"iruwy")) out.append(QStringLiteral("æ"));
    if (letterNotFollowedBy(w, u'e', u"er")) out.append(QStringLiteral("ɛ"));
    if (has("s") || has("ce") || has("ci")) out.append(QStringLiteral("s"));
    if (has("z") || w.endsWith(u's') || w.endsWith(QLatin1String("se")) || w.endsWith(QLatin1String("si")) ||
        w.endsWith(QLatin1String("sy")))
        out.append(QStringLiteral("z"));
    if (has("w")) out.append(QStringLiteral("w"));
}

QStringList candidateSet(const QStringList& given) {
    QStringList out;
    for (const QString& s : given) {
        const QString n = normalizePhonemeSymbol(s);
        if (!n.isEmpty() && !out.contains(n)) out.append(n);
    }
    for (const QString& s : PasteTextAnalyzer::soundInventory())
        if (!out.contains(s)) out.append(s);
    return out;
}

QString titleFor(const QString& given, const QList<MarkedWord>& words) {
    const QString trimmed = given.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    QStringList parts;
    for (qsizetype i = 0; i < words.size() && i < 6; ++i) {
        QString kept;
        for (const QChar c : words[i].word)
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                c == u'_' || c == u'\'' || c == u'-')
                kept.append(c);
        if (!kept.isEmpty()) parts.append(kept);
    }
    const QString title = parts.join(QLatin1Char(' '));
    return title.isEmpty() ? QStringLiteral("Pasted text") : title;
}

}  // namespace

const QStringList& PasteTextAnalyzer::soundInventory() {
    static const QStringList inventory{"θ", "ð", "ʃ", "ʒ", "tʃ", "dʒ", "ɹ", "ɝ", "ɚ", "ɪ", "iː", "ʊ", "uː",
                                       "æ", "ɛ", "v", "s", "z",  "t",  "d", "k", "g", "l", "f",  "w"};
    return inventory;
}

QStringList PasteTextAnalyzer::soundsForWord(const QString& word, const QStringList& candidates,
                                             const QString& languageCode) {
    const QString w = cleanedWord(word);
    if (w.isEmpty()) return {};
    QStringList found;
    if (languageCode.toLower().startsWith(QLatin1String("en"))) englishSounds(w, found);
    if (w.contains(u'l')) found.append(QStringLiteral("l"));
    if (w.contains(u'f')) found.append(QStringLiteral("f"));
    if (w.contains(u't')) found.append(QStringLiteral("t"));
    if (w.contains(u'd')) found.append(QStringLiteral("d"));
    if (w.contains(u'k') || w.contains(u'c') || w.contains(u'q')) found.append(QStringLiteral("k"));
    if (w.contains(u'g')) found.append(QStringLiteral("g"));
    if (const auto first = PhonemeFamilies::firstKnownPhoneme(w)) found.append(*first);
    QStringList out;
    for (const QString& s : found)
        if (candidates.contains(s) && !out.contains(s)) out.append(s);
    std::sort(out.begin(), out.end());
    return out;
}

PasteAnalysis PasteTextAnalyzer::analyze(const QString& languageCode, const QString& text,
                                         const QString& title, const QStringList& candidateSounds) const {
    const QString trimmed = text.trimmed();
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    const QStringList candidates = candidateSet(candidateSounds);

    PasteAnalysis out;
    const QStringList words = trimmed.isEmpty() ? QStringList() : splitOnWhiteSpace(trimmed);
    out.markedWords.reserve(words.size());
    PhonemeHits hits;
    for (const QString& word : words) {
        MarkedWord marked{word, soundsForWord(word, candidates, languageCode)};
        for (const QString& sound : marked.sounds) {
            auto it =
                std::find_if(hits.begin(), hits.end(), [&sound](const auto& e) { return e.first == sound; });
            if (it == hits.end())
                hits.append({sound, 1});
            else
                ++it->second;
        }
        out.markedWords.append(std::move(marked));
    }
    PhonemeHits ranked = hits;
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    for (const auto& entry : ranked) out.rankedSounds.append(entry.first);

    PastedPassage& p = out.passage;
    p.id = id_.value_or(QStringLiteral("paste-") + QString::fromStdString(newSyncId(now.toUTC())));
    p.title = titleFor(title, out.markedWords);
    p.text = trimmed;
    p.languageCode = languageCode;
    p.createdAt = PassageTime::localFrom(now);
    p.updatedAt = p.createdAt;
    p.phonemeHits = hits;
    return out;
}

namespace {

bool isTaughtScript(QChar::Script script) {
    switch (script) {
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
            return true;
        default:
            return false;
    }
}

bool isEmoji(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F || c == 0x200D;
}

}  // namespace

PasteTextVerdict PasteTextAnalyzer::check(const QString& text) {
    // Two UTF-16 units at most per character: a longer text is too long without counting.
    if (text.size() > 2 * kMaxCharacters) return PasteTextVerdict::tooLong;
    int characters = 0, shown = 0, letters = 0;
    for (const char32_t c : QStringView(text).toUcs4()) {
        ++characters;
        if (QChar::isSpace(c)) continue;
        ++shown;
        if ((QChar::isLetter(c) && isTaughtScript(QChar::script(c))) || QChar::isMark(c)) ++letters;
    }
    if (characters > kMaxCharacters) return PasteTextVerdict::tooLong;
    // Words carry punctuation and digits, never more of them than letters.
    if (shown > 0 && letters * 2 < shown) return PasteTextVerdict::notLetters;
    return PasteTextVerdict::ok;
}

bool PasteTextAnalyzer::hasUnmarkedParts(const QString& text) {
    for (const char32_t c : QStringView(text).toUcs4()) {
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirR || d == QChar::DirAL || isEmoji(c)) return true;
    }
    return false;
}

}  // namespace tarvello::app
