#pragma once

// The mascot figure, drawn in code at any size: a speech-bubble body with a tail at its
// lower left, eyes with lids and brows, cheeks, a mouth, two arms with round hands and
// a crest. Ten moods change its motion, arms, eyes, brows, mouth and accents; six mouth
// shapes animate speech; five characters differ in colours, proportions, crest, eyes,
// brows and lashes. One painter value draws one frame.

#include <QRgb>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

#include "services/mascot/mascot_mood.hpp"

class QPainter;

namespace tarvello::app {

// "idle", "happy", ...
QString mascotMoodName(MascotMood mood);

// `rest` is not speaking.
enum class MascotViseme { rest, closed, a, e, o, fv };
inline constexpr std::array<MascotViseme, 6> kMascotVisemes{MascotViseme::rest, MascotViseme::closed,
                                                            MascotViseme::a,    MascotViseme::e,
                                                            MascotViseme::o,    MascotViseme::fv};
QString mascotVisemeName(MascotViseme viseme);

enum class MascotCrest { bars, wave, bun, spikes, headset };

// The body as fractions of the figure's unit (the canvas's shorter side); the corner
// radius as a fraction of half the body width.
struct MascotBuild {
    double width;
    double height;
    double roundness;
};

// The five characters are constants; every reference to one names one of them.
struct MascotCharacter {
    QString id;
    QString name;  // also the figure's accessibility label
    QRgb bodyColor;
    QRgb shadeColor;
    QRgb accentColor;
    QRgb irisColor;
    MascotCrest crest;
    MascotBuild build;
    bool hasLashes;
    double browWeight;
    double eyeScale;
    QRgb blushColor;

    // A tint for cards that carry the character: the body colour at alpha 0.14.
    QRgb wash() const;

    bool operator==(const MascotCharacter& o) const { return id == o.id; }

    // Maya, Nora, Leo, Milo (the reading-voice personas) and Zozo, in that order.
    static const std::array<MascotCharacter, 5>& all();
    // Zozo, the mascot of everything that is not a persona's.
    static const MascotCharacter& defaultCharacter();
    // The character whose id equals the trimmed id exactly, else Zozo.
    static const MascotCharacter& forPersonaId(const std::optional<QString>& id);
};

struct MascotPainter {
    MascotMood mood = MascotMood::idle;
    const MascotCharacter* character = &MascotCharacter::defaultCharacter();
    double phase = 0;       // 0..1 in the 7.1-second idle loop
    double enterScale = 1;  // the entrance pop; 1 is full size
    std::optional<MascotMood> previousMood;
    double transition = 1;  // how far the arms have left the previous mood's pose
    MascotViseme viseme = MascotViseme::rest;

    // One frame without motion: what small avatars show.
    static MascotPainter still(MascotMood mood, const MascotCharacter& character);

    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const MascotPainter& old) const;

    // The mouth shape at `seconds` into speech: eight 120 ms frames per 960 ms cycle.
    static MascotViseme speechViseme(double seconds);
};

}  // namespace tarvello::app
