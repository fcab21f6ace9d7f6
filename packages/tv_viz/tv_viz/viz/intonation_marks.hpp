#pragma once

// A sentence's melody anchored on its words: a small mark above every word that
// tells how the voice moved on it, drawn by the learner's display mode. The marks
// lay a sentence out in wrapping rows; the word band draws the band of one word.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace tarvello::viz {

enum class IntonationDisplayMode {
    off,
    dots,
    stylized,
    pattern7,
    arrows,
    peak,
    contour,
    wave,
    continuous,
    hat
};

// A stored name; an unknown one gives `stylized`.
IntonationDisplayMode intonationDisplayModeFromWire(const QString& name);
QString intonationDisplayModeWire(IntonationDisplayMode mode);
bool isTextAnchored(IntonationDisplayMode mode);
// The modes that draw a dashed guide through the band's middle.
bool hasIntonationGuide(IntonationDisplayMode mode);

struct IntonationWordMark {
    QString word;
    std::optional<double> startSemitones;
    std::optional<double> endSemitones;
    std::optional<double> peakSemitones;
    std::optional<double> medianSemitones;
    double prominence = 0;
    bool isPeak = false;
    bool aligned = false;
    int sentenceIndex = 0;
    bool endsSentence = false;
    bool operator==(const IntonationWordMark&) const = default;
};

enum class IntonationMovement { rising, falling, level };

// Rising from +1.5 semitones on, falling from −1.5 down, level between.
IntonationMovement intonationMovement(double startSemitones, double endSemitones);
// The dot of a word: 2.6 for no prominence up to 7.2 for the most prominent.
double intonationDotRadius(double prominence);
// `pattern7` dots only the peak word and words of prominence 0.65 or more.
bool hasStressDot(const IntonationWordMark& mark);

struct IntonationMarkSlot {
    int index = 0;
    double x = 0;
    double width = 0;
    bool operator==(const IntonationMarkSlot&) const = default;
};

struct IntonationMarksLayout {
    std::vector<std::vector<IntonationMarkSlot>> rows;
    double rowHeight = 0;
    double height = 0;
};

// Greedy rows of words; an unusable maximum width counts as 320.
IntonationMarksLayout layoutIntonationMarks(const std::vector<double>& wordWidths, double bandHeight,
                                            double maxWidth, double gap, double textHeight);

// The points of the stylised melody line of one row, one run per stretch of words
// with pitch.
std::vector<std::vector<QPointF>> stylizedLineRuns(const std::vector<IntonationMarkSlot>& row,
                                                   const std::vector<IntonationWordMark>& marks,
                                                   const std::function<double(double)>& yOf);

void paintIntonationGuide(QPainter& painter, const QColor& color, double y, double width);
void paintIntonationSlots(QPainter& painter, const QColor& markColor, IntonationDisplayMode mode,
                          const std::vector<IntonationMarkSlot>& row,
                          const std::vector<IntonationWordMark>& marks,
                          const std::function<double(double)>& yOf, double bandBottom, double halfHeight,
                          double middle);

struct IntonationMarksConfig {
    std::vector<IntonationWordMark> marks;
    IntonationDisplayMode mode = IntonationDisplayMode::stylized;
    double semitoneRange = 14;
    double markHeight = 52;
    bool compact = false;
    bool operator==(const IntonationMarksConfig&) const = default;
};

class IntonationMarks final : public QWidget {
    Q_OBJECT
  public:
    explicit IntonationMarks(IntonationMarksConfig config, QWidget* parent = nullptr);
    void setConfig(IntonationMarksConfig config);
    IntonationMarksLayout layoutFor(double width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QFont wordFont(const IntonationWordMark& mark) const;
    double bandHeight() const;
    IntonationMarksConfig config_;
};

struct IntonationWordBandConfig {
    std::optional<IntonationWordMark> mark;
    IntonationDisplayMode mode = IntonationDisplayMode::stylized;
    double width = 0;
    double height = 0;
    double semitoneRange = 14;
    std::optional<QColor> color;
    bool operator==(const IntonationWordBandConfig&) const = default;
};

class IntonationWordBand final : public QWidget {
    Q_OBJECT
  public:
    explicit IntonationWordBand(IntonationWordBandConfig config, QWidget* parent = nullptr);
    // What the band shows: nothing, the missing-pitch dash or the mark.
    enum class Content { empty, missingPitch, mark };
    Content content() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    IntonationWordBandConfig config_;
};

}  // namespace tarvello::viz
