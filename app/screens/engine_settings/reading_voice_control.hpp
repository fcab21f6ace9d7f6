#pragma once

// The reading voice: a choice between the device's system voice and the practice
// language's enhanced (downloaded) voice, stored in the settings, with the faces of who
// will read under it. Choosing the enhanced voice asks how it may be downloaded and hands
// the download to the enhanced-voice coordinator; declining keeps the system voice.

#include <QFuture>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "services/models/enhanced_voice.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class SettingsStore;

// What the voice choice asks of the rest of the App. Unset hooks answer "no enhanced voice".
struct ReadingVoiceServices {
    // Whether the practice language has an enhanced voice on this device.
    std::function<QFuture<bool>(const QString& locale)> supportsEnhancedVoice;
    // The network policy the learner allows for the download, or none when they declined.
    std::function<QFuture<std::optional<EnhancedVoiceNetworkPolicy>>(QWidget* context, const QString& locale)>
        chooseDownloadPolicy;
    // Hands the choice to the background acquisition; unset: nothing to hand over.
    std::function<QFuture<void>(EnhancedVoiceNetworkPolicy policy)> reconcile;
    // Whether the enhanced voice of the language is on disk: the note says who reads meanwhile.
    EnhancedVoiceOnDisk voiceOnDisk;

    // Over the process's enhanced-voice coordinator (a fresh model manager without one) and
    // the download prompt.
    static ReadingVoiceServices live();
};

// The model id stored with the enhanced mode: the route's neural backend, else "automatic".
QString enhancedReadingVoiceModelId(const QString& locale);

// Applies a choice ("system" or "enhanced") for the practice language; writes nothing
// when `context` goes away while the support check or the prompt is open.
QFuture<void> selectReadingVoice(SettingsStore& store, const ReadingVoiceServices& services, QWidget* context,
                                 const QString& value);

// The dropdown "reading-voice-dropdown" with its note and, for the enhanced voice, the cast.
class ReadingVoiceControl final : public QWidget {
  public:
    static constexpr int kMaxWidth = 340;
    ReadingVoiceControl(SettingsStore& store, ReadingVoiceServices services, QWidget* parent = nullptr);
    // "system" or "enhanced" as shown; "system" until the support check answers.
    QString shownEntry() const { return shown_; }
    std::optional<bool> supported() const { return supported_; }
    void choose(const QString& value);

  private:
    void rebuild();
    SettingsStore& store_;
    ReadingVoiceServices services_;
    std::optional<bool> supported_;
    QString shown_ = QStringLiteral("system");
    int generation_ = 0;
    std::vector<Subscription> subs_;
};

// The faces of the enhanced voice of a language ("enhanced-voice-cast"); empty for a
// system route or voices without a face.
class EnhancedVoiceCast final : public QWidget {
  public:
    explicit EnhancedVoiceCast(const QString& locale, QWidget* parent = nullptr);
    // The tooltips of the faces in order.
    QStringList faceNames() const { return names_; }

  private:
    QStringList names_;
};

// The voice row's control: the fixed name "Tarvello Voice v1" without a store.
QWidget* makeReadingVoiceValue(SettingsStore* store, ReadingVoiceServices services, QWidget* parent);

}  // namespace tarvello::app
