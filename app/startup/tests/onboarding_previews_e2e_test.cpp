// A new learner's first launch under Xvfb on a machine in German, and on one in English, light
// and dark: the built App walks onboarding to the film, the training and the own-text steps and
// shows each at 1600 and 390 wide. The pictures those steps show are the App's compiled-in
// pictures of its own screens in the interface language; the test side checks that none was
// missing, the size each was shown at, and that the steps read in the machine's language.
// Screenshots go to screenshots/onboarding_previews in the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;

// ---------------------------------------------------------------------------------------
// The launched side: the host with a driver.

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

bool enabledNamed(QWidget* root, const QString& name) {
    QWidget* w = visibleNamed(root, name);
    return w && w->isEnabled();
}

void click(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

constexpr int kWide = 1600, kNarrow = 390;

class PreviewDriver : public wholeapp::StepDriver {
  public:
    explicit PreviewDriver(QWidget* window) : StepDriver(window, QStringLiteral("onboarding-preview")) {
        resizeTo(kWide);
        steps_ = {card("welcome"), card("setup"), card("goal")};
        previewed("film", "first-run-film-poster-picture");
        steps_.append(card("scoring"));
        previewed("training", "onboarding-preview-picture");
        previewed("pitch", "onboarding-preview-picture");
        steps_.append({"voices", [this] { return stepShown("voices") != nullptr; }, [this] { finish({}); }});
    }

  protected:
    QJsonObject result() const override { return {{"pictures", pictures_}}; }

  private:
    QWidget* stepShown(const char* step) const {
        if (QLatin1String(step) == QLatin1String("film"))
            return visibleNamed(window_, "onboarding-film-step");
        return visibleNamed(window_, QStringLiteral("onboarding-step-") + QLatin1String(step));
    }
    void resizeTo(int width) { window_->resize(width, width == kWide ? 1000 : 844); }

    Step card(const char* step) {
        return {
            QString::fromLatin1(step),
            [this, step] { return stepShown(step) && enabledNamed(stepShown(step), "onboarding-primary"); },
            [this, step] { click(visibleNamed(stepShown(step), "onboarding-primary")); }};
    }

    // The step with its picture at both widths (wide, then narrow), kept, then on.
    void previewed(const char* step, const char* picture) {
        auto shownAt = [this, step, picture](int width) {
            return [this, step, picture, width] {
                QWidget* s = stepShown(step);
                return window_->width() == width && s && visibleNamed(s, QString::fromLatin1(picture)) &&
                       enabledNamed(s, "onboarding-primary");
            };
        };
        auto keep = [this, step, picture](int width) {
            QWidget* s = stepShown(step);
            QWidget* p = visibleNamed(s, QString::fromLatin1(picture));
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(step)).arg(width);
            pictures_[name] = QJsonObject{{"missing", p->property("pictureMissing").toBool()},
                                          {"width", p->width()},
                                          {"height", p->height()},
                                          {"texts", QJsonArray::fromStringList(wholeapp::textsUnder(s))}};
            shoot(name);
        };
        steps_.append({QString::fromLatin1(step) + "-wide", shownAt(kWide), [this, keep] {
                           keep(kWide);
                           resizeTo(kNarrow);
                       }});
        steps_.append({QString::fromLatin1(step) + "-narrow", shownAt(kNarrow), [this, keep, step] {
                           keep(kNarrow);
                           resizeTo(kWide);
                           click(visibleNamed(stepShown(step), "onboarding-primary"));
                       }});
    }

    QJsonObject pictures_;
};

// ---------------------------------------------------------------------------------------
// The test side.

struct Machine {
    const char* locale;  // the machine's LANG
    const char* theme;
    // A text of the training step in that language, and the English one it must not show.
    const char* trainingTitle;
};

class OnboardingPreviews : public ::testing::TestWithParam<Machine> {};

TEST_P(OnboardingPreviews, TheStepsShowThePicturesOfTheInterfaceLanguageAtBothWidths) {
    const Machine m = GetParam();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-previews-XXXXXX"));
    ASSERT_TRUE(root.isValid());

    // The recognisers are on disk, so nothing is downloaded.
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"settings.themeMode", QString::fromLatin1(m.theme)}});
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(),
                                                          qEnvironmentVariable("TV_ENGINED_PROGRAM"),
                                                          QStringLiteral("https://127.0.0.1:9"));
    // The machine's language, which a first launch takes as the interface language.
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(m.locale));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(m.locale));
    const QString language = QString::fromLatin1(m.locale).left(2);
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QList<std::pair<QString, QString>> values{
        {"E2E_PREFIX", root.filePath("prefix")},
        {"E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots},
        {"E2E_RESULT", root.filePath("walk.json")},
        // The screenshots' suffix: the machine's language and the theme.
        {"E2E_THEME", language + u'-' + QString::fromLatin1(m.theme)},
    };
    for (const auto& [k, v] : values) env.insert(k, v);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("walk.json"), root.filePath("data"), 120'000);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.exitCode, 0) << wholeapp::why(l);

    // Each picture was there, as large as its step shows it on a wide window and within the
    // card on a phone.
    const QJsonObject pictures = l.result.value("pictures").toObject();
    const QList<std::tuple<const char*, int, int>> largest{
        {"film", 480, 360}, {"training", 544, 340}, {"pitch", 640, 400}};
    for (const auto& [step, w, h] : largest) {
        for (int width : {kWide, kNarrow}) {
            const QJsonObject p =
                pictures.value(QStringLiteral("%1-%2").arg(QLatin1String(step)).arg(width)).toObject();
            SCOPED_TRACE(std::string(step) + " at " + std::to_string(width));
            ASSERT_FALSE(p.isEmpty()) << wholeapp::why(l);
            EXPECT_FALSE(p.value("missing").toBool(true));
            EXPECT_LE(p.value("width").toInt(), width - 32);
            if (std::string(step) != "film") {
                const int height = p.value("height").toInt();
                EXPECT_LE(height, h);
                if (width == kWide)
                    EXPECT_EQ(height, h);
                else
                    EXPECT_GT(height, h / 3);
            }
        }
    }
    const QString training = pictures.value(QStringLiteral("training-%1").arg(kWide))
                                 .toObject()
                                 .value("texts")
                                 .toVariant()
                                 .toStringList()
                                 .join(u'|');
    EXPECT_TRUE(training.contains(QString::fromUtf8(m.trainingTitle))) << training.toStdString();
    EXPECT_FALSE(l.log.contains(QLatin1String("onboarding.preview.missing"))) << wholeapp::why(l);
    EXPECT_FALSE(l.log.contains(QLatin1String("app.scope.missing"))) << wholeapp::why(l);
}

INSTANTIATE_TEST_SUITE_P(Machines, OnboardingPreviews,
                         ::testing::Values(Machine{"de_DE.UTF-8", "light", "Gezieltes Training"},
                                           Machine{"de_DE.UTF-8", "dark", "Gezieltes Training"},
                                           Machine{"en_US.UTF-8", "light", "Focused Training"},
                                           Machine{"en_US.UTF-8", "dark", "Focused Training"}),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param.locale).left(2).toStdString() + "_" +
                                    info.param.theme;
                         });

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--host-run") == 0)
        return wholeapp::runHost(argc, argv, tarvello::app::e2e::buildRoot(),
                                 [](QWidget* window) { return std::make_shared<PreviewDriver>(window); });
    tarvello::host::ignoreSigpipe();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
