/*
 * Builds each kind of load error in its own factory, which sets the kind, fills the fields that
 * belong to it and composes the text once. what() can then return the stored text without
 * allocating, and the pointer stays valid while the error object lives unchanged.
 */
#include "phonetics/espeak_load_error.hpp"

namespace tarvello::engine {
namespace {

// A string value in double quotes, with quotes, backslashes and control characters escaped.
std::string escapedInQuotes(const std::string& value) {
    // The value a"b comes out as "a\"b", so a quote inside a path can't be read as the end of the
    // field. Bytes without a case below, such as those of UTF-8 letters, are copied as they are.
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace

EspeakLoadError EspeakLoadError::dylibNotFound(std::string path, std::string message) {
    EspeakLoadError e(Case::dylibNotFound);
    // The text is composed before the moves below, after which path and message no longer have
    // reliable content.
    e.text_ = "dylibNotFound(path: " + escapedInQuotes(path) + ", message: " + escapedInQuotes(message) + ")";
    e.path_ = std::move(path);
    e.message_ = std::move(message);
    return e;
}

EspeakLoadError EspeakLoadError::symbolMissing(std::string name) {
    EspeakLoadError e(Case::symbolMissing);
    e.text_ = "symbolMissing(name: " + escapedInQuotes(name) + ")";
    e.name_ = std::move(name);
    return e;
}

EspeakLoadError EspeakLoadError::initializeFailed(int32_t code) {
    EspeakLoadError e(Case::initializeFailed);
    e.text_ = "initializeFailed(code: " + std::to_string(code) + ")";
    e.code_ = code;
    return e;
}

EspeakLoadError EspeakLoadError::setVoiceFailed(int32_t code, std::string voice) {
    EspeakLoadError e(Case::setVoiceFailed);
    e.text_ = "setVoiceFailed(code: " + std::to_string(code) + ", voice: " + escapedInQuotes(voice) + ")";
    e.code_ = code;
    e.voice_ = std::move(voice);
    return e;
}

}  // namespace tarvello::engine
