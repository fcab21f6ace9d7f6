#include <gtest/gtest.h>

#include <QDateTime>

#include "engine/dao/sync_ids.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/own_texts/tests/own_texts_support.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

using namespace testing;
using Json = nlohmann::ordered_json;

constexpr const char* kPassages = PastedPassageStore::kPassagesKey;

PastedPassage passageNamed(const QString& id, std::int64_t updatedMs,
                           std::optional<QString> folder = std::nullopt) {
    PastedPassage p;
    p.id = id;
    p.title = id;
    p.text = QStringLiteral("Text of ") + id;
    p.createdAt = PassageTime::localFrom(QDateTime::fromMSecsSinceEpoch(updatedMs));
    p.updatedAt = p.createdAt;
    p.folder = std::move(folder);
    return p;
}

QStringList idsOf(const QList<PastedPassage>& passages) {
    QStringList ids;
    for (const auto& p : passages) ids.append(p.id);
    return ids;
}

Json storedJson(PreferenceStore& prefs, const char* key) {
    return Json::parse(prefs.getString(QLatin1String(key)).value_or("null").toStdString());
}

struct StoreFixture : ::testing::Test {
    PrefsFile file;
    FakeClock clock{QDateTime::fromMSecsSinceEpoch(1'750'000'000'000, Qt::UTC)};
    QStringList diagnostics;
    PastedPassageStore store() {
        return PastedPassageStore(*file.prefs, QString(), clock, [this](const QString& e, const QString& d) {
            diagnostics.append(e + " " + d);
        });
    }
    void put(const char* key, const QString& raw) { await(file.prefs->setString(QLatin1String(key), raw)); }
};

TEST_F(StoreFixture, StoredObjectsReadWithDefaultsAndStrayValuesNeverHideOtherPassages) {
    put(kPassages, QStringLiteral(R"([7, "loose text", {"text": "kept"},
        {"id": 5, "title": ["x"], "text": "odd", "updatedAt": "2024-01-02T03:04:05.000Z"},
        {"id": "b", "tags": [" a ", "A", "", "b", 7], "folder": "   ",
         "phonemeHits": {"/θ/": 2, "θ": 1.9, "": 5, "x": "3"}, "pinned": "yes"}])"));
    const auto loaded = await(store().load());
    ASSERT_EQ(loaded.size(), 3);
    const PastedPassage& b = *std::find_if(loaded.begin(), loaded.end(), [](auto& p) { return p.id == "b"; });
    EXPECT_EQ(b.tags, QStringList({"a", "b"}));
    EXPECT_EQ(b.folder, std::nullopt);
    EXPECT_EQ(b.phonemeHits, PhonemeHits({{"θ", 3}}));
    EXPECT_FALSE(b.pinned) << "only the JSON value true pins";
    const PastedPassage& restored =
        *std::find_if(loaded.begin(), loaded.end(), [](auto& p) { return p.text == "kept"; });
    EXPECT_EQ(restored.id, "paste-restored");
    EXPECT_EQ(restored.title, "Pasted text");
    EXPECT_EQ(restored.createdAt, PassageTime::epochLocal());
    EXPECT_EQ(restored.updatedAt, restored.createdAt);
    EXPECT_EQ(restored.text, "kept");
    const PastedPassage& odd = loaded.first();  // the latest updatedAt
    EXPECT_EQ(odd.text, "odd");
    EXPECT_EQ(odd.id, "paste-restored") << "a number in a text field reads as missing";
    EXPECT_EQ(odd.title, "Pasted text");

    // A save rebuilds the stored array from what loads: every readable passage survives.
    await(store().save(passageNamed("new", 1'800'000'000'000)));
    PastedPassageStore reopened(file.reopen(), QString(), clock);
    EXPECT_EQ(await(reopened.load()).size(), 4);
}

TEST_F(StoreFixture, LoadOrdersPinnedFirstThenNewestAndFollowsTheFileAcrossRestarts) {
    // The sound marks are in the text's own order, not in code-point order (s < ð < θ).
    const PhonemeHits marks{{"θ", 5}, {"ð", 3}, {"s", 1}};
    for (const auto& [id, ms] : {std::pair{"A", 1'000}, {"B", 2'000}, {"C", 3'000}}) {
        PastedPassage p = passageNamed(id, ms);
        p.phonemeHits = marks;
        await(store().save(p));
    }
    PastedPassageStore reopened(file.reopen(), QString(), clock);
    const auto first = await(reopened.load());
    EXPECT_EQ(idsOf(first), QStringList({"C", "B", "A"}));
    for (const PastedPassage& p : first) EXPECT_EQ(p.phonemeHits, marks) << p.id.toStdString();
    PastedPassage::Changes pin;
    pin.pinned = true;
    pin.updatedAt = PassageTime::localFrom(QDateTime::fromMSecsSinceEpoch(4'000));
    await(reopened.save(passageNamed("A", 1'000, QStringLiteral("Speeches")).copyWith(pin)));
    PastedPassageStore again(file.reopen(), QString(), clock);
    const auto loaded = await(again.load());
    EXPECT_EQ(idsOf(loaded), QStringList({"A", "C", "B"}));
    EXPECT_EQ(loaded.first().folder, "Speeches");
    EXPECT_TRUE(loaded.first().pinned);
    EXPECT_EQ(loaded.last().phonemeHits, marks) << "a save of another passage keeps them";
    EXPECT_EQ(await(again.loadFolders()), QStringList({"Speeches"}));
    EXPECT_EQ(storedJson(*file.prefs, kPassages)[0]["id"], "A") << "the saved passage stands first";
}

TEST_F(StoreFixture, RenamingAndDeletingFoldersMovesTheirPassagesAndMarksTheRecords) {
    for (const auto& [id, folder] :
         {std::pair{"p1", "Poems"}, {"p2", "poems"}, {"p3", "POEMS"}, {"p4", "Letters"}})
        await(store().save(passageNamed(id, 1'000, QString::fromUtf8(folder))));
    const auto before = PastedPassageStore::changes().value();
    await(store().renameFolder("Poems", "  poems "));
    EXPECT_EQ(PastedPassageStore::changes().value(), before)
        << "a rename that only changes case does nothing";

    await(store().renameFolder(" Poems", "Verse"));
    PastedPassageStore reopened(file.reopen(), QString(), clock);
    for (const PastedPassage& p : await(reopened.load()))
        EXPECT_EQ(p.folder, p.id == "p4" ? "Letters" : "Verse") << p.id.toStdString();
    const Json records = storedJson(*file.prefs, PastedPassageStore::kFolderSyncKey);
    EXPECT_EQ(records["Poems"]["deleted"], true);
    EXPECT_EQ(records["Verse"]["deleted"], false);
    EXPECT_TRUE(QString::fromStdString(records["Verse"]["updatedAt"]).endsWith('Z'));
    EXPECT_EQ(await(reopened.loadFolders()), QStringList({"Letters", "Verse"}));

    await(reopened.deleteFolder("letters"));
    const auto after = await(reopened.load());
    EXPECT_EQ(after.size(), 4) << "deleting a folder deletes no passage";
    const auto p4 = *std::find_if(after.begin(), after.end(), [](auto& p) { return p.id == "p4"; });
    EXPECT_EQ(p4.folder, std::nullopt);
    EXPECT_EQ(await(reopened.loadFolders()), QStringList({"Verse"}));
    EXPECT_EQ(storedJson(*file.prefs, PastedPassageStore::kFolderSyncKey)["letters"]["deleted"], true);
}

TEST_F(StoreFixture, FolderNamesUnionStoredAndUsedSortedByCodeUnits) {
    put(PastedPassageStore::kFoldersKey, QStringLiteral(R"(["apple", " Zoo ", "APPLE", 3, ""])"));
    put(kPassages, QStringLiteral(R"([{"id": "x", "folder": " Apple "}, {"id": "y", "folder": "apple"}])"));
    EXPECT_EQ(await(store().loadFolders()), QStringList({"Apple", "Zoo", "apple"}))
        << "a name stored and a name only used may differ in case";
}

TEST_F(StoreFixture, DeletingLeavesATombstoneThatALaterSaveClears) {
    const auto before = PastedPassageStore::changes().value();
    await(store().deletePassage("never-there"));
    EXPECT_EQ(PastedPassageStore::changes().value(), before + 1);
    Json tombstones = storedJson(*file.prefs, PastedPassageStore::kTombstonesKey);
    EXPECT_EQ(tombstones["never-there"], "2025-06-15T15:06:40.000Z");

    await(store().save(passageNamed("never-there", 1'000)));
    tombstones = storedJson(*file.prefs, PastedPassageStore::kTombstonesKey);
    EXPECT_FALSE(tombstones.contains("never-there"));
}

TEST_F(StoreFixture, SyncRowsListPassagesFoldersAndTombstonesInTheirOrder) {
    await(store().save(passageNamed("p", 1'000, QStringLiteral("Used"))));
    put(PastedPassageStore::kFolderSyncKey,
        QStringLiteral(R"({"Old": {"updatedAt": "2024-01-01T00:00:00.000Z", "deleted": true}})"));
    await(store().deletePassage("gone"));
    const auto rows = await(store().syncRows());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(
        rows[0].dump(),
        Json({{"id", "p"}, {"deleted", false}, {"payload", storedJson(*file.prefs, kPassages)[0]}}).dump());
    EXPECT_EQ(rows[1].dump(),
              R"({"kind":"passage_folder","id":")" + stableSyncId("folder:Old") +
                  R"(","deleted":true,"payload":{"name":"Old","updatedAt":"2024-01-01T00:00:00.000Z"}})");
    EXPECT_EQ(rows[2]["payload"].dump(), R"({"name":"Used","updatedAt":"1970-01-01T00:00:00Z"})")
        << "a folder only a passage uses is listed with the epoch";
    EXPECT_EQ(rows[2]["deleted"], false);
    EXPECT_EQ(rows[3].dump(),
              R"({"id":"gone","deleted":true,"payload":{"updatedAt":"2025-06-15T15:06:40.000Z"}})");
    EXPECT_FALSE(storedJson(*file.prefs, PastedPassageStore::kFolderSyncKey).contains("Used"))
        << "the added record is not stored";
}

TEST_F(StoreFixture, PulledRowsApplyOnlyOverTheLocalRowTheSyncSaw) {
    const Json payload = Json::parse(R"({"title": "Pulled", "text": "From the server",
                                         "updatedAt": "2025-01-01T10:00:00.123456Z"})");
    const auto changesBefore = PastedPassageStore::changes().value();
    EXPECT_TRUE(await(store().applySynced("srv", payload, false, "null")));
    EXPECT_EQ(PastedPassageStore::changes().value(), changesBefore) << "applies are not local changes";
    const Json stored = storedJson(*file.prefs, kPassages)[0];
    EXPECT_EQ(stored["id"], "srv");
    EXPECT_EQ(stored["updatedAt"], "2025-01-01T10:00:00.123456Z") << "stored as received";

    // A local save of the id between the sync's read and its apply: the stale apply changes nothing.
    const QString expected = QString::fromStdString(await(store().syncRows())[0].dump());
    await(store().save(PastedPassage::fromJson(stored).copyWith({.pinned = true})));
    const QString afterSave = file.prefs->getString(QLatin1String(kPassages)).value();
    EXPECT_FALSE(await(store().applySynced("srv", payload, true, expected)));
    EXPECT_EQ(file.prefs->getString(QLatin1String(kPassages)).value(), afterSave);
    const PastedPassage reread = await(store().load()).first();
    EXPECT_EQ(reread.updatedAt.toIso(), "2025-01-01T10:00:00.123456Z") << "microseconds survive a rewrite";

    // A pulled deletion without a time gets the local time, without a zone.
    const QString current = QString::fromStdString(await(store().syncRows())[0].dump());
    EXPECT_TRUE(await(store().applySynced("srv", Json::object(), true, current)));
    EXPECT_TRUE(await(store().load()).isEmpty());
    const QString tomb =
        QString::fromStdString(storedJson(*file.prefs, PastedPassageStore::kTombstonesKey)["srv"]);
    EXPECT_EQ(tomb, PassageTime::localFrom(clock.now()).toIso());
    EXPECT_FALSE(tomb.endsWith('Z'));
}

TEST_F(StoreFixture, PulledFoldersNeedATextNameAndKeepFoldersPassagesStillUse) {
    await(store().save(passageNamed("p", 1'000, QStringLiteral("Trips"))));
    const QString before = file.prefs->getString(QLatin1String(PastedPassageStore::kFolderSyncKey)).value();
    const std::string id = stableSyncId("folder:Trips");
    const auto rows = await(store().syncRows());
    const QString local = QString::fromStdString(rows[1].dump());
    const auto bad = store().applySyncedFolder(QString::fromStdString(id), Json({{"name", 3}}), true, local);
    settle(bad);
    EXPECT_FALSE(failureText(bad).empty());
    EXPECT_EQ(file.prefs->getString(QLatin1String(PastedPassageStore::kFolderSyncKey)).value(), before);

    const Json deletion = Json::parse(R"({"name": "Trips", "updatedAt": "2025-02-02T00:00:00.000Z"})");
    EXPECT_TRUE(await(store().applySyncedFolder(QString::fromStdString(id), deletion, true, local)));
    EXPECT_EQ(storedJson(*file.prefs, PastedPassageStore::kFoldersKey), Json::array());
    EXPECT_EQ(await(store().loadFolders()), QStringList({"Trips"})) << "its passage still uses it";
    EXPECT_EQ(await(store().load()).first().folder, "Trips");
    EXPECT_FALSE(await(store().applySyncedFolder(QString::fromStdString(id), deletion, false, "null")));
}

TEST_F(StoreFixture, AValueThatDidNotReadIsKeptAsideBeforeAWriteReplacesIt) {
    const QString truncated = QStringLiteral(R"([{"id": "a", "title": "Speech", "text": "Four score and)");
    put(kPassages, truncated);
    EXPECT_TRUE(await(store().load()).isEmpty());
    await(store().save(passageNamed("fresh", 1'000)));
    PreferenceStore& prefs = file.reopen();
    const QString side = QLatin1String(kPassages) + QLatin1String(PastedPassageStore::kUnreadableSuffix);
    EXPECT_EQ(prefs.getString(side), truncated);
    EXPECT_EQ(PastedPassageStore(prefs, QString(), clock).loadNow().size(), 1);
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics[0].startsWith("own_texts.unreadable_kept key=library.pastedPassages.v1"));

    // A second damaged value does not replace the first one kept.
    put(kPassages, QStringLiteral("{broken"));
    PastedPassageStore again(prefs, QString(), clock, [](const QString&, const QString&) {});
    await(again.save(passageNamed("other", 2'000)));
    EXPECT_EQ(prefs.getString(side), truncated);
    EXPECT_EQ(prefs.getString(side + ".2"), "{broken");
}

TEST_F(StoreFixture, UnreadableTombstonesFailTheWritesThatNeedThem) {
    put(PastedPassageStore::kTombstonesKey, QStringLiteral("[1, 2]"));
    const auto saved = store().save(passageNamed("a", 1'000));
    settle(saved);
    EXPECT_NE(failureText(saved).find("library.passageTombstones.v1"), std::string::npos);
    EXPECT_FALSE(file.prefs->getString(QLatin1String(kPassages)).has_value())
        << "nothing written past the failure";
    EXPECT_FALSE(failureText(store().syncRows()).empty());
    // The queue goes on after a failed operation.
    put(PastedPassageStore::kTombstonesKey, QStringLiteral("{}"));
    await(store().save(passageNamed("a", 1'000)));
    EXPECT_EQ(await(store().load()).size(), 1);
}

TEST_F(StoreFixture, WritesOfTheScreensAndOfTheSyncNeverInterleave) {
    PastedPassageStore screens = store();
    PastedPassageStore sync(*file.prefs, QString(), clock);
    // Started together, without waiting: each operation reads what the one before it wrote.
    QList<QFuture<void>> writes;
    for (int i = 0; i < 5; ++i) {
        writes.append(screens.save(passageNamed(QStringLiteral("s%1").arg(i), 1'000 + i)));
        writes.append(sync.moveToFolder(QStringLiteral("s%1").arg(i), QStringLiteral("Synced")));
    }
    const auto applied = sync.applySynced("pulled", Json({{"text", "x"}}), false, "null");
    for (const auto& w : writes) await(w);
    EXPECT_TRUE(await(applied));
    const auto loaded = await(screens.load());
    EXPECT_EQ(loaded.size(), 6);
    for (const auto& p : loaded) {
        if (p.id == "pulled") continue;
        EXPECT_EQ(p.folder, "Synced") << p.id.toStdString();
    }
}

TEST_F(StoreFixture, TheSharedStoreFollowsTheActiveAccountAndAdoptsTheGuestsTexts) {
    ActiveAccount account;
    PastedPassageStore shared(*file.prefs, account, clock);
    await(shared.save(passageNamed("guest-text", 1'000, QStringLiteral("Mine"))));
    account.setKey("acct_ann");
    EXPECT_TRUE(await(shared.load()).isEmpty());
    await(PastedPassageStore::adoptGuestTexts(*file.prefs, account.prefsPrefix()));
    EXPECT_EQ(idsOf(await(shared.load())), QStringList({"guest-text"}));
    EXPECT_EQ(await(shared.loadFolders()), QStringList({"Mine"}));
    EXPECT_FALSE(file.prefs->containsKey("u:acct_ann:library.folderSync.v1"))
        << "records stay with the guest";
    await(shared.save(passageNamed("ann-text", 2'000)));
    await(PastedPassageStore::adoptGuestTexts(*file.prefs, account.prefsPrefix()));
    EXPECT_EQ(await(shared.load()).size(), 2) << "an account's own texts are never replaced";
    EXPECT_TRUE(file.prefs->containsKey("u:acct_ann:library.pastedPassages.v1"));
}

}  // namespace
}  // namespace tarvello::app
