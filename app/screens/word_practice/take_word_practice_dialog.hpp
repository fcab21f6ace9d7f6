#pragma once

// The dialog in which the learner ticks the words of a reviewed take to train: the take's
// candidates worst first, the first ten ticked, quick choices for the top 5, 10 or 15 and all,
// each row with what was expected and heard and a badge of its verdict.

#include <QFuture>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include "engine/dao/error_aggregates.hpp"
#include "screens/history/take_practice_words.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace tarvello::app {

class TvDialogButton;
class TvText;

// The word a candidate is practised as: spelt as in the take, with its IPAs, its count in the
// take and the take's time.
WordAggregate practiceAggregateOf(const ReviewTakePracticeCandidate& candidate);

// The verdict of a candidate as a pill in the colour of its rank.
class ReviewTakeRankBadge final : public QWidget {
  public:
    explicit ReviewTakeRankBadge(const ReviewTakePracticeCandidate& candidate, QWidget* parent = nullptr);
    // #7A1D18, #6B4400, the theme's muted text, #0A3A2A for ranks 0 to 3 (lighter on a dark theme).
    QRgb colour() const;
    const QString& label() const { return label_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int rank_;
    QString label_;
};

class ReviewTakeWordPracticeDialog final : public QWidget {
  public:
    using Close = std::function<void(std::optional<QList<WordAggregate>>)>;
    static constexpr int kDefaultCount = 10;

    ReviewTakeWordPracticeDialog(ReviewTakePracticeWords words, Close close, QWidget* parent = nullptr);

    // The keys of the first `n` candidates (all of them when `n` exceeds their number).
    QSet<QString> topKeys(int n) const;
    void selectTop(int n);
    void toggle(const QString& key, bool selected = false);
    // Closes with the ticked candidates' words in rank order.
    void start();
    void dismiss();
    const QSet<QString>& selected() const { return selected_; }
    // "expected /…/ · heard /…/ (decoder uncertain) · 3 times", or the verdict label.
    static QString candidateSubtitle(const AppLocalizations& t, const ReviewTakePracticeCandidate& candidate,
                                     const QString& languageCode);

  private:
    void refresh();

    ReviewTakePracticeWords words_;
    Close close_;
    QSet<QString> selected_;
    QList<QAbstractButton*> chips_;  // "Top n" chips, then "All"
    QList<int> chipCounts_;
    QList<QAbstractButton*> rows_;
    TvText* status_ = nullptr;
    TvDialogButton* start_ = nullptr;
    bool closed_ = false;
};

// The dialog over `context` for the take's words; an empty list at once without candidates,
// none when the learner closes it.
QFuture<std::optional<QList<WordAggregate>>> showReviewTakeWordPracticeDialog(
    QWidget* context, const ReviewTakePracticeWords& words);

}  // namespace tarvello::app
