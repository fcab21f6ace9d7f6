// The coaching of a slipped sound: the on-device upgrade with its per-learner cache over a real
// database file and a fake engine channel, the coach view's blocks, and the card's wait,
// contents, provenance and pair plays.
#include "widgets/word_coach/coach_view.hpp"
#include "widgets/word_coach/coaching_upgrade.hpp"

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "util/core/host_channels.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/tv_button.hpp"

#include <QLabel>
#include <QTest>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace practice_testing;

// The host's end of the engine channel: availability and generation answers, and the calls.
struct CoachingHost {
    // The two ends of one in-process messenger: the handler installed in the constructor answers
    // on the host end, and provider() talks over the app end, so nothing native takes part in
    // these tests.
    channels::LocalMessengerPair pair;
    FakeClock clock;
    std::vector<QString> calls;
    std::optional<bool> available = true;  // none: never answers
    // The raw string keeps the backslashes, so they are JSON escapes: once parsed, the explanation
    // reads In "think", put your tongue between your teeth, with plain quotes. The cache tests
    // compare against that parsed form.
    QString generated = R"({"explanation": "In \"think\", put your tongue between your teeth."})";
    std::vector<channels::MethodResult> held;

    CoachingHost() {
        // The channel object is a temporary, so the handler lives on with the messenger and not
        // with the channel. It captures this, so a host has to stay at one address and outlive
        // whatever calls it.
        channels::MethodChannel(pair.host(), kEngineChannel)
            .setMethodCallHandler(
                [this](const channels::MethodCall& call, const channels::MethodResult& result) {
                    // Recorded before any answer is given, so an empty list proves that the
                    // channel was not used at all, and a question left unanswered would still be
                    // counted.
                    calls.push_back(call.method);
                    if (call.method == u"coachingAvailable") {
                        if (!available) return held.push_back(result);
                        return result.respond(channels::MethodResponse::success(*available));
                    }
                    // Any method other than the availability question is taken as a request for
                    // text and gets the configured string, whether or not it is valid JSON.
                    result.respond(channels::MethodResponse::success(generated));
                });
    }
    AppleIntelligenceLlmProvider provider() { return AppleIntelligenceLlmProvider(pair.app(), clock); }
    int count(const char* method) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), QString::fromLatin1(method)));
    }
};

// A learner database file, a library handle opened on it by every load as the App's opener
// does. The file is opened once up front: AppDatabase::openAt hands every caller the same
// pending future, and a QFuture keeps only its last continuation.
struct CoachingLibrary {
    // Declared first and so destroyed last: the database handle below is released before the
    // temporary directory is removed with the file in it.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    int opens = 0;
    CoachingLibrary() {
        auto opened = AppDatabase::openAt(dir.filePath(AppDatabase::fileName()));
        // An EXPECT because the fatal gtest assertions return from the function and cannot be used
        // in a constructor. The wait pumps events, so the open has finished before its result is
        // taken on the next line.
        EXPECT_TRUE(spinFor([&] { return opened.isFinished(); }));
        db = opened.result();
    }
    // Each call of the opener makes a new library handle on the one database opened above and adds
    // one to opens. Tests read that counter to show that a path left the database alone. The
    // opener captures this, so the fixture must outlive every upgrade built on it.
    CoachingLibraryOpener opener() {
        return [this] {
            ++opens;
            return ErrorLibrary::openOn(db, {});
        };
    }
    ~CoachingLibrary() {
        // Runs before the members are destroyed, so the shared databases are closed while their
        // directory still exists. The events have to be pumped here for the close to finish.
        auto closing = AppDatabase::closeAllShared();
        spinFor([&] { return closing.isFinished(); });
    }
};

// Its address goes into the upgrader's options, so it has static lifetime and outlives every
// upgrade the tests make.
const PhonemeCoachingAsset kCardTestAsset;

// The evidence for "think" with its first sound heard as s. upgraderOn hands it to the upgrade,
// and the tests derive their cache keys from it too, so both sides must keep using this one
// function or the direct reads would look under another key. The reader's language is a parameter
// because a text is cached for one reader language.
CoachingEvidence thinkEvidence(const std::string& reader = "en") {
    CoachingEvidence e;
    e.targetLanguage = "en";
    e.l1 = "ru";
    e.readerLanguage = reader;
    e.targetPhone = "θ";
    e.observedCandidates = {"s"};
    e.minimalPairs = {{"think", "sink", "θɪŋk", "sɪŋk"}};
    // The "forbidden claim" case relies on the first of these: its model text says "guaranteed"
    // and is refused for it.
    e.doNotClaim = {"guaranteed", "fluent"};
    e.currentWord = "think";
    e.currentWordExpectedIpa = "θɪŋk";
    e.currentWordTargetSlipped = true;
    return e;
}

// With slipped false, the heard transcription equals the expected one and all four sounds match,
// which is the word without evidence. With slipped true only the first sound differs: θ is heard
// as s, while ɪ, ŋ and k match.
WordCoachDataPtr thinkWord(bool slipped = true) {
    auto d = std::make_shared<WordCoachData>();
    d->word = QStringLiteral("think");
    d->expectedIpa = QStringLiteral("θ ɪ ŋ k");
    d->heardIpa = slipped ? QStringLiteral("s ɪ ŋ k") : d->expectedIpa;
    d->language = QStringLiteral("en-US");
    d->nativeLanguage = QStringLiteral("ru");
    d->captureId = 7;
    // Only the first element names std::pair. It fixes the element type of the list, and the other
    // braces are converted to it; without it the loop would have no type to deduce.
    for (const auto& [e, h] : {std::pair{"θ", slipped ? "s" : "θ"}, {"ɪ", "ɪ"}, {"ŋ", "ŋ"}, {"k", "k"}}) {
        WordCoachPhoneme p;
        p.expected = QString::fromUtf8(e);
        p.heard = QString::fromUtf8(h);
        p.kind = p.expected == p.heard ? PhonemeKind::match : PhonemeKind::differ;
        d->phonemes.append(p);
    }
    return d;
}

// Pumps events until the future is finished, so continuations that need this thread's event loop
// can run, and then takes the result. A QFuture<void> has no result(), so callers holding one
// first append a continuation that returns true.
template <typename T>
T settled(QFuture<T> f) {
    EXPECT_TRUE(spinFor([&] { return f.isFinished(); }));
    return f.result();
}

CoachingUpgrade upgraderOn(CoachingHost& host, CoachingLibrary& library) {
    return appleCoachingUpgrader(
        [](const WordCoachData& d, const QString& reader) -> std::optional<CoachingEvidence> {
            // The fixture decides on the whole transcriptions and not on the phoneme list. The
            // reader given to the upgrade passes into the evidence below, so asking for "en" and
            // then "de" leads to two different cache keys.
            if (d.heardIpa == d.expectedIpa) return std::nullopt;
            return thinkEvidence(reader.toStdString());
        },
        library.opener(), host.provider(), {true, &kCardTestAsset});
}

TEST(CoachingUpgrade, IsMadeOnlyWithASettingsStoreWhoseSettingIsOn) {
    CoachingHost host;
    CoachingLibrary library;
    // Without a store there is no setting to read, and this counts as off. A fresh account,
    // further down, counts as on without anything having been set.
    EXPECT_FALSE(appleCoachingEnabledFor(nullptr));
    EXPECT_FALSE(appleCoachingUpgraderFor(nullptr, slippedSoundEvidence, library.opener(), host.provider()));
    PracticeAccount account;
    EXPECT_TRUE(appleCoachingEnabledFor(account.store.get()));
    EXPECT_TRUE(appleCoachingUpgraderFor(account.store.get(), slippedSoundEvidence, library.opener(),
                                         host.provider()));
    (void)settled(account.store->setAppleIntelligenceCoaching(false).then([] { return true; }));
    EXPECT_FALSE(appleCoachingUpgraderFor(account.store.get(), slippedSoundEvidence, library.opener(),
                                          host.provider()));
    // Making an upgrader, or declining to, asks the model nothing; the availability question waits
    // for the first upgrade that needs it.
    EXPECT_TRUE(host.calls.empty());
}

TEST(CoachingUpgrade, AWordWithoutEvidenceAnswersNoneWithoutTheCacheOrTheChannel) {
    CoachingHost host;
    CoachingLibrary library;
    const CoachingUpgrade upgrade = upgraderOn(host, library);
    EXPECT_EQ(settled(upgrade(*thinkWord(false), "en")), std::nullopt);
    // The evidence is asked for first, so a word without any ends there: no library is opened and
    // no call is sent.
    EXPECT_EQ(library.opens, 0);
    EXPECT_TRUE(host.calls.empty());
    // upgraderOn brings its own evidence function, so the real one is checked separately here on
    // the same two words.
    EXPECT_EQ(slippedSoundEvidence(*thinkWord(false), "en"), std::nullopt) << "every sound matched";
    ASSERT_TRUE(slippedSoundEvidence(*thinkWord(true), "en"));
    EXPECT_EQ(slippedSoundEvidence(*thinkWord(true), "en")->targetPhone, "θ");
}

TEST(CoachingUpgrade, TheModelsValidTextIsCachedAndTheNextOpeningUsesItEvenWhenTheModelIsAway) {
    CoachingLibrary library;
    {
        // This host and its upgrade end with the block while the library stays, so the second half
        // starts with the stored row but without the first upgrade's state.
        CoachingHost host;
        const CoachingUpgrade upgrade = upgraderOn(host, library);
        // Two upgrades of one opening share one availability question.
        auto first = upgrade(*thinkWord(), "en");
        // Started before the first is settled, so both are in flight together. Settling the first
        // in between would no longer test the shared question.
        auto second = upgrade(*thinkWord(), "en");
        const auto a = settled(first);
        const auto b = settled(second);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->source, CoachingSource::appleIntelligence);
        EXPECT_EQ(a->explanation, "In \"think\", put your tongue between your teeth.");
        EXPECT_EQ(host.count("coachingAvailable"), 1);
    }
    CoachingHost away;
    // With the model away, the English answer has to come from the stored row. The German request
    // finds no row under its own reader language, goes on to the unavailable model and ends with
    // none.
    away.available = false;
    const CoachingUpgrade reopened = upgraderOn(away, library);
    const auto cached = settled(reopened(*thinkWord(), "en"));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->source, CoachingSource::appleIntelligence);
    EXPECT_EQ(cached->explanation, "In \"think\", put your tongue between your teeth.");
    EXPECT_TRUE(away.calls.empty()) << "the cache is read before availability is asked";
    // What the model wrote for an English reader is never shown once the interface is German.
    EXPECT_EQ(settled(reopened(*thinkWord(), "de")), std::nullopt);
}

TEST(CoachingUpgrade, RejectedOrMissingModelOutputIsNeverCached) {
    const struct {
        const char* name;
        std::optional<bool> available;
        QString generated;
        std::optional<CoachingSource> answer;  // none: no upgrade
    } cases[] = {
        {"model unavailable", false, {}, std::nullopt},
        {"forbidden claim", true, R"({"explanation": "This is guaranteed to work."})",
         CoachingSource::builtIn},
        {"not json", true, "Say it.", CoachingSource::builtIn},
    };
    for (const auto& c : cases) {
        // A new database for each case, so a row left by one case could not answer the next.
        CoachingLibrary library;
        CoachingHost host;
        host.available = c.available;
        host.generated = c.generated;
        // The temporary upgrade lives until the end of this full expression, so it still exists
        // while settled waits for its answer.
        const auto answer = settled(upgraderOn(host, library)(*thinkWord(), "en"));
        // Two outcomes are kept apart: an unavailable model gives no upgrade at all, while a model
        // that answered with refused or unreadable text gives a built-in one.
        EXPECT_EQ(answer ? std::optional(answer->source) : std::nullopt, c.answer) << c.name;
        // The key under which an accepted model text would be stored, so finding none means that
        // neither the refused output nor its built-in replacement was written as the model's.
        const auto row = settled(readCachedCoaching(
            library.opener(),
            CoachingCacheKey::fromEvidence(thinkEvidence(), CoachingSource::appleIntelligence)));
        EXPECT_EQ(row, std::nullopt) << c.name;
    }
}

TEST(CoachingUpgrade, ACachedRowTheValidatorNoLongerAcceptsIsReplaced) {
    CoachingLibrary library;
    const CoachingCacheKey key =
        CoachingCacheKey::fromEvidence(thinkEvidence(), CoachingSource::appleIntelligence);
    CoachingContent stale;
    stale.explanation = "Say ð softly.";  // names a sound the evidence does not allow
    // The source agrees with the key the row is written under, which leaves the explanation as the
    // thing the validator objects to.
    stale.source = CoachingSource::appleIntelligence;
    stale.modelName = "Apple Intelligence";
    settled(writeCachedCoaching(library.opener(), key, stale).then([] { return true; }));
    // Checks the premise: if the validator accepted the planted text, the upgrade would answer
    // from the cache and the replacement below would not be tested.
    EXPECT_FALSE(coachingCacheHitIsValid(stale, thinkEvidence()));
    CoachingHost host;
    const auto answer = settled(upgraderOn(host, library)(*thinkWord(), "en"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->explanation, "In \"think\", put your tongue between your teeth.");
    // Read back from the database and not from the answer, which shows that the new text took the
    // old row's place under the same key.
    EXPECT_EQ(settled(readCachedCoaching(library.opener(), key))->explanation, answer->explanation);
    // A key without a word never opens the database.
    CoachingCacheKey blank = key;
    blank.tokenNorm.clear();
    // Taken after the reads above have settled, so a later difference could come only from the
    // read with the blank key.
    const int opens = library.opens;
    EXPECT_EQ(settled(readCachedCoaching(library.opener(), blank)), std::nullopt);
    EXPECT_EQ(library.opens, opens);
}

QStringList shownKeys(const QWidget* root, const QString& prefix) {
    return visibleKeys(root, prefix);
}

TEST(CoachView, OneBlockPerSlippedSymbolAndAnIntroFromTwo) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> sounds;  // expected, heard
        int blocks;
        bool intro;
    } cases[] = {
        {"all matched", {{"θ", "θ"}, {"ɪ", "ɪ"}}, 0, false},
        {"one slip", {{"θ", "s"}, {"ɪ", "ɪ"}}, 1, false},
        {"same symbol twice", {{"θ", "s"}, {"ɪ", "ɪ"}, {"θ", "f"}}, 1, false},
        {"two slips", {{"θ", "s"}, {"ɪ", "i"}}, 2, true},
        {"three slips", {{"θ", "s"}, {"ɪ", "i"}, {"ŋ", "n"}}, 3, true},
    };
    for (const auto& c : cases) {
        auto d = std::make_shared<WordCoachData>(*thinkWord());
        // Only the phoneme list is replaced; the transcriptions still describe a slipped θ. The
        // "all matched" case therefore also shows that the blocks follow the phonemes. With θ
        // heard as s and later as f there are two slips but one symbol, hence one block and no
        // intro.
        d->phonemes.clear();
        for (const auto& [e, h] : c.sounds) {
            WordCoachPhoneme p;
            p.expected = QString::fromUtf8(e);
            p.heard = QString::fromUtf8(h);
            p.kind = p.expected == p.heard ? PhonemeKind::match : PhonemeKind::differ;
            d->phonemes.append(p);
        }
        PracticeWindow window({520, 700});
        auto* view = window.add(new CoachView({d, QStringLiteral("ru"), QStringLiteral("en"), {}}));
        EXPECT_EQ(shownKeys(view, "word-coach-coach-symbol-").size(), c.blocks) << c.name;
        // A null result means the intro was not built, which is stricter than hidden; the blocks
        // above are counted by what is visible.
        const auto* intro = view->findChild<QLabel*>("word-coach-coach-intro");
        EXPECT_EQ(intro != nullptr, c.intro) << c.name;
        if (intro && c.blocks == 2) {
            EXPECT_EQ(intro->text(),
                      QString::fromUtf8("\"think\" has 2 sounds to work on — here is each one."));
        }
        EXPECT_EQ(view->findChild<QWidget*>("word-coach-coach-llm-slot"), nullptr)
            << "no slot without a card";
    }
}

CoachingContent pairsContent() {
    CoachingContent c;
    c.explanation = "Put your tongue between your teeth.";
    c.minimalPairs = {{"think", "sink", "θɪŋk", "sɪŋk"}};
    // The order matters: the chips are keyed by index, so "thin" is coaching-drill-0 and "three"
    // is coaching-drill-1.
    c.drillWords = {"thin", "three"};
    return c;
}

TEST(CoachingCard, WaitsAtMostSixSecondsThenShowsTheTemplatedText) {
    FakeClock clock;
    Completer<std::optional<CoachingContent>> never;
    PracticeWindow window({520, 600});
    auto* card = window.add(
        new CoachingCard({.content = pairsContent(),
                          .upgrade = [never] { return never.future(); },
                          .makePlayer = [] { return std::make_shared<testing::FakeHistoryPlayer>(); },
                          .clock = &clock}));
    ASSERT_TRUE(card->findChild<QWidget*>("coaching-loading"));
    EXPECT_TRUE(visibleKeys(card, "coaching-explanation").isEmpty()) << "the templated text waits";
    QStringList texts;
    for (const QLabel* l : card->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Preparing your coaching…")));
    // The fake clock stops one millisecond short of the limit: at 5999 the card still waits, and
    // the single step to 6000 ends the wait. Events are flushed after each step so that work
    // queued by the timer has run before the card is examined.
    clock.advance(5999);
    flushEvents();
    EXPECT_TRUE(card->upgrading());
    clock.advance(1);
    flushEvents();
    EXPECT_FALSE(card->upgrading());
    EXPECT_EQ(card->findChild<QLabel*>("coaching-explanation")->text(),
              "Put your tongue between your teeth.");
    // A late answer is ignored.
    CoachingContent late = pairsContent();
    late.explanation = "Late.";
    never.complete(std::optional(late));
    flushEvents();
    EXPECT_EQ(card->findChild<QLabel*>("coaching-explanation")->text(),
              "Put your tongue between your teeth.");
}

TEST(CoachingCard, ShowsTheUpgradeWithItsProvenance) {
    // The model is named only when the source is appleIntelligence and the name is not blank. The
    // second row has the source but only spaces for a name, and the last has the name but the
    // built-in source; both fall back to the built-in tips.
    const struct {
        CoachingSource source;
        std::optional<std::string> model;
        const char* provenance;
    } cases[] = {
        {CoachingSource::appleIntelligence, "Apple Intelligence", "Suggested by Apple Intelligence"},
        {CoachingSource::appleIntelligence, "  ", "Suggested by the built-in tips"},
        {CoachingSource::onnxWindows, std::nullopt, "Suggested by the built-in tips"},
        {CoachingSource::builtIn, "Apple Intelligence", "Suggested by the built-in tips"},
    };
    for (const auto& c : cases) {
        CoachingContent up = pairsContent();
        up.explanation = "Upgraded.";
        up.source = c.source;
        up.modelName = c.model;
        up.drillSentences = {"Think about three things."};
        PracticeWindow window({520, 600});
        auto* card = window.add(
            new CoachingCard({.content = pairsContent(),
                              .upgrade = [up] { return QtFuture::makeReadyFuture(std::optional(up)); },
                              .makePlayer = [] { return std::make_shared<testing::FakeHistoryPlayer>(); }}));
        // The upgrade's future is already complete, but the card may take its answer through the
        // event loop, so the events are run before its text is read.
        flushEvents();
        EXPECT_EQ(card->findChild<QLabel*>("coaching-explanation")->text(), "Upgraded.");
        auto* info = card->findChild<QAbstractButton*>("coaching-info-button");
        EXPECT_EQ(info->toolTip(), c.provenance);
        const auto* tip = card->findChild<QLabel*>("coaching-info-tooltip");
        // isVisibleTo asks about the tooltip relative to the card, so the result does not depend
        // on whether the window itself is on screen.
        EXPECT_FALSE(tip->isVisibleTo(card));
        QTest::mouseClick(info, Qt::LeftButton);
        EXPECT_TRUE(tip->isVisibleTo(card)) << "a tap opens the tooltip";
        QTest::mouseClick(info, Qt::LeftButton);
        EXPECT_FALSE(tip->isVisibleTo(card)) << "another closes it";
        // The templated content has no sentences, so this button shows that the upgrade's whole
        // content is used and not just its explanation.
        auto* sentence = card->findChild<TvButton*>("coaching-sentence-Think about three things.");
        ASSERT_TRUE(sentence);
        EXPECT_EQ(sentence->accessibleName(), "Record the sentence: Think about three things.");
    }
}

// A card with nothing to say is not shown, never an empty box: neither templated coaching without
// content nor an upgrade that answers such; one that answers content brings the card back.
TEST(CoachingCard, WithNothingToSayItIsNotShown) {
    const auto player = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
    CoachingContent blank;
    // Spaces alone count as no explanation, and this content has no pairs or drill words either.
    blank.explanation = "   ";
    PracticeWindow window({520, 600});
    // Laid out as the coach lays its card out: added to a layout, never shown by hand.
    const auto laidOut = [&window](CoachingCard* card) {
        window.body->addWidget(card);
        flushEvents();
        return card;
    };
    auto* plain = laidOut(new CoachingCard({.content = blank, .makePlayer = player}, &window));
    EXPECT_FALSE(plain->isVisibleTo(&window));
    // The inner box is not built at all, so there is no hidden empty frame that a later show could
    // reveal.
    EXPECT_FALSE(plain->findChild<QWidget*>("coaching-card"));
    auto* upgraded = laidOut(
        new CoachingCard({.content = pairsContent(),
                          .upgrade = [blank] { return QtFuture::makeReadyFuture(std::optional(blank)); },
                          .makePlayer = player},
                         &window));
    flushEvents();
    EXPECT_FALSE(upgraded->isVisibleTo(&window)) << "the upgrade said nothing";
    // Copies of a completer share one future: the lambda below holds a copy, and completing this
    // one delivers the answer to the card.
    Completer<std::optional<CoachingContent>> later;
    auto* filled = laidOut(new CoachingCard(
        {.content = blank, .upgrade = [later] { return later.future(); }, .makePlayer = player}, &window));
    // The same blank content hid the first card. Here the pending upgrade keeps the card in view
    // until it is known whether there is something to say.
    EXPECT_TRUE(filled->isVisibleTo(&window)) << "preparing";
    CoachingContent said = pairsContent();
    said.explanation = "Upgraded.";
    later.complete(std::optional(said));
    flushEvents();
    EXPECT_TRUE(filled->isVisibleTo(&window));
    EXPECT_EQ(filled->findChild<QLabel*>("coaching-explanation")->text(), "Upgraded.");
}

TEST(CoachingCard, DrillChipsOpenOrRecordAndPairWordsPlayOnceSynthesised) {
    QTemporaryDir dir;
    const QString wav = testing::writeFile(dir.filePath("think.wav"), testing::toneWav(50, 300, 50));
    auto transport = std::make_shared<testing_support::FakeSynthesisTransport>();
    int renders = 0;
    // Stands in for the engine and counts its renders. "sink" gets an empty path, a synthesis
    // without audio, and any other text gets the tone file.
    transport->autoReply = [&](const SynthesizeRequest& r) {
        ++renders;
        return testing_support::audio(r.text == u"sink" ? QString() : wav, 500);
    };
    CaptureLog log;
    auto player = std::make_shared<testing::FakeHistoryPlayer>();
    QStringList opened, recorded;
    PracticeWindow window({520, 600});
    auto* card =
        window.add(new CoachingCard({.content = pairsContent(),
                                     .language = QStringLiteral("en-US"),
                                     .synthesizer = std::make_shared<NativeSynthesizer>(transport, log),
                                     .onRecord = [&](const QString& w) { recorded << w; },
                                     .onOpenWord = [&](const QString& w) { opened << w; },
                                     .makePlayer = [player] { return player; },
                                     .log = &log}));
    EXPECT_EQ(card->findChild<TvButton*>("coaching-drill-0")->accessibleName(), "Open \"thin\"");
    // With onOpenWord given, a chip opens its word and onRecord stays unused, although both
    // callbacks are set.
    QTest::mouseClick(card->findChild<TvButton*>("coaching-drill-1"), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"three"});
    EXPECT_TRUE(recorded.isEmpty());
    auto* think = childOfType<CallbackHearItButton>(card, "coaching-pair-think");
    ASSERT_TRUE(think);
    EXPECT_EQ(think->accessibleName(), "Play \"think\"");
    QTest::mouseClick(think, Qt::LeftButton);
    // The click only starts the render; the play follows when the reply arrives, so the list is
    // read after the wait.
    spinFor([&] { return !player->playFroms.empty(); });
    ASSERT_EQ(player->playFroms.size(), 1u);
    EXPECT_EQ(player->playFroms[0].path, wav);
    // An empty synthesis is kept: the word stays silent and is not rendered again.
    (void)settled(card->playWord(QStringLiteral("sink")).then([] { return true; }));
    // Counted after the first try at "sink", so the comparison concerns the repeat alone. The
    // plays stay at 1 through both silent tries and reach 2 when "think" is played again from its
    // kept file.
    const int rendered = renders;
    (void)settled(card->playWord(QStringLiteral("sink")).then([] { return true; }));
    EXPECT_EQ(renders, rendered);
    EXPECT_EQ(player->playFroms.size(), 1u);
    (void)settled(card->playWord(QStringLiteral("think")).then([] { return true; }));
    EXPECT_EQ(renders, rendered) << "a word's WAV is kept per card";
    EXPECT_EQ(player->playFroms.size(), 2u);
}

TEST(CoachingCard, WithoutAPlayerThePairsShowWithoutAPlayAction) {
    PracticeWindow window({520, 600});
    auto* card = window.add(
        new CoachingCard({.content = pairsContent(),
                          .makePlayer = []() -> std::shared_ptr<HistoryAudioPlayer> { return nullptr; }}));
    auto* think = childOfType<CallbackHearItButton>(card, "coaching-pair-think");
    ASSERT_TRUE(think);
    EXPECT_FALSE(think->isEnabled());
    // Without a player the button is disabled and its name is the bare word, so a screen reader is
    // not offered a play action. The drill chip says Record because this card has no onOpenWord.
    EXPECT_EQ(think->accessibleName(), "think");
    EXPECT_EQ(card->findChild<TvButton*>("coaching-drill-0")->accessibleName(), "Record \"thin\"");
}

}  // namespace
}  // namespace tarvello::app
