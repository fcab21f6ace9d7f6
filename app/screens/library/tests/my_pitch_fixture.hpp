#pragma once
// My Pitch's test world: the shelf's account (a real preference file, own-texts store and
// settings in English) with its real learner database, pitches and takes put into them, and
// a way to break the take table so that the take queries fail as a damaged file makes them.

#include <QApplication>
#include <QDateTime>
#include <QLabel>

#include "engine/db/connection.hpp"
#include "screens/library/my_pitch_screen.hpp"
#include "screens/library/tests/shelf_fixture.hpp"
#include "services/workspace/active_workspace.hpp"

namespace tarvello::app::my_pitch_test {

using shelf_test::awaitShelf;
using shelf_test::spinUntil;

struct PitchSpec {
    QString id;
    QString title = QStringLiteral("A pitch");
    QString text = QStringLiteral("Thank you for having me today, I would like to talk about our plan.");
    QStringList tags{};
    std::optional<QString> folder{};
    bool pinned = false;
    bool archived = false;
    QString language = QStringLiteral("en-US");
};

inline PastedPassage makePitch(const PitchSpec& s, int order = 0) {
    PastedPassage p;
    p.id = s.id;
    p.title = s.title;
    p.text = s.text;
    p.tags = s.tags;
    p.folder = s.folder;
    p.pinned = s.pinned;
    p.archived = s.archived;
    p.languageCode = s.language;
    const QDateTime at = QDateTime(QDate(2025, 3, 1), QTime(9, 0)).addSecs(order * 60);
    p.createdAt = PassageTime::localFrom(at);
    p.updatedAt = PassageTime::localFrom(at);
    return p;
}

struct PitchAccount : shelf_test::ShelfAccount {
    QString workspaceId() const { return ActiveWorkspace::fromSettings(*settings).id; }
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> opener() {
        return [this] { return ErrorLibrary::open(account, NotationServices{}); };
    }
    PastedPassage put(const PitchSpec& spec) {
        const PastedPassage p = makePitch(spec, ++order_);
        awaitShelf(ownTexts->save(p));
        return p;
    }
    PastedPassage stored(const QString& id) {
        for (const PastedPassage& p : awaitShelf(ownTexts->load()))
            if (p.id == id) return p;
        ADD_FAILURE() << "no stored pitch " << id.toStdString();
        return {};
    }
    // One take read from the pitch `source`, `minutesAgo` before now.
    void addTake(const QString& source, std::optional<int> score, int minutesAgo = 0,
                 std::optional<QString> workspace = std::nullopt) {
        auto library = awaitShelf(opener()());
        Capture c;
        c.title = "Take of " + source.toStdString();
        c.startedAt = QDateTime::currentDateTime().addSecs(-60LL * minutesAgo);
        c.durationS = 12.6;
        if (score) c.score = *score;
        c.l2Code = std::string("en-US");
        c.workspaceId = workspace.value_or(workspaceId()).toStdString();
        c.captureMode = CaptureMode::scriptReading;
        c.sourceMode = source.toStdString();
        c.transcriptJson = "{}";
        awaitShelf(library->addCapture(c));
        awaitShelf(library->close());
    }
    // What a damaged file does to every take query: the table is gone.
    void breakTakeTable() {
        auto library = awaitShelf(opener()());
        awaitShelf(library->database().run<int>([](Connection& c) {
            c.execute("ALTER TABLE captures RENAME TO captures_damaged");
            return 0;
        }));
        awaitShelf(library->close());
    }
    // Waits for the writes still queued (all stores share one queue) before the files go.
    void drain() { awaitShelf(ownTexts->deletePassage(QStringLiteral("__drain__"))); }
    ~PitchAccount() {
        testing::settle();
        drain();
    }
    MyPitchEnv env() {
        MyPitchEnv e;
        e.store = ownTexts.get();
        e.settings = settings.get();
        e.openLibrary = opener();
        e.practise = [this](QWidget*, const Script& s) { practised << s; };
        e.openTake = [this](QWidget*, const Capture& c) { reviewed << c; };
        e.pushPage = [this](QWidget*, QWidget* page) { pages << page; };
        return e;
    }
    QList<Script> practised;
    QList<Capture> reviewed;
    QList<QPointer<QWidget>> pages;

  private:
    int order_ = 0;
};

// The dialog host window named `name` that is open now, or null.
inline QWidget* openDialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

template <class T = QWidget>
T* named(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

inline QStringList ids(const QList<PastedPassage>& list) {
    QStringList out;
    for (const PastedPassage& p : list) out << p.id;
    return out;
}

}  // namespace tarvello::app::my_pitch_test
