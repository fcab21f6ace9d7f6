// A sheet of the small controls several screens share (avatars and identity lines, the segment
// switch, an empty state, status pills, trend glyphs, labelled toggles, the docked wave strip and
// the waveform view button, pitch steps), light and dark, wide and narrow, into
// <build>/gallery/library; and the trend glyph's keyed tilde.

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/library/pitch_step_line.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/take_review/waveform_compare.hpp"
#include "widgets/together/social_avatar.hpp"
#include "widgets/together/together_controls.hpp"
#include "widgets/word_coach/pattern_trend_arrow.hpp"

namespace tarvello::app {
namespace {

SocialPerson person(const char* name, const char* handle, const char* colour, const char* emoji = nullptr) {
    SocialPerson p;
    p.displayName = QString::fromUtf8(name);
    if (handle) p.handle = QString::fromUtf8(handle);
    p.avatarColor = QString::fromLatin1(colour);
    if (emoji) p.avatarEmoji = QString::fromUtf8(emoji);
    return p;
}

PitchAccentEntry word(const char* kana, const char* pattern, int accent) {
    PitchAccentEntry e;
    e.kana = QString::fromUtf8(kana);
    e.particle = QString::fromUtf8("が");
    e.pattern = QString::fromLatin1(pattern);
    e.accentMora = accent;
    return e;
}

class Sheet : public QWidget {
  public:
    Sheet(int width, tokens::Brightness b)
        : scopes_(
              this, AppLocale::fromTag(u"en"),
              {.mode = b == tokens::Brightness::dark ? tokens::ThemeMode::dark : tokens::ThemeMode::light}) {
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(width, 10);
        setAutoFillBackground(true);
    }
    void build() {
        QPalette bg = palette();
        bg.setColor(QPalette::Window, LibraryPalette::of(this).background);
        setPalette(bg);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        QList<QWidget*> boxes;
        const auto row = [&](QList<QWidget*> widgets) {
            auto* box = new QWidget(this);
            auto* flow = new FlowLayout(box, 16, 12, false);
            for (QWidget* w : widgets) {
                w->setParent(box);
                flow->addWidget(w);
            }
            column->addWidget(box);
            boxes.append(box);
        };
        row({new SocialAvatar(person("Ana", "ana", "teal"), 40),
             new SocialAvatar(person("  ", "ana", "rose"), 40),
             new SocialAvatar(person("", nullptr, "no-such-colour"), 40),
             new SocialAvatar(person("Kai", "kai", "sky", "🦊"), 40),
             new SocialIdentityLine(person("Ana Lima", "ana", "teal")),
             new SocialIdentityLine(person("", "kai", "sky"))});
        {
            auto* segments = new TogetherSegmentControl({.segments = {{"TogetherSegment.circle", "Circle"},
                                                                      {"TogetherSegment.invites", "Invites"},
                                                                      {"TogetherSegment.week", "This week"}},
                                                         .selected = 2});
            segments->setMinimumWidth(std::min(320, width() - 48));
            row({segments});
        }
        row({new TogetherEmptyState({.title = QStringLiteral("No friends yet"),
                                     .body = QStringLiteral("Invite someone to practise together.")})});
        row({new TogetherStatusPill(QStringLiteral("Live"), TogetherPillTone::neutral),
             new TogetherStatusPill(QStringLiteral("Accepted"), TogetherPillTone::positive),
             new TogetherStatusPill(QStringLiteral("Expired"), TogetherPillTone::muted)});
        row({new TrendGlyph(TrendDirection::improving, 0xFF16D488, 16),
             new TrendGlyph(TrendDirection::flat, 0xFFF0B429, 16),
             new TrendGlyph(TrendDirection::worsening, 0xFFFF5B5B, 16),
             new LabeledToggle({.value = true, .label = QStringLiteral("Word scores")}),
             new LabeledToggle({.value = false, .label = QStringLiteral("Accents")})});
        {
            auto* strip = new QLabel(QStringLiteral("▁▃▅▇▅▃▁▂▄▆▄▂▁"));
            auto* docked = new DockedWaveStrip(strip, [] {});
            docked->setMinimumWidth(std::min(360, width() - 48));
            row({docked,
                 makeWaveformViewSettingsButton({.pitchOnWaveform = WaveformViewSetting{true, [](bool) {}},
                                                 .detailed = WaveformViewSetting{std::nullopt, [](bool) {}}},
                                                nullptr, nullptr)});
        }
        row({new PitchStepLine(word("さかな", "heiban", 0)),
             new PitchStepLine(word("いのち", "atamadaka", 1)), new PitchStepLine(word("おとこ", "odaka", 3)),
             new PitchStepLine(word("たまご", "nakadaka", 2))});
        column->addStretch(1);
        // Each row is as tall as its wrapped controls at the sheet's width.
        for (QWidget* box : boxes) box->setMinimumHeight(box->layout()->heightForWidth(width() - 48));
        adjustSize();
        resize(width(), heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height());
    }

  private:
    AppScopes scopes_;
};

TEST(SharedControlsGallery, LightAndDarkWideAndNarrow) {
    for (auto b : {tokens::Brightness::light, tokens::Brightness::dark})
        for (int width : {800, 360}) {
            Sheet sheet(width, b);
            sheet.build();
            sheet.resize(width, std::max(sheet.height(), 320));
            sheet.show();
            QCoreApplication::processEvents();
            const QString folder = tokens::galleryDirFor(QStringLiteral("library"));
            QDir().mkpath(folder);
            const QString name = QStringLiteral("shared-controls-%1-%2")
                                     .arg(b == tokens::Brightness::dark ? "dark" : "light")
                                     .arg(width);
            EXPECT_TRUE(sheet.grab().save(folder + "/" + name + ".png")) << name.toStdString();
        }
}

// Worsening is the keyed tilde; the other directions are icons without that key.
TEST(SharedControls, OnlyTheWorseningTrendIsTheKeyedTilde) {
    struct Case {
        TrendDirection direction;
        bool zigzag;
    };
    for (const Case& c : {Case{TrendDirection::worsening, true}, Case{TrendDirection::improving, false},
                          Case{TrendDirection::flat, false}}) {
        TrendGlyph glyph(c.direction, 0xFFFF5B5B, 16);
        EXPECT_EQ(glyph.objectName() == QStringLiteral("trend-zigzag"), c.zigzag);
        EXPECT_EQ(glyph.size(), QSize(16, 16));
    }
}

}  // namespace
}  // namespace tarvello::app
