/*
 * Turns practice words into tokens that carry a reading to show above them, pinyin for Mandarin
 * and kana for Japanese. ReadingAid picks the provider for a language code; the provider reads its
 * dictionary through a source function at each call and falls back to plain tokens while that
 * returns null. ReadingAidScope holds the language, words and switch, and every change of them,
 * like an update of the Mandarin lexicon, goes through rebuild(), which publishes a fresh list.
 * Token texts keep the characters of their word, with those that have no reading carried as plain
 * tokens.
 */
#include "reading_aid/reading_aid.hpp"

#include "tone/pinyin_annotation.hpp"
#include "tone/tone_targets.hpp"

namespace tarvello::app {
namespace {

// An empty reading is what marks a token as plain. Used for gaps, for items without a usable
// target and for whole words while there is no data.
ReadingAidToken plain(const QString& text) {
    return {text, QString(), false, {}};
}

ReadingAidToken tokenFor(const ToneTargetItem& item) {
    if (!item.target || item.target->pinyin.isEmpty()) return plain(item.token.text);
    const ToneTarget& target = *item.target;
    // The mark shows the surface tone, the one spoken in this context: 你 in 你好 has underlying tone
    // 3 and surface tone 2, so it reads ní.
    ReadingAidToken token{item.token.text, pinyinWithToneMark(target.pinyin, target.surfaceTone), false, {}};
    if (target.surfaceTone != target.underlyingTone) {
        token.sandhi = true;
        // The tones are copied so that the note can be called after the item is gone. The texts
        // are passed in at that call, so the wording follows the caller's interface language.
        const int surface = target.surfaceTone;
        const int underlying = target.underlyingTone;
        token.note = [surface, underlying](const InterfaceTexts& texts) {
            return toneSandhiNote(texts, surface, underlying);
        };
    }
    return token;
}

// Works on code points of the ideograph blocks. Kana, U+3040 to U+30FF, lie below the first range
// and do not count.
bool isKanji(char32_t c) {
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F);
}

bool containsKanji(QStringView text) {
    // Ideographs above U+FFFF take two QChars. Converting to UCS-4 first makes them one code point
    // each, without which the last range could never match.
    for (char32_t c : text.toUcs4()) {
        if (isKanji(c)) return true;
    }
    return false;
}

}  // namespace

QString ReadingAidToken::toString() const {
    return QStringLiteral("ReadingAidToken(") + text + QStringLiteral(" → ") +
           (reading.isEmpty() ? QStringLiteral("—") : reading) + (sandhi ? QStringLiteral(" *") : QString()) +
           QLatin1Char(')');
}

// The default source reads the current value at each call instead of keeping one, so a provider
// built before the lexicon has arrived uses it from the next call on.
MandarinPinyinReadingAid::MandarinPinyinReadingAid(LexiconSource lexicon)
    : lexicon_(lexicon ? std::move(lexicon) : LexiconSource([] { return PinyinLexicon::value().value(); })) {}

QString MandarinPinyinReadingAid::label(const InterfaceTexts& texts) const {
    return texts.text(TextKey::readingAidPinyin);
}

bool MandarinPinyinReadingAid::supportsLanguage(const QString& languageCode) const {
    return isMandarinTargetLanguage(std::optional(languageCode));
}

// The words are joined with blanks and analysed as one text, so that the analysis sees each word's
// neighbours; the items are then dealt back to the words by offset.
QList<ReadingAidTokens> MandarinPinyinReadingAid::tokenizeWords(const QStringList& words) const {
    QList<ReadingAidTokens> perWord(words.size());
    if (words.isEmpty()) return perWord;
    // Holding the shared pointer keeps this lexicon alive until the method returns.
    const std::shared_ptr<const MandarinLexicon> lexicon = lexicon_();
    if (!lexicon) {
        for (qsizetype w = 0; w < words.size(); ++w) {
            if (!words[w].isEmpty()) perWord[w].append(plain(words[w]));
        }
        return perWord;
    }
    QString joined;
    QList<qsizetype> starts;
    for (const QString& word : words) {
        // The test is on starts and not on joined, so that an empty first word is also followed by
        // a blank. {"你好", "吗？"} gives "你好 吗？" with starts 0 and 3.
        if (!starts.isEmpty()) joined += QLatin1Char(' ');
        starts.append(joined.size());
        joined += word;
    }
    // How far each word's text has already been put into tokens; it begins at the word's start.
    QList<qsizetype> cursors = starts;
    qsizetype w = 0;  // items come in text order, so the holding word only moves forward
    for (const ToneTargetItem& item : toneTargetsFor(joined, *lexicon).items) {
        // Passes words that end at or before the item. An empty word ends where it starts, so it
        // is passed too and keeps an empty list.
        const qsizetype start = item.token.start;
        while (w < words.size() && starts[w] + words[w].size() <= start) ++w;
        if (w == words.size()) break;
        if (start < starts[w]) continue;  // not inside a word
        // Text between two items would otherwise be lost: in "Wi-Fi" the first run ends at 2 and
        // the next starts at 3, so "-" becomes a plain token.
        if (cursors[w] < start) perWord[w].append(plain(joined.mid(cursors[w], start - cursors[w])));
        perWord[w].append(tokenFor(item));
        cursors[w] = item.token.end;
    }
    // Adds what is left after the last item of each word; a word that had no item comes out whole
    // as one plain token.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const qsizetype end = starts[i] + words[i].size();
        if (cursors[i] < end) perWord[i].append(plain(joined.mid(cursors[i], end - cursors[i])));
    }
    return perWord;
}

// The same walk over a single text with one cursor, so the token texts joined together give the
// input back.
ReadingAidTokens MandarinPinyinReadingAid::segment(const QString& text) const {
    if (text.isEmpty()) return {};
    const std::shared_ptr<const MandarinLexicon> lexicon = lexicon_();
    if (!lexicon) return {plain(text)};
    ReadingAidTokens tokens;
    qsizetype cursor = 0;
    for (const ToneTargetItem& item : toneTargetsFor(text, *lexicon).items) {
        if (cursor < item.token.start) tokens.append(plain(text.mid(cursor, item.token.start - cursor)));
        tokens.append(tokenFor(item));
        cursor = item.token.end;
    }
    if (cursor < text.size()) tokens.append(plain(text.mid(cursor)));
    return tokens;
}

JapaneseFuriganaReadingAid::JapaneseFuriganaReadingAid(ReadingsSource readings)
    : readings_(readings ? std::move(readings) : ReadingsSource([] { return JapaneseReadings::value(); })) {}

QString JapaneseFuriganaReadingAid::label(const InterfaceTexts& texts) const {
    return texts.text(TextKey::readingAidFurigana);
}

bool JapaneseFuriganaReadingAid::supportsLanguage(const QString& languageCode) const {
    return JapaneseReadings::supportsLanguage(languageCode);
}

// Each word is looked up alone, so a dictionary entry that would span two words is not found,
// unlike the joined analysis for pinyin.
QList<ReadingAidTokens> JapaneseFuriganaReadingAid::tokenizeWords(const QStringList& words) const {
    QList<ReadingAidTokens> perWord;
    perWord.reserve(words.size());
    for (const QString& word : words) perWord.append(word.isEmpty() ? ReadingAidTokens{} : segment(word));
    return perWord;
}

ReadingAidTokens JapaneseFuriganaReadingAid::segment(const QString& text) const {
    if (text.isEmpty()) return {};
    const std::shared_ptr<const JapaneseReadingMap> readings = readings_();
    if (!readings || readings->isEmpty()) return {plain(text)};
    constexpr qsizetype kLongestKey = 24;
    ReadingAidTokens tokens;
    QString pending;
    qsizetype i = 0;
    while (i < text.size()) {
        bool matched = false;
        // Longest candidate first, at most 24 UTF-16 units: in 日本語です an entry 日本 is taken before 日
        // is ever tried. Longer keys can't match.
        for (qsizetype length = std::min(kLongestKey, text.size() - i); length >= 1; --length) {
            const QString candidate = text.mid(i, length);
            const auto found = readings->constFind(candidate);
            // Entries that repeat their own text or hold no kanji add nothing above the word. They
            // are skipped and shorter candidates are still tried.
            if (found == readings->cend() || *found == candidate || !containsKanji(candidate)) continue;
            // Flushes the plain run before the match to keep text order, and empties it for the
            // next run.
            if (!pending.isEmpty()) tokens.append(plain(std::exchange(pending, QString())));
            tokens.append({candidate, *found, false, {}});
            i += length;
            matched = true;
            break;
        }
        if (!matched) pending += text[i++];
    }
    if (!pending.isEmpty()) tokens.append(plain(pending));
    return tokens;
}

const ReadingAidProvider* ReadingAid::providerFor(const std::optional<QString>& languageCode) {
    if (!languageCode || languageCode->trimmed().isEmpty()) return nullptr;
    // Built at the first call and kept until the program ends, so callers may hold the returned
    // pointer and must not delete it.
    static const MandarinPinyinReadingAid pinyin;
    static const JapaneseFuriganaReadingAid furigana;
    for (const ReadingAidProvider* provider : {static_cast<const ReadingAidProvider*>(&pinyin),
                                               static_cast<const ReadingAidProvider*>(&furigana)}) {
        if (provider->supportsLanguage(*languageCode)) return provider;
    }
    return nullptr;
}

bool ReadingAid::isSupported(const QString& languageCode) {
    return providerFor(languageCode) != nullptr;
}

void ReadingAid::ensureLoadedFor(const QString& languageCode) {
    const ReadingAidProvider* provider = providerFor(languageCode);
    if (provider == nullptr) return;
    // Any provider other than the pinyin one is taken to read the Japanese data, so a third
    // provider needs its own branch here.
    if (dynamic_cast<const MandarinPinyinReadingAid*>(provider) != nullptr) {
        PinyinLexicon::ensureLoaded();
    } else {
        JapaneseReadings::ensureLoaded();
    }
}

// The listener captures this, so the scope has to stay at its address; copying is deleted in the
// class.
ReadingAidScope::ReadingAidScope()
    : lexicon_(PinyinLexicon::value().listen([this](const auto&) { rebuild(); })) {}

void ReadingAidScope::setLanguage(const QString& languageCode) {
    language_ = languageCode;
    // The load is asked for before rebuilding, so data that is there at once is already used.
    // While switched off nothing is loaded; setEnabled(true) catches up for the stored language.
    if (enabled_) ReadingAid::ensureLoadedFor(language_);
    rebuild();
}

void ReadingAidScope::setWords(const QStringList& words) {
    words_ = words;
    rebuild();
}

void ReadingAidScope::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled_) ReadingAid::ensureLoadedFor(language_);
    rebuild();
}

// Publishes an empty list when switched off or without a provider, but one entry per word
// otherwise, so readers must not index by word without checking the size.
void ReadingAidScope::rebuild() {
    const ReadingAidProvider* provider = enabled_ ? ReadingAid::providerFor(language_) : nullptr;
    tokens_.set(provider ? provider->tokenizeWords(words_) : QList<ReadingAidTokens>{});
}

}  // namespace tarvello::app
