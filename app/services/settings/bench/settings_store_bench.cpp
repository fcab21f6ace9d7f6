/*
 * Measures how long loading and changing settings takes, and how much of a load reaches the disk.
 * A counting layer is registered as SQLite's default VFS before any database is opened; it
 * forwards each file call to the former default and bumps global counters on the way. The load
 * benchmark compares those counters before and after its loop and watches the preferences file
 * separately, since that one does not pass through SQLite. Futures are awaited by running the
 * event loop on the main thread.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <tuple>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/settled.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"

using namespace tarvello::app;

namespace {

// A VFS over the default one that counts what reaches the disk: syncs of any file, write
// transactions (a RESERVED lock taken on the database) and rollback journals opened.
struct SettingsBenchDiskCounts {
    // Nothing resets these totals, so a benchmark must take a snapshot and subtract it. They are
    // atomic so that file calls on different threads lose no increments.
    std::atomic<long> syncs{0}, writeTransactions{0}, journals{0};
} settingsBenchCounts;

// SQLite allocates the block for an open file, sized by szOsFile. This header sits at its start
// and the default VFS's own file object comes right after it.
struct SettingsBenchFile {
    sqlite3_file base;  // first, so SQLite's pointer is ours
    sqlite3_file* real;
};

sqlite3_vfs* settingsBenchRealVfs = nullptr;
// One table shared by all wrapped files, filled by the first successful open. As a static it
// starts zeroed, so a null xClose means it is not filled yet.
sqlite3_io_methods settingsBenchMethods;

// Valid only for files opened through settingsBenchOpen, whose block begins with our header.
sqlite3_file* settingsBenchReal(sqlite3_file* f) {
    return reinterpret_cast<SettingsBenchFile*>(f)->real;
}

// Opens the file with the default VFS in the space behind our header, then puts our method table
// in front. Each forwarding method looks up the real file's own table, so files whose real tables
// differ can still share ours.
int settingsBenchOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ours = reinterpret_cast<SettingsBenchFile*>(file);
    ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
    // The real VFS is passed as the first argument, not the wrapper, because its xOpen expects its
    // own object.
    const int rc = settingsBenchRealVfs->xOpen(settingsBenchRealVfs, name, ours->real, flags, outFlags);
    if (rc != SQLITE_OK || !ours->real->pMethods) {
        // SQLite calls xClose even after a failed open if pMethods is set; null tells it there is
        // nothing to close.
        ours->base.pMethods = nullptr;
        return rc;
    }
    if (flags & SQLITE_OPEN_MAIN_JOURNAL) ++settingsBenchCounts.journals;
    if (!settingsBenchMethods.xClose) {
        settingsBenchMethods = *ours->real->pMethods;
        settingsBenchMethods.iVersion = 1;  // no shared memory or mmap: the default journal needs neither
        settingsBenchMethods.xClose = [](sqlite3_file* f) {
            return settingsBenchReal(f)->pMethods->xClose(settingsBenchReal(f));
        };
        settingsBenchMethods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return settingsBenchReal(f)->pMethods->xRead(settingsBenchReal(f), b, n, o);
        };
        settingsBenchMethods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return settingsBenchReal(f)->pMethods->xWrite(settingsBenchReal(f), b, n, o);
        };
        settingsBenchMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
            return settingsBenchReal(f)->pMethods->xTruncate(settingsBenchReal(f), n);
        };
        settingsBenchMethods.xSync = [](sqlite3_file* f, int flags) {
            // Counted before forwarding, so a sync that fails is included.
            ++settingsBenchCounts.syncs;
            return settingsBenchReal(f)->pMethods->xSync(settingsBenchReal(f), flags);
        };
        settingsBenchMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
            return settingsBenchReal(f)->pMethods->xFileSize(settingsBenchReal(f), n);
        };
        settingsBenchMethods.xLock = [](sqlite3_file* f, int level) {
            // In rollback journal mode a reader stops at SHARED, while a writer passes through
            // RESERVED on its way to EXCLUSIVE. Counting this level therefore separates writes
            // from reads; a refused request counts as well.
            if (level == SQLITE_LOCK_RESERVED) ++settingsBenchCounts.writeTransactions;
            return settingsBenchReal(f)->pMethods->xLock(settingsBenchReal(f), level);
        };
        settingsBenchMethods.xUnlock = [](sqlite3_file* f, int level) {
            return settingsBenchReal(f)->pMethods->xUnlock(settingsBenchReal(f), level);
        };
        settingsBenchMethods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return settingsBenchReal(f)->pMethods->xCheckReservedLock(settingsBenchReal(f), out);
        };
        settingsBenchMethods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return settingsBenchReal(f)->pMethods->xFileControl(settingsBenchReal(f), op, arg);
        };
        settingsBenchMethods.xSectorSize = [](sqlite3_file* f) {
            return settingsBenchReal(f)->pMethods->xSectorSize(settingsBenchReal(f));
        };
        settingsBenchMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return settingsBenchReal(f)->pMethods->xDeviceCharacteristics(settingsBenchReal(f));
        };
    }
    ours->base.pMethods = &settingsBenchMethods;
    return rc;
}

// Must run before the first database is opened, since a connection keeps the VFS it was opened
// with.
void installSettingsBenchVfs() {
    // Static because SQLite keeps the pointer in its list of VFSes after registration.
    static sqlite3_vfs vfs;
    settingsBenchRealVfs = sqlite3_vfs_find(nullptr);
    // Copying the default keeps its remaining entries, such as deleting files and checking access,
    // which go straight through uncounted.
    vfs = *settingsBenchRealVfs;
    vfs.iVersion = 1;
    vfs.zName = "tv_settings_bench_counting";
    // Room for both our header and the real file object; with less, the real xOpen would write
    // past the block.
    vfs.szOsFile = static_cast<int>(sizeof(SettingsBenchFile)) + settingsBenchRealVfs->szOsFile;
    vfs.xOpen = settingsBenchOpen;
    // The 1 makes this the default, so connections that name no VFS are counted without any change
    // to the code that opens them.
    sqlite3_vfs_register(&vfs, 1);
}

// Polls instead of blocking, so that continuations queued to this thread can run; a plain wait
// here could hang on them. Needs the QCoreApplication made in main.
template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// A signed-in account with its preferences file and a real learner database.
struct Account {
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    SettingsStore::LibraryOpener open;
    Account() {
        account.setKey("acct_bench");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        // Captures this, so an Account must stay where it was built and not be copied.
        open = [this] { return ErrorLibrary::open(account, NotationServices{}); };
    }
    // The destructor body runs before the members are destroyed, so the databases are closed while
    // the data directory still exists.
    ~Account() { await(AppDatabase::closeAllShared()); }
    std::shared_ptr<SettingsStore> load() { return await(SettingsStore::load(*prefs, account, open, log)); }
};

// Loading an account's settings: read rules, load steps, the 67-key start-up copy and the
// unscoped-row step.
// Counted per load once the account exists (the first load creates the file and its schema):
// a load that changes nothing should reach the disk with no sync.
void BM_LoadWithDatabase(benchmark::State& state) {
    Account a;
    await(a.load()->mirrorIdle());
    const long syncs0 = settingsBenchCounts.syncs, writes0 = settingsBenchCounts.writeTransactions,
               journals0 = settingsBenchCounts.journals;
    // The preferences file is replaced whole by a rename: a new inode or time is a write of it.
    const QByteArray prefsPath = QFile::encodeName(ActiveAccount::preferencesPath());
    const auto inode = [&prefsPath] {
        struct stat st {};
        // A file that cannot be read gives all zeros, so a file missing both before and after a
        // load counts as unchanged.
        if (::stat(prefsPath.constData(), &st) != 0) return std::tuple<ino_t, long, long>{};
        return std::tuple<ino_t, long, long>{st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    };
    long prefsWrites = 0;
    for (auto _ : state) {
        const auto before = inode();
        // Waiting for the mirror keeps its writes inside the timed and counted part. The temporary
        // store lives until the end of the statement, so it outlasts the wait.
        await(a.load()->mirrorIdle());
        // Adds at most one per load, even if the file was replaced several times during it.
        if (inode() != before) ++prefsWrites;
    }
    const auto perLoad = [&state](long n) {
        // The total is divided by the iterations: 20 syncs over 10 loads are reported as 2.
        return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations);
    };
    state.counters["syncs"] = perLoad(settingsBenchCounts.syncs - syncs0);
    state.counters["write_tx"] = perLoad(settingsBenchCounts.writeTransactions - writes0);
    state.counters["prefs_file_writes"] = perLoad(prefsWrites);
    state.counters["journals"] = perLoad(settingsBenchCounts.journals - journals0);
}
BENCHMARK(BM_LoadWithDatabase)->Unit(benchmark::kMillisecond);

// One setter with its file write and database copy.
void BM_SetterWithCopy(benchmark::State& state) {
    Account a;
    // Declared after the account, so this reference to the store is released before the databases
    // are closed.
    auto store = a.load();
    int n = 0;
    // The value runs 1 to 364, then 0, then 1 again, so two calls in a row never set the same
    // number.
    for (auto _ : state) await(store->setKeepCapturesDays(++n % 365));
}
BENCHMARK(BM_SetterWithCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    installSettingsBenchVfs();
    QCoreApplication app(argc, argv);
    settled(LanguageRegistry::ensureLoaded());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
