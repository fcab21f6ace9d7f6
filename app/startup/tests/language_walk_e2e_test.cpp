// The screens a learner reads most, in every interface language, at phone and desktop width:
// Home, History and a take's review, the word coach on the take's first word, Training, the word
// repair's session, the word's repair lane after a take of it (a private PulseAudio says the word
// into the microphone), the minimal-pair practice of a pasted text's set and Settings → Audio, under
// Xvfb with the real App library. Each launch starts in the
// first language of its group and reaches the next ones through Settings → Language in place, so every screen
// also shows that its texts followed the change. A screen fails on English (or a raw key) outside
// the English catalogue, a language's code where its name belongs, a control a screen reader
// cannot name, a word broken inside itself (wrapped between two of its letters or cut by an
// ellipsis where the language breaks no line), capitals not by ICU's rules for the language, and
// a day named outside ICU's date patterns. The thirteen languages are walked in four groups, each a CTest
// program of its own, so they run side by side. Each screen at each width goes into
// <build>/gallery/languages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/language_faults.hpp"
#include "startup/tests/language_switch.hpp"
#include "startup/tests/layout_seed.hpp"
#include "startup/tests/walk_input.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/speech_wav.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using namespace tarvello::app;
using wholeapp::click;
using wholeapp::describe;
using wholeapp::pressEscape;
using wholeapp::reveal;
using wholeapp::visibleNamed;

const QSize kDesktop{1600, 900}, kPhone{390, 720};
// A French text of the learner's own: its set holds a minimal pair of its sounds.
const QString kPastedText = QStringLiteral("Le rat rentre dans la rue rouge avec trois roses.");

// The launched side: the group's languages one after another, each screen at both widths.
class LanguageWalk : public wholeapp::StepDriver {
  public:
    explicit LanguageWalk(QWidget* window)
        : StepDriver(window, QStringLiteral("languages")),
          languages_(qEnvironmentVariable("E2E_LANGUAGES").split(u',', Qt::SkipEmptyParts)),
          gallery_(qEnvironmentVariable("E2E_GALLERY")) {
        wholeapp::resizeOnScreen(window_, kDesktop.width(), kDesktop.height());
        steps_ << Step{
            "start",
            [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-home"); },
            [] {}, 120'000};
        for (qsizetype i = 0; i < languages_.size(); ++i) {
            if (i > 0) switchLanguage(languages_[i - 1], languages_[i]);
            walk(languages_[i]);
        }
        steps_ << Step{"done", [] { return true; }, [this] { finish({}); }};
    }
    ~LanguageWalk() override { stopSpeech(); }

  protected:
    QJsonObject result() const override {
        return {{"faults", QJsonArray::fromStringList(faults_)},
                {"covered", QJsonArray::fromStringList(covered_)},
                {"pictures", QJsonArray::fromStringList(pictures_)}};
    }

  private:
    void walk(const QString& locale) {
        screen(locale, "home", {nav("home")},
               [this] { return visibleNamed(window_, "home-screen") != nullptr; });
        screen(locale, "history", {nav("history")},
               [this] { return visibleNamed(window_, "history-screen") != nullptr; });
        screen(
            locale, "take-review", {nav("history"), openAnalysedTake()}, [this] { return reviewShown(); },
            [this] { click(visibleNamed(window_, "history-detail-back")); });
        screen(
            locale, "word-coach", {nav("history"), openAnalysedTake(), tapFirstWord()},
            [this] { return visibleNamed(window_, "word-coach-dialog") != nullptr; },
            [this] {
                if (QWidget* coach = visibleNamed(window_, "word-coach-dialog")) pressEscape(coach);
                for (QWidget* d : wholeapp::openDialogsOver(window_)) pressEscape(d);
                click(visibleNamed(window_, "history-detail-back"));
            });
        repairLane(locale);
        screen(locale, "training", {nav("drills")},
               [this] { return visibleNamed(window_, "library-home") != nullptr; });
        wordRepair(locale);
        minimalPair(locale);
        settingsAudio(locale);
    }

    // The word coach's practice page on the next word of the coach's queue, a slipped one ("du"), after
    // a take of it: the lane that compares the take with the word's target.
    void repairLane(const QString& locale) {
        const auto panel = [this] { return visibleNamed(window_, "single-word-repair-panel"); };
        screen(
            locale, "repair-lane",
            {nav("history"),
             openAnalysedTake(),
             tapFirstWord(),
             {"slipped",
              [this] {
                  return visibleNamed(window_, "word-coach-practice-cta") || enabled("word-coach-next");
              },
              [this] {
                  if (!visibleNamed(window_, "word-coach-practice-cta")) click(enabled("word-coach-next"));
              },
              30'000, 600},
             {"practice", [this] { return visibleNamed(window_, "word-coach-practice-cta") != nullptr; },
              [this] { click(visibleNamed(window_, "word-coach-practice-cta")); }},
             {"record",
              [panel] {
                  QWidget* record = panel() ? visibleNamed(panel(), "repair-record") : nullptr;
                  return record && record->isEnabled();
              },
              [panel] { click(visibleNamed(panel(), "repair-record")); }, 30'000, 800},
             // The take ends by itself on the silence after the word.
             {"speak",
              [this] { return visibleNamed(window_, "repair-stop") != nullptr && wholeapp::micFlows(); },
              [this] { startSpeech(); }, 30'000, 0}},
            [this] { return visibleNamed(window_, "repair-row-correction") != nullptr; },
            [this] {
                stopSpeech();
                for (QWidget* d : wholeapp::openDialogsOver(window_)) pressEscape(d);
                if (QWidget* coach = visibleNamed(window_, "word-coach-dialog")) pressEscape(coach);
            });
        steps_ << Step{locale + "/repair-lane/closed",
                       [this] { return !visibleNamed(window_, "word-coach-dialog") && reviewShown(); },
                       [this] { click(visibleNamed(window_, "history-detail-back")); }, 20'000, 300};
    }

    void startSpeech() {
        stopSpeech();
        speech_.start(QStringLiteral("paplay"), {QStringLiteral("--device"), qEnvironmentVariable("E2E_SINK"),
                                                 qEnvironmentVariable("E2E_WORD_WAV")});
        speech_.waitForStarted(5000);
    }
    void stopSpeech() {
        if (speech_.state() == QProcess::NotRunning) return;
        speech_.kill();
        speech_.waitForFinished(3000);
    }

    QWidget* visiblePrefixed(const QString& prefix) const {
        for (QWidget* w : window_->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(prefix)) return w;
        return nullptr;
    }

    // The minimal-pair practice from the Library: a pasted text analysed, its set's pair item opened.
    // The paste screen stays in the Library's frame, so the next language finds it there.
    void minimalPair(const QString& locale) {
        screen(locale, "minimal-pair",
               {nav("library"),
                {"paste",
                 [this] {
                     return visibleNamed(window_, "shelf-paste-own") ||
                            visibleNamed(window_, "paste-text-text");
                 },
                 [this] {
                     if (QWidget* own = visibleNamed(window_, "shelf-paste-own")) {
                         reveal(own);
                         click(own);
                     }
                 }},
                {"analyse",
                 [this] { return visibleNamed(window_, "paste-text-text") && enabled("paste-text-analyze"); },
                 [this] {
                     if (auto* text = qobject_cast<QPlainTextEdit*>(visibleNamed(window_, "paste-text-text")))
                         text->setPlainText(kPastedText);
                     click(enabled("paste-text-analyze"));
                 }},
                {"item", [this] { return visiblePrefixed("paste-set-item-minimal-") != nullptr; },
                 [this] {
                     QWidget* item = visiblePrefixed("paste-set-item-minimal-");
                     reveal(item);
                     click(item);
                 }}},
               [this] { return visibleNamed(window_, "minimal-pair-screen") != nullptr; });
        // Back to the Training hub once the desktop layout is in place again.
        const auto back = [this]() -> QWidget* {
            QWidget* screen = visibleNamed(window_, "minimal-pair-screen");
            return screen && window_->size() == kDesktop ? visibleNamed(screen, "desktop-header-back")
                                                         : nullptr;
        };
        steps_ << Step{locale + "/minimal-pair/back", [back] { return back() != nullptr; },
                       [back] { click(back()); }, 10'000, 600}
               << Step{locale + "/minimal-pair/left",
                       [this] { return !visibleNamed(window_, "minimal-pair-screen"); }, [] {}, 10'000, 300};
    }

    QWidget* enabled(const QString& name) const {
        QWidget* w = visibleNamed(window_, name);
        return w && w->isEnabled() ? w : nullptr;
    }

    // The word repair from the Training hub: its plan's Start opens the session on the first word.
    void wordRepair(const QString& locale) {
        const QString key = QStringLiteral("exercise-start-word.repair");
        screen(
            locale, "word-repair",
            {nav("drills"),
             // The tile is disabled until the catalogue knows the learner has words to repair.
             {"start", [this, key] { return enabled(key) != nullptr; },
              [this, key] {
                  reveal(enabled(key));
                  click(enabled(key));
              }},
             {"plan", [this] { return enabled("practice-plan-start") != nullptr; },
              [this] { click(enabled("practice-plan-start")); }}},
            [this] {
                return visibleNamed(window_, "practice-session-scaffold") && enabled("practice-record");
            },
            [this] { pressEscape(visibleNamed(window_, "practice-session-scaffold")); });
        // A session under way asks before it lets the learner go.
        steps_ << Step{locale + "/word-repair/leave",
                       [this] {
                           return visibleNamed(window_, "practice-leave-dialog-confirm") ||
                                  !visibleNamed(window_, "practice-session-scaffold");
                       },
                       [this] {
                           if (QWidget* leave = visibleNamed(window_, "practice-leave-dialog-confirm"))
                               click(leave);
                       }};
    }

    Step nav(const QString& name) { return wholeapp::navStep(window_, name); }

    bool reviewShown() const {
        QWidget* detail = visibleNamed(window_, "history-detail-screen");
        return detail && visibleNamed(detail, "history-detail-transcript");
    }

    QWidget* analysedTakeRow() const {
        static const QRegularExpression name(QStringLiteral("^history-capture-\\d+$"));
        QWidget* list = visibleNamed(window_, "history-screen");
        if (!list) return nullptr;
        for (QWidget* w : list->findChildren<QWidget*>(QStringLiteral("history-capture-title"))) {
            if (!w->isVisible() || wholeapp::shownText(w) != QString::fromUtf8(wholeapp::kAnalysedTitle))
                continue;
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                if (name.match(p->objectName()).hasMatch()) return p;
        }
        return nullptr;
    }

    Step openAnalysedTake() {
        return {"row", [this] { return analysedTakeRow() != nullptr; },
                [this] {
                    QWidget* row = analysedTakeRow();
                    reveal(row);
                    click(row);
                }};
    }

    // The transcript lays its first word out at its top left.
    Step tapFirstWord() {
        return {"word", [this] { return reviewShown(); },
                [this] {
                    QWidget* block = visibleNamed(window_, "history-detail-transcript");
                    reveal(block);
                    QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(22, 34));
                },
                30'000, 600};
    }

    // Settings → Audio: beside the list on a desktop, alone (its row tapped) on a phone.
    void settingsAudio(const QString& locale) {
        const auto shown = [this] {
            return visibleNamed(window_, "settings-body") &&
                   (visibleNamed(window_, "settings-subnav") ||
                    !visibleNamed(window_, "settings-panel-row-audio")) &&
                   visibleNamed(window_, "settings-audio-panel");
        };
        screen(locale, "settings-audio",
               {nav("settings"),
                {"audio", [this] { return visibleNamed(window_, "settings-panel-row-audio") != nullptr; },
                 [this] { click(visibleNamed(window_, "settings-panel-row-audio")); }}},
               shown, {}, [this] {
                   if (!visibleNamed(window_, "settings-subnav"))
                       click(visibleNamed(window_, "settings-panel-row-audio"));
               });
    }

    // A screen opened at the desktop width, judged there and at phone width, then closed.
    void screen(const QString& locale, const QString& name, QList<Step> open, std::function<bool()> shown,
                std::function<void()> close = {}, std::function<void()> atPhone = {}) {
        const QString prefix = locale + "/" + name + "/";
        for (Step& s : open) {
            s.name = prefix + s.name;
            steps_ << s;
        }
        steps_ << Step{prefix + "1600", [this, shown] { return window_->size() == kDesktop && shown(); },
                       [this, locale, name] {
                           judge(locale, name, kDesktop);
                           window_->resize(kPhone);
                       },
                       30'000, 600};
        if (atPhone)
            steps_ << Step{prefix + "phone", [this] { return window_->size() == kPhone; }, atPhone, 10'000,
                           600};
        steps_ << Step{prefix + "390", [this, shown] { return window_->size() == kPhone && shown(); },
                       [this, locale, name, close] {
                           judge(locale, name, kPhone);
                           covered_ << locale + "/" + name;
                           wholeapp::resizeOnScreen(window_, kDesktop.width(), kDesktop.height());
                           if (close) close();
                       },
                       30'000, 600};
    }

    void switchLanguage(const QString& from, const QString& to) {
        steps_ << wholeapp::switchLanguageSteps(window_, from, to, &faults_);
    }

    void judge(const QString& locale, const QString& name, QSize size) {
        const QString where = QStringLiteral("%1/%2@%3: ").arg(locale, name).arg(size.width());
        QList<QWidget*> roots{window_};
        roots << wholeapp::openDialogsOver(window_);
        QStringList found;
        for (QWidget* root : roots) {
            if (locale != u"en") found << strays(locale).under(root, true);
            found << wholeapp::namelessControls(root) << wholeapp::brokenWords(root)
                  << wholeapp::languageCodes(root) << wholeapp::miscasedCapitals(root, locale)
                  << wholeapp::datesNotByIcu(root, locale);
        }
        found.removeDuplicates();
        for (const QString& f : found) faults_ << where + f;
        // The window with the dialogs over it, as the learner sees them.
        QImage picture = window_->grab().toImage();
        QPainter p(&picture);
        const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
        for (QWidget* d : wholeapp::openDialogsOver(window_))
            p.drawPixmap(d->mapToGlobal(QPoint(0, 0)) - origin, d->grab());
        p.end();
        const QString file = QDir(gallery_).filePath(
            QStringLiteral("languages/%1-%2-%3.png").arg(locale, name).arg(size.width()));
        QDir().mkpath(QFileInfo(file).path());
        if (picture.save(file)) pictures_ << file;
    }

    const wholeapp::StrayTexts& strays(const QString& locale) {
        if (!strays_.contains(locale)) strays_.insert(locale, std::make_shared<wholeapp::StrayTexts>(locale));
        return *strays_.value(locale);
    }

    QStringList languages_;
    QString gallery_;
    QHash<QString, std::shared_ptr<wholeapp::StrayTexts>> strays_;
    QStringList faults_, covered_, pictures_;
    QProcess speech_;
};

// ---------------------------------------------------------------------------------------
// The test side: one launch per group of languages.

void walkLanguages(const QStringList& languages) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-languages-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env;
    const QString prepared =
        wholeapp::prepareLanguageWalk(root, display.display(), env, languages, "languages.json");
    ASSERT_TRUE(prepared.isEmpty()) << prepared.toStdString();
    const QString gallery = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
    env.insert("E2E_GALLERY", gallery.isEmpty() ? root.filePath("gallery") : gallery);
    // The microphone: a source remapped from the null sink's monitor, fed the take's first word
    // ("du") by paplay once the repair take records.
    tarvello::host::testing::PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_walk_speech")));
    const QString word = root.filePath("word.wav");
    ASSERT_EQ(tarvello::app::e2e::writeSpeechWav(word, QStringLiteral("du"), 150, QStringLiteral("fr")), 0);
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    env.insert("E2E_WORD_WAV", word);
    env.insert("E2E_SINK", tarvello::host::testing::PrivatePulse::kSink);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("languages.json"), root.filePath("data"), 600'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QString faults = wholeapp::faultsOf(l.result).join('\n');
    EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
    const QString missed = wholeapp::uncovered(l.result, languages,
                                               {"home", "history", "take-review", "word-coach", "repair-lane",
                                                "training", "word-repair", "minimal-pair", "settings-audio"})
                               .join(u' ');
    EXPECT_TRUE(missed.isEmpty()) << "not judged: " << missed.toStdString();
    EXPECT_EQ(l.result.value("pictures").toArray().size(), 2 * l.result.value("covered").toArray().size());
}

// Four groups, each run by a CTest program of its own (--gtest_filter), side by side.
TEST(LanguageWalk, GermanSpanishFrench) {
    walkLanguages({"de", "es", "fr"});
}
TEST(LanguageWalk, ItalianJapaneseKorean) {
    walkLanguages({"it", "ja", "ko"});
}
TEST(LanguageWalk, LithuanianDutchPortuguese) {
    walkLanguages({"lt", "nl", "pt"});
}
TEST(LanguageWalk, RussianTurkishChineseEnglish) {
    walkLanguages({"ru", "tr", "zh", "en"});
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<LanguageWalk>(window); });
}
