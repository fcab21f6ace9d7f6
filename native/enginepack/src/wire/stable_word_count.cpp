#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "wire/recognition_records.hpp"

namespace tarvello::engine {
namespace {

// A character (extended grapheme cluster) separates words when its first code
// point has the White_Space property; a space carrying a combining mark is
// therefore still one separator.
bool isSeparator(const icu::UnicodeString& text, int32_t start) {
    return u_isUWhiteSpace(text.char32At(start));
}

}  // namespace

std::int64_t stableWordCount(std::string_view transcript) {
    auto text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(transcript.data(), static_cast<int32_t>(transcript.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) throw std::runtime_error("ICU character breaks unavailable");
    characters->setText(text);
    std::int64_t count = 0;
    bool inWord = false;
    for (int32_t start = characters->first(); start != icu::BreakIterator::DONE && start < text.length();
         start = characters->next()) {
        bool separator = isSeparator(text, start);
        if (!separator && !inWord) ++count;
        inWord = !separator;
    }
    return count;
}

}  // namespace tarvello::engine
