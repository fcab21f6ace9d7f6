#pragma once

// The flag beside a word's sounds that files a report when the learner thinks the word coach
// judged the word wrongly, and the form it opens: the sounds concerned, a reason, the
// learner's native and recorded languages and a comment. Sending saves the report in the
// offline feedback queue and, when signed in, starts the upload. The form's texts are English.

#include "engine/scoring/feedback_profile.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "services/account/signin/pronunciation_feedback_report.hpp"
#include "util/core/clock.hpp"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <set>

class QComboBox;
class QPlainTextEdit;

namespace tarvello::app {

class AuthController;
class PreferenceStore;
class SettingsStore;
class TvDialogButton;

// What a report reaches beyond its word: all optional.
struct FeedbackReportServices {
    const SettingsStore* settings = nullptr;
    AuthController* auth = nullptr;    // signed in: the upload starts after the save
    PreferenceStore* prefs = nullptr;  // the machine-wide preferences holding the queue
    QWidget* messageAnchor = nullptr;  // where the message bar shows; the form when none
    Clock* clock = nullptr;
};

// The phoneme object of `data.phonemes[index]`, keys in the report's order.
nlohmann::ordered_json feedbackPhonemePayload(const WordCoachData& data, int index,
                                              const FeedbackDisplayProfile& profile);
// The selected phonemes in ascending index order; indexes outside the word are skipped.
std::vector<nlohmann::ordered_json> feedbackSelectedSoundsPayload(const WordCoachData& data,
                                                                  const std::set<int>& selected,
                                                                  const FeedbackDisplayProfile& profile);
// The active model composition, or {"status": "unavailable"} when none is loaded.
nlohmann::ordered_json feedbackModelPayload();
// The diagnostic payload of a report.
nlohmann::ordered_json feedbackReportPayload(const WordCoachData& data, const FeedbackDisplayProfile& profile,
                                             const SettingsStore* settings, const QString& reportedNative,
                                             const QString& reportedRecorded);
// Every sound that did not match or whose mismatch is a known harmless one.
std::set<int> feedbackDefaultSelection(const WordCoachData& data, const FeedbackDisplayProfile& profile);
// "en", "ru", "fr", "es", "de", with `current` first when it is none of them.
QStringList feedbackNativeLanguageOptions(const QString& current);
// The practice languages in their order, with `current` first when it is none of them.
QStringList feedbackRecordedLanguageOptions(const QString& current);

struct PronunciationFeedbackReportFormConfig {
    WordCoachDataPtr data;
    FeedbackDisplayProfile profile;
    std::function<void()> onSent;  // after a successful save
    FeedbackReportServices services;
};

class PronunciationFeedbackReportForm final : public QWidget {
  public:
    explicit PronunciationFeedbackReportForm(PronunciationFeedbackReportFormConfig config,
                                             QWidget* parent = nullptr);
    // Another word resets the choices; a save under way keeps running.
    void setData(WordCoachDataPtr data);

    const std::set<int>& selected() const { return selected_; }
    void toggleSound(int index);
    bool sending() const { return sending_; }
    // The report the form would send now.
    PronunciationFeedbackReport buildReport() const;
    void send();

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void resetChoices();
    void rebuildSounds();
    void refreshSend();

    PronunciationFeedbackReportFormConfig config_;
    std::set<int> selected_;
    PronunciationFeedbackReason reason_ = PronunciationFeedbackReason::falsePositive;
    QString nativeLanguage_;
    QString recordedLanguage_;
    bool sending_ = false;
    QWidget* sounds_;
    QComboBox* reasonBox_;
    QComboBox* nativeBox_;
    QComboBox* recordedBox_;
    QPlainTextEdit* comment_;
    TvDialogButton* sendButton_;
};

struct PronunciationFeedbackReportButtonConfig {
    WordCoachDataPtr data;
    FeedbackDisplayProfile profile;
    bool compact = false;  // fixed 44 × 44
    FeedbackReportServices services;
};

class PronunciationFeedbackReportButton final : public QAbstractButton {
  public:
    explicit PronunciationFeedbackReportButton(PronunciationFeedbackReportButtonConfig config,
                                               QWidget* parent = nullptr);
    // Opens the modal report dialog and answers its window.
    QWidget* openReport();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    PronunciationFeedbackReportButtonConfig config_;
};

}  // namespace tarvello::app
