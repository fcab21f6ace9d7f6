/*
 * Follows a shortcut from the learner's override to its uses: the stored JSON, the display text,
 * toolkit key sequences, and the keys and labels of the waveform review. Schemes are values:
 * withBinding() and resetAction() return a new scheme, so the tests chain them and compare the
 * results. A chord's meta flag is Command and its control flag is Control, and on the toolkit side
 * these become Ctrl and Meta. The expectations with either modifier rest on that swap.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "l10n/localization.hpp"
#include "shortcuts/shortcut_scheme.hpp"

using namespace tarvello::app;
using A = ShortcutAction;
namespace Codec = ShortcutActivatorCodec;
namespace viz = tarvello::viz;

namespace {
// The positional fields of KeyChord are key, control, shift, alt, meta and repeats. This helper
// leaves control and alt off, so chord(LogicalKey::enter, false, true) is Command+Enter.
KeyChord chord(std::int64_t key, bool shift = false, bool meta = false, bool repeats = true) {
    return KeyChord{key, false, shift, false, meta, repeats};
}
}  // namespace

TEST(ShortcutScheme, DefaultsEncodeEmptyAndDoNotConflict) {
    const ShortcutScheme scheme;
    EXPECT_EQ(scheme.encode(), "{}");
    // Clearing the selection and cancelling the capture both default to Escape. They share a
    // group, so the map is still empty.
    EXPECT_TRUE(scheme.conflicts().empty());
    EXPECT_EQ(ShortcutActions::all().size(), 20u);
    EXPECT_EQ(ShortcutActions::inCategory(ShortcutCategory::capture),
              std::vector<A>({A::captureToggleTake, A::captureRetake, A::captureToggleRecord,
                              A::captureStopAnalyze, A::captureCancel}));
    EXPECT_EQ(scheme.activatorFor(A::reviewWordLeft), chord(LogicalKey::arrowLeft, true));
    // The last false means that holding the keys down does not fire the action again.
    EXPECT_EQ(scheme.activatorFor(A::captureStopAnalyze), chord(LogicalKey::enter, false, true, false));
    for (A a : ShortcutActions::all()) {
        EXPECT_EQ(ShortcutActions::fromId(ShortcutActions::id(a)), a);
        EXPECT_FALSE(ShortcutActions::defaultChord(a).control || ShortcutActions::defaultChord(a).alt);
    }
    // Ids are matched with their case: "reviewPlayPause" would be found.
    EXPECT_FALSE(ShortcutActions::fromId("reviewplaypause").has_value());
}

TEST(ShortcutScheme, EncodeAndDecode) {
    const ShortcutScheme scheme =
        ShortcutScheme()
            .withBinding(A::reviewZoomFit, KeyChord{'k', true, true, true, true, false})
            .withBinding(A::captureRetake, std::nullopt)
            .withBinding(A::reviewPlayPause, chord('p'));
    const QString text = scheme.encode();
    // A character key is stored as its lower-case code, 107 for 'k' and 112 for 'p'. "norepeat" is
    // the inverse of the repeats field, so the false given above is written as true, while 'p',
    // which repeats, has no flag at all. The members stand in the order of the withBinding()
    // calls: reviewPlayPause comes last although it is first in the action table.
    EXPECT_EQ(
        text,
        R"({"reviewZoomFit":{"key":107,"shift":true,"ctrl":true,"alt":true,"meta":true,"norepeat":true},)"
        R"("captureRetake":null,"reviewPlayPause":{"key":112}})");
    const ShortcutScheme back = ShortcutScheme::decode(text);
    EXPECT_EQ(back, scheme);
    // Equality ignores the order of the overrides, so the texts have to be compared as well to
    // prove that the order is kept.
    EXPECT_EQ(back.encode(), text) << "insertion order survives";
    // Rebinding in place keeps the position.
    EXPECT_TRUE(scheme.withBinding(A::reviewZoomFit, chord('0'))
                    .encode()
                    .startsWith(R"({"reviewZoomFit":{"key":48})"));

    struct Case {
        const char* name;
        std::optional<QString> text;
        QString encoded;
    };
    // The key must be a JSON integer: 120.0 is dropped although its value is whole. A bad flag
    // costs only the flag, not the chord: "shift":1 and "meta":"true" read as off, and key 120
    // stays bound. A null is a valid entry and survives, since it means unbound.
    const Case cases[] = {
        {"absent", std::nullopt, "{}"},
        {"empty", "", "{}"},
        {"damaged", R"({"reviewZoomFit":{"key":4)", "{}"},
        {"a list", "[]", "{}"},
        {"a number", "7", "{}"},
        {"unknown id dropped", R"({"nope":{"key":1},"reviewZoomIn":{"key":120}})",
         R"({"reviewZoomIn":{"key":120}})"},
        {"text key dropped", R"({"reviewZoomIn":{"key":"120"},"reviewZoomOut":null})",
         R"({"reviewZoomOut":null})"},
        {"float key dropped", R"({"reviewZoomIn":{"key":120.0}})", "{}"},
        {"chord not an object", R"({"reviewZoomIn":true})", "{}"},
        {"flags only when exactly true",
         R"({"reviewZoomIn":{"key":120,"shift":1,"meta":"true","norepeat":false}})",
         R"({"reviewZoomIn":{"key":120}})"},
    };
    // Encoding the decoded scheme again shows just the members that survived.
    for (const Case& c : cases) EXPECT_EQ(ShortcutScheme::decode(c.text).encode(), c.encoded) << c.name;
}

TEST(ShortcutScheme, BindingUnbindingAndReset) {
    const ShortcutScheme unbound = ShortcutScheme().withBinding(A::reviewToggleLoop, std::nullopt);
    EXPECT_FALSE(unbound.activatorFor(A::reviewToggleLoop).has_value());
    EXPECT_TRUE(unbound.isCustomized(A::reviewToggleLoop));
    EXPECT_EQ(unbound.encode(), R"({"reviewToggleLoop":null})");
    // Resetting removes the entry instead of storing the default chord as an override. With a
    // stored default, the comparison with an empty scheme below would fail.
    const ShortcutScheme reset = unbound.resetAction(A::reviewToggleLoop);
    EXPECT_EQ(reset.activatorFor(A::reviewToggleLoop), chord('l'));
    EXPECT_EQ(reset, ShortcutScheme());
    EXPECT_EQ(reset.resetAction(A::reviewZoomIn), reset);

    // An override equal to the default still counts; repeat behaviour makes schemes differ.
    const ShortcutScheme same = ShortcutScheme().withBinding(A::reviewZoomIn, chord('z'));
    EXPECT_NE(same, ShortcutScheme());
    // Repeat behaviour counts when schemes are compared, but not in sameChord() or conflicts().
    const ShortcutScheme norepeat =
        ShortcutScheme().withBinding(A::reviewZoomIn, chord('z', false, false, false));
    EXPECT_NE(same, norepeat);
    // Equality and hash ignore the order of the overrides.
    const ShortcutScheme ab = same.withBinding(A::captureRetake, std::nullopt);
    // The same two overrides as in ab, made in the opposite order.
    const ShortcutScheme ba =
        ShortcutScheme().withBinding(A::captureRetake, std::nullopt).withBinding(A::reviewZoomIn, chord('z'));
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(ab.hash(), ba.hash());
    // Unequal schemes could share a hash in principle, so this holds for these two values and is
    // no general rule.
    EXPECT_NE(ab.hash(), same.hash());
}

TEST(ShortcutScheme, Conflicts) {
    using Map = std::map<A, std::vector<A>>;
    // Escape now belongs to three actions. Zoom-to-fit collides with both others and lists them in
    // table order, while those two list only zoom-to-fit because their shared group excuses them
    // from each other.
    const ShortcutScheme escape = ShortcutScheme().withBinding(A::reviewZoomFit, chord(LogicalKey::escape));
    EXPECT_EQ(escape.conflicts(), (Map{{A::reviewZoomFit, {A::reviewClearSelection, A::captureCancel}},
                                       {A::reviewClearSelection, {A::reviewZoomFit}},
                                       {A::captureCancel, {A::reviewZoomFit}}}));
    // Chords differing only in repeat behaviour collide.
    const ShortcutScheme repeat =
        ShortcutScheme().withBinding(A::captureRetake, chord('z', false, false, true));
    // A collision is reported from both sides, so one pair of actions gives two entries.
    EXPECT_EQ(repeat.conflicts(),
              (Map{{A::reviewZoomIn, {A::captureRetake}}, {A::captureRetake, {A::reviewZoomIn}}}));
    // Modifiers make a different chord; unbound actions collide with nothing.
    EXPECT_TRUE(ShortcutScheme().withBinding(A::captureRetake, chord('z', false, true)).conflicts().empty());
    EXPECT_TRUE(ShortcutScheme().withBinding(A::reviewClearSelection, std::nullopt).conflicts().empty());
}

TEST(ShortcutActivatorCodec, Formatting) {
    struct Case {
        KeyChord chord;
        const char* text;
    };
    // Modifiers are written in a fixed order, Meta, Ctrl, Alt, Shift, which is not the order of
    // the fields. Control gives "Meta+" and Command gives "Ctrl+", so 'r' with meta set reads
    // "Ctrl+R". Enter is a sign when it stands alone but a word after a modifier. Letters are
    // shown in upper case beyond ASCII too (0xE9 becomes É), and a key without a name falls back
    // to "Key". Repeat behaviour leaves no trace in the text.
    const Case cases[] = {
        {KeyChord{'k', true, true, true, true, true}, "Meta+Ctrl+Alt+Shift+K"},
        {KeyChord{'r', false, false, false, true, false}, "Ctrl+R"},
        {chord(LogicalKey::minus), "\u2212"},
        {chord(LogicalKey::space), "Space"},
        {chord(LogicalKey::arrowLeft, true), "Shift+←"},
        {chord(LogicalKey::enter, false, true), "Ctrl+Enter"},
        {chord(LogicalKey::enter), "↵"},
        {chord(LogicalKey::numpadEnter), "↵"},
        {chord(LogicalKey::escape), "Esc"},
        {chord(LogicalKey::backspace), "⌫"},
        {chord(LogicalKey::del), "Del"},
        {chord(LogicalKey::comma), ","},
        {chord(LogicalKey::digit0), "0"},
        {chord(0xE9), "É"},
        {chord(LogicalKey::f1 + 4), "F5"},
        {chord(LogicalKey::kPlane + 0xFFFFF), "Key"},
    };
    for (const Case& c : cases) EXPECT_EQ(Codec::format(c.chord), QString::fromUtf8(c.text)) << c.text;

    EXPECT_TRUE(Codec::isModifier(LogicalKey::shiftLeft));
    EXPECT_TRUE(Codec::isModifier(LogicalKey::meta));
    EXPECT_FALSE(Codec::isModifier(LogicalKey::escape));
    EXPECT_FALSE(Codec::isModifier('a'));
    // Two absent chords count as the same, so code that looks for collisions with this call has to
    // leave unbound actions out first.
    EXPECT_TRUE(Codec::sameChord(std::nullopt, std::nullopt));
    EXPECT_FALSE(Codec::sameChord(chord('a'), std::nullopt));
}

// A chord's keys are named in the interface language, as its keyboard names them, and follow a
// change of language at once; English reads as above.
TEST(ShortcutActivatorCodec, KeysAreNamedInTheInterfaceLanguage) {
    // format() takes no language argument and reads the published locale, so the scope is
    // published before the first chord is formatted.
    QWidget root;
    LocalizationScope scope(&root, AppLocale::fromTag(u"de"));
    scope.publish();
    struct Case {
        const char* language;
        KeyChord chord;
        const char* text;
    };
    const Case cases[] = {
        {"de", KeyChord{'k', false, true, false, true, false}, "Strg+Umschalt+K"},
        {"de", chord(LogicalKey::space), "Leertaste"},
        {"de", chord(LogicalKey::enter, false, true), "Strg+Enter"},
        {"de", chord(LogicalKey::del), "Entf"},
        {"fr", KeyChord{'k', false, true, false, true, false}, "Ctrl+Maj+K"},
        {"fr", chord(LogicalKey::escape), "Échap"},
        {"fr", chord(LogicalKey::enter, false, true), "Ctrl+Entrée"},
        {"ru", chord(LogicalKey::space), "Пробел"},
        {"en", chord(LogicalKey::space), "Space"},
    };
    for (const Case& c : cases) {
        // The locale changes between rows without another publish(). Space has to read
        // "Leertaste", then "Пробел", then "Space", so a key name kept from an earlier language
        // would fail here.
        scope.setLocale(AppLocale::fromTag(QString::fromLatin1(c.language)));
        EXPECT_EQ(Codec::format(c.chord), QString::fromUtf8(c.text)) << c.language << " " << c.text;
    }
}

TEST(KeyChord, ToolkitKeysMapBothWays) {
    // Command is Ctrl here; Control is the Super key.
    const std::optional<KeyChord> pressed = chordFromKeyPress(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(*pressed, (KeyChord{'r', false, false, false, true, true}));
    // The pressed chord comes back with repeats set. sameChord() ignores that field, so the match
    // does not depend on the default's own setting.
    EXPECT_TRUE(Codec::sameChord(pressed, ShortcutActions::defaultChord(A::captureToggleRecord)));
    EXPECT_EQ(keySequenceFor(ShortcutActions::defaultChord(A::captureToggleRecord)), QKeySequence("Ctrl+R"));
    EXPECT_EQ(keySequenceFor(KeyChord{',', true, false, false, false, true}), QKeySequence("Meta+,"));
    // Takes each default chord to a key sequence and back through a key press, so a default on a
    // key that maps only one way would fail.
    for (A a : ShortcutActions::all()) {
        const KeyChord c = ShortcutActions::defaultChord(a);
        const std::optional<QKeySequence> seq = keySequenceFor(c);
        ASSERT_TRUE(seq) << ShortcutActions::id(a).toStdString();
        // A key sequence can hold several combinations; a chord is its first one.
        const QKeyCombination combo = (*seq)[0];
        // A key sequence carries no repeat flag, so the way back is compared with sameChord() and
        // not with ==.
        EXPECT_TRUE(Codec::sameChord(chordFromKeyPress(combo.key(), combo.keyboardModifiers()), c))
            << ShortcutActions::id(a).toStdString();
    }
}

TEST(WaveformShortcuts, ConfigAndLabelsFollowTheScheme) {
    const ShortcutScheme scheme = ShortcutScheme()
                                      .withBinding(A::reviewToggleWords, std::nullopt)
                                      .withBinding(A::reviewSpeedUp, chord('=', true));
    const WaveformShortcutConfig config = WaveformShortcutsFromScheme::waveformConfig(scheme);
    EXPECT_FALSE(config.toggleWords.has_value());
    EXPECT_EQ(config.speedUp, chord('=', true));
    EXPECT_EQ(config.clearSelection, chord(LogicalKey::escape));
    const WaveformShortcutConfig play = WaveformShortcutsFromScheme::waveformPlayOnlyConfig(scheme);
    EXPECT_EQ(play.playPause, chord(LogicalKey::space));
    // The other fourteen chords stay empty. Comparing whole structs proves that the play-only form
    // keeps nothing but play/pause, even though the scheme rebinds the speed-up chord.
    WaveformShortcutConfig onlyPlay;
    onlyPlay.playPause = chord(LogicalKey::space);
    EXPECT_EQ(play, onlyPlay);

    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    EXPECT_EQ(ShortcutActions::localizedLabel(A::captureCancel, *en), "Cancel / back");
    EXPECT_EQ(ShortcutActions::categoryLabel(ShortcutCategory::review, *en), "Playback & review");

    const viz::WaveformReviewLabels labels = WaveformShortcutsFromScheme::waveformLabels(scheme, *en);
    EXPECT_EQ(labels.wordsKey, "\u2014");
    EXPECT_EQ(labels.wordsChip, "Words \u2014");
    EXPECT_EQ(labels.phonemesChip, "Phonemes P");
    EXPECT_EQ(labels.stepLine, QString::fromUtf8("←/→ step  Shift+←/Shift+→ word"));
    // The leading comma is the default key for slower, not punctuation; the slash separates it
    // from the rebound Shift+= for faster.
    EXPECT_EQ(labels.speedLine, QString::fromUtf8(", / Shift+= speed"));
    const viz::WaveformShortcutConfig keys =
        WaveformShortcutsFromScheme::reviewShortcuts(WaveformShortcutsFromScheme::waveformConfig(scheme));
    // An unbound action leaves its slot empty here, while its label above still shows a dash.
    EXPECT_FALSE(keys.has(viz::ShortcutSlot::toggleWords));
    EXPECT_EQ(keys[viz::ShortcutSlot::speedUp], (viz::KeyActivator{Qt::Key_Equal, false, true}));
}

// Without a rebinding the review keeps its own keys and texts: the default scheme maps onto them.
TEST(WaveformShortcuts, TheDefaultSchemeIsTheReviewsOwnKeysAndTexts) {
    // The empty braces build a scheme without overrides.
    EXPECT_EQ(WaveformShortcutsFromScheme::reviewShortcuts(WaveformShortcutsFromScheme::waveformConfig({})),
              viz::WaveformShortcutConfig::defaults());
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const viz::WaveformReviewLabels english = WaveformShortcutsFromScheme::waveformLabels({}, *en);
    viz::WaveformReviewLabels own;
    // Only the language has to be set; the remaining texts of a fresh labels object must already
    // equal the English catalogue's.
    own.seconds.language = QStringLiteral("en");
    EXPECT_EQ(english, own);
    // Its time axis writes seconds in the catalogue's language.
    ASSERT_TRUE(english.seconds.format);
    // The second argument is the number of decimals: 5 with 0 gives "5 sec", and 0.5 with 1 keeps
    // its one digit.
    EXPECT_EQ(english.seconds.format(5, 0), "5 sec");
    const auto ja = lookupAppLocalizations(AppLocale::fromTag(u"ja"));
    EXPECT_EQ(WaveformShortcutsFromScheme::waveformLabels({}, *ja).seconds.format(0.5, 1), "0.5 秒");
    // Command is the Ctrl key, Control the Super key, as the app's other shortcuts have them.
    const ShortcutScheme chords =
        ShortcutScheme()
            .withBinding(A::reviewZoomIn, KeyChord{.key = 'k', .meta = true})
            .withBinding(A::reviewZoomOut, KeyChord{.key = 'k', .control = true, .alt = true});
    const viz::WaveformShortcutConfig keys =
        WaveformShortcutsFromScheme::reviewShortcuts(WaveformShortcutsFromScheme::waveformConfig(chords));
    // Command has moved to the Ctrl flag, the second field; the third is Shift.
    EXPECT_EQ(keys[viz::ShortcutSlot::zoomIn], (viz::KeyActivator{Qt::Key_K, true, false, false, false}));
    // Control and Alt set the last two flags, and Ctrl stays off because the chord has no Command.
    EXPECT_EQ(keys[viz::ShortcutSlot::zoomOut], (viz::KeyActivator{Qt::Key_K, false, false, true, true}));
}
