#pragma once
// The pitch editor: title, folder, tags and the text to rehearse, with a warning while the text
// looks like another language than the practice language and a question about it on saving.
// The dialog stays open until its save has succeeded, so a failed save loses nothing.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "screens/library/my_pitch_data.hpp"
#include "services/own_texts/pasted_passage.hpp"
#include "services/own_texts/take_titles.hpp"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tarvello::app {

class FlowLayout;
class PastedPassageStore;
class SettingsStore;
class TvDialogButton;
class TvDialogDropdown;

struct PitchEditResult {
    QString title;                  // trimmed, may be empty
    QString text;                   // trimmed, never empty
    std::optional<QString> folder;  // trimmed, never empty
    QStringList tags;               // at most 8
    bool operator==(const PitchEditResult&) const = default;
};

using PitchFolderAsk = std::function<QFuture<std::optional<QString>>(
    const QString& title, const QString& action, const QString& initialValue)>;

struct PitchEditorConfig {
    std::optional<PastedPassage> existing;
    QStringList folders;
    QString language;  // the workspace's target language
    PitchFolderAsk onCreateFolder;
    SettingsStore* settings = nullptr;
    // Stores the result; the dialog closes when it succeeds and shows the failure otherwise.
    std::function<QFuture<void>(const PitchEditResult&)> save;
};

class PitchEditorDialog final : public QWidget {
  public:
    PitchEditorDialog(PitchEditorConfig config, std::function<void(std::optional<PitchEditResult>)> close,
                      QWidget* parent = nullptr);

    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* textField() const { return text_; }
    QLineEdit* tagField() const { return tagInput_; }
    TvDialogDropdown* folderDropdown() const { return folderBox_; }
    const QStringList& tags() const { return tags_; }
    const std::optional<QString>& folder() const { return folder_; }
    const QStringList& folderChoices() const { return folders_; }
    QWidget* warningBox() const { return warning_; }
    QLabel* errorLabel() const { return error_; }
    TvDialogButton* saveButton() const { return save_; }

    void addTag();
    void removeTag(const QString& tag);
    void chooseFolder(const QString& value);
    // The save button's action.
    void submit();

  protected:
    void showEvent(QShowEvent*) override;

  private:
    void refreshLanguageWarning();
    void rebuildTags();
    void rebuildFolders();
    void setBusy(bool busy);
    void fitCard();
    void saveResult();

    PitchEditorConfig config_;
    std::function<void(std::optional<PitchEditResult>)> close_;
    QStringList folders_;
    std::optional<QString> folder_;
    QStringList tags_;
    QStringList carriedTags_;
    QLineEdit* title_;
    QPlainTextEdit* text_;
    QLineEdit* tagInput_;
    TvDialogDropdown* folderBox_;
    QWidget* tagChips_;
    FlowLayout* tagFlow_;
    QWidget* warning_;
    QLabel* warningText_;
    QLabel* error_;
    TvDialogButton* save_;
    bool busy_ = false;
};

QFuture<std::optional<PitchEditResult>> openPitchEditor(QWidget* over, PitchEditorConfig config);

// Turns an editor result into the stored pitch: a blank title named from the text, the text's
// sounds marked, the existing pitch's id, creation time, pin and archive kept.
struct PitchStoreRequest {
    PitchEditResult result;
    std::optional<PastedPassage> existing;
    QString language;
    PastedPassageStore* store = nullptr;
    TitleInvoker titleInvoker;
    std::function<QDateTime()> now;  // none: the local clock
};
QFuture<PastedPassage> storePitchEdit(const PitchStoreRequest& request);

}  // namespace tarvello::app
