#pragma once
// A take's pitch contour in semitones around its own median, the speaker-neutral form the
// intonation view and verdicts use.

#include <QList>
#include <memory>
#include <optional>

namespace tarvello::app {

using SemitoneContour = QList<std::optional<double>>;

// Each frame's pitch in semitones around the median voiced F0 of the same contour;
// none for unvoiced frames (all none when no frame is voiced).
SemitoneContour semitoneContour(const QList<double>& f0Hz);

// The same, cached per contour object: asking again with the same object gives the
// identical result, and an entry lives exactly as long as its contour.
std::shared_ptr<const SemitoneContour> semitoneContour(const std::shared_ptr<const QList<double>>& f0Hz);

}  // namespace tarvello::app
