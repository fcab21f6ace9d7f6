#pragma once

// The words of a scripted take as the phoneme decoder heard them, with their own verdicts,
// evidence and tooltips, tied to the script words. Built inside the stored-take parser.

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <vector>

#include "engine/review/detail_transcript.hpp"
#include "engine/review/review_key_space.hpp"
#include "widgets/review/feedback_display_policy.hpp"

namespace tarvello::app {

class AppLocalizations;

// The recognised words' lists after they were scored and projected onto the script.
struct RecognizedWordLists {
    QStringList words;
    std::vector<std::optional<viz::PhoSegKind>> kinds;
    std::vector<ReviewWordEvidence> evidence;
    QStringList tooltips;
    QStringList heardIpas;
    QStringList expectedIpas;
};

struct HeardStreamInputs {
    const AppLocalizations* texts = nullptr;  // the words' hover texts; none: English
    const nlohmann::json* heard = nullptr;    // the payload's "heard" value, if any
    std::optional<QString> spineText;
    const std::optional<ReviewTimelineWordSource>* timelineWords = nullptr;
    const RecognizedWordLists* recognized = nullptr;
    const FeedbackDisplayPolicy* policy = nullptr;
    QString languageCode;
    std::map<int, int> scores;               // per reviewed word, by script index when projected
    std::optional<QStringList> scriptWords;  // a projected take's script words; none otherwise
};

struct HeardStreamResult {
    std::optional<DetailHeardStream> stream;  // only for a projected take
    std::optional<OptionalIndexes> scriptToHeard;
};

// A heard block that does not read throws, like every other stored reader.
HeardStreamResult buildHeardWordStream(const HeardStreamInputs& in);

// The decoder's heard IPA for display: tokens with "?" where a substitution was withheld.
QString heardDisplayOf(const QString& actualIpa, const QString& expectedIpa, const QString& languageCode);

}  // namespace tarvello::app
