#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/coaching/coaching_content_service.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Runs the event loop until the future is done; the fake clock moves only when a test says so.
template <class T>
T settle(QFuture<T> future) {
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(future.isFinished());
    return future.result();
}

void drain() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The host's end of the engine channel: answers each call through `answer` (an invalid
// response means no answer at all) and records what it was asked.
struct FakeHost {
    channels::LocalMessengerPair pair;
    FakeClock clock;
    std::vector<channels::MethodCall> calls;
    std::function<std::optional<channels::MethodResponse>(const channels::MethodCall&)> answer;

    FakeHost() {
        channels::MethodChannel(pair.host(), kEngineChannel)
            .setMethodCallHandler(
                [this](const channels::MethodCall& call, const channels::MethodResult& result) {
                    calls.push_back(call);
                    const auto response = answer ? answer(call) : std::nullopt;
                    if (response)
                        result.respond(*response);
                    else
                        held.push_back(result);  // never answered while the test runs
                });
    }
    void answerWith(QVariant value) {
        answer = [value](const channels::MethodCall&) { return channels::MethodResponse::success(value); };
    }
    AppleIntelligenceLlmProvider provider() { return AppleIntelligenceLlmProvider(pair.app(), clock); }
    std::vector<channels::MethodResult> held;
};

CoachingEvidence serviceEvidence() {
    CoachingEvidence e;
    e.targetLanguage = "en";
    e.l1 = "ru";
    e.targetPhone = "θ";
    e.observedCandidates = {"s"};
    e.minimalPairs = {{"think", "sink", "θɪŋk", "sɪŋk"}};
    e.doNotClaim = {"guaranteed", "fluent"};
    e.currentWord = "think";
    e.currentWordExpectedIpa = "θɪŋk";
    e.currentWordTargetSlipped = true;
    return e;
}

const PhonemeCoachingAsset kNoServiceAsset;

CoachingContent templated(const CoachingEvidence& e = serviceEvidence()) {
    return TemplatedCoachingGenerator(true, kNoServiceAsset).generate(e);
}

std::shared_ptr<CoachingLlmAdapter> onDevice(FakeHost& host) {
    return std::make_shared<AppleIntelligenceCoachingLlm>(MethodChannelCoachingBridge(host.provider()),
                                                          kNoServiceAsset);
}

TEST(CoachingContentService, ADisabledAdapterNeverCallsTheChannel) {
    FakeHost host;
    host.answerWith(QString(R"({"explanation":"Say it with your tongue out."})"));
    const CoachingContentService service(std::make_shared<DisabledCoachingLlm>(),
                                         TemplatedCoachingGenerator(true, kNoServiceAsset));
    EXPECT_EQ(settle(service.generate(serviceEvidence())), templated());
    drain();
    EXPECT_TRUE(host.calls.empty());
}

TEST(CoachingContentService, UsesTheModelsProseWithTheTemplatedSoundsAndWords) {
    FakeHost host;
    host.answerWith(
        QString(R"({"available": true, "explanation": "  In \"think\", put your tongue between your teeth. ",
        "drill_sentences": ["  ", 7, "Think about three things.", "Thank them.", "A third one."],
        "referenced_phones": ["ʒ"]})"));
    const CoachingContentService service(onDevice(host), TemplatedCoachingGenerator(true, kNoServiceAsset));
    const CoachingContent content = settle(service.generate(serviceEvidence()));
    EXPECT_EQ(content.source, CoachingSource::appleIntelligence);
    EXPECT_EQ(content.modelName, std::optional<std::string>("Apple Intelligence"));
    EXPECT_EQ(content.explanation, "In \"think\", put your tongue between your teeth.");
    EXPECT_EQ(content.drillSentences, (Strings{"Think about three things.", "Thank them."}));
    EXPECT_EQ(content.referencedPhones, templated().referencedPhones);
    EXPECT_EQ(content.drillWords, templated().drillWords);

    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].method, "generateCoaching");
    const auto sent = json::parse(host.calls[0].arguments.toMap().value("evidence").toString().toStdString());
    EXPECT_EQ(sent["target_phone"], "θ");
    EXPECT_EQ(sent["current_word"], "think");
}

TEST(CoachingContentService, FallsBackToTemplatedCoachingWhateverGoesWrong) {
    const struct {
        const char* name;
        std::optional<QVariant> answer;  // none: no answer within the limit
    } cases[] = {
        {"not available", QString(R"({"available": false, "explanation": "Say it."})")},
        {"blank explanation", QString(R"({"explanation": "   "})")},
        {"explanation not text", QString(R"({"explanation": 5})")},
        {"sentences not a list", QString(R"({"explanation": "Say it.", "drill_sentences": "x"})")},
        {"not json", QString("Say it.")},
        {"not an object", QString("[1]")},
        {"no text", QVariant(3)},
        {"forbidden claim", QString(R"({"explanation": "This is guaranteed to work."})")},
        {"smuggled phone", QString(R"({"explanation": "Say ð softly."})")},
        {"time limit", std::nullopt},
    };
    for (const auto& c : cases) {
        FakeHost host;
        if (c.answer) host.answerWith(*c.answer);
        const CoachingContentService service(onDevice(host),
                                             TemplatedCoachingGenerator(true, kNoServiceAsset));
        auto future = service.generate(serviceEvidence());
        drain();
        if (!c.answer) {
            EXPECT_FALSE(future.isFinished()) << c.name;
            host.clock.advance(4999);
            drain();
            EXPECT_FALSE(future.isFinished()) << c.name;
            host.clock.advance(1);
        }
        EXPECT_EQ(settle(future), templated()) << c.name;
    }

    // A channel error or an unregistered method counts the same.
    FakeHost failing;
    failing.answer = [](const channels::MethodCall&) {
        return channels::MethodResponse::failure("ENGINE_MISSING", "engined not found");
    };
    const CoachingContentService service(onDevice(failing),
                                         TemplatedCoachingGenerator(true, kNoServiceAsset));
    EXPECT_EQ(settle(service.generate(serviceEvidence())), templated());
}

TEST(CoachingContentService, RejectedTemplatedCoachingGivesTheSafeSentence) {
    auto e = serviceEvidence();
    e.minimalPairs = {{"think", " ", "θɪŋk", "sɪŋk"}};  // a blank pair field fails the validator
    const CoachingContentService service(std::make_shared<DisabledCoachingLlm>(),
                                         TemplatedCoachingGenerator(true, kNoServiceAsset));
    CoachingContent expected;
    expected.explanation = "Practice this sound slowly and listen closely as you repeat it.";
    expected.referencedPhones = {"θ"};
    EXPECT_EQ(service.generateTemplated(e), expected);
    EXPECT_EQ(settle(service.generate(e)), expected);

    // With the coaching texts at hand the sentence is the interface language's general hint.
    const auto texts =
        PhonemeCoachingAsset::parse(R"({"languages": {"de": {"genericHint": "Sprich ihn langsam."}}})");
    e.readerLanguage = "de";
    expected.explanation = "Sprich ihn langsam.";
    EXPECT_EQ(CoachingContentService(std::make_shared<DisabledCoachingLlm>(),
                                     TemplatedCoachingGenerator(true, texts))
                  .generateTemplated(e),
              expected);
}

TEST(CoachingProse, ReadsTheEnginesAnswer) {
    using Prose = std::optional<std::pair<std::string, Strings>>;
    EXPECT_EQ(coachingProseFromWireJson(json::parse(R"({"explanation": " Hi. "})")), (Prose{{"Hi.", {}}}));
    EXPECT_EQ(coachingProseFromWireJson(json::parse(R"({"available": "no", "explanation": "Hi."})")),
              (Prose{{"Hi.", {}}}));
    EXPECT_EQ(coachingProseFromWireJson(json::parse(R"({"available": false, "explanation": "Hi."})")),
              Prose{});
    EXPECT_EQ(coachingProseFromWireJson(json::parse(R"({"drill_sentences": ["a"]})")), Prose{});
    EXPECT_THROW(coachingProseFromWireJson(json::parse(R"({"explanation": ["Hi."]})")), json::exception);
    EXPECT_THROW(coachingProseFromWireJson(json::parse(R"({"explanation": "Hi.", "drill_sentences": {}})")),
                 json::exception);
}

TEST(AppleIntelligenceLlmProvider, AvailabilityAndEligibilityAnswers) {
    const struct {
        std::optional<QVariant> answer;
        LlmEligibility eligibility;
    } words[] = {
        {QString("available"), LlmEligibility::available},
        {QString("not_enabled"), LlmEligibility::notEnabled},
        {QString("model_not_ready"), LlmEligibility::modelNotReady},
        {QString("device_not_eligible"), LlmEligibility::deviceIneligible},
        {QString("maybe"), LlmEligibility::deviceIneligible},
        {QVariant(true), LlmEligibility::deviceIneligible},
        {std::nullopt, LlmEligibility::deviceIneligible},
    };
    for (const auto& w : words) {
        FakeHost host;
        if (w.answer) host.answerWith(*w.answer);
        auto future = host.provider().eligibility();
        drain();
        host.clock.advance(kLlmAvailabilityLimitMs);
        EXPECT_EQ(settle(future), w.eligibility);
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].method, "coachingAvailability");
    }
    for (const auto& [answer, available] :
         std::vector<std::pair<std::optional<QVariant>, bool>>{{QVariant(true), true},
                                                               {QVariant(false), false},
                                                               {QString("true"), false},
                                                               {std::nullopt, false}}) {
        FakeHost host;
        if (answer) host.answerWith(*answer);
        auto future = host.provider().available();
        drain();
        host.clock.advance(kLlmAvailabilityLimitMs);
        EXPECT_EQ(settle(future), available);
        EXPECT_EQ(host.calls.at(0).method, "coachingAvailable");
    }
}

TEST(AppleIntelligenceLlmProvider, TitlesAndPracticePassages) {
    FakeHost host;
    host.answerWith(QString("  \n "));
    EXPECT_EQ(settle(host.provider().summariseTitle(60, "fr-FR", "French", "Un texte")), std::nullopt);
    const auto args = host.calls.at(0).arguments.toMap();
    EXPECT_EQ(args.value("max_len").toInt(), 60);
    EXPECT_EQ(args.value("target_language_label").toString(), "French");
    host.answerWith(QString(" Morning walk "));
    EXPECT_EQ(settle(host.provider().summariseTitle(60, "en", "English", "x")), QString("Morning walk"));

    const auto failure =
        [&](std::function<std::optional<channels::MethodResponse>(const channels::MethodCall&)> a,
            bool wait) {
            FakeHost h;
            h.answer = std::move(a);
            auto future = h.provider().generatePracticeText("en", "English", "Two paragraphs");
            drain();
            if (wait) h.clock.advance(kLlmPracticeTextLimitMs);
            try {
                settle(future);
            } catch (const LlmGenerationException& e) {
                return std::string(e.what());
            }
            return std::string("no failure");
        };
    const auto success = [](QVariant v) {
        return
            [v](const channels::MethodCall&) { return std::optional(channels::MethodResponse::success(v)); };
    };
    EXPECT_EQ(failure(success(QString(" ")), false),
              "The on-device model returned an empty passage. Try again with a shorter request.");
    EXPECT_EQ(
        failure({}, true),
        "The on-device model took too long to answer. This can happen while it is warming up. Try again, "
        "or use fewer paragraphs.");
    EXPECT_EQ(
        failure(
            [](const channels::MethodCall&) {
                return std::optional(channels::MethodResponse::failure("BUSY", "  The model is busy. "));
            },
            false),
        "The model is busy.");
    EXPECT_EQ(failure(
                  [](const channels::MethodCall&) {
                      return std::optional(channels::MethodResponse::notImplemented());
                  },
                  false),
              "The on-device model could not generate a passage this time.");
    FakeHost fine;
    fine.answerWith(QString(" Once upon a time. "));
    EXPECT_EQ(settle(fine.provider().generatePracticeText("en", "English", "x")),
              QString("Once upon a time."));
}

}  // namespace
}  // namespace tarvello::app
