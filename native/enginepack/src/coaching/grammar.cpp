/*
 * Checks a transcript for grammar errors by running an outside command-line tool and reading its
 * JSON reply. analyze first reduces the text to words, then picks the provider, and drops findings
 * that differ only in punctuation or case. Each way the run can fail becomes a
 * GrammarError_Provider of its own kind, which analyzeIfAvailable turns into an empty list. The
 * same preprocess step prepares the tool's input and the texts compared afterwards.
 */
#include "coaching/grammar.hpp"

#include <cstdio>
#include <cstdlib>

#include <unicode/uchar.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/child_process.hpp"
#include "phonetics/unicode_text.hpp"
#include "wire/analysis_result_json.hpp"

namespace tarvello::engine {
namespace {

using ProviderError = Grammar::GrammarError_Provider;

// A character's class is that of its first code point, as with combining marks
// after a letter.
char32_t firstPoint(std::string_view character) {
    auto points = unicode::toCodePoints(character);
    return points.empty() ? 0 : points.front();
}

bool isLetterOrNumber(std::string_view character) {
    auto point = firstPoint(character);
    // The N mask covers every number category, not just decimal digits, so a character such as "½"
    // is kept as well.
    return unicode::isLetter(point) || (U_GET_GC_MASK(static_cast<UChar32>(point)) & U_GC_N_MASK) != 0;
}

std::string toolName() {
    const char* value = std::getenv("QUINDLE_BIN");
    // An empty variable counts as unset, so the result is never empty; resolveTool relies on that
    // when it reads the first character.
    return value && *value ? std::string(value) : std::string("quindle");
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // The regular-file test matters because a directory can also pass the X_OK check.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Tool output can hold arbitrary bytes. Ill-formed output is dropped whole, so the error texts
// built from it stay valid UTF-8.
std::string utf8OrEmpty(const std::string& bytes) {
    return unicode::isValidUtf8(bytes) ? bytes : std::string();
}

std::string secondsText(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", seconds);
    return buffer;
}

std::vector<GrammarError> readEnvelope(const std::string& standardOutput) {
    try {
        auto envelope = wire_detail::parseText(standardOutput);
        // This throw lands in the handler below, which replaces it with an error carrying the
        // output, so the empty text here never reaches a caller.
        if (!envelope.is_object() || !envelope.contains("errors")) throw ProviderError::malformedJSON("");
        return fromJson<std::vector<GrammarError>>(envelope.at("errors"));
    } catch (const std::exception&) {
        throw ProviderError::malformedJSON(utf8OrEmpty(standardOutput));
    }
}

std::vector<GrammarError> runTool(const std::string& transcript, std::chrono::milliseconds timeLimit) {
    auto program = Grammar::resolveTool();
    if (!program) throw ProviderError::binaryNotFound(toolName());
    common::ChildRunSpec spec;
    spec.program = *program;
    // The transcript is one element of the argument list, so its spaces need no quoting.
    spec.arguments = {"grammar", "--transcript", transcript, "--provider", "local-llm"};
    spec.timeLimit = timeLimit;
    auto outcome = common::runChildToEnd(spec);
    if (!outcome.started) throw ProviderError::binaryNotFound(toolName());
    // Tested before the exit status, so a run that hit the limit is reported as timedOut whatever
    // status it ended with.
    if (outcome.timedOut) throw ProviderError::timedOut(std::chrono::duration<double>(timeLimit).count());
    if (outcome.exitStatus != 0)
        throw ProviderError::nonZeroExit(outcome.exitStatus, utf8OrEmpty(outcome.standardError));
    return readEnvelope(outcome.standardOutput);
}

}  // namespace

// ---- errors ------------------------------------------------------------------

ProviderError::GrammarError_Provider(Kind kind, std::string description, std::string text,
                                     std::int32_t status, double seconds)
    : std::runtime_error(std::move(description)),
      kind_(kind),
      text_(std::move(text)),
      status_(status),
      seconds_(seconds) {}

ProviderError ProviderError::binaryNotFound(std::string toolName) {
    return {Kind::binaryNotFound, "binaryNotFound(" + toolName + ")", toolName, 0, 0};
}

ProviderError ProviderError::nonZeroExit(std::int32_t status, std::string standardError) {
    // The status and the tool's error text are stored separately as well as in the message. Status
    // 2 with "no model" reads "nonZeroExit(2, no model)".
    return {Kind::nonZeroExit, "nonZeroExit(" + std::to_string(status) + ", " + standardError + ")",
            standardError, status, 0};
}

ProviderError ProviderError::malformedJSON(std::string standardOutput) {
    return {Kind::malformedJSON, "malformedJSON(" + standardOutput + ")", standardOutput, 0, 0};
}

ProviderError ProviderError::notImplementedOnPlatform(std::string provider) {
    return {Kind::notImplementedOnPlatform, "notImplementedOnPlatform(" + provider + ")", provider, 0, 0};
}

ProviderError ProviderError::timedOut(double seconds) {
    // A limit of 1500 ms arrives here as 1.5 seconds and reads "timedOut(1.5)".
    return {Kind::timedOut, "timedOut(" + secondsText(seconds) + ")", {}, 0, seconds};
}

// ---- the check ---------------------------------------------------------------

std::vector<GrammarError> Grammar::analyze(std::string_view transcript, GrammarProvider provider) {
    return analyze(transcript, provider, toolTimeLimit);
}

std::vector<GrammarError> Grammar::analyze(std::string_view transcript, GrammarProvider provider,
                                           std::chrono::milliseconds timeLimit) {
    // The tool receives this reduced text, not the transcript as given.
    auto text = preprocess(transcript);
    // Comes before the provider is looked at, so a transcript without words gives no findings even
    // for a provider that would throw.
    if (text.empty()) return {};
    std::vector<GrammarError> findings;
    switch (provider) {
        case GrammarProvider::none:
            return {};
        case GrammarProvider::foundationModels:
            throw GrammarError_Provider::notImplementedOnPlatform("foundationModels");
        case GrammarProvider::anthropic:
            throw GrammarError_Provider::notImplementedOnPlatform("anthropic");
        case GrammarProvider::pythonFallback:
            findings = runTool(text, timeLimit);
            break;
    }
    // Reached only after a tool run. Since preprocess strips punctuation from the input, a
    // correction that merely restores it says nothing about the speaker's grammar.
    std::erase_if(findings, [](const GrammarError& finding) {
        return isPunctuationOnlyDiff(finding.original, finding.corrected);
    });
    return findings;
}

// For callers that treat the check as optional. A missing tool, a timeout and an unsupported
// provider all look like a transcript without findings.
std::vector<GrammarError> Grammar::analyzeIfAvailable(std::string_view transcript, GrammarProvider provider) {
    try {
        return analyze(transcript, provider);
    } catch (const std::exception&) {
        return {};
    }
}

// Works on whole grapheme clusters, so an accent stays with its letter. "Well-known, isn't it?"
// becomes "Well-known" split in two words, giving "Well known isn't it".
std::string Grammar::preprocess(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    for (const auto& character : unicode::graphemeClusters(text)) {
        bool kept = isLetterOrNumber(character) || character == "'";
        if (!kept) {  // white space and everything replaced by a space separate words
            pendingSpace = true;
            continue;
        }
        // The space is written only once another kept character follows, so runs collapse to one
        // space and none appears at either end.
        if (pendingSpace && !out.empty()) out += ' ';
        pendingSpace = false;
        out += character;
    }
    return out;
}

bool Grammar::isPunctuationOnlyDiff(std::string_view original, std::string_view corrected) {
    // "Its fine." and "its fine" both reduce to "its fine" and count as equal. "its" and "it's"
    // stay different because the apostrophe is kept.
    return unicode::canonicallyEqual(unicode::toLower(preprocess(original)),
                                     unicode::toLower(preprocess(corrected)));
}

std::optional<std::string> Grammar::resolveTool() {
    // Only an absolute QUINDLE_BIN or an absolute PATH directory is trusted: a
    // name looked up from the working folder could run a program planted there.
    auto name = toolName();
    // An absolute name is returned without a file check; if the run then does not start, runTool
    // reports binaryNotFound.
    if (name.front() == '/') return name;
    // A relative path such as "bin/quindle" is refused outright rather than joined to the PATH
    // directories.
    if (name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        auto colon = dirs.find(':');
        auto dir = dirs.substr(0, colon);
        // Advances before the checks below, so continue cannot repeat an entry. For
        // "/usr/bin::tools" only "/usr/bin" is tried; the empty entry and "tools" are skipped.
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty() || dir.front() != '/') continue;
        auto candidate = std::string(dir) + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace tarvello::engine
