#pragma once

// A scripted five-minute take as the take writer stores it, shared by the benchmarks that
// parse or open one.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace tarvello::app::bench {

// A scripted five-minute take as the take writer stores it: 750 words with IPA and markers,
// a forced-alignment timeline of words and phonemes, and pitch and loudness at 10 ms.
inline QString fiveMinuteTake() {
    using nlohmann::json;
    const char* vocabulary[] = {"the", "cat", "sat", "on", "a", "warm", "mat", "today"};
    const char* ipa[] = {"ðə", "kæt", "sæt", "ɒn", "ə", "wɔːm", "mæt", "təˈdeɪ"};
    json words = json::array();
    json timelineWords = json::array();
    json phonemes = json::array();
    QStringList script;
    for (int i = 0; i < 750; ++i) {
        const int v = i % 8;
        script << vocabulary[v];
        json word = {{"text", vocabulary[v]}, {"expected_ipa", ipa[v]}, {"actual_ipa", ipa[v]}};
        if (i % 5 == 0)
            word["accent_markers"] = {
                {{"edit_distance", 2}, {"expected_ipa", ipa[v]}, {"actual_ipa", "kat"}}};
        words.push_back(word);
        const int start = i * 400;
        timelineWords.push_back({{"word_index", i},
                                 {"word", vocabulary[v]},
                                 {"start_ms", start},
                                 {"end_ms", start + 360},
                                 {"expected_ipa", ipa[v]},
                                 {"actual_ipa", ipa[v]},
                                 {"score", 60 + i % 40}});
        for (int p = 0; p < 3; ++p) {
            phonemes.push_back({{"word_index", i},
                                {"word", vocabulary[v]},
                                {"ipa", "a"},
                                {"start_ms", start + p * 120},
                                {"end_ms", start + p * 120 + 110},
                                {"score", 70 + p}});
        }
    }
    json f0 = json::array();
    json rms = json::array();
    for (int i = 0; i < 30'000; ++i) {
        f0.push_back(i % 7 ? 180.0 + (i % 50) : 0.0);
        rms.push_back(0.1 + (i % 20) * 0.01);
    }
    const json payload = {
        {"expected_text", script.join(' ').toStdString()},
        {"audio_duration_ms", 300'000},
        {"words", words},
        {"review_timeline",
         {{"source", "engine_forced_alignment"},
          {"duration_ms", 300'000},
          {"words", timelineWords},
          {"phonemes", phonemes}}},
        {"f0_contour", f0},
        {"f0_hop_ms", 10},
        {"rms_contour", rms},
        {"rms_hop_ms", 10},
    };
    return QString::fromStdString(payload.dump());
}

}  // namespace tarvello::app::bench
