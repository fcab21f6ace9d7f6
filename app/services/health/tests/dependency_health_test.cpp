#include <gtest/gtest.h>

#include "services/health/dependency_health.hpp"

using namespace tarvello::app;

namespace {

TEST(DependencyHealth, MarkersGiveTheirComponent) {
    using C = DependencyComponent;
    struct Case {
        const char* error;
        std::optional<C> component;  // none: not a hard failure
    };
    const Case cases[] = {
        {"ENGINE_MISSING: no program at /usr/libexec/tarvello/engined", C::engineBinary},
        {"Native engine plugin is not registered. Check QuindleEnginePlugin", C::engineBinary},
        {"engined not found on PATH", C::engineBinary},
        {"espeak_Initialize failed: /usr/share/espeak-ng-data/phontab: No such file", C::mandatoryAsset},
        {"missing PHONTAB", C::mandatoryAsset},
        {"dlopen failed for the speech runtime", C::nativeRuntime},
        {"libonnxruntime.so.1: cannot open shared object file: No such file or directory", C::nativeRuntime},
        {"OrtGetApiBase returned null", C::nativeRuntime},
        {"/lib/libfoo.so: undefined symbol: OrtSessionOptions", C::nativeRuntime},
        {"Library not loaded: @rpath/x.dylib", C::nativeRuntime},
        {"warm-up timed out after 90 s", std::nullopt},
        // A model the App fetches, named by its path: the phoneme model's folder holds "espeak" (its
        // phone set), which is no eSpeak NG data, and no reinstall cures a model file.
        {"phonemed: Load model from /home/l/.cache/quindle/phoneme/wav2vec2-lv-60-espeak-cv-ft.onnx.fp16/"
         "model.onnx failed:Protobuf parsing failed.",
         std::nullopt},
        {"asrd: failed to load "
         "/h/hub/models--ggerganov--whisper.cpp/snapshots/x/ggml-large-v3-turbo-q5_0.bin",
         std::nullopt},
        // eSpeak NG's own data, named by a path, still is.
        {"espeak-ng: cannot open /usr/lib/x86_64-linux-gnu/espeak-ng-data/phontab", C::mandatoryAsset},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto failure =
            DependencyHealthCheck::classify({.failed = true, .modelsPresent = true, .error = c.error});
        ASSERT_EQ(failure.has_value(), c.component.has_value()) << c.error;
        if (!failure) continue;
        EXPECT_EQ(failure->component, *c.component) << c.error;
        EXPECT_EQ(failure->detail, c.error);
    }
    EXPECT_EQ(toString(C::mandatoryAsset), "DependencyComponent.mandatoryAsset");
    EXPECT_EQ((DependencyFailure{C::engineBinary, "x"}).toString(), "DependencyFailure(engineBinary, x)");
}

TEST(DependencyHealth, OnlyAnEngineFailureWithModelsOnDiskBlocks) {
    // Without models the failure was a download's, whatever its text; a phase other than
    // failed (offline, ready) never blocks; a failure without error text does not either.
    EXPECT_FALSE(
        DependencyHealthCheck::classify({.failed = true, .modelsPresent = false, .error = "espeak"}));
    EXPECT_FALSE(
        DependencyHealthCheck::classify({.failed = false, .modelsPresent = true, .error = "dlopen"}));
    EXPECT_FALSE(
        DependencyHealthCheck::classify({.failed = true, .modelsPresent = true, .error = std::nullopt}));
}

TEST(DependencyHealth, PublishesChangesOnlyAndClearsAfterARetry) {
    Notifier<SetupStatusView> setup{SetupStatusView{}};
    DependencyHealthCheck check([&setup] { return setup.value(); },
                                [&setup](std::function<void()> changed) {
                                    return setup.listen([changed](const SetupStatusView&) { changed(); });
                                });
    std::vector<DependencyHealthStatus> published;
    Subscription seen = check.status.listen([&](const DependencyHealthStatus& s) { published.push_back(s); });

    check.start();
    check.start();  // a second start re-evaluates but does not listen twice
    EXPECT_EQ(setup.listenerCount(), 1u);
    EXPECT_TRUE(published.empty());

    const SetupStatusView broken{.failed = true, .modelsPresent = true, .error = "dlopen: libonnxruntime.so"};
    setup.set(SetupStatusView{.failed = true, .modelsPresent = true, .error = "dlopen: libonnxruntime.so"});
    setup.notify();  // the same failure again
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].failure->component, DependencyComponent::nativeRuntime);
    EXPECT_EQ(published[0].failure->detail, *broken.error);

    setup.set(SetupStatusView{.failed = true, .modelsPresent = true, .error = "ENGINE_MISSING"});
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].failure->component, DependencyComponent::engineBinary);

    setup.set(SetupStatusView{.failed = false, .modelsPresent = true, .error = std::nullopt});
    ASSERT_EQ(published.size(), 3u);
    EXPECT_TRUE(published[2].healthy());
}

}  // namespace
