#pragma once
// The sound practice tests' world: a French learner of English with a real settings store and
// learner database, a window laid out as the App's root with a shell navigator, and the reference
// audio stand-ins (a synthesizer answering with a short tone, a player that records its calls).

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "screens/home/tests/shell_fixture.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

namespace tarvello::app::sound_practice_test {

using session_testing::settled;
using session_testing::spinUntil;

struct FrenchLearner : testing::StoreAccount {
    int opens = 0;
    FrenchLearner() {
        store->l1Language.set(QStringLiteral("fr"));
        store->l2Language.set(QStringLiteral("en-US"));
    }
    ErrorLibraryOpener opener() {
        return [this] {
            ++opens;
            return ErrorLibrary::open(account, NotationServices{});
        };
    }
};

// The App's root as a test lays it out: scopes on the window, the shell navigator filling it.
class PracticeWindow final : public QWidget {
  public:
    explicit PracticeWindow(SettingsStore* settings, QSize size = {1280, 860},
                            tokens::Brightness b = tokens::Brightness::light)
        : scopes_(
              this, AppLocale::fromTag(u"en"),
              {.mode = b == tokens::Brightness::dark ? tokens::ThemeMode::dark : tokens::ThemeMode::light}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        auto env = std::make_shared<ShellEnv>();
        env->settings = settings;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new ShellNavigator(env, this);
        root = new QWidget;
        root->setObjectName("sound-practice-root");
        nav->setRoot(root);
        layout->addWidget(nav);
        resize(size);
        show();
        testing::settle();
    }
    // The top page once its fade ended.
    QWidget* top() {
        spinUntil([this] { return !nav->fade() || nav->fade()->state() != QAbstractAnimation::Running; },
                  2000);
        return nav->topPage();
    }
    template <typename W>
    W* shown(const QString& name) const {
        for (QWidget* w : findChildren<QWidget*>(name))
            if (w->isVisible()) return dynamic_cast<W*>(w);
        return nullptr;
    }
    void saveGallery(const QString& name) {
        const QString folder = tokens::galleryDirFor(QStringLiteral("sound_practice"));
        QDir().mkpath(folder);
        test_wait::waitForRest();
        grab().save(folder + "/" + name + ".png");
    }

    ShellNavigator* nav = nullptr;
    QWidget* root = nullptr;
    // The window's catalogue and theme, to show a screen in another interface language.
    AppScopes& scopes() { return scopes_; }

  private:
    AppScopes scopes_;
};

// A synthesizer whose every render is the same short tone.
struct ToneSynth {
    QTemporaryDir dir;
    QString wav;
    std::shared_ptr<testing_support::FakeSynthesisTransport> transport =
        std::make_shared<testing_support::FakeSynthesisTransport>();
    CaptureLog log;
    std::shared_ptr<NativeSynthesizer> synth;
    explicit ToneSynth(int ms = 4000) {
        wav = testing::writeFile(dir.filePath("word.wav"), testing::toneWav(100, ms - 200, 100));
        transport->autoReply = [this, ms](const SynthesizeRequest&) {
            SynthesizeResponse r;
            r.wavPath = wav;
            r.durationMs = ms;
            return r;
        };
        synth = std::make_shared<NativeSynthesizer>(transport, log);
    }
};

}  // namespace tarvello::app::sound_practice_test
