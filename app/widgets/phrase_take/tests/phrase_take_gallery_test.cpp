// Renders the phrase result clear, not quite and partly scored, light and dark, wide (900)
// and compact (420), into <build>/gallery/phrase_take/phrase-result-<take>-<theme>-<width>.png.
#include "phrase_result_fixture.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/gallery_stage.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using namespace phrase_testing;
using tokens::Brightness;

// A stage whose texts are fixed to English, so the words in the images do not depend on the
// machine's language. The scope is a member and is built after the base, when the stage is already
// a widget it can attach to.
class PhraseGalleryStage final : public tokens::GalleryStage {
  public:
    PhraseGalleryStage(Brightness b, int width)
        : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

TEST(PhraseTakeGallery, ResultClearNotQuiteAndPartlyScored) {
    const struct {
        const char* name;
        TakeKind kind;
    } takes[] = {{"clear", TakeKind::clear}, {"not-quite", TakeKind::notQuite}, {"partly", TakeKind::partly}};
    // Three takes, two themes and two widths give twelve images, each from a fresh stage that ends
    // with its pass and takes the result widget with it.
    for (const auto& take : takes)
        for (const Brightness b : {Brightness::light, Brightness::dark})
            for (const int width : {900, 420}) {
                PhraseGalleryStage stage(b, width);
                stage.layout_->addWidget(new PhraseTakeResult(phraseResult(phraseScore(take.kind)), &stage));
                stage.layout_->addStretch();
                stage.resize(width, 900);
                stage.show();
                // Events are pumped for the full 700 ms, so timers and animations started by show
                // can run before the picture is taken.
                QDeadlineTimer entrance(700);
                while (!entrance.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                // The stage grows from 900 to the height its content needs at this width, so a
                // long compact result is not cut off; the size hint covers a layout that gives no
                // height for a width.
                stage.resize(width, std::max(stage.layout_->totalHeightForWidth(width),
                                             stage.layout_->totalSizeHint().height()));
                // Lets the layout and repaint that follow the resize settle before the grab.
                for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
                const QString path = QDir(tokens::galleryDirFor(QStringLiteral("phrase_take")))
                                         .filePath(QStringLiteral("phrase-result-%1-%2-%3.png")
                                                       .arg(QString::fromLatin1(take.name),
                                                            b == Brightness::dark ? "dark" : "light")
                                                       .arg(width));
                // Saving a pixmap does not create missing folders, so the folder has to exist
                // first.
                QDir().mkpath(QFileInfo(path).absolutePath());
                EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
            }
}

}  // namespace
}  // namespace tarvello::app
