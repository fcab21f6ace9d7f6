/*
 * Covers practice of long against short sounds, from IPA text to the measured take. IPA is split
 * into phones, two phone lists are compared to find their single length difference, and pairs that
 * have one become listen, say-short and say-long rounds. The last tests measure the target sound
 * in a take's phoneme alignments against other vowels of the same length class. A LengthTarget
 * links these steps: the sound without its length mark, which occurrence of it is meant, and
 * whether it is long.
 */
#include <gtest/gtest.h>

#include "services/exercises/length_practice.hpp"

namespace tarvello::app {
namespace length_practice_test {

TEST(LengthPhones, SplitsIpaIntoPhones) {
    struct Case {
        const char* ipa;
        QStringList phones;
    };
    // Stress marks, dots, hyphens and spaces separate or vanish but never become phones. A length
    // mark joins the phone before it, a second one adds nothing, and one with no phone before it
    // is dropped. Affricates such as tʃ stay whole.
    const Case cases[] = {
        {"ˈkaːta", {"k", "aː", "t", "a"}},
        {"tʃiːz", {"tʃ", "iː", "z"}},
        {"aːː", {"aː"}},
        {"ːa", {"a"}},
        {"ˌka.ta-ta ta", {"k", "a", "t", "a", "t", "a", "t", "a"}},
        {"tsudʒotɕi", {"ts", "u", "dʒ", "o", "tɕ", "i"}},
        {"a\u0303", {"a", "\u0303"}},  // a combining mark is a phone of its own
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitIpaPhones(QString::fromUtf8(c.ipa)), c.phones) << c.ipa;
}

TEST(LengthPhones, FindsTheOneLengthContrast) {
    struct Case {
        const char* longIpa;
        const char* shortIpa;
        std::optional<LengthTarget> target;
    };
    // The number in the target counts earlier occurrences of the same sound in either length, not
    // phones. In kataː the long a is the fourth phone but the second a, hence 1.
    const Case cases[] = {
        {"kaːta", "kata", LengthTarget{"a", 0, true}},
        {"kataː", "kata", LengthTarget{"a", 1, true}},
        {"ˈtuːli", "ˈtuli", LengthTarget{"u", 0, true}},
        {"kaːtaː", "kata", std::nullopt},  // two differences
        {"kata", "kata", std::nullopt},
        {"kota", "kata", std::nullopt},   // not a length difference
        {"kata", "kaːta", std::nullopt},  // the long side is short
        {"kaːt", "kata", std::nullopt},   // different lengths
        {"", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lengthTargetFor(QString::fromUtf8(c.longIpa), QString::fromUtf8(c.shortIpa)), c.target)
            << c.longIpa << " / " << c.shortIpa;
}

TEST(LengthPhones, ResolvesEitherSideAsTheLongWord) {
    // The fields are the two words, then their two IPA readings in the same order. Which word is
    // long is decided from the IPA, so both orders must resolve to the same pair.
    const std::optional<LengthPair> right = LengthPair::resolve({"tuli", "tuuli", "tuli", "tuːli"});
    ASSERT_TRUE(right);
    EXPECT_EQ(right->shortWord, "tuli");
    EXPECT_EQ(right->longWord, "tuuli");
    EXPECT_EQ(right->longTarget, (LengthTarget{"u", 0, true}));
    EXPECT_EQ(right->shortTarget, (LengthTarget{"u", 0, false}));
    EXPECT_EQ(right->longTarget.expectedIpa(), "uː");
    EXPECT_EQ(right->shortTarget.expectedIpa(), "u");
    const std::optional<LengthPair> left = LengthPair::resolve({"tuuli", "tuli", "tuːli", "tuli"});
    ASSERT_TRUE(left);
    EXPECT_EQ(left->shortWord, "tuli");
    EXPECT_EQ(left->longWord, "tuuli");
    // Here the vowel itself changes from ɪ to i as well as its length, so this is not a pure
    // length contrast and gives no pair.
    EXPECT_FALSE(LengthPair::resolve({"ship", "sheep", "ʃɪp", "ʃiːp"}));
}

MinimalPairSet lengthSet(const QString& id, QStringList contrast, QList<MinimalPairItem> pairs) {
    MinimalPairSet s;
    s.id = id;
    s.axis = id + " axis";
    s.kind = "length";
    s.contrast = std::move(contrast);
    s.pairs = std::move(pairs);
    return s;
}

MinimalPairCatalog catalogOf(QList<MinimalPairSet> sets) {
    return {1, "fi-FI", std::move(sets)};
}

// Pair numbers in round ids count usable pairs only: with the middle pair left out, muta / muuta
// becomes fi-u#1, not fi-u#2.
const MinimalPairSet uSet = lengthSet("fi-u", {"u", "uː"},
                                      {{"tuli", "tuuli", "tuli", "tuːli"},
                                       {"ship", "sheep", "ʃɪp", "ʃiːp"},  // unusable: left out
                                       {"muta", "muuta", "muta", "muːta"}});
const MinimalPairSet aSet = lengthSet("fi-a", {"a", "aː"}, {{"kata", "kaata", "kata", "kaːta"}});

QStringList idsOf(const LengthSet& set) {
    QStringList ids;
    for (const LengthRound& r : set.rounds) ids.append(r.id);
    return ids;
}

TEST(LengthSetBuilding, EachPairGivesListenSayShortSayLongUntilTheSetsRunOut) {
    // Nine rounds are asked for, but two usable pairs at three rounds each give six. An id holds
    // the set, the pair number, the round's position in the whole set and the task.
    const LengthSet set = buildLengthSet(catalogOf({uSet}), 9, {}, {}, 20261219);
    EXPECT_EQ(idsOf(set), QStringList({"fi-u#0-0-listen", "fi-u#0-1-say-short", "fi-u#0-2-say-long",
                                       "fi-u#1-3-listen", "fi-u#1-4-say-short", "fi-u#1-5-say-long"}));
    const LengthRound& sayLong = set.rounds[2];
    EXPECT_TRUE(sayLong.promptLong);
    EXPECT_FALSE(sayLong.playLong);
    EXPECT_EQ(sayLong.wordToSay(), "tuuli");
    // A take key names the pair and the side but not the round's position. The sibling key is the
    // other side of the same pair.
    EXPECT_EQ(sayLong.takeKey(), "fi-u#0#long");
    EXPECT_EQ(sayLong.siblingTakeKey(), "fi-u#0#short");
    EXPECT_EQ(set.rounds[1].wordToSay(), "tuli");
    EXPECT_EQ(set.rounds[4].pair.shortWord, "muta");
    EXPECT_EQ(sayLong.axis, "fi-u axis");
    EXPECT_EQ(sayLong.contrast, QStringList({"u", "uː"}));

    const LengthSet two = buildLengthSet(catalogOf({uSet}), 2, {}, {}, 20261219);
    EXPECT_EQ(idsOf(two), QStringList({"fi-u#0-0-listen", "fi-u#0-1-say-short"}));

    // Round robin over two sets.
    const LengthSet both = buildLengthSet(catalogOf({uSet, aSet}), 9, {}, {}, 3);
    // The sets take turns by pair, not by round: fi-a has one pair and drops out after its turn,
    // so fi-u supplies the third.
    EXPECT_EQ(idsOf(both), QStringList({"fi-u#0-0-listen", "fi-u#0-1-say-short", "fi-u#0-2-say-long",
                                        "fi-a#0-3-listen", "fi-a#0-4-say-short", "fi-a#0-5-say-long",
                                        "fi-u#1-6-listen", "fi-u#1-7-say-short", "fi-u#1-8-say-long"}));
    EXPECT_TRUE(buildLengthSet(catalogOf({}), 9, {}, {}, 3).isEmpty());
    EXPECT_TRUE(buildLengthSet(catalogOf({uSet}), 0, {}, {}, 3).isEmpty());
}

TEST(LengthSetBuilding, FocusComesBeforeScheduleAndTheSeedDecidesThePlayedWord) {
    LengthProgressMap progress;
    LengthContrastProgress retired = LengthContrastProgress::fresh("fi-a");
    retired.stage = LengthContrastStage::retired;
    progress["fi-a"] = retired;
    // Retired sets go last, unless the learner's focus names their sound (with or without "ː").
    EXPECT_TRUE(buildLengthSet(catalogOf({aSet, uSet}), 3, {}, progress, 1).rounds[0].id.startsWith("fi-u"));
    // aSet was first in the catalog in the check above and is second here, so catalog order alone
    // would give the opposite result both times.
    for (const char* focus : {"aː", "a"})
        EXPECT_TRUE(
            buildLengthSet(catalogOf({uSet, aSet}), 3, {focus}, progress, 1).rounds[0].id.startsWith("fi-a"))
            << focus;

    // A limit of one leaves just the listen round, whose played word depends on the seed. Nineteen
    // seeds must produce both words, and each seed must give the same round when built again.
    bool playedLong = false, playedShort = false;
    for (std::int64_t seed = 1; seed < 20; ++seed) {
        const LengthSet set = buildLengthSet(catalogOf({aSet}), 1, {}, {}, seed);
        (set.rounds[0].playLong ? playedLong : playedShort) = true;
        EXPECT_EQ(buildLengthSet(catalogOf({aSet}), 1, {}, {}, seed).rounds, set.rounds);
    }
    EXPECT_TRUE(playedLong && playedShort);
}

PhonemeAlignment aligned(const char* ipa, int start, int end) {
    PhonemeAlignment a;
    a.ipa = QString::fromUtf8(ipa);
    a.startMs = start;
    a.endMs = end;
    return a;
}

TEST(LengthObservationTest, MeasuresTheTargetAgainstTheOtherSoundsOfItsClass) {
    const LengthTarget longA{"a", 0, true};
    const LengthTarget secondShortA{"a", 1, false};
    struct Case {
        const char* name;
        QList<PhonemeAlignment> alignments;
        QString quality;
        LengthTarget target;
        nlohmann::ordered_json json;
    };
    // In the first case the segments are put in time order, and aː (80 to 200) and the adjoining a
    // (200 to 300) count as one sound of 220 ms. Being a long target, it has no long vowel to
    // compare with, yet i at 75 ms is still the reference. In the third case the second a lasts 80
    // ms, and the short vowels a (101) and e (100) average 100.5, rounded to 101; the long oː is
    // left out. Without another vowel, reference_ms is absent rather than zero.
    const Case cases[] = {
        {"long target in two segments, out of order",
         {aligned("t", 300, 380), aligned("k", 0, 80), aligned("aː", 80, 200), aligned("a", 200, 300),
          aligned("i", 380, 455)},
         "good",
         longA,
         {{"version", 1},
          {"observe_only", true},
          {"target_ipa", "aː"},
          {"target_is_long", true},
          {"measured_ms", 220},
          {"reference_ms", 75},
          {"reference_count", 1}}},
        {"no other vowel",
         {aligned("k", 0, 80), aligned("ˈaː", 80, 260), aligned("t", 260, 300)},
         "fair",
         longA,
         {{"version", 1},
          {"observe_only", true},
          {"target_ipa", "aː"},
          {"target_is_long", true},
          {"measured_ms", 180},
          {"reference_count", 0}}},
        {"occurrence, rounded mean of the other short vowels",
         {aligned("k", 0, 80), aligned("a", 80, 181), aligned("t", 181, 250), aligned("a", 250, 330),
          aligned("oː", 330, 600), aligned("e", 600, 700)},
         "good",
         secondShortA,
         {{"version", 1},
          {"observe_only", true},
          {"target_ipa", "a"},
          {"target_is_long", false},
          {"measured_ms", 80},
          {"reference_ms", 101},
          {"reference_count", 2}}},
        {"poor take",
         {aligned("a", 0, 100)},
         "Poor",
         longA,
         {{"version", 1}, {"observe_only", true}, {"unavailable_reason", "poor_quality"}}},
        {"no alignments",
         {},
         "good",
         longA,
         {{"version", 1}, {"observe_only", true}, {"unavailable_reason", "no_alignment"}}},
        {"target sound missing",
         {aligned("k", 0, 80), aligned("o", 80, 200)},
         "good",
         longA,
         {{"version", 1}, {"observe_only", true}, {"unavailable_reason", "no_alignment"}}},
        {"no duration",
         {aligned("a", 100, 100)},
         "good",
         longA,
         {{"version", 1}, {"observe_only", true}, {"unavailable_reason", "segment_missing"}}},
    };
    for (const Case& c : cases) {
        const LengthObservation o = observeLength(c.alignments, c.quality, c.target);
        // ordered_json keeps insertion order and the dumps are compared as text, so the order of
        // the keys is part of what is checked.
        EXPECT_EQ(o.toJson().dump(), c.json.dump()) << c.name;
        EXPECT_EQ(o.isAvailable(), !c.json.contains("unavailable_reason")) << c.name;
    }
}

TEST(LengthObservationTest, VowelPhones) {
    // Leading stress and length marks are skipped before the sound is judged, and a diphthong
    // counts as a vowel. A mark with no sound after it does not.
    for (const char* vowel : {"a", "ˈɛ", "ːu", "ɯ", "aɪ"})
        EXPECT_TRUE(isVowelPhone(QString::fromUtf8(vowel))) << vowel;
    for (const char* other : {"k", "ˈ", "", "ʃ", "ɲ"})
        EXPECT_FALSE(isVowelPhone(QString::fromUtf8(other))) << other;
}

}  // namespace length_practice_test
}  // namespace tarvello::app
