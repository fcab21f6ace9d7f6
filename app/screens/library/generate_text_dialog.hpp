#pragma once

// A fresh practice passage from the on-device model for a level, length and optional topic,
// optionally around the learner's recurring error words; saved through the shelf's callback
// and handed back for reading. Where the model is not eligible a panel says why instead.

#include <QFuture>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "engine/coaching/llm_provider.hpp"
#include "screens/library/shelf_dialogs.hpp"
#include "services/exercises/content_helpers.hpp"
#include "services/own_texts/practice_text_generation.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;
class TvDialogButton;
class AppLocalizations;

class GenerateTextDialog final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kShownErrorChips = 8;

    struct Config {
        std::shared_ptr<PracticeTextGenerator> generator;
        QString languageCode;
        QStringList errorWords;
        std::function<QFuture<Script>(const QString& title, const QString& text)> save;
        QString level;
        SettingsStore* settings = nullptr;  // none: the coaching setting counts as off
        // The model's eligibility, asked once; none: not eligible.
        std::function<QFuture<LlmEligibility>()> probe;
        // Opens the coach panel of the settings (the dialog closes itself first).
        std::function<void()> openSettings;
        // The passage's title; none: titleForGeneratedPracticeText.
        std::function<QFuture<QString>(const PracticeTextGenerationRequest&, const QString&)> title;
    };
    GenerateTextDialog(Config config, ShelfDialogClose close, QWidget* parent = nullptr);

    const QString& level() const { return level_; }
    PracticeLength length() const { return length_; }
    bool generating() const { return generating_; }
    bool formShown() const { return form_ != nullptr; }
    // The request the Generate button sends now.
    PracticeTextGenerationRequest request() const;
    void generate();

  private:
    void showBody();
    void updateActions();
    const AppLocalizations& texts() const;

    Config config_;
    ShelfDialogClose close_;
    QString level_;
    PracticeLength length_ = PracticeLength::thirtySec;
    bool includeErrors_ = true;
    bool generating_ = false;
    std::optional<LlmEligibility> eligibility_;
    QWidget* body_;
    QVBoxLayout* bodyLayout_;
    QWidget* form_ = nullptr;
    QLineEdit* topic_ = nullptr;
    TvDialogButton* cancel_;
    TvDialogButton* primary_;
};

QFuture<std::optional<Script>> openGenerateTextDialog(QWidget* over, GenerateTextDialog::Config config);

}  // namespace tarvello::app
