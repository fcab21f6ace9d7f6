/*
 * Defines the bindable actions with their default chords, stores the user's changes to them, and
 * renders the result for display and for the waveform view. A scheme holds overrides only:
 * activatorFor looks there first and falls back to the action table, and the conflict check, the
 * waveform configurations and the labels all read chords through it. Changing a scheme yields a
 * new one. Encoded text goes through ShortcutActivatorCodec for each chord, and normalized gives
 * equality and hashing a common form that ignores the order of overrides.
 */
#include "shortcuts/shortcut_scheme.hpp"

#include <QChar>
#include <QCoreApplication>
#include <QKeySequence>

#include <array>
#include <functional>

#include "l10n/app_localizations.hpp"

namespace tarvello::app {
namespace {

using json = nlohmann::ordered_json;
using A = ShortcutAction;

// The texts are held as member function pointers, so they are looked up on the localizations
// object passed at the time of the call and the table itself holds no language.
struct ActionRow {
    A action;
    const char* id;
    ShortcutCategory category;
    KeyChord chord;
    QString (AppLocalizations::*label)() const;
    QString (AppLocalizations::*description)() const;
};

// The flags after the key run control, shift, alt, meta, repeats, here and in the two helpers
// below.
constexpr KeyChord key(std::int64_t k, bool repeats = true) {
    return KeyChord{k, false, false, false, false, repeats};
}
constexpr KeyChord shifted(std::int64_t k) {
    return KeyChord{k, false, true, false, false, true};
}
// Repeats are off, so holding the keys down fires the action once.
constexpr KeyChord command(std::int64_t k) {
    return KeyChord{k, false, false, false, true, false};
}

using L = AppLocalizations;
using C = ShortcutCategory;
namespace K = LogicalKey;

// The ids are the keys of the encoded scheme: renaming one makes decode drop the overrides saved
// under the old name. Escape is the default of two actions, which sharedGroup keeps from counting
// as a conflict.
const std::array kActions{
    ActionRow{A::reviewPlayPause, "reviewPlayPause", C::review, key(K::space), &L::shortcutReviewPlayPause,
              &L::shortcutReviewPlayPauseDesc},
    ActionRow{A::reviewStepLeft, "reviewStepLeft", C::review, key(K::arrowLeft), &L::shortcutReviewStepLeft,
              &L::shortcutReviewStepLeftDesc},
    ActionRow{A::reviewStepRight, "reviewStepRight", C::review, key(K::arrowRight),
              &L::shortcutReviewStepRight, &L::shortcutReviewStepRightDesc},
    ActionRow{A::reviewWordLeft, "reviewWordLeft", C::review, shifted(K::arrowLeft),
              &L::shortcutReviewWordLeft, &L::shortcutReviewWordLeftDesc},
    ActionRow{A::reviewWordRight, "reviewWordRight", C::review, shifted(K::arrowRight),
              &L::shortcutReviewWordRight, &L::shortcutReviewWordRightDesc},
    ActionRow{A::reviewZoomIn, "reviewZoomIn", C::review, key(K::keyZ), &L::shortcutReviewZoomIn,
              &L::shortcutReviewZoomInDesc},
    ActionRow{A::reviewZoomOut, "reviewZoomOut", C::review, shifted(K::keyZ), &L::shortcutReviewZoomOut,
              &L::shortcutReviewZoomOutDesc},
    ActionRow{A::reviewZoomFit, "reviewZoomFit", C::review, key(K::digit0), &L::shortcutReviewZoomFit,
              &L::shortcutReviewZoomFitDesc},
    ActionRow{A::reviewToggleWords, "reviewToggleWords", C::review, key('w'), &L::shortcutReviewToggleWords,
              &L::shortcutReviewToggleWordsDesc},
    ActionRow{A::reviewTogglePhonemes, "reviewTogglePhonemes", C::review, key('p'),
              &L::shortcutReviewTogglePhonemes, &L::shortcutReviewTogglePhonemesDesc},
    ActionRow{A::reviewToggleTarget, "reviewToggleTarget", C::review, key('t'),
              &L::shortcutReviewToggleTarget, &L::shortcutReviewToggleTargetDesc},
    ActionRow{A::reviewToggleLoop, "reviewToggleLoop", C::review, key('l'), &L::shortcutReviewToggleLoop,
              &L::shortcutReviewToggleLoopDesc},
    ActionRow{A::reviewClearSelection, "reviewClearSelection", C::review, key(K::escape),
              &L::shortcutReviewClearSelection, &L::shortcutReviewClearSelectionDesc},
    ActionRow{A::reviewSpeedDown, "reviewSpeedDown", C::review, key(K::comma), &L::shortcutReviewSpeedDown,
              &L::shortcutReviewSpeedDownDesc},
    ActionRow{A::reviewSpeedUp, "reviewSpeedUp", C::review, key(K::period), &L::shortcutReviewSpeedUp,
              &L::shortcutReviewSpeedUpDesc},
    ActionRow{A::captureToggleTake, "captureToggleTake", C::capture, key(K::enter, false),
              &L::shortcutCaptureToggleTake, &L::shortcutCaptureToggleTakeDesc},
    ActionRow{A::captureRetake, "captureRetake", C::capture, key('r', false), &L::shortcutCaptureRetake,
              &L::shortcutCaptureRetakeDesc},
    ActionRow{A::captureToggleRecord, "captureToggleRecord", C::capture, command('r'),
              &L::shortcutCaptureToggleRecord, &L::shortcutCaptureToggleRecordDesc},
    ActionRow{A::captureStopAnalyze, "captureStopAnalyze", C::capture, command(K::enter),
              &L::shortcutCaptureStopAnalyze, &L::shortcutCaptureStopAnalyzeDesc},
    ActionRow{A::captureCancel, "captureCancel", C::capture, key(K::escape, false), &L::shortcutCaptureCancel,
              &L::shortcutCaptureCancelDesc},
};

// The enum value is the index and is not range-checked, so rows must stand in the order of the
// enum and every action needs one.
const ActionRow& row(A action) {
    return kActions[static_cast<std::size_t>(action)];
}

// The text includes the norepeat flag, so chords that differ only in repeating give different
// texts although sameChord calls them equal.
std::string chordText(const std::optional<KeyChord>& chord) {
    return chord ? ShortcutActivatorCodec::encode(*chord).dump() : std::string();
}

}  // namespace

// --- ShortcutActions

const std::vector<ShortcutAction>& ShortcutActions::all() {
    // Built once on first use, in table order; the returned reference stays valid until the
    // program ends.
    static const std::vector<ShortcutAction> actions = [] {
        std::vector<ShortcutAction> out;
        for (const ActionRow& r : kActions) out.push_back(r.action);
        return out;
    }();
    return actions;
}

QString ShortcutActions::id(ShortcutAction action) {
    return QString::fromLatin1(row(action).id);
}

// The match is exact, including case; an unknown id gives none, which decode uses to skip entries.
std::optional<ShortcutAction> ShortcutActions::fromId(const QString& id) {
    for (const ActionRow& r : kActions)
        if (id == QLatin1String(r.id)) return r.action;
    return std::nullopt;
}

ShortcutCategory ShortcutActions::category(ShortcutAction action) {
    return row(action).category;
}

std::optional<ShortcutSharedGroup> ShortcutActions::sharedGroup(ShortcutAction action) {
    // Membership goes by action, not by key, so these two may share a chord even after both are
    // rebound away from Escape.
    if (action == A::reviewClearSelection || action == A::captureCancel) return ShortcutSharedGroup::escape;
    return std::nullopt;
}

KeyChord ShortcutActions::defaultChord(ShortcutAction action) {
    return row(action).chord;
}

std::vector<ShortcutAction> ShortcutActions::inCategory(ShortcutCategory category) {
    std::vector<ShortcutAction> out;
    for (const ActionRow& r : kActions)
        if (r.category == category) out.push_back(r.action);
    return out;
}

QString ShortcutActions::localizedLabel(ShortcutAction action, const AppLocalizations& l10n) {
    // The outer parentheses are needed because a call binds tighter than the member pointer
    // operator.
    return (l10n.*row(action).label)();
}

QString ShortcutActions::localizedDescription(ShortcutAction action, const AppLocalizations& l10n) {
    return (l10n.*row(action).description)();
}

QString ShortcutActions::categoryLabel(ShortcutCategory category, const AppLocalizations& l10n) {
    // Whatever is not review gets the capture label, so a third category would need a case of its
    // own.
    return category == C::review ? l10n.shortcutCatReview() : l10n.shortcutCatCapture();
}

// --- ShortcutActivatorCodec

json ShortcutActivatorCodec::encode(const KeyChord& chord) {
    // Only flags that differ from a plain repeating chord are written. Command with r and no
    // repeats becomes {"key":114,"meta":true,"norepeat":true}, while a bare key has the key member
    // alone.
    json out = json::object();
    out["key"] = chord.key;
    if (chord.shift) out["shift"] = true;
    if (chord.control) out["ctrl"] = true;
    if (chord.alt) out["alt"] = true;
    if (chord.meta) out["meta"] = true;
    // Stored in the negative, so text without this member reads back as repeating, the default of
    // KeyChord.
    if (!chord.includeRepeats) out["norepeat"] = true;
    return out;
}

std::optional<KeyChord> ShortcutActivatorCodec::decode(const json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto key = value.find("key");
    // The key must be an integer: 44 is accepted, while 44.0 and "44" reject the whole chord. The
    // number is not checked against known keys, so a decoded chord may still have no Qt key.
    if (key == value.end() || !key->is_number_integer()) return std::nullopt;
    // A missing flag or one that is not a boolean counts as off, so "shift":1 does not set shift
    // and does not reject the chord.
    const auto flag = [&value](const char* name) {
        const auto it = value.find(name);
        return it != value.end() && it->is_boolean() && it->get<bool>();
    };
    KeyChord chord;
    chord.key = key->get<std::int64_t>();
    chord.shift = flag("shift");
    chord.control = flag("ctrl");
    chord.alt = flag("alt");
    chord.meta = flag("meta");
    chord.includeRepeats = !flag("norepeat");
    return chord;
}

// Key names go through the application's translator as Qt's own do ("QShortcut"), so they read
// in the interface language.
QString ShortcutActivatorCodec::keyLabel(std::int64_t k) {
    // Keys with a symbol or a translated name are settled here; the rest fall through to the
    // general naming below.
    switch (k) {
        case K::space:
            return QCoreApplication::translate("QShortcut", "Space");
        case K::arrowLeft:
            return QStringLiteral("←");
        case K::arrowRight:
            return QStringLiteral("→");
        case K::arrowUp:
            return QStringLiteral("↑");
        case K::arrowDown:
            return QStringLiteral("↓");
        case K::escape:
            return QCoreApplication::translate("QShortcut", "Esc");
        case K::enter:
        case K::numpadEnter:
            return QStringLiteral("↵");
        case K::tab:
            return QCoreApplication::translate("QShortcut", "Tab");
        case K::backspace:
            return QStringLiteral("⌫");
        case K::del:
            return QCoreApplication::translate("QShortcut", "Del");
        case K::comma:
            return QStringLiteral(",");
        case K::period:
            return QStringLiteral(".");
        case K::slash:
            return QStringLiteral("/");
        case K::minus:
            // The typographic minus sign, not the hyphen the key types.
            return QStringLiteral("\u2212");
        case K::equal:
            return QStringLiteral("=");
        case K::bracketLeft:
            return QStringLiteral("[");
        case K::bracketRight:
            return QStringLiteral("]");
        default:
            break;
    }
    QString label;
    // A printable code point names itself, so w ends up as "W" after the upper-casing below. Other
    // keys borrow Qt's portable name, as with F5, and a key with neither is shown as "Key".
    if (k > 0x20 && k <= 0x10FFFF && QChar::isPrint(static_cast<char32_t>(k))) {
        const char32_t cp = static_cast<char32_t>(k);
        label = QString::fromUcs4(&cp, 1);
    } else if (const std::optional<int> qt = qtKeyForLogicalKey(k)) {
        label = QKeySequence(*qt).toString(QKeySequence::PortableText);
    }
    label = label.toUpper();
    return label.isEmpty() ? QStringLiteral("Key") : label;
}

QString ShortcutActivatorCodec::format(const KeyChord& chord) {
    // The modifiers as this desktop names them ("Ctrl+Shift+"): the chord's Command is Ctrl
    // here and its Control the Meta key, as keySequenceFor maps them.
    KeyChord modifiers = chord;
    // With a one-letter key Qt's text ends in exactly one character after the modifiers: Command
    // and Shift give "Ctrl+Shift+A", and chopping one leaves "Ctrl+Shift+". A chord without
    // modifiers gives "A" and so an empty prefix.
    modifiers.key = 'a';
    QString text = keySequenceFor(modifiers).value_or(QKeySequence()).toString(QKeySequence::NativeText);
    text.chop(1);
    // Enter is written as the capture help names it beside Ctrl ("Ctrl+Enter").
    const bool enter = chord.key == K::enter || chord.key == K::numpadEnter;
    // Command with Enter reads "Ctrl+Enter", while Enter alone takes the arrow symbol from
    // keyLabel.
    return text + (enter && !text.isEmpty() ? QCoreApplication::translate("QShortcut", "Enter")
                                            : keyLabel(chord.key));
}

// Relies on the modifier ids forming one unbroken run from controlLeft to meta; a key of another
// kind given an id inside it would be taken for a modifier.
bool ShortcutActivatorCodec::isModifier(std::int64_t k) {
    return k >= K::controlLeft && k <= K::meta;
}

// includeRepeats is left out on purpose of the comparison: both chords answer to the same key
// press whatever their repeat setting. Two absent chords count as the same, so conflicts has to
// rule those out itself.
bool ShortcutActivatorCodec::sameChord(const std::optional<KeyChord>& a, const std::optional<KeyChord>& b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    return a->key == b->key && a->control == b->control && a->shift == b->shift && a->alt == b->alt &&
           a->meta == b->meta;
}

// --- ShortcutScheme

std::optional<KeyChord> ShortcutScheme::activatorFor(ShortcutAction action) const {
    // An entry without a chord means the action is unbound and is returned as none; only an action
    // with no entry gets its default.
    for (const Entry& e : overrides_)
        if (e.first == action) return e.second;
    return ShortcutActions::defaultChord(action);
}

// True for an unbound action as well, and for an override that happens to equal the default.
bool ShortcutScheme::isCustomized(ShortcutAction action) const {
    for (const Entry& e : overrides_)
        if (e.first == action) return true;
    return false;
}

// An existing entry is replaced in place and a new one appended, so an action has at most one
// entry here. activatorFor stops at the first match and depends on that.
ShortcutScheme ShortcutScheme::withBinding(ShortcutAction action, std::optional<KeyChord> chord) const {
    std::vector<Entry> out = overrides_;
    for (Entry& e : out) {
        if (e.first == action) {
            e.second = chord;
            // Returns straight after the move, since the loop cannot go on over the emptied
            // vector.
            return ShortcutScheme(std::move(out));
        }
    }
    out.emplace_back(action, chord);
    return ShortcutScheme(std::move(out));
}

ShortcutScheme ShortcutScheme::resetAction(ShortcutAction action) const {
    // Resetting removes the entry instead of writing the default chord into it, so the action
    // follows the table again and isCustomized turns false.
    if (!isCustomized(action)) return *this;
    std::vector<Entry> out;
    for (const Entry& e : overrides_)
        if (e.first != action) out.push_back(e);
    return ShortcutScheme(std::move(out));
}

// Compares effective chords, defaults included, across both categories. Each clash is listed from
// both sides: with reviewToggleLoop rebound to plain r, it maps to captureRetake and captureRetake
// maps to it, even though only one of them repeats.
std::map<ShortcutAction, std::vector<ShortcutAction>> ShortcutScheme::conflicts() const {
    std::map<ShortcutAction, std::vector<ShortcutAction>> out;
    for (ShortcutAction a : ShortcutActions::all()) {
        const std::optional<KeyChord> chordA = activatorFor(a);
        if (!chordA) continue;
        const auto groupA = ShortcutActions::sharedGroup(a);
        std::vector<ShortcutAction> hits;
        for (ShortcutAction b : ShortcutActions::all()) {
            if (b == a) continue;
            // The leading test matters: two actions without a group would otherwise compare equal
            // and be skipped.
            if (groupA && groupA == ShortcutActions::sharedGroup(b)) continue;
            const std::optional<KeyChord> chordB = activatorFor(b);
            if (chordB && ShortcutActivatorCodec::sameChord(chordA, chordB)) hits.push_back(b);
        }
        if (!hits.empty()) out.emplace(a, std::move(hits));
    }
    return out;
}

QString ShortcutScheme::encode() const {
    // Only overrides are written, so untouched actions pick up whatever the table's defaults are
    // when the text is read. An unbound action is written as null, and a scheme without overrides
    // gives "{}".
    json out = json::object();
    for (const Entry& e : overrides_)
        out[ShortcutActions::id(e.first).toStdString()] =
            e.second ? ShortcutActivatorCodec::encode(*e.second) : json();
    return QString::fromStdString(out.dump());
}

// Reads leniently: absent, empty or malformed text, or a document that is not an object, gives the
// scheme with no overrides.
ShortcutScheme ShortcutScheme::decode(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return {};
    const std::string utf8 = text->toStdString();
    // The last argument turns parse exceptions off; a syntax error comes back as a discarded
    // value, tested next.
    const json doc = json::parse(utf8, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {};
    ShortcutScheme scheme;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::optional<ShortcutAction> action =
            ShortcutActions::fromId(QString::fromStdString(it.key()));
        // One unknown id costs only its own entry; the others are still read.
        if (!action) continue;
        // Null is a deliberate unbinding, whereas a value that does not decode is passed over and
        // leaves the action on its default.
        if (it->is_null()) {
            scheme = scheme.withBinding(*action, std::nullopt);
        } else if (const std::optional<KeyChord> chord = ShortcutActivatorCodec::decode(*it)) {
            scheme = scheme.withBinding(*action, chord);
        }
    }
    return scheme;
}

// The map sorts by id, so two schemes built by the same changes in a different order come out
// equal. The inner none marks an unbound action, which differs from an action that is absent.
std::map<QString, std::optional<std::string>> ShortcutScheme::normalized() const {
    std::map<QString, std::optional<std::string>> out;
    for (const Entry& e : overrides_)
        out[ShortcutActions::id(e.first)] = e.second ? std::optional(chordText(e.second)) : std::nullopt;
    return out;
}

// Compares the overrides, not their effect: a scheme that overrides an action with its own default
// chord is unequal to one without that entry.
bool ShortcutScheme::operator==(const ShortcutScheme& other) const {
    return normalized() == other.normalized();
}

// Works on the same normalized form as equality, so equal schemes hash alike; no overrides gives
// 0. The result is for use within one run, as std::hash promises no stable values between runs.
std::size_t ShortcutScheme::hash() const {
    std::size_t h = 0;
    for (const auto& [id, value] : normalized()) {
        // An unbound action puts a fixed number in place of the chord text's hash, so it still
        // contributes to the result.
        const std::size_t pair = std::hash<std::string>{}(id.toStdString()) * 31 +
                                 (value ? std::hash<std::string>{}(*value) : 0x9e3779b9);
        h ^= pair;  // order-independent
    }
    return h;
}

// --- WaveformShortcutsFromScheme

WaveformShortcutConfig WaveformShortcutsFromScheme::waveformConfig(const ShortcutScheme& s) {
    // Covers the review actions only. A new one needs a line here and another in reviewShortcuts
    // before the waveform can react to it.
    WaveformShortcutConfig c;
    c.playPause = s.activatorFor(A::reviewPlayPause);
    c.stepLeft = s.activatorFor(A::reviewStepLeft);
    c.stepRight = s.activatorFor(A::reviewStepRight);
    c.wordLeft = s.activatorFor(A::reviewWordLeft);
    c.wordRight = s.activatorFor(A::reviewWordRight);
    c.zoomIn = s.activatorFor(A::reviewZoomIn);
    c.zoomOut = s.activatorFor(A::reviewZoomOut);
    c.zoomFit = s.activatorFor(A::reviewZoomFit);
    c.toggleWords = s.activatorFor(A::reviewToggleWords);
    c.togglePhonemes = s.activatorFor(A::reviewTogglePhonemes);
    c.toggleTarget = s.activatorFor(A::reviewToggleTarget);
    c.toggleLoop = s.activatorFor(A::reviewToggleLoop);
    c.clearSelection = s.activatorFor(A::reviewClearSelection);
    c.speedDown = s.activatorFor(A::reviewSpeedDown);
    c.speedUp = s.activatorFor(A::reviewSpeedUp);
    return c;
}

WaveformShortcutConfig WaveformShortcutsFromScheme::waveformPlayOnlyConfig(const ShortcutScheme& s) {
    // The other fields stay as the configuration initialises them, whatever the scheme binds them
    // to.
    WaveformShortcutConfig c;
    c.playPause = s.activatorFor(A::reviewPlayPause);
    return c;
}

viz::WaveformShortcutConfig WaveformShortcutsFromScheme::reviewShortcuts(const WaveformShortcutConfig& c) {
    using S = viz::ShortcutSlot;
    viz::WaveformShortcutConfig out;
    // An unbound action, or a chord whose key Qt has no code for, leaves its slot unset.
    const auto put = [&out](S slot, const std::optional<KeyChord>& chord) {
        if (!chord) return;
        // The flags run meta, shift, alt, control, unlike the order in KeyChord, so the fields are
        // passed one by one. The repeat setting is not handed on.
        if (const std::optional<int> key = qtKeyForLogicalKey(chord->key))
            out[slot] = viz::KeyActivator{*key, chord->meta, chord->shift, chord->alt, chord->control};
    };
    put(S::playPause, c.playPause);
    put(S::stepLeft, c.stepLeft);
    put(S::stepRight, c.stepRight);
    put(S::wordLeft, c.wordLeft);
    put(S::wordRight, c.wordRight);
    put(S::zoomIn, c.zoomIn);
    put(S::zoomOut, c.zoomOut);
    put(S::zoomFit, c.zoomFit);
    put(S::toggleWords, c.toggleWords);
    put(S::togglePhonemes, c.togglePhonemes);
    put(S::toggleTarget, c.toggleTarget);
    put(S::toggleLoop, c.toggleLoop);
    put(S::clearSelection, c.clearSelection);
    put(S::speedDown, c.speedDown);
    put(S::speedUp, c.speedUp);
    return out;
}

// Chord texts are baked into the returned strings, so the labels must be built again when the
// scheme or the interface language changes.
viz::WaveformReviewLabels WaveformShortcutsFromScheme::waveformLabels(const ShortcutScheme& s,
                                                                      const AppLocalizations& l) {
    // Gives the chord as shown to the user, "W" for the default of reviewToggleWords, and a dash
    // for an unbound action so that hints keep their shape.
    const auto t = [&s](A action) {
        const std::optional<KeyChord> chord = s.activatorFor(action);
        return chord ? ShortcutActivatorCodec::format(*chord) : QStringLiteral("\u2014");
    };
    viz::WaveformReviewLabels out;
    out.slowPlayTooltip = l.wordCoachPlaySlowly();
    out.showCaption = l.waveformShowCaption();
    out.zoomCaption = l.waveformZoomCaption();
    out.wordsKey = t(A::reviewToggleWords);
    out.phonemesKey = t(A::reviewTogglePhonemes);
    out.wordsChip = l.reviewLabelWords(t(A::reviewToggleWords));
    out.phonemesChip = l.reviewLabelPhonemes(t(A::reviewTogglePhonemes));
    out.fitChip = l.reviewZoomFit();
    out.fullChip = l.reviewZoom16x();
    out.zoomInHint = l.reviewZoomInHint(t(A::reviewZoomIn));
    out.zoomOutHint = l.reviewZoomOutHint(t(A::reviewZoomOut));
    out.restartTooltip = l.waveformRestartAudio();
    out.cycleTooltip = l.waveformCyclePlayback();
    // The formatter captures the language name rather than the localizations object, so it does
    // not depend on that object when called later.
    out.seconds = {l.localeName(), [language = l.localeName()](double seconds, int decimals) {
                       return l10n::timeAmount(language, seconds, l10n::TimeUnit::second, decimals,
                                               l10n::UnitWidth::shortForm);
                   }};
    out.playPauseLine = l.reviewPlayPauseHint(t(A::reviewPlayPause));
    // The hint takes its keys by position: step left, step right, word left, word right.
    out.stepLine = l.reviewStepHint(t(A::reviewStepLeft), t(A::reviewStepRight), t(A::reviewWordLeft),
                                    t(A::reviewWordRight));
    out.zoomLine = l.reviewZoomHint(t(A::reviewZoomIn), t(A::reviewZoomOut), t(A::reviewZoomFit));
    out.toggleLine =
        l.reviewToggleHint(t(A::reviewToggleWords), t(A::reviewTogglePhonemes), t(A::reviewToggleTarget));
    out.loopLine = l.reviewLoopHint(t(A::reviewToggleLoop), t(A::reviewClearSelection));
    out.speedLine = l.reviewSpeedHint(t(A::reviewSpeedDown), t(A::reviewSpeedUp));
    return out;
}

}  // namespace tarvello::app
