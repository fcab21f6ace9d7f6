// The Together screen's shared controls: the avatar's glyph and colour, the segment switch's
// keys and taps, and the status pill's tone colours.

#include <gtest/gtest.h>

#include <QTest>

#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/together/social_avatar.hpp"
#include "widgets/together/together_controls.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

// The glyph is tried in order: emoji, then the first letter of the name, then that of the handle,
// then a dot.
TEST(SocialAvatarGlyph, EmojiElseInitialAndUnknownColoursAreIndigo) {
    struct Case {
        SocialPerson person;
        QString glyph;
    };
    // A name of blanks counts as missing, so "ana" gives "A" in upper case. An emoji that is
    // present but empty counts as missing too, and "Bo" gives "B".
    const Case cases[] = {
        {{"ana", "  ", "teal", std::nullopt, {}}, "A"},
        {{std::nullopt, "", "teal", std::nullopt, {}}, QStringLiteral("·")},
        {{"ana", "Bo", "teal", QStringLiteral(""), {}}, "B"},
        {{"ana", "Bo", "teal", QStringLiteral("🦊"), {}}, QStringLiteral("🦊")},
    };
    for (const Case& c : cases) EXPECT_EQ(SocialAvatar(c.person, 32).glyph(), c.glyph);
    // An unknown colour name falls back to a fixed colour, while "lime" has one of its own.
    EXPECT_EQ(socialAvatarColor("mauve"), QColor(0x5B, 0x5B, 0xD6));
    EXPECT_EQ(socialAvatarColor("lime"), QColor(0x5E, 0x8B, 0x12));

    // With neither name nor handle the name text exists but is empty, and no handle text is built
    // at all.
    SocialIdentityLine nameless({std::nullopt, "", "indigo", std::nullopt, {}});
    EXPECT_EQ(nameless.nameText()->shownText(), "");
    EXPECT_EQ(nameless.handleText(), nullptr);
    // A lone handle stands in for the name without the at sign; the handle text below adds it.
    SocialIdentityLine handleOnly({"ana", "", "indigo", std::nullopt, {}});
    EXPECT_EQ(handleOnly.nameText()->shownText(), "ana");
    EXPECT_EQ(handleOnly.handleText()->shownText(), "@ana");
}

TEST(TogetherSegmentSwitch, EachTabCarriesItsKeyAndReportsTapsEvenWhenSelected) {
    QWidget root;
    // The theme scope goes on the root before the control is built under it.
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    QList<int> tapped;
    auto* control = new TogetherSegmentControl({.segments = {{"TogetherSegment.circle", "Circle"},
                                                             {"TogetherSegment.invites", "Invites"},
                                                             {"TogetherSegment.week", "This week"}},
                                                .selected = 0,
                                                .onChanged = [&tapped](int i) { tapped << i; }},
                                               &root);
    // No layout holds the control, so it gets its size by hand; the clicks below aim at the centre
    // of each tab.
    control->resize(360, control->sizeHint().height());
    root.resize(360, 60);
    root.show();
    // The first tap hits the tab that is already selected and the third repeats the second. Both
    // must be reported, hence 0, 2, 2, 1 and not just the changes.
    for (const char* key :
         {"together-segment-TogetherSegment.circle", "together-segment-TogetherSegment.week",
          "together-segment-TogetherSegment.week", "together-segment-TogetherSegment.invites"}) {
        QWidget* tab = control->findChild<QWidget*>(key);
        ASSERT_TRUE(tab) << key;
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    }
    EXPECT_EQ(tapped, QList<int>({0, 2, 2, 1}));
    // Equal widths.
    EXPECT_EQ(control->tab(0)->width(), control->tab(2)->width());
}

TEST(TogetherPill, ToneColours) {
    QWidget root;
    // A dark theme on the parent, compared with the dark scheme below, shows that the pill takes
    // its colours from the scope above it.
    tokens::TvThemeScope::install(&root, tokens::tvTheme(tokens::Brightness::dark));
    const auto& scheme = tokens::tvColorSchemeDark();
    // Each pill is a temporary that leaves the root again at the end of its statement, well before
    // the root is destroyed.
    EXPECT_EQ(TogetherStatusPill("Waiting", TogetherPillTone::neutral, &root).toneColor(),
              QColor::fromRgba(scheme.onSurface));
    EXPECT_EQ(TogetherStatusPill("Joined", TogetherPillTone::positive, &root).toneColor(),
              QColor::fromRgba(scheme.primary));
    EXPECT_EQ(TogetherStatusPill("Expired", TogetherPillTone::muted, &root).toneColor(),
              QColor::fromRgba(scheme.onSurfaceVariant));
}

}  // namespace
}  // namespace tarvello::app
