/*
 * Measures how a sentence was spoken: its final pitch movement, its most prominent word, pauses,
 * rates and coverage. Word evidence is built first for the whole take by merging phone alignments
 * into word spans and attaching pitch samples and loudness. Each sentence then gathers the
 * evidence of its own words, picks the prominent one and classifies the ending from the last run
 * of voiced samples. An ending with too little pitch data, or one that contradicts the expectation
 * without firmer support, is reported as unavailable.
 */
#include <algorithm>
#include <cmath>

#include "data/prosody/melody/pitch_statistics.hpp"
#include "data/prosody/melody/semitone_contour.hpp"
#include "data/prosody/melody/sentence_prosody_steps.hpp"

namespace tarvello::app::sentence_prosody {

namespace {
// The smallest movement, in semitones, that counts as a rise or fall, both at a sentence's end and
// around a peak within a word.
constexpr double kShapeSemitones = 1.2;
// This counts samples, not time: at a 10 ms hop, six samples represent about 60 ms of voiced
// sound.
constexpr int kMinRunSamples = 6;
// The reach limits how far back from the last sample a run may extend, while the gap limits the
// silence between neighbouring samples. The strict gap is used only to confirm a contradiction.
constexpr int kRunReachMs = 500;
constexpr int kRunGapMs = 400;
constexpr int kStrictRunGapMs = 100;
// A larger step between neighbouring samples ends the run, so an octave jump of 12 semitones does
// not pass for intonation.
constexpr double kRunJumpSemitones = 7.0;

// Frames [first, last) that a time span covers, clamped into the contour.
std::pair<qsizetype, qsizetype> frameRange(int startMs, int endMs, int hopMs, qsizetype n) {
    // The start is rounded down and the end up, so partly covered frames count: 95 to 121 ms at a
    // 10 ms hop gives frames 9 to 12. Adjacent words can therefore share a frame. The hop must be
    // above 0.
    const auto first =
        std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(double(startMs) / hopMs)), 0, n);
    // Using first as the lower bound makes a span beyond the contour an empty range, never a
    // reversed one.
    const auto last =
        std::clamp<qsizetype>(static_cast<qsizetype>(std::ceil(double(endMs) / hopMs)), first, n);
    return {first, last};
}

QList<double> valuesOf(const QList<PitchSample>& samples) {
    QList<double> values;
    values.reserve(samples.size());
    for (const PitchSample& sample : samples) {
        values.append(sample.semitones);
    }
    return values;
}

// Median of the last third minus median of the first third.
double thirdsDelta(const QList<double>& values) {
    // Seven values compare the median of the last two with that of the first two. The minimum of
    // one covers lists shorter than three, but an empty list is not allowed.
    const qsizetype k = std::max<qsizetype>(values.size() / 3, 1);
    return medianOf(values.mid(values.size() - k)) - medianOf(values.first(k));
}

// The final run of samples (ascending time) walking back from the last sample.
QList<PitchSample> finalRun(const QList<PitchSample>& sorted, int gapMs) {
    // The list must not be empty, because the run is seeded with its last sample.
    QList<PitchSample> run{sorted.last()};
    const int lastTime = sorted.last().timeMs;
    for (qsizetype i = sorted.size() - 2; i >= 0; --i) {
        const PitchSample& sample = sorted.at(i);
        const PitchSample& earliest = run.first();
        // Reach is measured from the last sample, gap and jump from the earliest one accepted so
        // far. With samples at 600, 900 and 1000 ms, the 300 ms gap is bridged by the normal limit
        // but ends a strict run at 900.
        if (lastTime - sample.timeMs > kRunReachMs || earliest.timeMs - sample.timeMs > gapMs ||
            std::abs(sample.semitones - earliest.semitones) > kRunJumpSemitones) {
            break;
        }
        run.prepend(sample);
    }
    return run;
}

// The limits themselves count as movement: 1.2 is a rise and -1.2 a fall, and only values strictly
// between them are level.
ObservedPitchEvent directionOf(double delta) {
    if (delta >= kShapeSemitones) {
        return ObservedPitchEvent::boundaryRise;
    }
    if (delta > -kShapeSemitones) {
        return ObservedPitchEvent::boundaryLevel;
    }
    return ObservedPitchEvent::boundaryFall;
}

// A direction that contradicts the expectation must hold on a tighter run that
// reaches past the sentence's last stressed phone.
bool contradictionConfirmed(const QList<PitchSample>& sorted, const QList<PhonemeAlignment>& alignments,
                            ExpectedPitchEvent expected, const SentenceSpan& span) {
    const QList<PitchSample> strict = finalRun(sorted, kStrictRunGapMs);
    if (strict.size() < kMinRunSamples) {
        return false;
    }
    const double delta = thirdsDelta(valuesOf(strict));
    // When a fall is expected, the tighter run must itself rise by at least 1.2 semitones;
    // otherwise it must fall by at least that much.
    if (expected == ExpectedPitchEvent::boundaryFall ? delta < kShapeSemitones : delta > -kShapeSemitones) {
        return false;
    }
    // Finds the latest-starting phone in the sentence that carries the primary stress mark U+02C8.
    // The span's end index is inclusive.
    const PhonemeAlignment* lastStressed = nullptr;
    for (const PhonemeAlignment& alignment : alignments) {
        if (alignment.wordIndex >= span.start && alignment.wordIndex <= span.end &&
            alignment.ipa.contains(QChar(0x02C8)) &&
            (lastStressed == nullptr || alignment.startMs > lastStressed->startMs)) {
            lastStressed = &alignment;
        }
    }
    // At least four samples must lie at or after the end of the stressed phone, so movement
    // belonging to the stress itself is not taken for the ending. Without a marked phone, the
    // strict run alone decides.
    if (lastStressed != nullptr) {
        const auto after = std::count_if(strict.begin(), strict.end(), [&](const PitchSample& s) {
            return s.timeMs >= lastStressed->endMs;
        });
        if (after < 4) {
            return false;
        }
    }
    return true;
}

// Scores each word by pitch excursion, loudness and length relative to the other candidates, and
// returns the winner's word index, not its position in the list.
std::optional<int> prominent(const QList<QPair<int, const WordEvidence*>>& candidates) {
    if (candidates.isEmpty()) {
        return std::nullopt;
    }
    const auto normalise = [](const QList<double>& values) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        QList<double> result;
        for (double value : values) {
            // Scales a feature to 0..1 across the candidates. If all values are equal, each gets
            // 0.5, which avoids dividing by zero and favours no word.
            result.append(*high > *low ? std::clamp((value - *low) / (*high - *low), 0.0, 1.0) : 0.5);
        }
        return result;
    };
    QList<double> excursion, loudness, length;
    for (const auto& [index, word] : candidates) {
        excursion.append(word->pitchExcursion());
        loudness.append(word->meanRms.value_or(0.0));
        length.append(word->endMs - word->startMs);
    }
    excursion = normalise(excursion);
    loudness = normalise(loudness);
    length = normalise(length);
    qsizetype best = 0;
    double bestScore = -1.0;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        // With excursions of 4 and 2 semitones, loudness of 0.1 and 0.2 and equal lengths, the
        // scores are 0.5 + 0 + 0.1 = 0.6 and 0 + 0.3 + 0.1 = 0.4, so the first word wins. On a tie
        // the earlier candidate stays.
        const double score = 0.5 * excursion.at(i) + 0.3 * loudness.at(i) + 0.2 * length.at(i);
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return candidates.at(best).first;
}
}  // namespace

double WordEvidence::pitchExcursion() const {
    if (semitoneValues.isEmpty()) {
        return 0.0;
    }
    const auto [low, high] = std::minmax_element(semitoneValues.begin(), semitoneValues.end());
    return *high - *low;
}

// Requires the highest value to stand at least 1.2 semitones above the medians of both the first
// and the last third. For 0, 1, 3, 1, 0 each third is one value and the peak clears both by 3.
// Fewer than five values are too few to judge.
bool WordEvidence::hasRiseFall() const {
    const qsizetype n = semitoneValues.size();
    if (n < 5) {
        return false;
    }
    const qsizetype k = std::max<qsizetype>(n / 3, 1);
    const double head = medianOf(semitoneValues.first(k));
    const double tail = medianOf(semitoneValues.mid(n - k));
    const double peak = *std::max_element(semitoneValues.begin(), semitoneValues.end());
    return peak - head >= kShapeSemitones && peak - tail >= kShapeSemitones;
}

QHash<int, WordEvidence> buildWordEvidence(const QList<PhonemeAlignment>& alignments,
                                           const QList<double>& f0Hz, int f0HopMs, const QList<double>& rms,
                                           int rmsHopMs, int tokenCount) {
    QHash<int, WordEvidence> evidence;
    for (const PhonemeAlignment& alignment : alignments) {
        // Alignments without a valid token or shorter than 1 ms are ignored, so a word that has no
        // others gets no entry at all.
        if (alignment.wordIndex < 0 || alignment.wordIndex >= tokenCount ||
            alignment.endMs - alignment.startMs < 1) {
            continue;
        }
        auto found = evidence.find(alignment.wordIndex);
        if (found == evidence.end()) {
            evidence.insert(alignment.wordIndex,
                            WordEvidence{alignment.startMs, alignment.endMs, {}, {}, 0, {}});
        } else {
            // Widening the span by minimum and maximum makes the result independent of the order
            // of the alignments.
            found->startMs = std::min(found->startMs, alignment.startMs);
            found->endMs = std::max(found->endMs, alignment.endMs);
        }
    }
    SemitoneContour semitones;
    if (!f0Hz.isEmpty()) {
        QList<double> cleaned = f0Hz;
        for (double& hz : cleaned) {
            hz = isVoicedF0(hz) ? hz : 0.0;
        }
        // The median comes from the whole take, so values from different words share one reference
        // and can be compared.
        semitones = semitoneContour(cleaned);
    }
    for (WordEvidence& word : evidence) {
        if (!semitones.isEmpty() && f0HopMs > 0) {
            const auto [first, last] = frameRange(word.startMs, word.endMs, f0HopMs, semitones.size());
            // Counts unvoiced frames as well, because this is the denominator for the sentence's
            // voiced coverage.
            word.frameCount = static_cast<int>(last - first);
            for (qsizetype i = first; i < last; ++i) {
                if (semitones.at(i)) {
                    word.samples.append({*semitones.at(i), static_cast<int>(f0HopMs * i)});
                    word.semitoneValues.append(*semitones.at(i));
                }
            }
        }
        if (!rms.isEmpty() && rmsHopMs > 0) {
            const auto [first, last] = frameRange(word.startMs, word.endMs, rmsHopMs, rms.size());
            double sum = 0.0;
            int count = 0;
            for (qsizetype i = first; i < last; ++i) {
                if (std::isfinite(rms.at(i)) && rms.at(i) >= 0.0) {
                    sum += rms.at(i);
                    ++count;
                }
            }
            // meanRms stays unset when no frame is usable, which differs from a measured loudness
            // of 0; the prominence score treats both as 0.
            if (count > 0) {
                word.meanRms = sum / count;
            }
        }
    }
    return evidence;
}

// Classifies the movement of the final voiced run, then checks the result against the expected
// event before returning it.
ObservedPitchEvent terminalEvent(const QList<const WordEvidence*>& entries,
                                 const QList<PhonemeAlignment>& alignments, ExpectedPitchEvent expected,
                                 const SentenceSpan& span) {
    QList<PitchSample> sorted;
    for (const WordEvidence* entry : entries) {
        sorted.append(entry->samples);
    }
    if (sorted.isEmpty()) {
        return ObservedPitchEvent::unavailable;
    }
    // finalRun needs ascending times, and the spans of neighbouring words may overlap. The stable
    // sort keeps samples with equal times in word order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PitchSample& a, const PitchSample& b) { return a.timeMs < b.timeMs; });
    const QList<PitchSample> run = finalRun(sorted, kRunGapMs);
    if (run.size() < kMinRunSamples) {
        return ObservedPitchEvent::unavailable;
    }
    const QList<double> runValues = valuesOf(run);
    ObservedPitchEvent result = directionOf(thirdsDelta(runValues));
    // A flat run can still end lower or higher than the speech before it. If its median is -3 and
    // the earlier samples' median is 0, the difference of -3 makes it a fall. Fewer than six
    // earlier samples leave it level.
    if (result == ObservedPitchEvent::boundaryLevel) {
        QList<double> earlier;
        for (const PitchSample& sample : sorted) {
            if (sample.timeMs < run.first().timeMs) {
                earlier.append(sample.semitones);
            }
        }
        if (earlier.size() >= kMinRunSamples) {
            result = directionOf(medianOf(runValues) - medianOf(earlier));
        }
    }
    // Only a rise against an expected fall, or the reverse, is a contradiction; a level ending
    // passes through unchanged.
    const bool contradicts =
        (expected == ExpectedPitchEvent::boundaryFall && result == ObservedPitchEvent::boundaryRise) ||
        (expected == ExpectedPitchEvent::boundaryRise && result == ObservedPitchEvent::boundaryFall);
    if (contradicts && !contradictionConfirmed(sorted, alignments, expected, span)) {
        return ObservedPitchEvent::unavailable;
    }
    return result;
}

// Combines the evidence of one sentence's words, from span.start through span.end inclusive. The
// entries point into the evidence hash, which must stay unchanged while they are in use.
SentenceProsodyObservation observeSentence(const SentenceSpan& span, const QHash<int, WordEvidence>& evidence,
                                           const QList<PhonemeAlignment>& alignments,
                                           const QStringList& words, ExpectedPitchEvent expected) {
    SentenceProsodyObservation observation;
    QList<QPair<int, const WordEvidence*>> entries;
    for (int i = span.start; i <= span.end; ++i) {
        const auto found = evidence.constFind(i);
        if (found != evidence.cend()) {
            entries.append({i, &found.value()});
        }
    }
    // With no aligned word there is nothing to measure, and the observation keeps its default
    // values.
    if (entries.isEmpty()) {
        return observation;
    }
    const int wordCount = span.end - span.start + 1;
    // The word count includes unaligned words, so four aligned words out of five give 0.8.
    observation.alignmentCoverage = double(entries.size()) / std::max(wordCount, 1);
    QList<double> values;
    int frames = 0;
    QList<const WordEvidence*> evidenceOnly;
    QList<QPair<int, const WordEvidence*>> candidates;
    for (const auto& entry : entries) {
        values.append(entry.second->semitoneValues);
        frames += entry.second->frameCount;
        evidenceOnly.append(entry.second);
        // Words without voiced samples cannot be prominent, though they still count towards
        // coverage, pauses and duration.
        if (!entry.second->samples.isEmpty()) {
            candidates.append(entry);
        }
    }
    observation.voicedCoverage = double(values.size()) / std::max(frames, 1);
    observation.pitchRangeSemitones = robustRangeOf(values);
    const std::optional<int> prominentIndex = prominent(candidates);
    observation.terminalEvent = terminalEvent(evidenceOnly, alignments, expected, span);
    if (prominentIndex) {
        observation.prominentWordIndex = prominentIndex;
        observation.prominentWord = words.value(*prominentIndex);
        observation.prominentWordHasRiseFall = evidence.value(*prominentIndex).hasRiseFall();
    }
    int start = entries.first().second->startMs;
    int end = entries.first().second->endMs;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const WordEvidence* word = entries.at(i).second;
        // Entries are in word order, which need not be time order, so the sentence's limits are
        // searched for rather than taken from the first and last word.
        start = std::min(start, word->startMs);
        end = std::max(end, word->endMs);
        if (i > 0) {
            // Overlapping words count as a gap of 0. An unaligned word between two aligned ones
            // has no entry, so its time is included in the pause.
            const int gap = std::max(word->startMs - entries.at(i - 1).second->endMs, 0);
            observation.internalPauseMs += gap;
            observation.longestInternalPauseMs = std::max(observation.longestInternalPauseMs, gap);
        }
    }
    observation.durationMs = std::max(end - start, 1);
    // Speech rate uses the full duration and phone rate the time without pauses. Six words and 20
    // phones in 3000 ms with 500 ms of pauses give 120 words per minute and 8 phones per second.
    // The minimum of 1 keeps the divisor above 0.
    const int articulationMs = std::max(observation.durationMs - observation.internalPauseMs, 1);
    observation.speechRateWpm = wordCount * 60000.0 / observation.durationMs;
    // Applies the same 1 ms minimum as buildWordEvidence, so phones ignored there do not raise the
    // rate here.
    const auto phones = std::count_if(alignments.begin(), alignments.end(), [&](const PhonemeAlignment& a) {
        return a.wordIndex >= span.start && a.wordIndex <= span.end && a.endMs - a.startMs >= 1;
    });
    observation.alignedPhonesPerSecond = double(phones) * 1000.0 / articulationMs;
    // A rise and fall on the prominent word takes precedence over the ending in observedEvent,
    // while terminalEvent still holds the ending itself.
    observation.observedEvent = observation.prominentWordHasRiseFall.value_or(false)
                                    ? ObservedPitchEvent::nuclearRiseFall
                                    : observation.terminalEvent;
    return observation;
}

}  // namespace tarvello::app::sentence_prosody
