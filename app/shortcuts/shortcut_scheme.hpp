#pragma once
// The keyboard shortcut scheme: the rebindable actions, their default chords, the learner's
// overrides, conflicts and how chords are written.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "shortcuts/key_chord.hpp"
#include "tv_viz/viz/waveform_source.hpp"

namespace tarvello::app {

class AppLocalizations;

enum class ShortcutCategory { review, capture };

// The rebindable actions, in table order; the id of an action is its name.
enum class ShortcutAction {
    reviewPlayPause,
    reviewStepLeft,
    reviewStepRight,
    reviewWordLeft,
    reviewWordRight,
    reviewZoomIn,
    reviewZoomOut,
    reviewZoomFit,
    reviewToggleWords,
    reviewTogglePhonemes,
    reviewToggleTarget,
    reviewToggleLoop,
    reviewClearSelection,
    reviewSpeedDown,
    reviewSpeedUp,
    captureToggleTake,
    captureRetake,
    captureToggleRecord,
    captureStopAnalyze,
    captureCancel,
};

// Actions of one group may share a chord: the review and the capture stage are never
// active together.
enum class ShortcutSharedGroup { escape };

namespace ShortcutActions {
const std::vector<ShortcutAction>& all();
QString id(ShortcutAction action);
std::optional<ShortcutAction> fromId(const QString& id);
ShortcutCategory category(ShortcutAction action);
std::optional<ShortcutSharedGroup> sharedGroup(ShortcutAction action);
KeyChord defaultChord(ShortcutAction action);
std::vector<ShortcutAction> inCategory(ShortcutCategory category);
QString localizedLabel(ShortcutAction action, const AppLocalizations& l10n);
QString localizedDescription(ShortcutAction action, const AppLocalizations& l10n);
QString categoryLabel(ShortcutCategory category, const AppLocalizations& l10n);
}  // namespace ShortcutActions

// The stored form of chords and their display text.
namespace ShortcutActivatorCodec {
// {"key": id} then, only when set, "shift", "ctrl", "alt", "meta" and "norepeat", each true.
nlohmann::ordered_json encode(const KeyChord& chord);
std::optional<KeyChord> decode(const nlohmann::ordered_json& value);
// The modifiers in the desktop's words ("Ctrl+", "Shift+"), then the key's label.
QString format(const KeyChord& chord);
QString keyLabel(std::int64_t logicalKey);
// Shift, Control, Option and Command in their generic, left and right forms.
bool isModifier(std::int64_t logicalKey);
// Same trigger key and modifiers; whether the chord fires on auto-repeat is ignored.
bool sameChord(const std::optional<KeyChord>& a, const std::optional<KeyChord>& b);
}  // namespace ShortcutActivatorCodec

// The learner's overrides of the default chords, in the order they were made. An entry with
// no chord unbinds its action; an action without an entry keeps its default.
class ShortcutScheme {
  public:
    using Entry = std::pair<ShortcutAction, std::optional<KeyChord>>;

    ShortcutScheme() = default;
    explicit ShortcutScheme(std::vector<Entry> overrides) : overrides_(std::move(overrides)) {}

    const std::vector<Entry>& overrides() const { return overrides_; }
    std::optional<KeyChord> activatorFor(ShortcutAction action) const;
    bool isCustomized(ShortcutAction action) const;
    ShortcutScheme withBinding(ShortcutAction action, std::optional<KeyChord> chord) const;
    ShortcutScheme resetAction(ShortcutAction action) const;
    // Every action whose chord in force collides with another's, with the others in table
    // order; actions of one shared group never collide with each other.
    std::map<ShortcutAction, std::vector<ShortcutAction>> conflicts() const;

    // The compact JSON object of the overrides; "{}" for the default scheme.
    QString encode() const;
    // Damaged text, or text that is no object, gives the default scheme; members that are
    // no action id or hold no valid chord are dropped one by one.
    static ShortcutScheme decode(const std::optional<QString>& text);

    // Equal when the normalised overrides are equal, whatever their order. An override that
    // equals the default still counts.
    bool operator==(const ShortcutScheme& other) const;
    std::size_t hash() const;

  private:
    std::map<QString, std::optional<std::string>> normalized() const;
    std::vector<Entry> overrides_;
};

// The fifteen chords of the waveform review's controls; none: no shortcut for that control.
struct WaveformShortcutConfig {
    std::optional<KeyChord> playPause, stepLeft, stepRight, wordLeft, wordRight, zoomIn, zoomOut, zoomFit,
        toggleWords, togglePhonemes, toggleTarget, toggleLoop, clearSelection, speedDown, speedUp;
    bool operator==(const WaveformShortcutConfig&) const = default;
};

namespace WaveformShortcutsFromScheme {
WaveformShortcutConfig waveformConfig(const ShortcutScheme& scheme);
WaveformShortcutConfig waveformPlayOnlyConfig(const ShortcutScheme& scheme);
// The review's form of the chords: its keys and modifiers are the toolkit's, so Command is
// Control and Control is Meta here, as for every other shortcut of the app. A chord on a key
// the toolkit has no code for binds nothing.
viz::WaveformShortcutConfig reviewShortcuts(const WaveformShortcutConfig& config);
// The waveform review's texts, those that name a key with the chords in force ("—" for an
// unbound action), in the catalogue's language.
viz::WaveformReviewLabels waveformLabels(const ShortcutScheme& scheme, const AppLocalizations& l10n);
}  // namespace WaveformShortcutsFromScheme

}  // namespace tarvello::app
