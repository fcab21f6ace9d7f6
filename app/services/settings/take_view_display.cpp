#include "services/settings/take_view_display.hpp"

#include "services/settings/settings_store.hpp"

namespace tarvello::app {
namespace {

// The setter's future is dropped: the take view never waits for the disk or the database.
template <typename V, typename Setter>
std::function<void(V)> handler(SettingsStore& store, Setter setter, std::function<void()> onChanged) {
    return [&store, setter, onChanged](V value) {
        (store.*setter)(value);
        if (onChanged) onChanged();
    };
}

}  // namespace

TakeViewDisplay TakeViewDisplay::fromSettings(SettingsStore& store, std::function<void()> onChanged) {
    TakeViewDisplay d;
    d.readingTextScale = store.readingTextScale.value();
    d.reviewTextScale = store.reviewTextScale.value();
    d.readingViewMode = store.readingViewMode.value();
    d.transcriptSoundsOn = store.transcriptSoundsOn.value();
    d.phoneticType = store.transcriptPhoneticType.value();
    d.stressAccentsEnabled = store.stressAccentsEnabled.value();
    d.feedbackTolerance = store.feedbackTolerance.value();
    d.settings = &store;
    d.onReadingTextScaleChanged = handler<double>(store, &SettingsStore::setReadingTextScale, onChanged);
    d.onReviewTextScaleChanged = handler<double>(store, &SettingsStore::setReviewTextScale, onChanged);
    d.onReadingViewModeChanged =
        handler<ReadingViewMode>(store, &SettingsStore::setReadingViewMode, onChanged);
    d.onTranscriptSoundsChanged = handler<bool>(store, &SettingsStore::setTranscriptSoundsOn, onChanged);
    d.onPhoneticTypeChanged =
        handler<TranscriptPhoneticType>(store, &SettingsStore::setTranscriptPhoneticType, onChanged);
    d.onStressAccentsChanged = handler<bool>(store, &SettingsStore::setStressAccentsEnabled, onChanged);
    d.onFeedbackToleranceChanged =
        handler<FeedbackTolerance>(store, &SettingsStore::setFeedbackTolerance, onChanged);
    return d;
}

}  // namespace tarvello::app
