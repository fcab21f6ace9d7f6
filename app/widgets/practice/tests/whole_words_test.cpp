// Painted labels that do not fit a phone-width box keep their words whole: each control below
// is painted into a device that records the texts it draws, and a text cut short ends with the
// last word that fitted, never with the front of a word ("Aufwär…", "Сегодняшняя трениро…").
#include "practice_fixture.hpp"
#include "testsupport/paint/painted_texts.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/sound_charts/chart_cell.hpp"
#include "widgets/together/together_controls.hpp"

#include <functional>
#include <memory>

namespace tarvello::app {
namespace {

using namespace practice_testing;
using tarvello::testsupport::cutAtAWord;
using tarvello::testsupport::paintedTexts;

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
