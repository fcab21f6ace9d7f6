/*
 * Answers reading and simplification queries by binary search in the compiled-in Unihan tables. A
 * code point is first turned into its character number; that number selects the first reading
 * directly and any further readings through a second search. The object holds no state of its own,
 * so the queries are plain reads of the shared tables.
 */
#include "tarvello_mandarin_readings/pinyin_conversion.hpp"

#include <algorithm>

#include "tarvello_mandarin_readings/unihan_tables.hpp"

namespace tarvello::mandarin {
namespace {

// The character's number in the tables, or -1.
std::ptrdiff_t characterIndex(char32_t character) {
    const unihan::Tables& t = unihan::tables();
    const char32_t* end = t.runStarts + t.runCount;
    const char32_t* after = std::upper_bound(t.runStarts, end, character);
    // `after` is the first run that starts beyond the character, so the run that may hold it is
    // the one before; with none before, the character lies below the whole table.
    if (after == t.runStarts) return -1;
    const std::size_t run = std::size_t(after - t.runStarts) - 1;
    const std::size_t index = t.runBases[run] + (character - t.runStarts[run]);
    // A number that reaches the next run's base means the character falls in the gap between runs.
    // With bases 10 and 14, offset 3 gives 13 and is accepted, while offset 4 gives 14 and is
    // rejected.
    const std::size_t runEnd = run + 1 < t.runCount ? t.runBases[run + 1] : t.characterCount;
    return index < runEnd ? std::ptrdiff_t(index) : -1;
}

// The extra readings of a character: [begin, end) in `extraReadings`, empty for none.
std::pair<std::uint16_t, std::uint16_t> extraRange(std::ptrdiff_t index) {
    const unihan::Tables& t = unihan::tables();
    const std::uint16_t* end = t.extraCharacters + t.extraCount;
    const std::uint16_t* found = std::lower_bound(t.extraCharacters, end, std::uint16_t(index));
    // The end test must come first, as `found` may point past the array.
    if (found == end || *found != index) return {0, 0};
    const std::size_t k = std::size_t(found - t.extraCharacters);
    return {t.extraOffsets[k], t.extraOffsets[k + 1]};
}

QString readingText(std::uint16_t code) {
    const unihan::Tables& t = unihan::tables();
    // Undoes the syllable × 8 + tone coding: code 43 is syllable 5 with tone 3.
    return QString::fromLatin1(t.syllables[code / 8]) + QChar(u'0' + code % 8);
}

}  // namespace

const UnihanPinyinFacility& UnihanPinyinFacility::instance() {
    static const UnihanPinyinFacility facility;
    return facility;
}

QString UnihanPinyinFacility::providerId() const {
    return QStringLiteral("unihan");
}

QString UnihanPinyinFacility::providerVersion() const {
    return QString::fromLatin1(unihan::tables().unicodeVersion);
}

QStringList UnihanPinyinFacility::readingsOf(char32_t character) const {
    const std::ptrdiff_t index = characterIndex(character);
    if (index < 0) return {};
    const unihan::Tables& t = unihan::tables();
    QStringList readings{readingText(t.firstReadings[index])};
    const auto [begin, end] = extraRange(index);
    for (std::uint16_t i = begin; i < end; ++i) readings.append(readingText(t.extraReadings[i]));
    return readings;
}

bool UnihanPinyinFacility::hasCharacter(char32_t character) const {
    return characterIndex(character) >= 0;
}

qsizetype UnihanPinyinFacility::readingCount(char32_t character) const {
    const std::ptrdiff_t index = characterIndex(character);
    if (index < 0) return 0;
    const auto [begin, end] = extraRange(index);
    // Must stay equal to the size of readingsOf: the first reading plus the extra range.
    return 1 + (end - begin);
}

QString UnihanPinyinFacility::convertRun(const QString& characters) const {
    const unihan::Tables& t = unihan::tables();
    QString out;
    for (char32_t c : characters.toUcs4()) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        const std::ptrdiff_t index = characterIndex(c);
        if (index < 0) {
            // An unknown character is copied as it is, so it keeps its place among the syllables.
            out += QString::fromUcs4(&c, 1);
        } else {
            out += readingText(t.firstReadings[index]);
        }
    }
    return out;
}

char32_t UnihanPinyinFacility::simplifiedOf(char32_t character) const {
    const unihan::Tables& t = unihan::tables();
    const char32_t* end = t.traditional + t.traditionalCount;
    const char32_t* found = std::lower_bound(t.traditional, end, character);
    return found != end && *found == character ? t.simplified[found - t.traditional] : character;
}

}  // namespace tarvello::mandarin
