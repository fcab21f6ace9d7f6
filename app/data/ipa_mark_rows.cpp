// Compiled-in table data, one row per entry, in table order.
#include "data/ipa_marks.hpp"
namespace tarvello::app {
QList<IpaMarkRow> ipaMarkRows()
{
    return {
        {0x02B0, IpaMarkNote{QStringLiteral("ʰ"), QStringLiteral("aspirated"), QStringLiteral("Puff of air right after the release.")}},
        {0x02B1, IpaMarkNote{QStringLiteral("ʱ"), QStringLiteral("breathy release"), QStringLiteral("Release it into a soft, breathy \"h\".")}},
        {0x02B2, IpaMarkNote{QStringLiteral("ʲ"), QStringLiteral("soft · palatalized"), QStringLiteral("Add a tiny \"y\" glide — not a second sound.")}},
        {0x02B7, IpaMarkNote{QStringLiteral("ʷ"), QStringLiteral("rounded · labialized"), QStringLiteral("Round the lips, like a small \"w\".")}},
        {0x02BC, IpaMarkNote{QStringLiteral("ʼ"), QStringLiteral("ejective"), QStringLiteral("Pop it with the throat closed.")}},
        {0x02DE, IpaMarkNote{QStringLiteral("˞"), QStringLiteral("r-coloured"), QStringLiteral("End it with the tongue curled, r-like.")}},
        {0x02E0, IpaMarkNote{QStringLiteral("ˠ"), QStringLiteral("dark · velarized"), QStringLiteral("Pull the tongue back for a dark tone.")}},
        {0x02E4, IpaMarkNote{QStringLiteral("ˤ"), QStringLiteral("pharyngealized"), QStringLiteral("Tighten the throat — heavy, pressed tone.")}},
        {0x1D5D, IpaMarkNote{QStringLiteral("ᵝ"), QStringLiteral("compressed lips"), QStringLiteral("Squeeze the lips flat, don't round them.")}},
        {0x02D0, IpaMarkNote{QStringLiteral("ː"), QStringLiteral("long"), QStringLiteral("Hold it about twice as long.")}},
        {0x02D1, IpaMarkNote{QStringLiteral("ˑ"), QStringLiteral("half-long"), QStringLiteral("Hold it a little longer than plain.")}},
        {0x02C8, IpaMarkNote{QStringLiteral("ˈ"), QStringLiteral("main stress"), QStringLiteral("The next syllable is the strong one.")}},
        {0x02CC, IpaMarkNote{QStringLiteral("ˌ"), QStringLiteral("light stress"), QStringLiteral("The next syllable takes a weaker beat.")}},
        {0x02E5, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x02E6, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x02E7, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x02E8, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x02E9, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x0300, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x0301, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x0304, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x030B, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x030F, IpaMarkNote{QStringLiteral("˥˧˩"), QStringLiteral("tone"), QStringLiteral("Pitch of the syllable — high bar, high pitch.")}},
        {0x0303, IpaMarkNote{QStringLiteral("◌̃"), QStringLiteral("nasal"), QStringLiteral("Send the air through the nose too.")}},
        {0x0308, IpaMarkNote{QStringLiteral("◌̈"), QStringLiteral("centralized"), QStringLiteral("Made toward the middle of the mouth.")}},
        {0x030A, IpaMarkNote{QStringLiteral("◌̥"), QStringLiteral("voiceless"), QStringLiteral("Whisper it — no voice.")}},
        {0x0325, IpaMarkNote{QStringLiteral("◌̥"), QStringLiteral("voiceless"), QStringLiteral("Whisper it — no voice.")}},
        {0x031A, IpaMarkNote{QStringLiteral("◌̚"), QStringLiteral("unreleased"), QStringLiteral("Stop on it — no audible release.")}},
        {0x031D, IpaMarkNote{QStringLiteral("◌̝"), QStringLiteral("raised"), QStringLiteral("Tongue a touch closer to the roof.")}},
        {0x031E, IpaMarkNote{QStringLiteral("◌̞"), QStringLiteral("lowered"), QStringLiteral("Tongue a touch more open.")}},
        {0x031F, IpaMarkNote{QStringLiteral("◌̟"), QStringLiteral("fronted"), QStringLiteral("A little further forward in the mouth.")}},
        {0x0320, IpaMarkNote{QStringLiteral("◌̠"), QStringLiteral("backed"), QStringLiteral("A little further back in the mouth.")}},
        {0x0324, IpaMarkNote{QStringLiteral("◌̤"), QStringLiteral("breathy"), QStringLiteral("Voice it with an airy, murmured tone.")}},
        {0x0329, IpaMarkNote{QStringLiteral("◌̩"), QStringLiteral("syllabic"), QStringLiteral("This consonant is the whole syllable.")}},
        {0x032A, IpaMarkNote{QStringLiteral("◌̪"), QStringLiteral("dental"), QStringLiteral("Tongue on the teeth, not the ridge.")}},
        {0x032C, IpaMarkNote{QStringLiteral("◌̬"), QStringLiteral("voiced"), QStringLiteral("Turn the voice on for it.")}},
        {0x032F, IpaMarkNote{QStringLiteral("◌̯"), QStringLiteral("glide"), QStringLiteral("Part of the vowel before it.")}},
        {0x0330, IpaMarkNote{QStringLiteral("◌̰"), QStringLiteral("creaky"), QStringLiteral("Voice it with a low, creaky rattle.")}},
        {0x0348, IpaMarkNote{QStringLiteral("◌͈"), QStringLiteral("tense"), QStringLiteral("Start it tight and sharp, no puff.")}},
        {0x0361, IpaMarkNote{QStringLiteral("◌͡◌"), QStringLiteral("one sound"), QStringLiteral("The two symbols are one single sound.")}},
        {0x035C, IpaMarkNote{QStringLiteral("◌͡◌"), QStringLiteral("one sound"), QStringLiteral("The two symbols are one single sound.")}},
    };
}

}  // namespace tarvello::app
