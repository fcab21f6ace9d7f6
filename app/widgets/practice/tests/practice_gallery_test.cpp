// Renders every state of the practice controls, light and dark, narrow and wide, into
// <build>/gallery/practice/<name>-<theme>-<width>.png.
#include "practice_fixture.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/practice_mic_indicator.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/spoken_prompt.hpp"

#include "tv_design_tokens/gallery_stage.hpp"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tarvello::app {
namespace {

using tokens::Brightness;
using Phase = PracticeRecordPhase;

class Stage final : public tokens::GalleryStage {
  public:
    Stage(Brightness b, int width) : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

struct Entry {
    const char* name;
    std::function<void(Stage&, FakeClock&)> build;
};

QLabel* caption(const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text));
    QFont f(tokens::kFamilyMono);
    f.setPixelSize(11);
    l->setFont(f);
    return l;
}

void addRow(Stage& s, const char* what, QWidget* w) {
    s.layout_->addWidget(caption(what));
    s.layout_->addWidget(w);
}

PracticeRecordControls* controls(FakeClock& clock, Phase phase, bool withNext, bool isLast = false,
                                 bool showRetry = false) {
    PracticeRecordControls::Config c;
    c.phase = phase;
    c.onRecord = [] {};
    c.onStop = [] {};
    if (withNext) c.onNext = [] {};
    c.isLast = isLast;
    c.showRetry = showRetry;
    return new PracticeRecordControls(c, clock);
}

std::vector<Entry> entries(practice_testing::PracticeAccount& account) {
    return {
        {"record-controls",
         [](Stage& s, FakeClock& clock) {
             addRow(s, "prompt", controls(clock, Phase::prompt, false));
             addRow(s, "prompt, with next", controls(clock, Phase::prompt, true));
             addRow(s, "prompt, last item", controls(clock, Phase::prompt, true, true));
             addRow(s, "starting (after 300 ms)", controls(clock, Phase::starting, true));
             addRow(s, "recording", controls(clock, Phase::recording, true));
             addRow(s, "analyzing", controls(clock, Phase::analyzing, true));
             addRow(s, "result", controls(clock, Phase::result, true));
             addRow(s, "result, last item", controls(clock, Phase::result, true, true));
             addRow(s, "error, skip and retry", controls(clock, Phase::error, true, false, true));
             addRow(s, "disabled record", new PracticeRecordButton({{}, QStringLiteral("Record"), false}));
         }},
        {"mic-indicator",
         [&account](Stage& s, FakeClock&) {
             const struct {
                 const char* what;
                 MicInputStatusSnapshot status;
             } states[] = {
                 {"system default", {}},
                 {"opened AirPods",
                  {MicInputStatus::ok, QStringLiteral("AirPods Pro"), std::nullopt,
                   QStringLiteral("AirPods Pro")}},
                 {"a long device name",
                  {MicInputStatus::ok,
                   QStringLiteral("Focusrite Scarlett 2i2 USB Audio Interface, analog input 1")}},
                 {"permission denied", {MicInputStatus::permissionDenied}},
             };
             for (const auto& st : states) {
                 // The indicator follows the one live status: each state is pictured as
                 // it draws itself while that status holds.
                 setMicInputStatus(st.status);
                 PracticeMicIndicator indicator(*account.store, {}, &s);
                 indicator.resize(indicator.sizeHint());
                 auto* picture = new QLabel;
                 picture->setPixmap(indicator.grab());
                 addRow(s, st.what, picture);
             }
         }},
        {"hear-it",
         [](Stage& s, FakeClock&) {
             QPixmap face(20, 20);
             face.fill(Qt::transparent);
             {
                 QPainter p(&face);
                 p.setRenderHint(QPainter::Antialiasing);
                 p.setPen(Qt::NoPen);
                 p.setBrush(QColor::fromRgba(0xFFF0B429));
                 p.drawEllipse(QRectF(0, 0, 20, 20));
             }
             auto* avatar = new QLabel;
             avatar->setPixmap(face);
             const struct {
                 const char* what;
                 HearItButton::Config config;
             } buttons[] = {
                 {"modifier", {.label = QStringLiteral("Hear it"), .onPressed = [] {}}},
                 {"primary",
                  {.label = QStringLiteral("Play example"),
                   .onPressed = [] {},
                   .emphasis = HearItEmphasis::primary}},
                 {"playing", {.label = QStringLiteral("Hear it"), .onPressed = [] {}, .playing = true}},
                 {"loading", {.label = QStringLiteral("Hear it"), .onPressed = [] {}, .loading = true}},
                 {"disabled", {.label = QStringLiteral("Hear it")}},
                 {"with a speaker",
                  {.label = QStringLiteral("Mila says it"), .onPressed = [] {}, .speakerAvatar = avatar}},
             };
             for (const auto& b : buttons) {
                 auto* holder = new QWidget;
                 auto* row = new QHBoxLayout(holder);
                 row->setContentsMargins(20, 20, 20, 20);
                 row->addWidget(HearItButton::withHalo(new HearItButton(b.config)));
                 row->addStretch(1);
                 addRow(s, b.what, holder);
             }
             auto* icons = new QWidget;
             auto* row = new QHBoxLayout(icons);
             row->setContentsMargins(20, 20, 20, 20);
             row->setSpacing(24);
             row->addWidget(HearItIconButton::withHalo(
                 new HearItIconButton({.label = QStringLiteral("Play slowly"),
                                       .onPressed = [] { return QtFuture::makeReadyFuture(); }})));
             row->addWidget(HearItIconButton::withHalo(
                 new HearItIconButton({.label = QStringLiteral("Play yours"),
                                       .onPressed = [] { return QtFuture::makeReadyFuture(); },
                                       .playing = true,
                                       .icon = TvIcon::play})));
             row->addWidget(HearItButton::withHalo(
                 new CallbackHearItButton({.label = QStringLiteral("Hear it"),
                                           .onPressed = [] { return QtFuture::makeReadyFuture(); },
                                           .emphasis = HearItEmphasis::primary})));
             row->addStretch(1);
             addRow(s, "icon, icon playing, callback", icons);
         }},
        {"spoken-prompt",
         [&account](Stage& s, FakeClock&) {
             const PromptStyleFor style = [](double) {
                 QFont f(tokens::kFamilyGeist);
                 f.setWeight(QFont::DemiBold);
                 return f;
             };
             addRow(s, "one word",
                    new SpokenPrompt({.text = QStringLiteral("grenouille"), .styleFor = style}));
             addRow(s, "a sentence",
                    new SpokenPrompt(
                        {.text = QStringLiteral("Je voudrais un croissant et un café au lait, s'il vous "
                                                "plaît, avec un verre d'eau."),
                         .styleFor = style}));
             auto* toggles = new QWidget;
             auto* row = new QHBoxLayout(toggles);
             row->addWidget(new AutoplayMineToggle(account.store.get()));
             row->addWidget(new QLabel(QStringLiteral("Autoplay my take")));
             row->addStretch(1);
             addRow(s, "autoplay toggle", toggles);
         }},
    };
}

TEST(PracticeGallery, EveryControlStateLightAndDarkNarrowAndWide) {
    practice_testing::PracticeAccount account;
    const QString dir = tokens::galleryDirFor(QStringLiteral("practice"));
    QDir().mkpath(dir);
    for (const Entry& e : entries(account)) {
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            for (const int width : {360, 900}) {
                FakeClock clock;
                Stage stage(b, width);
                e.build(stage, clock);
                stage.resize(width, std::max(60, stage.layout_->totalHeightForWidth(width)));
                stage.show();
                practice_testing::flushEvents();
                clock.advance(400);  // the starting line shows
                stage.resize(width, std::max(60, stage.layout_->totalHeightForWidth(width)));
                practice_testing::flushEvents();
                if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
                const QString path = QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                                            .arg(QString::fromLatin1(e.name))
                                                            .arg(b == Brightness::dark ? "dark" : "light")
                                                            .arg(width));
                EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
            }
        }
    }
    setMicInputStatus({});
}

}  // namespace
}  // namespace tarvello::app
