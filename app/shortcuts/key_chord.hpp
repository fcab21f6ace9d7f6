#pragma once

// A keyboard shortcut: one trigger key and four modifier flags. Keys are identified by a
// logical key id that is stable across runs and layouts, so stored overrides read back to
// the same keys: the Unicode code point of the unshifted character for keys that type one,
// 0x100000000 plus a fixed code for the others.

#include <QKeySequence>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarvello::app {

namespace LogicalKey {
inline constexpr std::int64_t kPlane = 0x100000000;
inline constexpr std::int64_t space = 0x20;
inline constexpr std::int64_t comma = 0x2C;
inline constexpr std::int64_t minus = 0x2D;
inline constexpr std::int64_t period = 0x2E;
inline constexpr std::int64_t slash = 0x2F;
inline constexpr std::int64_t digit0 = 0x30;
inline constexpr std::int64_t equal = 0x3D;
inline constexpr std::int64_t bracketLeft = 0x5B;
inline constexpr std::int64_t bracketRight = 0x5D;
inline constexpr std::int64_t keyA = 0x61;
inline constexpr std::int64_t keyZ = 0x7A;
inline constexpr std::int64_t backspace = kPlane + 0x08;
inline constexpr std::int64_t tab = kPlane + 0x09;
inline constexpr std::int64_t enter = kPlane + 0x0D;
inline constexpr std::int64_t escape = kPlane + 0x1B;
inline constexpr std::int64_t del = kPlane + 0x7F;
inline constexpr std::int64_t controlLeft = kPlane + 0x101;
inline constexpr std::int64_t controlRight = kPlane + 0x102;
inline constexpr std::int64_t control = kPlane + 0x103;
inline constexpr std::int64_t shiftLeft = kPlane + 0x104;
inline constexpr std::int64_t shiftRight = kPlane + 0x105;
inline constexpr std::int64_t shift = kPlane + 0x106;
inline constexpr std::int64_t altLeft = kPlane + 0x107;
inline constexpr std::int64_t altRight = kPlane + 0x108;
inline constexpr std::int64_t alt = kPlane + 0x109;
inline constexpr std::int64_t metaLeft = kPlane + 0x10A;
inline constexpr std::int64_t metaRight = kPlane + 0x10B;
inline constexpr std::int64_t meta = kPlane + 0x10C;
inline constexpr std::int64_t numpadEnter = kPlane + 0x20D;
inline constexpr std::int64_t arrowDown = kPlane + 0x301;
inline constexpr std::int64_t arrowLeft = kPlane + 0x302;
inline constexpr std::int64_t arrowRight = kPlane + 0x303;
inline constexpr std::int64_t arrowUp = kPlane + 0x304;
inline constexpr std::int64_t end = kPlane + 0x305;
inline constexpr std::int64_t home = kPlane + 0x306;
inline constexpr std::int64_t pageDown = kPlane + 0x307;
inline constexpr std::int64_t pageUp = kPlane + 0x308;
inline constexpr std::int64_t insert = kPlane + 0x407;
inline constexpr std::int64_t f1 = kPlane + 0x801;  // F1 … F24 follow in order
}  // namespace LogicalKey

struct KeyChord {
    std::int64_t key = 0;
    bool control = false;
    bool shift = false;
    bool alt = false;   // Option
    bool meta = false;  // Command; Ctrl on Linux
    bool includeRepeats = true;
    bool operator==(const KeyChord&) const = default;
};

// The toolkit's key of a logical key (Qt::Key), none for a key the toolkit has no code for.
std::optional<int> qtKeyForLogicalKey(std::int64_t logicalKey);
// The logical key of a toolkit key, none for keys outside the table (dead keys, media keys).
std::optional<std::int64_t> logicalKeyForQtKey(int qtKey);

// Command is the Ctrl key here, so Command maps to Qt's Control modifier and Control to
// Qt's Meta (the Super key).
std::optional<QKeySequence> keySequenceFor(const KeyChord& chord);
std::optional<KeyChord> chordFromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace tarvello::app
