#pragma once

// The page a placement diagnostic ends on: the overall score, the sounds to work on and the
// sounds already good, and a button that starts practising the sounds to work on.

#include "data/prosody/records/live_result.hpp"
#include "engine/scoring/diagnostic.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "screens/capture/screen/drill_routing.hpp"
#include "util/core/notifier.hpp"

#include <QFuture>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class AppLocalizations;
class ErrorLibrary;
class SettingsStore;
class TvButton;

// "Overall 78/100", or the engine's empty answer when no sound was scored.
QString diagnosticOverallText(const AppLocalizations& t, const DiagnosticResult& result);
// "/θ/ · 62"
QString diagnosticChipLabel(const DiagnosticSoundResult& sound);
// The chip's fill: the verdict fill of the sound's score under the language's thresholds for the
// tolerance; none for a sound without samples (the theme's highest container colour then).
std::optional<QRgb> diagnosticChipFill(const DiagnosticSoundResult& sound, const QString& language,
                                       FeedbackTolerance tolerance);
// The IPA symbols handed to the practice of the focus sounds, in inventory order.
QStringList diagnosticFocusSymbols(const DiagnosticResult& result);

class DiagnosticResultScreen final : public QScrollArea {
  public:
    struct Config {
        DiagnosticResult result;
        std::function<void(const QStringList& sounds)> onPracticeFocus;
        // The feedback tolerance colours the chips; balanced without a store.
        SettingsStore* settings = nullptr;
    };
    explicit DiagnosticResultScreen(Config config, QWidget* parent = nullptr);

    TvButton* practiceButton() const { return practice_; }
    // The chip labels of the "Focus sounds" and the "Good sounds" cards, in order.
    QStringList focusChipLabels() const;
    QStringList goodChipLabels() const;

  private:
    void rebuild();
    Config config_;
    QWidget* page_ = nullptr;
    TvButton* practice_ = nullptr;
    Subscription toleranceSub_;
};

// What the capture screen needs to open the diagnostic result of a saved take.
struct DiagnosticRouting {
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    SettingsStore* settings = nullptr;
    // The screen the page is built under (for its texts and theme); gone: nothing is shown.
    QPointer<QWidget> context;
    // Shows the page (inside the shell, under the capture destination); false: nowhere to show it.
    std::function<bool(QWidget* page)> show;
    // Starts the drill of the focus sounds in the language.
    std::function<void(const QStringList& sounds, const QString& language)> practice;
};

// The thresholds a diagnostic take is judged by: the language's good and near scores for the
// tolerance, one sample being enough.
DiagnosticThresholds diagnosticThresholdsFor(const QString& language, FeedbackTolerance tolerance);

// Saves the take's per-sound result as the learner's sound mastery (the library closed afterwards,
// also on failure) and shows the result page. Answers whether the page was shown; a failed save
// fails the future so the caller can open the take detail instead.
QFuture<bool> openDiagnosticResult(const DiagnosticRouting& routing, const QString& language,
                                   const QList<PhonemeAlignment>& alignments);

// The capture screen's diagnostic hook inside the shell: the page is pushed above `screen` under the
// capture destination, and its practice drills through the drill routing `drill` gives then.
std::function<QFuture<bool>(const QString& language, const StitchedResult& result)> shellDiagnosticOpener(
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary, SettingsStore* settings,
    std::function<QWidget*()> screen, std::function<DrillRouting()> drill);

// The drill of the focus sounds: the language's drill content, then the drill on the first sound.
// Nothing happens for no sounds or once `context` is gone; a failed load opens nothing.
void startDiagnosticPractice(const QStringList& sounds, const QString& language, const DrillRouting& routing,
                             QObject* context);

}  // namespace tarvello::app
