#pragma once

// A short message at the bottom of a window ("Recording deleted.", "Recording started"):
// a dark rounded bar over the window's content that goes by itself. One per window; a
// new message replaces the one shown. It takes no input and hides nothing the learner
// must reach. UI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace tarvello::app {

class TvSnackBar final : public QWidget {
  public:
    // Shows `text` over the window of `anchor` for `ms` milliseconds and answers the bar
    // (null without an anchor).
    static TvSnackBar* show(QWidget* anchor, const QString& text, int ms = 4000);
    // Hides the bar of the anchor's window, if one shows.
    static void hideIn(QWidget* anchor);
    // The bar shown over the anchor's window, if any.
    static TvSnackBar* shownIn(QWidget* anchor);

    QString text() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit TvSnackBar(QWidget* window);
    void present(const QString& text, int ms);
    void place();

    QLabel* label_;
    QTimer* timer_;
};

}  // namespace tarvello::app
