#include <gtest/gtest.h>

#include <QStringList>

#include "engine/word_coach/stored_take_reading.hpp"

namespace tarvello::app {
namespace {

// The reading in one line; parts without content are left out, "empty" for the empty reading.
QString readingText(const ParsedTranscript& r) {
    if (r.words.isEmpty() && r.alignments.isEmpty() && r.accentMarkers.isEmpty() &&
        r.stressMarkers.isEmpty() && !r.toneAnalysis)
        return QStringLiteral("empty");
    QStringList parts{QStringLiteral("words: ") + r.words.join(QLatin1Char(' '))};
    bool anyIpa = false;
    QStringList ipas;
    for (qsizetype i = 0; i < r.words.size(); ++i) {
        const QString e = r.expectedIpas.value(i), a = r.actualIpas.value(i);
        anyIpa = anyIpa || !e.isEmpty() || !a.isEmpty();
        ipas << e + QLatin1Char('/') + a;
    }
    if (anyIpa) parts << QStringLiteral("ipa: ") + ipas.join(QLatin1Char(' '));
    const auto add = [&](const char* name, const QStringList& items) {
        if (!items.isEmpty())
            parts << QString::fromLatin1(name) + QStringLiteral(": ") + items.join(QLatin1Char(' '));
    };
    QStringList items;
    for (const AccentMarker& m : r.accentMarkers)
        items << QStringLiteral("%1:%2").arg(m.wordIndex).arg(QString::fromStdString(m.word));
    add("accent", items);
    items.clear();
    for (const StressMarker& m : r.stressMarkers)
        items << QStringLiteral("%1:%2").arg(m.wordIndex).arg(m.word);
    add("stress", items);
    items.clear();
    for (const auto& [i, v] : r.actualStressOrthoIndexes) items << QStringLiteral("%1=%2").arg(i).arg(v);
    add("ortho", items);
    items.clear();
    for (const PhonemeAlignment& a : r.alignments)
        items << QStringLiteral("%1:%2").arg(a.wordIndex).arg(a.ipa);
    add("rows", items);
    items.clear();
    for (const auto& [i, v] : r.wordScores) items << QStringLiteral("%1=%2").arg(i).arg(v);
    add("scores", items);
    items.clear();
    for (const auto& [i, b] : r.boundsOverride)
        items << QStringLiteral("%1=%2-%3").arg(i).arg(b.start.count()).arg(b.end.count());
    add("bounds", items);
    if (r.toneAnalysis) parts << QStringLiteral("tone");
    return parts.join(QStringLiteral(" | "));
}

// A forced-alignment timeline of (word, start, end, score) whose word i is the one phone "aeiou"[i],
// heard as expected.
std::string timeline(std::initializer_list<std::tuple<const char*, int, int, int>> words) {
    nlohmann::json t{{"source", "engine_forced_alignment"},
                     {"words", nlohmann::json::array()},
                     {"phonemes", nlohmann::json::array()}};
    int i = 0;
    for (const auto& [word, start, end, score] : words) {
        t["words"].push_back({{"word_index", i},
                              {"word", word},
                              {"start_ms", start},
                              {"end_ms", end},
                              {"expected_ipa", std::string(1, "aeiou"[i])},
                              {"actual_ipa", std::string(1, "aeiou"[i])},
                              {"score_0_100", score}});
        t["phonemes"].push_back({{"word_index", i},
                                 {"word", word},
                                 {"ipa", std::string(1, "aeiou"[i])},
                                 {"start_ms", start},
                                 {"end_ms", end},
                                 {"score_0_100", score}});
        ++i;
    }
    return t.dump();
}

TEST(StoredTakeReading, ReadsEachStoredShapeIntoOneConsistentWordList) {
    struct Case {
        const char* name;
        std::string json;
        bool project;
        const char* reading;
    };
    const std::string stress =
        R"("expected_phoneme_index":0,"actual_phoneme_index":1,"expected_stress_ortho_index":0,)"
        R"("actual_stress_ortho_index":1)";
    const Case cases[] = {
        {"entries that are not words are skipped; markers default to their word",
         R"({"words":["a","",{"text":"b","expected_ipa":"b","actual_ipa":"p","accent_markers":[{"actual_ipa":"p",)"
         R"("expected_ipa":"b","edit_distance":1},{"edit_distance":2}],"stress_markers":[{)" +
             stress + R"(}]},{"text":""},3,null]})",
         true, "words: a b | ipa: / b/p | accent: 1:b | stress: 1:b"},
        {"a transcript splits at runs of white space",
         R"({"words":"no list","transcript":"  hello   world\t "})", true, "words: hello world"},
        {"a top-level accent marker without an edit distance is skipped",
         R"({"words":["the","cat"],"accent_markers":[{"word_index":0,"word":"the","actual_ipa":"d","expected_ipa":"ð"},)"
         R"({"word_index":1,"word":"cat","actual_ipa":"kat","expected_ipa":"kæt","edit_distance":1},"junk"]})",
         true, "words: the cat | accent: 1:cat"},
        {"top-level stress markers follow the per-word ones",
         R"({"words":[{"text":"a","stress_markers":[{)" + stress +
             R"(}]},"b"],"stress_markers":[{"word_index":1,)"
             R"("word":"b",)" +
             stress + R"(},{"word_index":0}]})",
         true, "words: a b | stress: 0:a 1:b"},
        {"stressed spelling indexes are rounded towards zero",
         R"({"words":[{"text":"a","actual_stress_ortho_index":2.7}]})", true, "words: a | ortho: 0=2"},
        {"a non-numeric stressed spelling index gives the empty reading",
         R"({"words":[{"text":"a","actual_stress_ortho_index":1},{"text":"b","actual_stress_ortho_index":"2"}]})",
         true, "empty"},
        {"a stress marker index that is not a number gives the empty reading",
         R"({"words":["a"],"stress_markers":[{"word_index":"0",)" + stress + R"(}]})", true, "empty"},
        {"a mistyped tone analysis gives the empty reading",
         R"({"words":["a"],"tone_analysis":{"version":1,"observe_only":"yes"}})", true, "empty"},
        {"a tone analysis is carried", R"({"words":["a"],"tone_analysis":{"version":1,"syllables":[]}})",
         true, "words: a | tone"},
        {"a list is not a take", R"(["a","b"])", true, "empty"},
        {"text that is not JSON", "{\"words\":[", true, "empty"},
        {"projection without a script keeps the take's words with timeline scores",
         R"({"words":["hello"],"review_timeline":)" + timeline({{"hello", 0, 300, 90}}) + "}", true,
         "words: hello | rows: 0:a | scores: 0=90"},
        {"projection with a script that is not text gives the empty reading",
         R"({"words":["hello"],"expected_text":7})", true, "empty"},
        {"without projection the take's timeline words win",
         R"({"words":[{"text":"hullo","accent_markers":[{"actual_ipa":"a","expected_ipa":"e","edit_distance":1}]}],)"
         R"("review_timeline":)" +
             timeline({{"hello", 0, 300, 90}}) + "}",
         false, "words: hello | ipa: a/a | accent: 0:hullo | rows: 0:a | scores: 0=90"},
        {"a heard timeline wins over heard words and the take's, and carries no accent markers",
         R"({"words":[{"text":"je","actual_stress_ortho_index":0,"accent_markers":[{"actual_ipa":"a","expected_ipa":"e",)"
         R"("edit_distance":1}],"stress_markers":[{)" +
             stress + R"(}]}],"review_timeline":)" + timeline({{"je", 0, 300, 60}}) +
             R"(,"heard":{"words":["x","y"],"review_timeline":)" +
             timeline({{"hello", 0, 200, 88}, {"world", 200, 500, 92}}) + "}}",
         false,
         "words: hello world | ipa: a/a e/e | stress: 0:je | ortho: 0=0 | rows: 0:a 1:e | scores: 0=88 1=92"},
        {"explicit heard words take the rows of the source words they pair with",
         R"({"review_timeline":)" + timeline({{"Je", 100, 300, 80}, {"là", 700, 900, 70}}) +
             R"(,"heard":{"words":["je","suis","là"],"word_expected_ipas":["ʒə","sɥi","la","extra"],"word_actual_ipas":7}})",
         false,
         "words: je suis là | ipa: ʒə/ sɥi/ la/ | rows: 0:a 2:e | scores: 0=80 2=70 | bounds: 1=300-700"},
        {"heard words before the first and after the last paired word get 600 ms beside it",
         R"({"review_timeline":)" + timeline({{"je", 400, 600, 80}, {"la", 700, 900, 70}}) +
             R"(,"heard":{"words":["oui","je","la","non"]}})",
         false, "words: oui je la non | rows: 1:a 2:e | scores: 1=80 2=70 | bounds: 0=0-400 3=900-1500"},
        {"a gap that is not positive gives no bounds",
         R"({"review_timeline":)" + timeline({{"je", 100, 500, 80}, {"la", 500, 900, 70}}) +
             R"(,"heard":{"words":["je","suis","la"]}})",
         false, "words: je suis la | rows: 0:a 2:e | scores: 0=80 2=70"},
        {"two heard words of one text take successive source occurrences",
         R"({"review_timeline":)" +
             timeline({{"le", 0, 100, 81}, {"chat", 100, 300, 82}, {"Le!", 300, 400, 83}}) +
             R"(,"heard":{"words":["le","le"]}})",
         false, "words: le le | rows: 0:a 1:i | scores: 0=81 1=83"},
        {"heard words that pair with nothing have no rows",
         R"({"review_timeline":)" + timeline({{"je", 100, 300, 80}}) + R"(,"heard":{"words":["oui"]}})",
         false, "words: oui"},
    };
    for (const Case& c : cases) {
        ParsedTranscriptOptions options;
        options.language = QStringLiteral("fr-FR");
        options.projectOntoScript = c.project;
        EXPECT_EQ(readingText(ParsedTranscript::fromJson(c.json, options)).toStdString(), c.reading)
            << c.name;
    }
}

TEST(StoredTakeReading, ProjectionOntoTheScriptReindexesWordsMarkersAndStress) {
    const std::string take =
        R"({"expected_text":"The big cat sat.","words":[{"text":"the"},{"text":"cat","expected_ipa":"k æ t",)"
        R"("actual_ipa":"k ɛ t","actual_stress_ortho_index":1,"accent_markers":[{"actual_ipa":"k ɛ t",)"
        R"("expected_ipa":"k æ t","edit_distance":1}]},{"text":"sat"}],"review_timeline":)" +
        timeline({{"the", 0, 100, 90}, {"cat", 100, 400, 60}, {"sat", 400, 700, 95}}) + "}";
    ParsedTranscriptOptions options;
    options.language = QStringLiteral("en-US");
    const ParsedTranscript r = ParsedTranscript::fromJson(take, options);
    ASSERT_EQ(r.words.size(), 4) << readingText(r).toStdString();
    EXPECT_EQ(r.words[2].toLower().remove(QLatin1Char('.')), "cat");
    ASSERT_EQ(r.accentMarkers.size(), 1);
    EXPECT_EQ(r.accentMarkers[0].wordIndex, 2);
    EXPECT_EQ(r.actualStressOrthoIndexes, (std::map<int, int>{{2, 1}}));
    EXPECT_EQ(r.actualIpas.value(2), "k ɛ t");
    EXPECT_TRUE(r.boundsOverride.empty());
    // Every word list stays parallel to the script's words.
    EXPECT_EQ(r.expectedIpas.size(), r.words.size());
    EXPECT_EQ(r.actualIpas.size(), r.words.size());
}

}  // namespace
}  // namespace tarvello::app
