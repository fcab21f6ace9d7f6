#include "synthesis_supertonic/supertonic_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "phonetics/unicode_text.hpp"
#include "synthesis/neural_tts_error.hpp"
#include "synthesis/neural_tts_model.hpp"
#include "synthesis/reference_tts.hpp"

namespace tarvello::engine::SupertonicText {

namespace {

std::u32string scalars(std::string_view utf8) {
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::u32string out;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        out.push_back(static_cast<char32_t>(text.char32At(i)));
    return out;
}

std::string utf8(const std::u32string& text) {
    icu::UnicodeString out;
    for (const char32_t c : text) out.append(static_cast<UChar32>(c));
    std::string bytes;
    out.toUTF8String(bytes);
    return bytes;
}

// User-perceived characters.
size_t length(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (U_FAILURE(status)) return static_cast<size_t>(u.countChar32());
    it->setText(u);
    size_t count = 0;
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) ++count;
    return count;
}

std::string trim(std::string_view text) {
    return unicode::trimWhiteSpace(text);
}

bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

struct Packer {
    size_t maxLength;
    std::vector<std::string>& out;
    std::string pending{};

    void add(const std::string& piece,
             void (*overlong)(const std::string&, size_t, std::vector<std::string>&)) {
        const size_t n = length(piece);
        if (n > maxLength) {
            flush();
            overlong(piece, maxLength, out);
        } else if (pending.empty()) {
            pending = piece;
        } else if (length(pending) + 1 + n > maxLength) {
            flush();
            pending = piece;
        } else {
            pending.append(" ").append(piece);
        }
    }
    void flush() {
        if (!pending.empty()) out.push_back(pending);
        pending.clear();
    }
};

void appendScalars(const std::string& text, size_t maxLength, std::vector<std::string>& out) {
    std::u32string buffer;
    for (const char32_t c : scalars(text)) {
        buffer.push_back(c);
        if (buffer.size() == maxLength) {
            out.push_back(utf8(buffer));
            buffer.clear();
        }
    }
    if (!buffer.empty()) out.push_back(utf8(buffer));
}

void appendOverlongSentence(const std::string& sentence, size_t maxLength, std::vector<std::string>& out) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= sentence.size()) {
        const size_t comma = sentence.find(',', start);
        const std::string piece =
            sentence.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (pieces.size() < 2) pieces = {sentence};
    Packer packer{maxLength, out};
    for (const auto& piece : pieces) {
        for (const auto& word : unicode::splitWhiteSpace(piece)) packer.add(word, appendScalars);
    }
    packer.flush();
}

void appendParagraph(const std::string& paragraph, size_t maxLength, std::vector<std::string>& out) {
    const std::string text = trim(paragraph);
    if (text.empty()) return;
    if (length(text) <= maxLength) {
        out.push_back(text);
        return;
    }
    Packer packer{maxLength, out};
    for (const auto& raw : ReferenceTts::splitSentences(text)) {
        const std::string sentence = trim(raw);
        if (!sentence.empty()) packer.add(sentence, appendOverlongSentence);
    }
    packer.flush();
}

// One left-to-right pass; builds a new text (in-place replace trips GCC 12's -Wrestrict).
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start).append(to);
        start = at + from.size();
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

}  // namespace

std::string languageTag(std::string_view locale) {
    const std::string primary = NeuralTtsModels::primaryLanguage(locale);
    const auto& tags = NeuralTtsModels::languages(NeuralTtsModel::supertonic);
    return std::find(tags.begin(), tags.end(), primary) != tags.end() ? primary : "na";
}

void validateStyleId(const std::optional<std::string>& styleId) {
    if (!styleId) throw NeuralTtsError::styleUnavailable("missing");
    if (styleId->empty()) throw NeuralTtsError::styleUnavailable("");
    for (const char32_t c : scalars(*styleId)) {
        const auto category = U_GET_GC_MASK(static_cast<UChar32>(c));
        const bool alphanumeric = (category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (!alphanumeric && c != '.' && c != '_' && c != '-')
            throw NeuralTtsError::styleUnavailable(*styleId);
    }
}

std::vector<std::string> chunkText(std::string_view text, std::string_view tag) {
    const size_t maxLength = tag == "ko" || tag == "ja" ? 120 : 300;
    std::vector<std::string> chunks;
    const std::string trimmed = trim(text);
    if (trimmed.empty()) return chunks;
    std::vector<std::u32string> lines(1);
    for (const char32_t c : scalars(trimmed)) {
        if (isLineBreak(c)) {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    std::string paragraph;
    bool hasLines = false;
    auto close = [&] {
        if (hasLines) appendParagraph(paragraph, maxLength, chunks);
        paragraph.clear();
        hasLines = false;
    };
    for (const auto& line : lines) {
        const bool blank = std::all_of(line.begin(), line.end(), [](char32_t c) {
            return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
        });
        if (blank) {
            close();
            continue;
        }
        if (hasLines) paragraph += "\n";
        paragraph += utf8(line);
        hasLines = true;
    }
    close();
    std::erase_if(chunks, [](const std::string& c) { return c.empty(); });
    return chunks;
}

std::string preprocess(std::string_view input, std::string_view tag) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
    icu::UnicodeString normalised = U_SUCCESS(status) ? nfkd->normalize(source, status) : source;
    std::string decomposed;
    normalised.toUTF8String(decomposed);

    std::u32string kept;
    for (const char32_t c : scalars(decomposed)) {
        if ((c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F300 && c <= 0x1FAFF))
            continue;
        switch (c) {
            case 0x2013:
            case 0x2011:
            case 0x2014:
                kept.push_back('-');
                break;
            case '_':
            case '[':
            case ']':
            case '|':
            case '/':
            case '#':
            case 0x2192:
            case 0x2190:
                kept.push_back(' ');
                break;
            case 0x201C:
            case 0x201D:
                kept.push_back('"');
                break;
            case 0x2018:
            case 0x2019:
            case 0x00B4:
            case 0x0060:
                kept.push_back('\'');
                break;
            case 0x2665:
            case 0x2606:
            case 0x2661:
            case 0x00A9:
            case '\\':
                break;
            default:
                kept.push_back(c);
        }
    }
    std::string text = utf8(kept);
    replaceAll(text, "@", " at ");
    replaceAll(text, "e.g.,", "for example, ");
    replaceAll(text, "i.e.,", "that is, ");
    for (const char* mark : {" ,", " .", " !", " ?", " ;", " :", " '"}) replaceAll(text, mark, mark + 1);
    while (text.find("\"\"") != std::string::npos) replaceAll(text, "\"\"", "\"");
    while (text.find("''") != std::string::npos) replaceAll(text, "''", "'");
    std::string collapsed;
    for (const auto& word : unicode::splitWhiteSpace(text)) {
        if (!collapsed.empty()) collapsed.push_back(' ');
        collapsed.append(word);
    }
    text = trim(collapsed);
    if (!text.empty()) {
        static const std::u32string closers =
            U".!?;:,'\"\u2026\u3002\u300D\u300F\u3011\u3009\u300B\u203A\u00BB)]}";
        const std::u32string all = scalars(text);
        if (closers.find(all.back()) == std::u32string::npos) {
            text += ".";
        }
    }
    std::string tagged;
    tagged.append("<").append(tag).append(">").append(text).append("</").append(tag).append(">");
    return tagged;
}

std::vector<int64_t> ids(std::string_view text, std::string_view tag, const std::vector<int64_t>& table) {
    std::vector<int64_t> out;
    for (const char32_t c : scalars(preprocess(text, tag))) {
        const int64_t id = c < table.size() ? table[c] : -1;
        if (id == -1)
            throw NeuralTtsError::phonemeCoverageIncomplete(
                "supertonic unicode indexer cannot represent input");
        out.push_back(id);
    }
    return out;
}

}  // namespace tarvello::engine::SupertonicText
