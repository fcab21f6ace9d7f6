// The label, percent and diagnostics rules every start-up view shares.
#include "gates_fixture.hpp"
#include "state/app_version.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// Looked up on the first call and kept in a static, so the reference handed out stays usable after
// the function returns and the tests share one English table.
const AppLocalizations& en() {
    static auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *texts;
}

// The cases sit on the rounding and clamping edges: 0.125 is 12.5 percent and gives 13, 0.005 is
// 0.5 and gives 1, while 0.004 is 0.4 and gives 0. Fractions outside 0 to 1 are pulled to the
// nearer end. An unknown fraction stays unknown and must not turn into 0 percent.
TEST(FirstLaunchLabels, PercentClampsAndRoundsHalvesAway) {
    const struct {
        std::optional<double> fraction;
        std::optional<int> percent;
    } cases[] = {{0.125, 13}, {1.7, 100}, {-0.2, 0}, {std::nullopt, std::nullopt}, {0.005, 1}, {0.004, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(firstLaunchPercent(c.fraction), c.percent) << c.fraction.value_or(-9);
}

// Several cases set more than one flag on purpose, because the word depends on which is asked
// first. Failed wins over ready, a stage wins over the starting flag, and starting wins over
// downloaded. Reordering the branches of warmupRowStateLabel() would break one of these rows.
TEST(FirstLaunchLabels, RowStateWordFollowsItsOrder) {
    // Each case starts from a fresh phoneme model and changes just the fields it is about, so no
    // flag carries over from the row before.
    const auto with = [](auto change) {
        ModelDownloadProgress m = model(RuntimeModelKind::phoneme);
        change(m);
        return m;
    };
    const struct {
        ModelDownloadProgress m;
        std::optional<QString> word;
    } cases[] = {
        {with([](auto& m) { m.failed = m.ready = true; }), "Download failed"},
        {with([](auto& m) { m.stage = WarmupModelStage::ready; }), "Ready"},
        {with([](auto& m) {
             m.stage = WarmupModelStage::optimizing;
             m.starting = true;
         }),
         "Optimizing for your device…"},
        {with([](auto& m) { m.stage = WarmupModelStage::loading; }), "Loading…"},
        {with([](auto& m) { m.stage = WarmupModelStage::unpacking; }), "Unpacking…"},
        {with([](auto& m) { m.starting = m.downloaded = true; }), "Starting…"},
        {with([](auto& m) { m.downloaded = true; }), "Unpacking…"},
        {with([](auto&) {}), std::nullopt},
    };
    // The comparison is between optionals, so the last case demands that there is no word at all;
    // an empty string would fail it.
    for (const auto& c : cases) EXPECT_EQ(warmupRowStateLabel(en(), c.m), c.word);
}

TEST(FirstLaunchLabels, ProvisioningRowShowsPercentFromOneAndAFullAmberBarWhileUnpacking) {
    // 0.004 rounds to 0 percent, and the row shows the waiting word in place of "0%".
    EXPECT_EQ(modelRowLook(en(), model(RuntimeModelKind::asr, 0.004)).state, "Waiting…");
    const ModelRowLook one = modelRowLook(en(), model(RuntimeModelKind::asr, 0.006));
    EXPECT_EQ(one.state, "1%");
    // The bar takes the raw fraction, not the rounded one: the text says 1% while the bar stands
    // at 0.006.
    EXPECT_DOUBLE_EQ(one.barValue, 0.006);
    EXPECT_FALSE(one.accent);
    ModelDownloadProgress unpacking = model(RuntimeModelKind::asr, 1.0);
    // All bytes are here but the model is not ready, so the word gives way from a percentage to
    // unpacking and the bar stays full in the amber accent.
    unpacking.downloaded = true;
    const ModelRowLook u = modelRowLook(en(), unpacking);
    EXPECT_EQ(u.state, "Unpacking…");
    EXPECT_EQ(u.barValue, 1.0);
    EXPECT_EQ(u.accent, kSetupAmber);
    // With no fraction the bar still needs a number, and it is 0.
    EXPECT_EQ(modelRowLook(en(), model(RuntimeModelKind::asr)).barValue, 0.0);
    // A source without sizes: the bytes received so far, never a percentage.
    ModelDownloadProgress unsized = model(RuntimeModelKind::phoneme);
    // Sizes count in steps of 1024, so 12 * 1048576 bytes read as exactly 12 MB.
    unsized.receivedBytes = 12 * 1048576;
    EXPECT_EQ(modelRowLook(en(), unsized).state, "12 MB");
    // Once a fraction exists it decides the text, even a tiny one: 0.004 rounds to 0, so the row
    // waits although 12 MB are already counted.
    unsized.fraction = 0.004;
    EXPECT_EQ(modelRowLook(en(), unsized).state, "Waiting…");
    // 734003200 / 1073741824 is 0.6836, shown with two decimals below one gigabyte. 1610612736 is
    // exactly 1.5 gigabytes and shows one decimal.
    EXPECT_EQ(formatSetupBytes(QStringLiteral("en"), 734003200), "0.68 GB");
    EXPECT_EQ(formatSetupBytes(QStringLiteral("en"), 1610612736), "1.5 GB");
    // French changes the decimal sign and the unit, and puts a narrow no-break space (U+202F)
    // between number and unit.
    EXPECT_EQ(formatSetupBytes(QStringLiteral("fr"), 1610612736), QString::fromUtf8("1,5\u202FGo"));
}

// The text has three forms: empty without a total, a rounded "~" size before the first byte and
// after the last, and "received / total" in between. 548 / 1024 is 0.535, hence ~0.54 GB, and 1155
// / 1024 is 1.128, hence 1.1 GB. Each side picks its own unit, so MB can stand next to GB.
TEST(FirstLaunchLabels, ProvisioningRowBytesShowTheSizeThenWhatArrivedOfIt) {
    constexpr qint64 kMb = 1048576;
    const auto with = [](qint64 total, qint64 received, bool downloaded) {
        // The fraction is 0.4 in each case while the byte counts differ, which shows that this
        // text comes from the byte fields and not from the fraction.
        ModelDownloadProgress m = model(RuntimeModelKind::asr, 0.4);
        m.totalBytes = total;
        m.receivedBytes = received;
        m.downloaded = downloaded;
        return m;
    };
    const struct {
        ModelDownloadProgress m;
        const char* bytes;
    } cases[] = {
        {with(0, 12 * kMb, false), ""},           // no size in the manifest
        {with(548 * kMb, 0, false), "~0.54 GB"},  // nothing arrived yet
        {with(548 * kMb, 219 * kMb, false), "219 MB / 548 MB"},
        {with(1155 * kMb, 700 * kMb, false), "700 MB / 1.1 GB"},
        {with(160 * 1024, 80 * 1024, false), "80 kB / 160 kB"},
        {with(548 * kMb, 600 * kMb, false), "548 MB / 548 MB"},  // never more than the size
        {with(548 * kMb, 548 * kMb, true), "~0.54 GB"},          // on disk: the size again
    };
    for (const auto& c : cases) EXPECT_EQ(modelRowLook(en(), c.m).bytes, c.bytes);
    // In another language the numbers and units are that language's.
    const auto ru = lookupAppLocalizations(AppLocale::fromTag(u"ru"));
    EXPECT_EQ(modelRowLook(*ru, with(1155 * kMb, 700 * kMb, false)).bytes,
              QString::fromUtf8("700 МБ / 1,1 ГБ"));
}

TEST(FirstLaunchLabels, ChecklistProgressAndCurrentModel) {
    ModelDownloadProgress done = model(RuntimeModelKind::phoneme);
    done.ready = true;
    ModelDownloadProgress loading = model(RuntimeModelKind::asr);
    loading.stage = WarmupModelStage::loading;
    // A ready model counts as 1 and one in the loading stage as 1/3, so the two together give (1 +
    // 1/3) / 2 = 4/6. Thirds are not exact in a double, hence the tolerance.
    EXPECT_NEAR(*warmupProgressOf({done, loading}), 4.0 / 6.0, 1e-9);
    // The ready model comes first in the list and is passed over; the current one is the model
    // still being worked on.
    EXPECT_EQ(warmupCurrentOf({done, loading})->kind, RuntimeModelKind::asr);

    ModelDownloadProgress unstaged = model(RuntimeModelKind::phoneme);
    unstaged.downloaded = true;
    // Models without a stage give no progress at all, which differs from a progress of 0. The
    // empty list gives the same answer instead of dividing by zero.
    EXPECT_FALSE(warmupProgressOf({unstaged, unstaged}));
    EXPECT_FALSE(warmupProgressOf({}));
    EXPECT_EQ(*warmupProgressOf({done, done}), 1.0);
    // When all models are ready there is no current one, so callers must check the result before
    // using it.
    EXPECT_FALSE(warmupCurrentOf({done, done}));
    EXPECT_FALSE(warmupNote(en(), WarmupContext::returning));
    EXPECT_TRUE(warmupNote(en(), WarmupContext::afterUpdate));
}

TEST(FirstLaunchLabels, ProvisioningBlocksOnlyWhileModelsAreMissingAndNotWarming) {
    for (FirstLaunchPhase phase :
         {FirstLaunchPhase::downloading, FirstLaunchPhase::failed, FirstLaunchPhase::offline}) {
        // statusOf() leaves modelsPresent false, so the first check sees missing models and the
        // second differs from it in that one flag.
        FirstLaunchStatus s = statusOf(phase);
        EXPECT_TRUE(provisioningBlocks(s)) << firstLaunchPhaseName(phase).toStdString();
        s.modelsPresent = true;
        EXPECT_FALSE(provisioningBlocks(s));
    }
    for (FirstLaunchPhase phase :
         {FirstLaunchPhase::idle, FirstLaunchPhase::warming, FirstLaunchPhase::ready})
        EXPECT_FALSE(provisioningBlocks(statusOf(phase))) << firstLaunchPhaseName(phase).toStdString();
}

TEST(FirstLaunchDiagnostics, FailedStatusWithoutKindOrBytesHasItsLinesAndTheLog) {
    // The version is process-wide state, so it must be set before the text is built for the app
    // line to be predictable.
    AppVersion::initWith({"tarvello", "1.4.2", "87", "app.tarvello"});
    FirstLaunchStatus s = statusOf(FirstLaunchPhase::failed);
    s.error = std::make_exception_ptr(std::runtime_error("warm-up timed out"));
    QStringList lines = buildProvisioningDebugInfo(s, {}).split(u'\n');
    ASSERT_EQ(lines.size(), 7);  // six lines, each ended by a newline
    EXPECT_EQ(lines[0], "Tarvello diagnostics");
    EXPECT_EQ(lines[1], "app: tarvello@1.4.2+87");
    // Only the start is compared, since the rest of the line depends on the machine running the
    // test. The prefix ties this test to Linux.
    EXPECT_TRUE(lines[2].startsWith("platform: linux"));
    EXPECT_EQ(lines[3], "phase: failed");
    EXPECT_EQ(lines[4], "modelsPresent: false");
    EXPECT_EQ(lines[5], "error: warm-up timed out");

    CaptureLog log;
    log.log("first_launch.failed");
    // With a kind and byte counts set, the text gains two lines that the seven-element check above
    // proves are otherwise left out.
    s.kind = RuntimeModelKind::asr;
    s.bytesReceived = 5;
    s.bytesTotal = 10;
    const QString text = buildProvisioningDebugInfo(s, log.snapshot());
    // Both lines are searched as one string, which also fixes their order and that nothing comes
    // between them.
    EXPECT_TRUE(text.contains("currentItem: asr\nbytes: 5/10\n"));
    EXPECT_TRUE(text.contains("--- recent log ---\n"));
    EXPECT_TRUE(text.contains("first_launch.failed"));
}

TEST(FirstLaunchDiagnostics, DependencyFailureNamesItsComponentAndTheLogOnlyWhenKnown) {
    // The detail text must come through unchanged on the cause line, and the component appears
    // under its enumerator name. Without a log path there is no log line; with one, it closes the
    // text.
    const DependencyFailure asset{DependencyComponent::mandatoryAsset, "espeak-ng-data: not found"};
    EXPECT_EQ(buildDependencyDebugInfo(asset, std::nullopt, {}),
              "Tarvello — engine dependency failure\ncomponent: mandatoryAsset\ncause: espeak-ng-data: not "
              "found\n");
    EXPECT_TRUE(buildDependencyDebugInfo(asset, QString("/tmp/x.log"), {}).endsWith("log: /tmp/x.log\n"));
    // The label for the learner is a translated phrase, unlike the enumerator name used in the
    // diagnostics.
    EXPECT_EQ(dependencyComponentLabel(en(), asset.component), "a required engine file");
}

TEST(WarmupSignature, ChangesWithEveryVisibleField) {
    FirstLaunchStatus base = statusOf(FirstLaunchPhase::warming, {model(RuntimeModelKind::phoneme, 0.5)});
    const QString sig = warmupStatusSignature(base, EngineWarmupState::running);
    // Equal input must give an equal signature; otherwise comparing signatures would report a
    // change where nothing visible moved.
    EXPECT_EQ(sig, warmupStatusSignature(base, EngineWarmupState::running));
    EXPECT_NE(sig, warmupStatusSignature(base, EngineWarmupState::ready));
    // Each variant is a copy of base with one field changed, so a difference can only come from
    // that field.
    FirstLaunchStatus staged = base;
    staged.models[0].stage = WarmupModelStage::loading;
    EXPECT_NE(sig, warmupStatusSignature(staged, EngineWarmupState::running));
    FirstLaunchStatus nudged = base;
    // 0.5 and 0.501 both read 0.50 at two decimals, so the signature stays the same.
    nudged.models[0].fraction = 0.501;  // two decimals: not visible
    EXPECT_EQ(sig, warmupStatusSignature(nudged, EngineWarmupState::running));
}

}  // namespace
}  // namespace tarvello::app
