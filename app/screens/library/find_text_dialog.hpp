#pragma once

// Finding a short public-domain or openly licensed excerpt: source chips, a query with a
// length, Search and "Surprise me", the merged proposals with Import and then Open. The finder
// searches and cuts; the shelf's callback stores the import. Remembers the sources and the
// length under global preference keys.

#include <QFuture>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/library/shelf_dialogs.hpp"
#include "services/exercises/content_helpers.hpp"
#include "services/own_texts/text_finder.hpp"

class QComboBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tarvello::app {

class PreferenceStore;
class TvSearchField;
class TvDialogButton;
class AppLocalizations;

class FindTextDialog final : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kSourcesKey = "findText.sources";
    static constexpr const char* kLengthKey = "findText.length";

    struct Config {
        std::shared_ptr<TextFinder> finder;
        QString languageCode;
        PreferenceStore* prefs = nullptr;  // none: nothing remembered
        std::function<QFuture<Script>(const TextFinderImport&)> importText;
    };
    FindTextDialog(Config config, ShelfDialogClose close, QWidget* parent = nullptr);

    // The finder's sources that serve the dialog's language (or every language).
    QList<TextFinderSource> availableSources() const;
    const QStringList& selectedSources() const { return selected_; }
    PracticeLength length() const { return length_; }
    void toggleSource(const QString& id, bool selected);
    void setLength(PracticeLength length);
    void search(bool surprise = false);
    void importProposal(const TextFinderProposal& proposal);
    static QString proposalKey(const TextFinderProposal& proposal);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    enum class Phase { none, searching, failed, done };
    // The query row in one line, or stacked for a phone-width dialog.
    enum class QueryRow { oneLine, stacked, stackedButtons };
    void placeQueryRow(QueryRow mode);
    QueryRow queryRowFor(int width) const;
    void loadPrefs();
    void savePrefs();
    void rebuildSources();
    void rebuildResults();
    const AppLocalizations& texts() const;

    Config config_;
    ShelfDialogClose close_;
    QStringList selected_;
    PracticeLength length_ = PracticeLength::thirtySec;
    Phase phase_ = Phase::none;
    int searchGeneration_ = 0;
    QList<TextFinderProposal> proposals_;
    std::optional<QString> importing_;
    QMap<QString, Script> imported_;
    QSet<QString> failed_;

    QWidget* sourceRow_;
    QLabel* description_;
    TvSearchField* query_;
    QComboBox* lengthBox_;
    TvDialogButton* searchButton_;
    TvDialogButton* surpriseButton_;
    QGridLayout* queryRow_;
    std::optional<QueryRow> queryMode_;
    QWidget* results_;
    QVBoxLayout* resultsLayout_;
};

// Opens the dialog over `over`'s window: the script of the text the learner opened, or none.
QFuture<std::optional<Script>> openFindTextDialog(QWidget* over, FindTextDialog::Config config);

}  // namespace tarvello::app
