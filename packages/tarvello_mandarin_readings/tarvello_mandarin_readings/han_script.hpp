#pragma once

// Han characters in text: recognising them and folding traditional forms to the
// simplified ones under which readings are looked up. Pure functions.

#include <QString>
#include <QStringList>

#include "tarvello_mandarin_readings/pinyin_conversion.hpp"

namespace tarvello::mandarin {

bool isHanRune(char32_t codePoint);
bool containsHanScript(const QString& text);

// Each Han character replaced by its simplified form when that form is one UTF-16 code
// unit, so offsets into the folded text stay those of the original.
QString foldHanScript(const QString& text, const PinyinFacility& facility = UnihanPinyinFacility::instance());

// The folded text, and a second form when mapping the characters that Unihan folds to
// themselves (著 → 着, 乾 → 干, ...) gives another one.
QStringList hanFoldVariants(const QString& text,
                            const PinyinFacility& facility = UnihanPinyinFacility::instance());

}  // namespace tarvello::mandarin
