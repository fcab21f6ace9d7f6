// Any text as a stored take analysis (the "transcript_json" of a take row), read by
// every reader the App applies to it: rows or none, a JsonTypeError where a reader
// documents one, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/prosody/melody/take_prosody.hpp"
#include "data/prosody/records/json_reading.hpp"
#include "engine/takes/stored_take_analysis.hpp"
#include "engine/takes/stored_timeline.hpp"
#include "engine/takes/word_occurrence_builder.hpp"

namespace {

using namespace tarvello::app;

template <class Read>
void tolerant(Read read) {
    try {
        read();
    } catch (const JsonTypeError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Capture capture;
    capture.id = 1;
    capture.l2Code = size % 2 ? "de" : "en";
    capture.transcriptJson = text;
    tolerant([&] { (void)buildWordOccurrencesForCapture(capture); });

    const auto analysis = nlohmann::json::parse(text, nullptr, false);
    if (!analysis.is_object()) return 0;
    auto member = [&](const char* key) {
        auto it = analysis.find(key);
        return it == analysis.end() ? nlohmann::json() : *it;
    };
    tolerant([&] {
        if (auto timeline = storedTimelineFromJson(member("review_timeline"))) {
            (void)alignmentsOfTimeline(timeline);
            (void)toJson(*timeline).dump();
        }
    });
    tolerant([&] { (void)phonemeAlignmentsFromPersistedList(member("phoneme_alignments")); });
    tolerant([&] { (void)recordingQualityLabel(member("recording_quality")); });
    tolerant([&] {
        if (auto prosody = ProsodyAnalysis::fromJson(member("prosody"))) (void)prosody->toJson().dump();
    });
    return 0;
}
