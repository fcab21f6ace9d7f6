#pragma once
// What the capture screen's take view shows, read from the settings.

#include <QList>

#include <functional>

#include "data/display_modes/display_modes.hpp"

namespace tarvello::app {

class SettingsStore;

// What the capture screen's take view shows, read from the settings, with one change handler
// per item. A handler writes through the store's setter without waiting for it (its result,
// errors included, is dropped) and then calls `onChanged`.
struct TakeViewDisplay {
    double readingTextScale = 1.0;
    double reviewTextScale = 1.0;
    ReadingViewMode readingViewMode = ReadingViewMode::overlay;
    QList<ReadingViewMode> offeredReadingViewModes{ReadingViewMode::overlay, ReadingViewMode::sideBySide};
    bool transcriptSoundsOn = true;
    TranscriptPhoneticType phoneticType = TranscriptPhoneticType::ipa;
    bool stressAccentsEnabled = true;
    FeedbackTolerance feedbackTolerance = FeedbackTolerance::balanced;

    std::function<void(double)> onReadingTextScaleChanged;
    std::function<void(double)> onReviewTextScaleChanged;
    std::function<void(ReadingViewMode)> onReadingViewModeChanged;
    std::function<void(bool)> onTranscriptSoundsChanged;
    std::function<void(TranscriptPhoneticType)> onPhoneticTypeChanged;
    std::function<void(bool)> onStressAccentsChanged;
    std::function<void(FeedbackTolerance)> onFeedbackToleranceChanged;
    // The store behind the controls that bind to it directly; none without one.
    SettingsStore* settings = nullptr;

    static TakeViewDisplay fromSettings(SettingsStore& store, std::function<void()> onChanged = {});
};

}  // namespace tarvello::app
