#pragma once

// The shelf of book covers: "Adaptive practice" (the finder, and the generator while
// generation is offered) and "Curated texts" (the card of the whole shelf, then the books by
// level), each a horizontally scrolling row whose cards shrink as a whole below 520 wide.
// What a tap opens is the caller's.

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

#include "screens/training_hub/training_hub_data.hpp"

class QLabel;
class QScrollArea;

namespace tarvello::app {

// One cover, drawn at 224 × 300 and scaled as a whole to its width.
class TextbookCard final : public QAbstractButton {
  public:
    struct Config {
        Textbook textbook;
        std::function<void()> onTap;  // none: the card is inert
        QString prefix;               // put before the subtitle
        QString footerLabel;          // replaces the computed footer
    };
    explicit TextbookCard(Config config, QWidget* parent = nullptr);
    void setCardWidth(int width);
    const Config& config() const { return config_; }
    QString subtitleLine() const;
    QString footerText() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

class TextbooksBlock final : public QWidget {
  public:
    struct Config {
        QList<Textbook> textbooks = textbookCatalog();
        std::function<void(const Textbook&)> onOpen;
        std::function<void()> onOpenCatalog;
        bool generationOffered = false;
    };
    explicit TextbooksBlock(Config config, QWidget* parent = nullptr);

    // The rows' scroll areas ("textbooks-row-adaptive", "textbooks-row-curated"); null when absent.
    QScrollArea* row(const QString& name) const;
    QList<TextbookCard*> cards(const QString& rowName) const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    QScrollArea* addRow(const QString& name, const QString& label, const QList<Textbook>& books);
    void relayoutRows();

    Config config_;
    QList<QScrollArea*> rows_;
};

// A still preview of a future learning program: ring, step dots, the lesson count and a note.
class ProgramPathSchematic final : public QWidget {
  public:
    ProgramPathSchematic(int done, int total, QWidget* parent = nullptr);
    int percent() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int done_, total_;
};

}  // namespace tarvello::app
