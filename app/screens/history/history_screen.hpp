#pragma once

// The History destination: the learner's takes of the last 30 days, newest first, in pages of
// 20, with a search, a language filter and the day grouping, and the delete actions of one
// take and of one day. Only the shown page's rows are built.

#include <QFuture>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "engine/dao/error_library.hpp"
#include "widgets/take_history/history_list.hpp"
#include "widgets/take_summary/capture_timeline.hpp"

class QCheckBox;
class QComboBox;
class QToolButton;

namespace tarvello::app {

class TvSearchField;
class AppLocalizations;

struct HistoryScreenEnv {
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::function<void(const Capture&)> openCapture;
    // Asks the learner; none: nothing is deleted.
    std::function<QFuture<bool>(const QString& title, const QString& body)> confirmDelete;
    // After a delete: what to tell the learner ("Recording deleted.", ...).
    std::function<void(const QString& message)> notify;
    const AppLocalizations* texts = nullptr;  // none: the English texts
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

class HistoryScreen final : public QWidget {
  public:
    explicit HistoryScreen(HistoryScreenEnv env, QWidget* parent = nullptr);

    void reload();
    bool isLoaded() const { return list_ != nullptr; }
    const HistoryView& view() const { return view_; }
    void setView(const HistoryView& view);
    const HistoryList* list() const { return list_.get(); }

    // What the rows' delete buttons call: ask, delete, tell and reload.
    void deleteCapture(const Capture& capture);
    void deleteDay(const QDateTime& day, const std::vector<Capture>& takes);

  private:
    void rebuildPage();
    void withLibrary(std::function<QFuture<void>(const std::shared_ptr<ErrorLibrary>&)> work);

    HistoryScreenEnv env_;
    HistoryView view_;
    bool showDays_ = true;
    std::optional<Capture> selected_;
    std::unique_ptr<HistoryList> list_;
    int generation_ = 0;
    TvSearchField* search_;
    QComboBox* languageFilter_;
    QCheckBox* showDaysSwitch_;
    QLabel* status_;
    CaptureTimeline* timeline_;
    HistoryPager* pager_;
};

}  // namespace tarvello::app
