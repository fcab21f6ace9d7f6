#pragma once

// A sentence as one quoted, wrapping line of words, each word with its own colour and weight,
// optionally on a rounded tint with an underline: the drill's target sentence and its live
// transcript. Laid out anew for every width; only the words are measured.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace tarvello::app {

struct DrillWordRun {
    QString text;
    QColor color;
    int weight = 700;
    std::optional<QColor> tint;       // a rounded box behind the word
    std::optional<QColor> underline;  // a rule under the word
    double underlineWidth = 2;
    bool operator==(const DrillWordRun&) const = default;
};

class DrillWordLine final : public QWidget {
  public:
    struct Config {
        QList<DrillWordRun> words;
        QColor quoteColor;
        QString family;
        double pixelSize = 26;
        bool operator==(const Config&) const = default;
    };
    explicit DrillWordLine(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    // The box of word i at `width`, quotes excluded; for tests and the painter.
    QList<QRectF> wordBoxes(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, heightForWidth(200)}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QFont fontFor(int weight) const;
    struct Placed {
        QRectF box;
        double quoteBefore = 0;  // width of an opening quote drawn before the word
    };
    QList<Placed> place(int width, double* height) const;
    bool sameLayout(const Config& other) const;

    Config config_;
    // The last layout: colours change on every tick of a live take, the words' boxes seldom.
    mutable int cachedWidth_ = -1;
    mutable QList<Placed> cached_;
    mutable double cachedHeight_ = 0;
};

}  // namespace tarvello::app
