/*
 * Translates keys and chords between logical ids and Qt's codes, in both directions. Character
 * keys are converted by changing case, function keys by offset, and the rest through one shared
 * table. The exchange of Command with Qt's Control and of Control with Qt's Meta is made in the
 * table, in the left and right modifier cases and in both chord functions, so these must change
 * together.
 */
#include "shortcuts/key_chord.hpp"

#include <QChar>

#include <array>
#include <utility>

namespace tarvello::app {
namespace {

// A row is read in both directions. Each logical key and each Qt key appears in one row, so the
// result does not depend on row order.
struct KeyPair {
    std::int64_t logical;
    int qt;
};

// Keys that type no character. Left and right modifiers have no key of their own in Qt.
const std::array kNonCharacterKeys{
    KeyPair{LogicalKey::backspace, Qt::Key_Backspace},
    KeyPair{LogicalKey::tab, Qt::Key_Tab},
    KeyPair{LogicalKey::enter, Qt::Key_Return},
    KeyPair{LogicalKey::numpadEnter, Qt::Key_Enter},
    KeyPair{LogicalKey::escape, Qt::Key_Escape},
    KeyPair{LogicalKey::del, Qt::Key_Delete},
    KeyPair{LogicalKey::arrowDown, Qt::Key_Down},
    KeyPair{LogicalKey::arrowLeft, Qt::Key_Left},
    KeyPair{LogicalKey::arrowRight, Qt::Key_Right},
    KeyPair{LogicalKey::arrowUp, Qt::Key_Up},
    KeyPair{LogicalKey::end, Qt::Key_End},
    KeyPair{LogicalKey::home, Qt::Key_Home},
    KeyPair{LogicalKey::pageDown, Qt::Key_PageDown},
    KeyPair{LogicalKey::pageUp, Qt::Key_PageUp},
    KeyPair{LogicalKey::insert, Qt::Key_Insert},
    KeyPair{LogicalKey::shift, Qt::Key_Shift},
    KeyPair{LogicalKey::meta, Qt::Key_Control},
    KeyPair{LogicalKey::control, Qt::Key_Meta},
    KeyPair{LogicalKey::alt, Qt::Key_Alt},
};

}  // namespace

std::optional<int> qtKeyForLogicalKey(std::int64_t logicalKey) {
    // Ids below the plane are code points, and Qt names letter keys by their capital: 0x61 (a)
    // becomes 0x41, which is Qt::Key_A. Values past the last Unicode code point have no key.
    if (logicalKey >= 0x20 && logicalKey < LogicalKey::kPlane) {
        if (logicalKey > 0x10FFFF) return std::nullopt;
        return static_cast<int>(QChar::toUpper(static_cast<char32_t>(logicalKey)));
    }
    // Both ranges are consecutive, so the offset carries over: f1 + 4 gives Qt::Key_F5.
    if (logicalKey >= LogicalKey::f1 && logicalKey < LogicalKey::f1 + 24)
        return Qt::Key_F1 + static_cast<int>(logicalKey - LogicalKey::f1);
    for (const KeyPair& p : kNonCharacterKeys)
        if (p.logical == logicalKey) return p.qt;
    // The side is lost here: shiftLeft becomes Qt::Key_Shift, which logicalKeyForQtKey reads back
    // as plain shift.
    if (logicalKey == LogicalKey::shiftLeft || logicalKey == LogicalKey::shiftRight) return Qt::Key_Shift;
    if (logicalKey == LogicalKey::metaLeft || logicalKey == LogicalKey::metaRight) return Qt::Key_Control;
    if (logicalKey == LogicalKey::controlLeft || logicalKey == LogicalKey::controlRight) return Qt::Key_Meta;
    if (logicalKey == LogicalKey::altLeft || logicalKey == LogicalKey::altRight) return Qt::Key_Alt;
    return std::nullopt;
}

std::optional<std::int64_t> logicalKeyForQtKey(int qtKey) {
    // Qt's codes for keys without a character start at 0x01000000; below that the code is a
    // character, lowered to match the unshifted logical id.
    if (qtKey >= 0x20 && qtKey < 0x01000000)
        return static_cast<std::int64_t>(QChar::toLower(static_cast<char32_t>(qtKey)));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return LogicalKey::f1 + (qtKey - Qt::Key_F1);
    for (const KeyPair& p : kNonCharacterKeys)
        if (p.qt == qtKey) return p.logical;
    return std::nullopt;
}

std::optional<QKeySequence> keySequenceFor(const KeyChord& chord) {
    const std::optional<int> key = qtKeyForLogicalKey(chord.key);
    if (!key) return std::nullopt;
    Qt::KeyboardModifiers mods;
    if (chord.shift) mods |= Qt::ShiftModifier;
    if (chord.meta) mods |= Qt::ControlModifier;
    if (chord.control) mods |= Qt::MetaModifier;
    if (chord.alt) mods |= Qt::AltModifier;
    // Command with r comes out as Ctrl+R. A key sequence has no place for includeRepeats, so
    // whoever builds the shortcut must apply it separately.
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(*key)));
}

std::optional<KeyChord> chordFromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers) {
    const std::optional<std::int64_t> key = logicalKeyForQtKey(qtKey);
    if (!key) return std::nullopt;
    // includeRepeats keeps its default of true, since a key press does not say whether the binding
    // should repeat.
    KeyChord chord;
    chord.key = *key;
    chord.shift = modifiers.testFlag(Qt::ShiftModifier);
    chord.meta = modifiers.testFlag(Qt::ControlModifier);
    chord.control = modifiers.testFlag(Qt::MetaModifier);
    chord.alt = modifiers.testFlag(Qt::AltModifier);
    return chord;
}

}  // namespace tarvello::app
