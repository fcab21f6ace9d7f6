#pragma once

// The plan of a word practice session: how the words are chosen (coach, random, top errors or
// the learner's own pasted words) and how many; pasted words are cleaned up, counted, checked
// against the target's script and language, and reviewed before the start.

#include <QFuture>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "l10n/app_localizations.hpp"
#include "screens/word_practice/word_practice_selection.hpp"
#include "widgets/tv_icons.hpp"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace tarvello::app {

class PracticeChoiceChip;
class TvDialogButton;

enum class PracticeScript { latin, cyrillic };
QString practiceScriptLabel(const AppLocalizations& t, PracticeScript script);  // "Latin", "Cyrillic"
// The script a target's typed words should use; none when it is not checked.
std::optional<PracticeScript> expectedPracticeScript(const QString& languageTag);
// A warning when most letters of the words (at least 60 % of 3 or more) are of another script.
std::optional<QString> customPracticeScriptWarning(const AppLocalizations& t, const QString& languageTag,
                                                   const QStringList& words);
// The script warning, else a warning when the words' function words point at another language.
std::optional<QString> customPracticeLanguageWarning(const AppLocalizations& t, const QString& languageTag,
                                                     const QStringList& words);
// What the parser removed, one chip each; "No cleanup needed" when nothing.
QStringList customWordsCleanupLines(const AppLocalizations& t, const CustomPracticeWordsParseResult& parse);

enum class PracticePlanWarningTone { caution, error };

// One warning box: icon and bold text in the tone's colour on its soft fill.
class PracticePlanWarning final : public QWidget {
  public:
    PracticePlanWarning(TvIcon icon, PracticePlanWarningTone tone, const QString& text, QWidget* parent);
    PracticePlanWarningTone tone() const { return tone_; }
    QString text() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    TvIcon icon_;
    PracticePlanWarningTone tone_;
    QLabel* label_;
};

// The four modes: a segmented control from 480 wide, a wrap of chips below.
class WordPracticeModeSelector final : public QWidget {
  public:
    static constexpr int kSegmentedWidth = 480;
    WordPracticeModeSelector(int availableCount, WordPracticeMode selected,
                             std::function<void(WordPracticeMode)> onChanged, QWidget* parent);
    void setSelected(WordPracticeMode mode);
    bool isCompact() const { return compact_; }
    // The control of a mode in the current form.
    QAbstractButton* button(WordPracticeMode mode) const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    QWidget* segments_;
    QWidget* chips_;
    QList<QAbstractButton*> segmentButtons_, chipButtons_;
    bool compact_ = false;
};

class WordPracticePlanDialog final : public QWidget {
  public:
    using Close = std::function<void(std::optional<WordPracticePlan>)>;
    WordPracticePlanDialog(int availableCount, QString languageCode,
                           std::function<QFuture<bool>()> languageCheck, Close close,
                           QWidget* parent = nullptr);

    const QList<int>& presets() const { return presets_; }
    WordPracticeMode selectedMode() const { return mode_; }
    int selectedCount() const { return count_; }
    const CustomPracticeWordsParseResult& customWords() const { return customWords_; }
    bool reviewing() const { return reviewing_; }
    std::optional<bool> languageCheckAvailable() const { return languageCheck_; }
    bool canStart() const;
    QString languageWarning() const;

    void selectMode(WordPracticeMode mode);
    void selectCount(int count);
    void setText(const QString& text);
    void backToEditing();
    void start();
    void dismiss();

    QPlainTextEdit* input() const { return input_; }
    WordPracticeModeSelector* modeSelector() const { return selector_; }
    TvDialogButton* startButton() const { return start_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void textChanged();
    void refresh();
    void rebuildCounts();
    void rebuildEntryNotes();
    void rebuildReview();

    int available_;
    QString languageCode_;
    QList<int> presets_;
    WordPracticeMode mode_;
    int count_;
    CustomPracticeWordsParseResult customWords_;
    std::optional<bool> languageCheck_;
    bool reviewing_ = false;
    bool closed_ = false;
    Close close_;

    WordPracticeModeSelector* selector_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* counts_ = nullptr;
    QList<PracticeChoiceChip*> countChips_;
    QList<int> countValues_;
    QWidget* entry_ = nullptr;
    QPlainTextEdit* input_ = nullptr;
    QWidget* done_ = nullptr;
    QLabel* counter_ = nullptr;
    QVBoxLayout* entryNotes_ = nullptr;
    QWidget* review_ = nullptr;
    QVBoxLayout* reviewLayout_ = nullptr;
    TvDialogButton* edit_ = nullptr;
    TvDialogButton* start_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the dialog over `context`; none when the learner closes it.
QFuture<std::optional<WordPracticePlan>> pickPracticePlan(QWidget* context, const QString& targetLanguage,
                                                          std::function<QFuture<bool>()> languageCheck,
                                                          int largestCount);

}  // namespace tarvello::app
