#pragma once

// The History destination: the learner's takes of the last 30 days, newest first, in pages of
// 20, with a search, a language filter and the day grouping, and the delete actions of one
// take and of one day. The list is read without the takes' analyses; only the shown page's
// analyses are read, and only its rows are built.

#include <QFuture>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/dao/error_library.hpp"
#include "widgets/take_history/history_list.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_summary/capture_timeline.hpp"

class QCheckBox;
class QComboBox;
class QToolButton;

namespace tarvello::app {

class TvSearchField;
class TvText;
class AppLocalizations;

struct HistoryScreenEnv {
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::function<void(const Capture&)> openCapture;
    // Asks the learner; none: the Cancel / Delete dialog over the screen's window.
    std::function<QFuture<bool>(const QString& title, const QString& body)> confirmDelete;
    // After a delete, what the learner was told ("Recording deleted.", ...) in a snack bar.
    std::function<void(const QString& message)> notify;
    // None: the catalogue of the screen's localisation scope (English without one).
    const AppLocalizations* texts = nullptr;
    // The one player the screen shares with its side rail; none: the Qt Multimedia player.
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;
    QString currentLanguage = QStringLiteral("fr-FR");
    CaptureRowContext rows;
};

// The range text, the page text and the two page buttons under the list.
class HistoryPager final : public QWidget {
  public:
    explicit HistoryPager(QWidget* parent = nullptr);
    void setPage(const HistoryPage& page, std::function<void(int pageIndex)> onPage);

  private:
    QLabel* range_;
    QLabel* count_;
    QToolButton* previous_;
    QToolButton* next_;
    std::function<void(int)> onPage_;
    int pageIndex_ = 0;
};

// The delete confirmation of the history screens: the danger-toned dialog with `title`,
// `body`, a Cancel (false) and a Delete (true) button. Closing it otherwise answers false.
QFuture<bool> confirmHistoryDelete(QWidget* over, const QString& title, const QString& body);

class HistoryScreen final : public QWidget {
  public:
    explicit HistoryScreen(HistoryScreenEnv env, QWidget* parent = nullptr);
    ~HistoryScreen() override;

    void reload();
    // The list and its shown page's analyses are read.
    bool isLoaded() const { return list_ != nullptr; }
    const HistoryView& view() const { return view_; }
    void setView(const HistoryView& view);
    const HistoryList* list() const { return list_.get(); }
    // The take the list marks and the side rail shows.
    const std::optional<Capture>& selected() const { return selected_; }

    // What the rows' delete buttons call: ask, delete, tell and reload.
    void deleteCapture(const Capture& capture);
    void deleteDay(const QDateTime& day, const std::vector<Capture>& takes);

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuildPage();
    // Reads the analyses of the page's takes `light`, then shows the page.
    void readPage(std::vector<Capture> light);
    // The page's takes read with their analyses, and what each row shows of its analysis.
    struct PageRead {
        std::map<std::int64_t, Capture> takes;
        std::map<std::int64_t, std::shared_ptr<const CaptureRowSummary>> summaries;
    };
    // Reads the takes `light` on `library` (closing it), works out their rows' summaries off the UI
    // thread, and hands both to `done` on the UI thread.
    void readPageFrom(const std::shared_ptr<ErrorLibrary>& library, std::vector<Capture> light,
                      std::function<void(PageRead)> done, std::function<void(const std::exception&)> failed);
    void rebuildRail();
    void retranslate();
    // Stops the shared player before a delete touches the take's audio.
    QFuture<void> stopPlayer();
    void withLibrary(std::function<QFuture<void>(const std::shared_ptr<ErrorLibrary>&)> work);
    const AppLocalizations* texts() const;
    // The rows' context: the environment's, with the shell's settings and the stored-take reader
    // where it gives none, so a row shows the score its take's review shows.
    CaptureRowContext rowContext() const;
    void tell(const QString& message);
    QFuture<bool> confirm(const QString& title, const QString& body);
    std::optional<QString> failure_;
    std::int64_t seenRevision_ = 0;
    Subscription revisionSub_;
    QLabel* title_ = nullptr;
    TvText* subtitle_ = nullptr;
    QWidget* railHost_ = nullptr;
    std::optional<std::int64_t> railFor_;
    bool railShown_ = false;
    std::unique_ptr<HistoryAudioPlayer> player_;
    HistoryScreenEnv env_;
    HistoryView view_;
    bool showDays_ = true;
    std::optional<Capture> selected_;
    std::shared_ptr<const HistoryList> list_;
    // The takes of the pages read so far with their analyses, by id; a load starts it afresh.
    std::map<std::int64_t, Capture> analysed_;
    std::map<std::int64_t, std::shared_ptr<const CaptureRowSummary>> summaries_;
    int generation_ = 0;
    int pageRead_ = 0;
    TvSearchField* search_;
    QComboBox* languageFilter_;
    QCheckBox* showDaysSwitch_;
    QLabel* status_;
    CaptureTimeline* timeline_;
    // Above the timeline, in its scroll: the week chart of every take of the week in view.
    QVBoxLayout* listBody_ = nullptr;
    QPointer<QWidget> weekChart_;
    HistoryPager* pager_;
};

}  // namespace tarvello::app
