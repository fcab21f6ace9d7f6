#include "tarvello_mandarin_readings/pinyin_conversion.hpp"

#include <algorithm>

#include "tarvello_mandarin_readings/unihan_tables.hpp"

namespace tarvello::mandarin {
namespace {

// Index of the character in the table, or -1.
std::ptrdiff_t characterIndex(char32_t character) {
    const unihan::Tables& t = unihan::tables();
    const char32_t* end = t.characters + t.characterCount;
    const char32_t* found = std::lower_bound(t.characters, end, character);
    return found != end && *found == character ? found - t.characters : -1;
}

QString readingText(std::uint16_t code) {
    const unihan::Tables& t = unihan::tables();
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
    QStringList readings;
    for (std::uint32_t i = t.offsets[index]; i < t.offsets[index + 1]; ++i)
        readings.append(readingText(t.readings[i]));
    return readings;
}

bool UnihanPinyinFacility::hasCharacter(char32_t character) const {
    return characterIndex(character) >= 0;
}

qsizetype UnihanPinyinFacility::readingCount(char32_t character) const {
    const std::ptrdiff_t index = characterIndex(character);
    return index < 0 ? 0 : qsizetype(unihan::tables().offsets[index + 1] - unihan::tables().offsets[index]);
}

QString UnihanPinyinFacility::convertRun(const QString& characters) const {
    const unihan::Tables& t = unihan::tables();
    QString out;
    for (char32_t c : characters.toUcs4()) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        const std::ptrdiff_t index = characterIndex(c);
        if (index < 0) {
            out += QString::fromUcs4(&c, 1);
        } else {
            out += readingText(t.readings[t.offsets[index]]);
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
