#pragma once
// One aligned phone of a take on the take's time axis, with its score.

#include <QString>
#include <optional>

namespace tarvello::app {

// One aligned phone of a take, on the take's time axis.
struct PhonemeAlignment {
    int wordIndex = -1;  // negative: the phone belongs to no word
    QString ipa;         // a primary stress shows as "ˈ" inside it
    int startMs = 0;
    int endMs = 0;
    std::optional<int> score;
    bool scoreable = true;
    std::optional<QString> reason;
    std::optional<QString> label;
    bool operator==(const PhonemeAlignment&) const = default;
};

}  // namespace tarvello::app
