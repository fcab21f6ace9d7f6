#pragma once
// The spellings of each sound, from "assets/coaching/phoneme_coaching.json", loaded once per
// process; until then (or when the asset is missing) no sound has any.

#include <QByteArray>

#include <string>
#include <vector>

namespace tarvello::app {

class PhonemeCoachingContent {
  public:
    // Parses the asset's "graphemes" object: per phone, its non-empty texts; a phone with none is
    // left out. Malformed JSON leaves every phone without graphemes. Later calls change nothing.
    static void loadFrom(const QByteArray& json);
    static std::vector<std::string> graphemesFor(const std::string& phone);
};

}  // namespace tarvello::app
