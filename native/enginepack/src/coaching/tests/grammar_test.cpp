/*
 * Exercises the grammar check from transcript clean-up to the filtering of findings, along with
 * tool lookup, tool failures and the time limit. Shell scripts in a scratch folder play the
 * outside tool, and QUINDLE_BIN leads the check to them. The environment and the working folder
 * belong to the whole process, so tests that change them can't run side by side within one
 * process.
 */
#include "coaching/grammar.hpp"

#include <unistd.h>

#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_tool.hpp"

namespace tarvello::engine {
namespace {

using namespace std::chrono_literals;
using ProviderError = Grammar::GrammarError_Provider;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::writeScript;

// A quindle stand-in that records its arguments, one a line, and then runs `body`.
std::filesystem::path fakeQuindle(const TempFolder& scratch, const std::string& body,
                                  const std::string& name = "quindle") {
    // Each run overwrites args.txt, so it shows the latest call for that scratch folder. The body
    // comes last and thereby decides the exit status.
    auto argsFile = (scratch.path() / "args.txt").string();
    return writeScript(scratch.path(), name,
                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile + "'\n" + body);
}

// Runs the check against the tool and returns the failure it raised.
ProviderError failureOf(const std::filesystem::path& tool, std::chrono::milliseconds limit = 20s) {
    ScopedEnv bin("QUINDLE_BIN", tool.string());
    try {
        // The sentence contains words, so the check gets as far as starting the tool; text of
        // punctuation alone would return early.
        Grammar::analyze("He go home.", GrammarProvider::pythonFallback, limit);
    } catch (const ProviderError& error) {
        return error;
    }
    // Reached when nothing was thrown. The failure is recorded, and the error returned below is a
    // filler that lets the caller carry on.
    ADD_FAILURE() << "no failure for " << tool;
    return ProviderError::binaryNotFound("");
}

TEST(Grammar, ProviderRawValues) {
    EXPECT_EQ(rawValue(GrammarProvider::pythonFallback), "python-fallback");
    EXPECT_EQ(fromRawValue<GrammarProvider>("foundation-models"), GrammarProvider::foundationModels);
    // An unknown spelling gives nullopt rather than a default provider.
    EXPECT_EQ(fromRawValue<GrammarProvider>("Anthropic"), std::nullopt);
}

TEST(Grammar, Preprocess) {
    // Punctuation goes first and spaces are then closed up: removing the dashes from "Well --
    // hello" leaves two gaps, which become one space. The last case, which ends up empty, is the
    // kind of input for which analyze starts no tool.
    const std::pair<const char*, const char*> cases[] = {
        {"Well -- hello, world! Bye.", "Well hello world Bye"},
        {"Don't   stop\n\tnow", "Don't stop now"},
        {"  ¿Qué tal? 42 años  ", "Qué tal 42 años"},
        {"東京に行きます。", "東京に行きます"},
        {"\u2019quoted\u2019 'single'", "quoted 'single'"},  // only U+0027 is kept
        {"e\u0301te\u0301", "e\u0301te\u0301"},              // a letter keeps its combining mark
        {"...!?  ", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Grammar::preprocess(text), expected) << text;
}

TEST(Grammar, PunctuationOnlyDifferences) {
    EXPECT_TRUE(Grammar::isPunctuationOnlyDiff("he go home", "He go home."));
    // Both sides reduce to nothing, which counts as equal.
    EXPECT_TRUE(Grammar::isPunctuationOnlyDiff("...", "!"));
    // One side has a single accented letter, the other a plain letter plus a combining accent.
    // They must match despite the different code points, and despite case.
    EXPECT_TRUE(Grammar::isPunctuationOnlyDiff("caf\u00e9", "CAFE\u0301!"));
    EXPECT_FALSE(Grammar::isPunctuationOnlyDiff("he go home", "he goes home"));
    // The apostrophe is part of the word, so adding one is a real correction.
    EXPECT_FALSE(Grammar::isPunctuationOnlyDiff("dont", "don't"));
}

TEST(Grammar, NothingToCheckStartsNoTool) {
    TempFolder scratch("tv-coaching");
    // The script creates this file when run, so its absence at the end proves that no tool was
    // started.
    auto marker = scratch.path() / "ran";
    ScopedEnv bin("QUINDLE_BIN",
                  writeScript(scratch.path(), "quindle", "touch '" + marker.string() + "'").string());
    // Anthropic raises an error on real text but returns empty here, so the test for nothing to
    // check has to come before the provider is looked at.
    for (auto provider : {GrammarProvider::pythonFallback, GrammarProvider::anthropic, GrammarProvider::none})
        EXPECT_TRUE(Grammar::analyze(" ,.!-- ", provider).empty());
    EXPECT_TRUE(Grammar::analyze("He go home.", GrammarProvider::none).empty());
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Grammar, LanguageModelProvidersAreNotImplemented) {
    for (auto [provider, name] : {std::pair{GrammarProvider::foundationModels, "foundationModels"},
                                  std::pair{GrammarProvider::anthropic, "anthropic"}}) {
        try {
            Grammar::analyze("He go home.", provider);
            ADD_FAILURE() << name;
        } catch (const ProviderError& error) {
            EXPECT_EQ(error.kind(), ProviderError::Kind::notImplementedOnPlatform);
            // The error carries the enumerator's name, foundationModels, and not the raw value
            // foundation-models.
            EXPECT_EQ(error.text(), name);
        }
    }
}

TEST(Grammar, RunsTheToolOnThePreprocessedTranscriptAndDropsPunctuationFindings) {
    TempFolder scratch("tv-coaching");
    // Of the three findings, home to "Home." differs just in case and punctuation and is dropped;
    // the other two stay. The extra model key must do no harm. Quoting the JSON marker keeps the
    // shell from expanding anything in the reply.
    auto tool = fakeQuindle(scratch, R"(cat <<'JSON'
{"model": "x", "errors": [
 {"span": "go", "original": "He go home", "corrected": "He goes home", "severity": "high", "explanation": "agreement"},
 {"span": "home", "original": "home", "corrected": "Home.", "severity": "low", "explanation": "style"},
 {"span": "dont", "original": "dont", "corrected": "don't", "severity": "med", "explanation": "apostrophe"}
]}
JSON)");
    ScopedEnv bin("QUINDLE_BIN", tool.string());
    auto findings = Grammar::analyze("He go home, don't he? dont", GrammarProvider::pythonFallback);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0], (GrammarError{"go", "He go home", "He goes home", Severity::high, "agreement"}));
    EXPECT_EQ(findings[1].corrected, "don't");
    // The transcript arrives as one argument, with comma and question mark gone and the apostrophe
    // kept. The provider is passed as local-llm, which isn't the enum's raw value.
    EXPECT_EQ(testing::readFile(scratch.path() / "args.txt"),
              "grammar\n--transcript\nHe go home don't he dont\n--provider\nlocal-llm\n");
}

TEST(Grammar, AnEmptyErrorListGivesNoFindings) {
    TempFolder scratch("tv-coaching");
    // An empty list is a valid reply, unlike a null or missing one, which ToolFailures expects to
    // be malformed.
    ScopedEnv bin("QUINDLE_BIN", fakeQuindle(scratch, "echo '{\"errors\": []}'").string());
    EXPECT_TRUE(Grammar::analyze("He goes home.", GrammarProvider::pythonFallback).empty());
}

TEST(Grammar, ToolFailures) {
    TempFolder scratch("tv-coaching");
    struct Case {
        const char* name;
        std::string body;
        ProviderError::Kind kind;
        std::string text;
    };
    // The first case also prints a valid reply, so a non-zero exit must outrank good output. Exit
    // failures carry stderr, newline included, or empty text when it isn't UTF-8; malformed
    // replies carry stdout. One unknown severity, medium instead of med, spoils the whole reply.
    const Case cases[] = {
        {"exits non-zero", "echo 'model missing' >&2\necho '{\"errors\": []}'\nexit 3",
         ProviderError::Kind::nonZeroExit, "model missing\n"},
        {"stderr not UTF-8", "printf '\\377\\376' >&2\nexit 1", ProviderError::Kind::nonZeroExit, ""},
        {"no errors key", "echo '{\"findings\": []}'", ProviderError::Kind::malformedJSON,
         "{\"findings\": []}\n"},
        {"not JSON", "echo 'Traceback (most recent call last)'", ProviderError::Kind::malformedJSON,
         "Traceback (most recent call last)\n"},
        {"unknown severity",
         "echo '{\"errors\": [{\"span\":\"a\",\"original\":\"a\",\"corrected\":\"b\",\"severity\":\"medium\","
         "\"explanation\":\"\"}]}'",
         ProviderError::Kind::malformedJSON, ""},
        {"errors is null", "echo '{\"errors\": null}'", ProviderError::Kind::malformedJSON,
         "{\"errors\": null}\n"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        auto error = failureOf(fakeQuindle(scratch, c.body, "quindle-" + std::to_string(i)));
        EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
        // An empty expected text means "not checked" for malformed replies, but for a non-zero
        // exit it means the text must really be empty.
        if (!c.text.empty() || c.kind == ProviderError::Kind::nonZeroExit) {
            EXPECT_EQ(error.text(), c.text) << c.name;
        }
    }
    auto exited = failureOf(fakeQuindle(scratch, "exit 3", "quindle-status"));
    EXPECT_EQ(exited.status(), 3);
    // With nothing on stderr, the second field of the message stays empty.
    EXPECT_STREQ(exited.what(), "nonZeroExit(3, )");
}

TEST(Grammar, ChecksRunAtOnceEachWithItsOwnTool) {
    TempFolder scratch("tv-coaching");
    // Echoes the transcript back as the corrected text of one finding.
    auto tool = writeScript(
        scratch.path(), "quindle",
        "sleep 0.2\nprintf '{\"errors\":[{\"span\":\"x\",\"original\":\"x\",\"corrected\":\"%s\",'"
        "'\"severity\":\"low\",\"explanation\":\"\"}]}' \"$3\"");
    ScopedEnv bin("QUINDLE_BIN", tool.string());
    // Declared after bin, so it is destroyed first. Futures from std::async wait for their threads
    // on destruction, which keeps QUINDLE_BIN set until the checks finish, even if an assertion
    // ends the test early.
    std::vector<std::future<std::vector<GrammarError>>> checks;
    // The script's 0.2 second sleep makes the four runs overlap. Its third argument is the
    // transcript, so run 2 must get back "take 2"; output crossing between runs would show as a
    // wrong number.
    for (int i = 0; i < 4; ++i)
        checks.push_back(std::async(std::launch::async, [i] {
            return Grammar::analyze("take " + std::to_string(i), GrammarProvider::pythonFallback);
        }));
    for (int i = 0; i < 4; ++i) {
        auto findings = checks[static_cast<std::size_t>(i)].get();
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].corrected, "take " + std::to_string(i));
    }
}

TEST(Grammar, AMissingToolIsBinaryNotFound) {
    TempFolder scratch("tv-coaching");
    auto missing = (scratch.path() / "no-such-quindle").string();
    auto error = failureOf(missing);
    EXPECT_EQ(error.kind(), ProviderError::Kind::binaryNotFound);
    EXPECT_EQ(error.text(), missing);
    EXPECT_EQ(std::string(error.what()), "binaryNotFound(" + missing + ")");

    ScopedEnv bin("QUINDLE_BIN", missing);
    // Same missing tool, but this entry point gives no findings instead of throwing.
    EXPECT_TRUE(Grammar::analyzeIfAvailable("He go home.", GrammarProvider::pythonFallback).empty());
}

TEST(Grammar, AHangingToolIsKilledWithItsGroup) {
    TempFolder scratch("tv-coaching");
    auto pidFile = scratch.path() / "helper.pid";
    // The helper ignores TERM, and an ignored signal stays ignored across exec, so a polite stop
    // sent to the group would leave it running. The exec also keeps the process id that was
    // written to the file.
    auto tool = fakeQuindle(
        scratch, "(trap '' TERM; exec sleep 30) &\necho $! > '" + pidFile.string() + "'\nsleep 30");
    // The limit must leave the shell time to write the helper's id before it is killed.
    auto error = failureOf(tool, 300ms);
    EXPECT_EQ(error.kind(), ProviderError::Kind::timedOut);
    EXPECT_DOUBLE_EQ(error.seconds(), 0.3);
    EXPECT_TRUE(testing::processEnds(std::stoi(testing::readFile(pidFile))));
    EXPECT_STREQ(ProviderError::timedOut(60).what(), "timedOut(60.0)");
}

TEST(Grammar, ToolLookupTrustsOnlyAbsolutePlaces) {
    TempFolder scratch("tv-coaching");
    auto trusted = scratch.path() / "trusted";
    auto onPath = writeScript(trusted, "quindle", "exit 0");
    writeScript(trusted, "my-quindle", "exit 0");
    // Programs planted where a lookup from the working folder would find them.
    auto work = scratch.path() / "work";
    // The entry under engine/.venv also provides the engine folder that becomes the working folder
    // below, where .venv/bin/quindle then really exists.
    for (auto planted : {"quindle", ".venv/bin/quindle", "engine/.venv/bin/quindle", "bin/quindle"})
        writeScript(work, planted, "exit 0");
    auto oldDir = std::filesystem::current_path();
    std::filesystem::current_path(work / "engine");

    // An empty entry, here the one before the first colon, means the working folder. The relative
    // entries come first, so the lookup has to skip them to reach the absolute one.
    ScopedEnv path("PATH", ":.:bin:.venv/bin:" + trusted.string());
    {
        ScopedEnv bin("QUINDLE_BIN", std::nullopt);
        EXPECT_EQ(Grammar::resolveTool(), onPath.string());
    }
    {
        ScopedEnv bin("QUINDLE_BIN", "my-quindle");
        EXPECT_EQ(Grammar::resolveTool(), (trusted / "my-quindle").string());
    }
    {
        // A relative path with a slash is refused although the file exists, and the error repeats
        // the configured value unchanged.
        ScopedEnv bin("QUINDLE_BIN", ".venv/bin/quindle");
        EXPECT_EQ(Grammar::resolveTool(), std::nullopt);
        try {
            Grammar::analyze("He go home.", GrammarProvider::pythonFallback);
            ADD_FAILURE();
        } catch (const ProviderError& error) {
            EXPECT_EQ(error.kind(), ProviderError::Kind::binaryNotFound);
            EXPECT_EQ(error.text(), ".venv/bin/quindle");
        }
    }
    {
        ScopedEnv bin("QUINDLE_BIN", std::nullopt);
        ScopedEnv onlyRelative("PATH", ".:.venv/bin");
        EXPECT_EQ(Grammar::resolveTool(), std::nullopt);
    }
    // Later tests in this process would otherwise start in the scratch folder.
    std::filesystem::current_path(oldDir);
}

}  // namespace
}  // namespace tarvello::engine
