#pragma once

#include <functional>

// What a waveform review is given: the take's segments, its duration, its envelope
// and pitch, the enums that choose the look, the key activators and the texts.
// Times are fractions of the clip (0 = start, 1 = end) unless a field says otherwise.

#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

namespace tarvello::viz {

using Micros = std::chrono::microseconds;

enum class PhoSegKind { ok, near, off, muted };

struct PhoSeg {
    QString label;
    double start = 0;
    double end = 0;
    PhoSegKind kind = PhoSegKind::muted;
    std::optional<QString> expected;
    std::optional<QString> word;
    bool wordStart = false;

    bool operator==(const PhoSeg&) const = default;

    // Stands in where no segment covers a bar.
    static PhoSeg filler() { return PhoSeg{QStringLiteral(" "), 0, 1, PhoSegKind::muted, {}, {}, false}; }
    // An empty label or a single blank is never written.
    bool hasVisibleLabel() const { return !label.isEmpty() && label != QStringLiteral(" "); }
    // The expected phoneme worth writing under the label, if any.
    bool expectedDiffers() const { return expected && !expected->isEmpty() && *expected != label; }
};

// Abstract base of review sources.
struct WaveformSource {
    virtual ~WaveformSource() = default;
};

struct PhonemesSource : WaveformSource {
    std::vector<PhoSeg> segments;  // ascending start
    Micros duration{0};
    std::vector<double> envelope;  // empty: bars are synthesised from the segments
    std::vector<std::optional<double>> pitchSemitones;

    PhonemesSource() = default;
    PhonemesSource(std::vector<PhoSeg> segs, Micros dur, std::vector<double> env = {},
                   std::vector<std::optional<double>> pitch = {})
        : segments(std::move(segs)),
          duration(dur),
          envelope(std::move(env)),
          pitchSemitones(std::move(pitch)) {}
};

enum class ChromeDensity { micro, mini, standard, wide, automatic };
enum class WaveformPresentation { minimal, simple, detailed };

struct KeyActivator {
    int key = 0;  // Qt::Key
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
    bool operator==(const KeyActivator&) const = default;
};

enum class ShortcutSlot {
    playPause,
    stepLeft,
    stepRight,
    wordLeft,
    wordRight,
    zoomIn,
    zoomOut,
    zoomFit,
    toggleWords,
    togglePhonemes,
    toggleTarget,
    toggleLoop,
    clearSelection,
    speedDown,
    speedUp,
};
inline constexpr int kShortcutSlotCount = 15;

struct WaveformShortcutConfig {
    // Indexed by ShortcutSlot; an empty slot binds nothing.
    std::array<std::optional<KeyActivator>, kShortcutSlotCount> activators;

    std::optional<KeyActivator>& operator[](ShortcutSlot s) {
        return activators[static_cast<std::size_t>(s)];
    }
    const std::optional<KeyActivator>& operator[](ShortcutSlot s) const {
        return activators[static_cast<std::size_t>(s)];
    }
    bool has(ShortcutSlot s) const { return (*this)[s].has_value(); }
    bool operator==(const WaveformShortcutConfig&) const = default;

    static WaveformShortcutConfig defaults();
    static WaveformShortcutConfig playOnly();
};

// How the time axis writes an amount of seconds with a number of decimals ("5s", "5 s", "5秒"):
// the caller's formatter for its language, named by that language so two labels compare.
struct SecondsLabel {
    QString language;
    std::function<QString(double seconds, int decimals)> format;
    bool operator==(const SecondsLabel& o) const { return language == o.language; }
};

struct WaveformReviewLabels {
    // The play button's names for a screen reader, while stopped and while playing.
    QString playButton = QStringLiteral("Play");
    QString pauseButton = QStringLiteral("Pause");
    QString slowPlayTooltip = QStringLiteral("Play slowly");
    QString showCaption = QStringLiteral("SHOW");
    QString zoomCaption = QStringLiteral("ZOOM");
    QString wordsKey = QStringLiteral("W");
    QString phonemesKey = QStringLiteral("P");
    QString wordsChip = QStringLiteral("Words W");
    QString phonemesChip = QStringLiteral("Phonemes P");
    QString fitChip = QStringLiteral("Fit");
    QString fullChip = QStringLiteral("100%");
    QString zoomInHint = QStringLiteral("Zoom in (Z)");
    QString zoomOutHint = QStringLiteral("Zoom out (Shift+Z)");
    QString restartTooltip = QStringLiteral("Restart audio");
    QString cycleTooltip = QStringLiteral("Cycle playback");
    QString playPauseLine = QStringLiteral("Space play/pause");
    QString stepLine = QStringLiteral("←/→ step  Shift+←/Shift+→ word");
    QString zoomLine = QStringLiteral("Z/Shift+Z/0 zoom");
    QString toggleLine = QStringLiteral("W·P·T toggle");
    QString loopLine = QStringLiteral("L loop  Esc exit");
    QString speedLine = QStringLiteral(", / . speed");
    SecondsLabel seconds;
    bool operator==(const WaveformReviewLabels&) const = default;
};

struct FractionRange {
    double start = 0;
    double end = 1;
    bool operator==(const FractionRange&) const = default;
};

struct DurationRange {
    Micros start{0};
    Micros end{0};
    bool operator==(const DurationRange&) const = default;
};

}  // namespace tarvello::viz
