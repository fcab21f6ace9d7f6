#include "widgets/settings/segmented.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/settings/transcript_sound_control.hpp"
#include "widgets/tv_text.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

// A control that would like w × h but takes what it is given.
class Control final : public QWidget {
  public:
    Control(int w, int h) : hint_(w, h) {}
    QSize sizeHint() const override { return hint_; }

  private:
    QSize hint_;
};

QWidget* fixedControl(int w, int h) {
    return new Control(w, h);
}

// A window of `width` holding one card with one row.
struct CardWindow {
    QWidget window;
    SetRow* row;
    SetCard* card;
    explicit CardWindow(int width) {
        window.resize(width, 600);
        auto* col = new QVBoxLayout(&window);
        row = new SetRow({.label = QStringLiteral("Theme")}, fixedControl(100, 30));
        card = new SetCard({.title = QStringLiteral("Look")}, {row});
        col->addWidget(card);
        window.show();
        QCoreApplication::processEvents();
    }
};

TEST(SetCardAndRow, SpacingFollowsTheWindowClassAt599And600) {
    for (const auto& [width, cardPad, rowPad] : {std::tuple{599, 16, 8}, std::tuple{600, 20, 12}}) {
        SCOPED_TRACE(width);
        CardWindow w(width);
        EXPECT_EQ(w.card->padding(), cardPad);
        EXPECT_EQ(w.card->card()->config().padding, QMargins(cardPad, cardPad, cardPad, cardPad));
        EXPECT_EQ(w.row->verticalPadding(), rowPad);
    }
}

TEST(SetCardAndRow, FollowAWindowThatIsResized) {
    CardWindow w(700);
    EXPECT_EQ(w.card->card()->config().padding.left(), 20);
    w.window.resize(500, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.card->card()->config().padding.left(), 16);
    EXPECT_EQ(w.row->verticalPadding(), 8);
    EXPECT_EQ(w.row->control()->y(), 8);  // the taller of the two starts at the padding
}

TEST(SetRow, StacksBelow400AndSitsSideBySideFrom400) {
    QWidget window;
    window.resize(900, 600);
    auto* row = new SetRow({.label = QStringLiteral("Interface language")}, fixedControl(500, 30), &window);
    window.show();

    row->resize(399, row->heightForWidth(399));
    EXPECT_FALSE(row->sideBySide());
    EXPECT_GT(row->control()->y(), row->labelBlock()->y());
    EXPECT_EQ(row->control()->x(), 0);
    EXPECT_EQ(row->control()->width(), 399);  // stretched to the full width

    row->resize(400, row->heightForWidth(400));
    EXPECT_TRUE(row->sideBySide());
    EXPECT_EQ(row->control()->width(), 240);  // at most 60 % of the row
    EXPECT_EQ(row->control()->geometry().right(), 399);
    EXPECT_LT(row->labelBlock()->geometry().right(), row->control()->x() - 15);
}

// A control that may not grow as wide as its text would like (a note under a dropdown) is
// measured at the width it gets: its text paints every line it needs.
TEST(SetRow, AControlKeptNarrowerThanItsHintGetsTheHeightOfThatWidth) {
    QWidget window;
    window.resize(1200, 600);
    auto* control = new QWidget;
    auto* col = new QVBoxLayout(control);
    col->setContentsMargins(0, 0, 0, 0);
    auto* note = new TvText(
        {.text = QStringLiteral("Nutzt eine Stimme, die schon auf diesem Gerät ist, sofort."), .wrap = true});
    col->addWidget(note);
    control->setMaximumWidth(340);
    auto* row = new SetRow({.label = QStringLiteral("Lesestimme")}, control, &window);
    window.show();
    row->resize(1000, row->heightForWidth(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(control->width(), 340);
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_GT(note->heightForWidth(340), note->heightForWidth(480)) << "the text needs more lines at 340";
}

TEST(SetRow, HintIsBolderWithAHintColour) {
    SetRow none({.label = QStringLiteral("Microphone")}, fixedControl(50, 20));
    EXPECT_EQ(none.hint(), nullptr);
    SetRow plain({.label = QStringLiteral("Microphone"), .hint = QStringLiteral("USB")},
                 fixedControl(50, 20));
    SetRow flagged(
        {.label = QStringLiteral("Microphone"), .hint = QStringLiteral("not found"), .hintColor = 0xFFFF5B5B},
        fixedControl(50, 20));
    EXPECT_EQ(plain.hint()->config().style.weight, 400);
    EXPECT_EQ(flagged.hint()->config().style.weight, 600);
    EXPECT_EQ(flagged.hint()->currentColor().rgba(), 0xFFFF5B5Bu);
    EXPECT_EQ(flagged.hint()->config().style.size, 11);
}

enum class Tolerance { strict, balanced, relaxed };

std::vector<SegmentedOption<Tolerance>> toleranceOptions() {
    return {{Tolerance::strict, QStringLiteral("Strict"), QStringLiteral("Every slip counts"),
             QStringLiteral("tip")},
            {Tolerance::balanced, QStringLiteral("Balanced"), std::nullopt, std::nullopt},
            {Tolerance::relaxed, QStringLiteral("Relaxed"), QStringLiteral(""), std::nullopt}};
}

// A switch or a choice box the row holds without a name of its own is named by the row's
// label, its hint the description; one the owner named keeps its name, and one the owner builds
// again later is named when it arrives.
TEST(SetRow, NamesItsUnnamedControlsByItsLabel) {
    QWidget window;
    window.resize(600, 400);
    auto* col = new QVBoxLayout(&window);
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    auto* toggle = new QCheckBox;
    auto* named = new QComboBox;
    named->setAccessibleName(QStringLiteral("Microphone"));
    auto* labelled = new QPushButton(QStringLiteral("Open"));
    line->addWidget(toggle);
    line->addWidget(named);
    line->addWidget(labelled);
    col->addWidget(new SetRow(
        {.label = QStringLiteral("Live highlight"), .hint = QStringLiteral("Follows the take")}, holder));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(toggle->accessibleName(), "Live highlight");
    EXPECT_EQ(toggle->accessibleDescription(), "Follows the take");
    EXPECT_EQ(named->accessibleName(), "Microphone");
    EXPECT_EQ(labelled->accessibleName(), "");  // a screen reader says its text
    auto* later = new QComboBox;
    line->addWidget(later);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the holder's, then the row's relayout
    EXPECT_EQ(later->accessibleName(), "Live highlight");
}

TEST(Segmented, LayoutChoiceAndSelection) {
    struct Row {
        bool vertical, wrap;
        SegmentedView::Layout layout;
    };
    const Row rows[] = {{false, false, SegmentedView::Layout::row},
                        {false, true, SegmentedView::Layout::wrap},
                        {true, false, SegmentedView::Layout::column},
                        {true, true, SegmentedView::Layout::column}};
    for (const Row& r : rows) {
        Segmented<Tolerance> s({.options = toleranceOptions(),
                                .value = Tolerance::balanced,
                                .wrap = r.wrap,
                                .vertical = r.vertical});
        EXPECT_EQ(s.layoutKind(), r.layout);
    }
    Segmented<Tolerance> s({.options = toleranceOptions(), .value = Tolerance::balanced, .detailed = true});
    ASSERT_EQ(s.segmentCount(), 3);
    EXPECT_FALSE(s.segment(0)->config().selected);
    EXPECT_TRUE(s.segment(1)->config().selected);
    EXPECT_EQ(s.segment(0)->config().accessibilityLabel, QStringLiteral("Strict. Every slip counts"));
    EXPECT_EQ(s.segment(1)->config().accessibilityLabel, QStringLiteral("Balanced"));
    EXPECT_EQ(s.segment(0)->toolTip(), QStringLiteral("tip"));
    // An empty description is not shown.
    EXPECT_NE(childOfType<TvText>(s.segment(0), QStringLiteral("segment-description")), nullptr);
    EXPECT_EQ(childOfType<TvText>(s.segment(2), QStringLiteral("segment-description")), nullptr);

    Segmented<int> none({.options = {{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}}, .value = 3});
    EXPECT_FALSE(none.segment(0)->config().selected || none.segment(1)->config().selected);
}

TEST(Segmented, ASegmentIsAnnouncedAsSelectedAndAToggleAsToggled) {
    QWidget host;
    struct Case {
        SegmentedButtonChrome::Config config;
        bool selected, checkable, checked;
    };
    const Case cases[] = {
        {{.selected = true}, true, false, false},
        {{.selected = false}, false, false, false},
        {{.selected = true, .toggled = true}, false, true, true},  // a toggle that is on is not "selected"
        {{.selected = false, .toggled = false}, false, true, false},
    };
    for (const Case& c : cases) {
        auto* chrome = new SegmentedButtonChrome(c.config, new QWidget, &host);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chrome);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(bool(a->state().selected), c.selected);
        EXPECT_EQ(bool(a->state().checkable), c.checkable);
        EXPECT_EQ(bool(a->state().checked), c.checked);
        EXPECT_TRUE(chrome->toolTip().isEmpty());  // an empty tooltip gives none
    }
}

TEST(Segmented, TappingTheSelectedSegmentFiresAgain) {
    std::vector<Tolerance> changes;
    Segmented<Tolerance> s({.options = toleranceOptions(),
                            .value = Tolerance::balanced,
                            .onChanged = [&](const Tolerance& t) { changes.push_back(t); }});
    s.resize(s.sizeHint());
    s.show();
    QTest::mouseClick(s.segment(1), Qt::LeftButton);
    QTest::mouseClick(s.segment(1), Qt::LeftButton);
    QTest::mouseClick(s.segment(2), Qt::LeftButton);
    EXPECT_EQ(changes,
              (std::vector<Tolerance>{Tolerance::balanced, Tolerance::balanced, Tolerance::relaxed}));
}

TEST(Segmented, WrapBecomesColumnWhenNarrow) {
    Segmented<Tolerance> wide({.options = toleranceOptions(), .value = Tolerance::strict, .wrap = true});
    wide.resize(600, wide.heightForWidth(600));
    wide.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wide.segment(0)->y(), wide.segment(2)->y());  // one run
    const int narrow = wide.segment(0)->width() + 10;
    wide.resize(narrow, wide.heightForWidth(narrow));
    QCoreApplication::processEvents();
    // Each segment in its own run, 2 between runs.
    EXPECT_LT(wide.segment(0)->y(), wide.segment(1)->y());
    EXPECT_LT(wide.segment(1)->y(), wide.segment(2)->y());
    EXPECT_EQ(wide.segment(1)->y() - wide.segment(0)->geometry().bottom() - 1, 2);
    EXPECT_EQ(wide.segment(0)->x(), wide.segment(1)->x());
}

TEST(LabeledToggle, TapReportsTheNegatedValue) {
    std::vector<bool> values;
    LabeledToggle t({.value = true,
                     .onChanged = [&](bool v) { values.push_back(v); },
                     .label = QStringLiteral("Sounds"),
                     .tooltipOn = QStringLiteral("on"),
                     .tooltipOff = QStringLiteral("off")});
    t.resize(t.sizeHint());
    t.show();
    EXPECT_EQ(t.chrome()->toolTip(), QStringLiteral("on"));
    QTest::mouseClick(t.chrome(), Qt::LeftButton);
    EXPECT_EQ(values, std::vector<bool>{false});
}

TranscriptSoundTexts texts() {
    return {QStringLiteral("Sounds"),
            QStringLiteral("Sounds ON"),
            QStringLiteral("Sounds OFF"),
            QStringLiteral("IPA"),
            QStringLiteral("Transcript"),
            QStringLiteral("Show IPA symbols"),
            QStringLiteral("Show a rough transliteration in your language")};
}

TEST(TranscriptSoundControl, SoundsOffFadesAndFreezesTheNotationButNotTheSwitch) {
    for (const auto presentation :
         {TranscriptSoundControlPresentation::compact, TranscriptSoundControlPresentation::explanatory}) {
        SCOPED_TRACE(static_cast<int>(presentation));
        std::vector<TranscriptPhoneticType> types;
        std::vector<bool> sounds;
        QWidget window;
        window.resize(400, 400);
        auto* c = new TranscriptSoundControl(
            {.soundsOn = false,
             .onSoundsChanged = [&](bool v) { sounds.push_back(v); },
             .phoneticType = TranscriptPhoneticType::ipa,
             .onPhoneticTypeChanged = [&](TranscriptPhoneticType t) { types.push_back(t); },
             .presentation = presentation,
             .showToggle = true,
             .texts = texts()},
            &window);
        c->resize(380, 300);
        window.show();
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(c->notationOpacity(), 0.45);
        QWidget* target =
            presentation == TranscriptSoundControlPresentation::compact
                ? static_cast<QWidget*>(childOfType<SegmentedButtonChrome>(c, QStringLiteral("segment-1")))
                : c->findChild<QWidget*>(QStringLiteral("sounds-notation-transcript"));
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        if (auto* b = qobject_cast<QAbstractButton*>(target)) b->click();
        EXPECT_TRUE(types.empty());
        QTest::mouseClick(c->soundsSwitch()->chrome(), Qt::LeftButton);
        EXPECT_EQ(sounds, std::vector<bool>{true});
    }
}

TEST(TranscriptSoundControl, SoundsOnPicksTheNotation) {
    std::vector<TranscriptPhoneticType> types;
    QWidget window;
    window.resize(400, 400);
    auto* c = new TranscriptSoundControl(
        {.soundsOn = true,
         .phoneticType = TranscriptPhoneticType::ipa,
         .onPhoneticTypeChanged = [&](TranscriptPhoneticType t) { types.push_back(t); },
         .presentation = TranscriptSoundControlPresentation::explanatory,
         .showToggle = false,
         .texts = texts()},
        &window);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(c->soundsSwitch(), nullptr);
    EXPECT_DOUBLE_EQ(c->notationOpacity(), 1.0);
    QTest::mouseClick(c->findChild<QWidget*>(QStringLiteral("sounds-notation-transcript")), Qt::LeftButton);
    EXPECT_EQ(types, std::vector<TranscriptPhoneticType>{TranscriptPhoneticType::transcript});
    EXPECT_EQ(c->card()->width(), 264);
}

TEST(TranscriptSoundControl, ExplanatoryCardWidthByScreen) {
    EXPECT_EQ(TranscriptSoundControl::explanatoryCardWidth(200), 168);
    EXPECT_EQ(TranscriptSoundControl::explanatoryCardWidth(296), 264);
    EXPECT_EQ(TranscriptSoundControl::explanatoryCardWidth(1000), 264);
    EXPECT_EQ(TranscriptSoundControl::explanatoryCardWidth(20), 0);
}

}  // namespace
}  // namespace tarvello::app
