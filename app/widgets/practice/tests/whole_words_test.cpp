// Painted labels that do not fit a phone-width box keep their words whole: each control below
// is painted into a device that records the texts it draws, and a text cut short ends with the
// last word that fitted, never with the front of a word ("Aufwär…", "Сегодняшняя трениро…").
#include "practice_fixture.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/sound_charts/chart_cell.hpp"
#include "widgets/together/together_controls.hpp"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>

#include <functional>
#include <memory>

namespace tarvello::app {
namespace {

using namespace practice_testing;

// Records the text of every drawTextItem a painter sends it; draws nothing.
class TextRecordingEngine final : public QPaintEngine {
  public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

class TextRecorder final : public QPaintDevice {
  public:
    explicit TextRecorder(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    QStringList texts() const { return engine_.texts; }

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    QSize size_;
    mutable TextRecordingEngine engine_;
};

// The texts `widget` paints at its present size.
QStringList paintedTexts(QWidget* widget) {
    TextRecorder recorder(widget->size());
    widget->render(&recorder, {}, {}, QWidget::DrawChildren);
    return recorder.texts();
}

// Whether `shown`, a painting of `full`, is whole or cut after a whole word.
bool cutAtAWord(const QString& shown, const QString& full) {
    const QChar ellipsis(0x2026);
    if (!shown.endsWith(ellipsis)) return true;
    const QString kept = shown.chopped(1).trimmed();
    if (kept.isEmpty() || !full.startsWith(kept, Qt::CaseInsensitive)) return false;
    return kept.size() == full.size() || !full[kept.size()].isLetterOrNumber();
}

TEST(WholeWords, ALabelCutAtPhoneWidthEndsWithAWholeWord) {
    const QString german = QStringLiteral("Aufnahme starten und Satz vorlesen");
    const QString russian = QStringLiteral("Сегодняшняя тренировка произношения");
    struct Case {
        const char* what;
        QString full;
        int width;
        std::function<QWidget*(const QString&)> make;
    };
    const Case cases[] = {
        {"the record button", german, 170,
         [](const QString& label) {
             return new PracticeRecordButton({.onPressed = [] {}, .label = label, .compact = true});
         }},
        {"a segment of the Together switch", russian, 358,
         [](const QString& label) {
             return new TogetherSegmentControl(
                 {.segments = {{"TogetherSegment.week", label}, {"TogetherSegment.invites", label}}});
         }},
        {"a sound chart cell", german, 124,
         [](const QString& label) {
             ChartCell::Look look;
             look.label = label;
             look.labelFont = tokens::tvTheme().text.labelLarge.font();
             look.secondLine = label;
             look.secondFont = tokens::tvTheme().text.bodySmall.font();
             return new ChartCell(look);
         }},
    };
    PracticeWindow window({390, 400});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* widget = window.add(c.make(c.full));
        widget->setFixedWidth(c.width);
        flushEvents();
        const QStringList texts = paintedTexts(widget);
        bool cut = false;
        for (const QString& text : texts) {
            if (!c.full.contains(text.chopped(text.endsWith(QChar(0x2026)) ? 1 : 0).trimmed(),
                                 Qt::CaseInsensitive))
                continue;  // another text of the control
            cut = cut || text != c.full;
            EXPECT_TRUE(cutAtAWord(text, c.full)) << text.toStdString();
        }
        EXPECT_TRUE(cut) << "the label fits: the case shows nothing";
        delete widget;
    }
}

}  // namespace
}  // namespace tarvello::app
