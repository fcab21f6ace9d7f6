// A change of interface language in place, from each of the other twelve languages to German, under
// Xvfb with the real App library: each launch starts in the first language of its group, opens
// every destination of the sidebar there, and changes to German through Settings → Language; then
// every destination again at 1600 and 390, where no name, tooltip, description or painted text may
// still be one of the old language (a text of its catalogue that German writes otherwise). Back to
// the next language of the group and its destinations, and to German again. The three groups run
// side by side, each a CTest program of its own.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>

#include <memory>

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

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using namespace tarvello::app;
using wholeapp::describe;
using wholeapp::visibleNamed;

const QSize kDesktop{1600, 900}, kPhone{390, 720};
const QString kGerman = QStringLiteral("de");

// Every text a widget gives the learner: what it paints, what a screen reader says of it, its
// tooltip, and a field's, a tab strip's or a choice box's own texts.
QStringList textsOf(const QWidget* w) {
    QStringList out{wholeapp::shownText(w), w->accessibleName(), w->accessibleDescription(), w->toolTip()};
    if (auto* e = qobject_cast<const QLineEdit*>(w)) out << e->placeholderText();
    if (auto* tabs = qobject_cast<const QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i) << tabs->tabToolTip(i);
    if (auto* box = qobject_cast<const QComboBox*>(w))
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    if (w->isWindow()) out << w->windowTitle();
    for (QString& t : out) t = t.trimmed();
    out.removeAll(QString());
    return out;
}

// The texts of `from`'s catalogue that German does not share.
class LeftOver {
  public:
    explicit LeftOver(const QString& from) : from_(from), german_(kGerman) {}
    bool left(const QString& text) const { return from_.says(text) && !german_.says(text); }

  private:
    wholeapp::InterfaceTexts from_, german_;
};

class LanguageChange : public wholeapp::StepDriver {
  public:
    explicit LanguageChange(QWidget* window)
        : StepDriver(window, QStringLiteral("language-change")),
          languages_(qEnvironmentVariable("E2E_LANGUAGES").split(u',', Qt::SkipEmptyParts)) {
        wholeapp::resizeOnScreen(window_, kDesktop.width(), kDesktop.height());
        steps_ << Step{
            "start",
            [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-home"); },
            [] {}, 120'000};
        for (qsizetype i = 0; i < languages_.size(); ++i) {
            const QString& from = languages_[i];
            if (i > 0) steps_ << wholeapp::switchLanguageSteps(window_, kGerman, from, &faults_);
            for (const QString& d : destinations()) visit(from, d);
            steps_ << wholeapp::switchLanguageSteps(window_, from, kGerman, &faults_);
            steps_ << Step{from + "/settings", [] { return true; },
                           [this, from] { judge(from, QStringLiteral("settings")); }};
            for (const QString& d : destinations()) {
                visit(from + "-de", d);
                steps_ << Step{from + "-de/" + d + "/1600", [] { return true; },
                               [this, from, d] {
                                   judge(from, d);
                                   window_->resize(kPhone);
                               }}
                       << Step{from + "-de/" + d + "/390", [this] { return window_->size() == kPhone; },
                               [this, from, d] {
                                   judge(from, d);
                                   covered_ << from + "/" + d;
                                   wholeapp::resizeOnScreen(window_, kDesktop.width(), kDesktop.height());
                               },
                               10'000, 600}
                       << Step{from + "-de/" + d + "/back", [this] { return window_->size() == kDesktop; },
                               [] {}, 10'000, 300};
            }
        }
        steps_ << Step{"done", [] { return true; }, [this] { finish({}); }};
    }

  protected:
    QJsonObject result() const override {
        return {{"faults", QJsonArray::fromStringList(faults_)},
                {"covered", QJsonArray::fromStringList(covered_)}};
    }

  private:
    // The sidebar's destinations, Settings last: the change starts there.
    static const QStringList& destinations() {
        static const QStringList names{"home",     "curriculum", "capture",  "myPitch", "library", "errors",
                                       "language", "drills",     "together", "history", "settings"};
        return names;
    }

    // A destination opened at the desktop width, where the sidebar offers it (the curriculum is
    // offered for some practice languages only); the page has a moment to build.
    void visit(const QString& where, const QString& name) {
        steps_ << Step{where + "/" + name,
                       [this] { return window_->size() == kDesktop && visibleNamed(window_, "nav-home"); },
                       [this, name] {
                           if (QWidget* nav = visibleNamed(window_, "nav-" + name)) wholeapp::click(nav);
                       }}
               << Step{where + "/" + name + "/shown", [this] { return openPages() == 0; }, [] {}, 10'000,
                       600};
    }

    // A destination that opens over the shell (a dialog) is closed before the next one.
    int openPages() {
        const QList<QWidget*> dialogs = wholeapp::openDialogsOver(window_);
        for (QWidget* d : dialogs) wholeapp::pressEscape(d);
        return int(dialogs.size());
    }

    void judge(const QString& from, const QString& destination) {
        if (!leftOver_.contains(from)) leftOver_.insert(from, std::make_shared<LeftOver>(from));
        const LeftOver& left = *leftOver_.value(from);
        const QString where = QStringLiteral("%1 → de, %2@%3: ").arg(from, destination).arg(window_->width());
        QList<QWidget*> roots{window_};
        roots << wholeapp::openDialogsOver(window_);
        QStringList found;
        for (QWidget* root : roots) {
            QList<QWidget*> all = root->findChildren<QWidget*>();
            all.prepend(root);
            for (QWidget* w : all) {
                // A stored take's title is the learner's own, in the language it was named in.
                if (!w->isVisible() || w->objectName() == u"history-capture-title" ||
                    w->objectName() == u"history-detail-title")
                    continue;
                for (const QString& text : textsOf(w))
                    if (left.left(text)) found << describe(w, text);
            }
        }
        found.removeDuplicates();
        for (const QString& f : found) faults_ << where + f;
    }

    QStringList languages_;
    QHash<QString, std::shared_ptr<LeftOver>> leftOver_;
    QStringList faults_, covered_;
};

// ---------------------------------------------------------------------------------------
// The test side: one launch per group of languages.

void changeToGerman(const QStringList& languages) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-language-change-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env;
    const QString prepared =
        wholeapp::prepareLanguageWalk(root, display.display(), env, languages, "language-change.json");
    ASSERT_TRUE(prepared.isEmpty()) << prepared.toStdString();
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("language-change.json"), root.filePath("data"), 600'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QString faults = wholeapp::faultsOf(l.result).join('\n');
    EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
    const QString missed =
        wholeapp::uncovered(l.result, languages, {"home", "library", "drills", "history", "settings"})
            .join(u' ');
    EXPECT_TRUE(missed.isEmpty()) << "not judged: " << missed.toStdString();
}

// Three groups, each run by a CTest program of its own (--gtest_filter), side by side.
TEST(LanguageChange, EnglishSpanishFrenchItalian) {
    changeToGerman({"en", "es", "fr", "it"});
}
TEST(LanguageChange, JapaneseKoreanLithuanianDutch) {
    changeToGerman({"ja", "ko", "lt", "nl"});
}
TEST(LanguageChange, PortugueseRussianTurkishChinese) {
    changeToGerman({"pt", "ru", "tr", "zh"});
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<LanguageChange>(window);
    });
}
