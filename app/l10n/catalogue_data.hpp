#pragma once

// The compiled catalogue tables that the generator writes: per locale one text per text
// key and one template (or set of plural forms) per message. Templates hold argument
// slots as two bytes: kArgSlot or kCompactSlot, then '0' + the argument's index;
// kFormSlot marks where a counted message's chosen form goes in its surrounding text.

namespace tarvello::app::l10n {

inline constexpr char kArgSlot = '\x01';
inline constexpr char kCompactSlot = '\x02';
inline constexpr char kFormSlot = '\x03';

// Plural forms in this order: zero, one, two, few, many, other.
inline constexpr int kFormCount = 6;

struct MessageData {
    const char* text;  // the template, or for a counted message the text around its form (may be null)
    const char* forms[kFormCount];
};

struct MessageShape {
    const char* key;
    const char* types;  // one letter per parameter: 'i' integer, 't' text
    int pluralArg;      // index of the count that picks the form, or -1
};

enum class KeyKind { Text, Message };

struct KeyName {
    const char* name;
    KeyKind kind;
    int index;
};

struct LocaleData {
    const char* name;
    const char* const* texts;
    const MessageData* messages;
};

extern const LocaleData kLocales[];
extern const int kLocaleCount;
extern const MessageShape* const kMessageShapes;
extern const int kMessageCount;
extern const int kTextCount;
extern const KeyName* const kKeyNames;  // sorted by name
extern const int kKeyNameCount;

}  // namespace tarvello::app::l10n
