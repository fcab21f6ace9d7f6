#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvello::engine::Alignment::search {

// What the one search over the frames pays, in nats of the frames' log-probabilities, to read a
// take otherwise than as its words said as written. Each is set once, on the word-alignment table
// over every placing of its stand-ins (native/testsupport/phone_exact/calibrate_costs).
struct SearchCosts {
    // A phone heard as another: more than a trained model's doubt between two alike labels costs
    // over a whole peak (0.4 nats a frame at even odds), so that doubt stays the phone's own, and
    // well under one frame of a sound heard clearly as another (8 nats and more), so that such a
    // sound is the phone said wrong wherever it stands, in a word of one phone too.
    double substitution = 5.0;
    // A phone of a said word left out: dearer than the word left out is for each of its phones, so
    // that a word of which half the phones or fewer are found on the frames is left out, not laid
    // on them with the rest dropped. Beside a phone heard as another it costs little (for up to
    // kMostLeftOutBesideOther phones): a word said as another word, shorter, is said wrong ("both"
    // said "key": b heard as k, oʊ as iː, θ left out).
    double deletion = 8.0;
    double deletionBesideOther = 1.5;
    // A phone read on a frame of pause that holds no trace of it (the pause pauseOverPhone nats
    // likelier) pays unheardPhone more: laid on pause frames, a phone found nowhere costs about
    // what a phone left out costs, so that a word of which one sound was found ("twee" on the t
    // zegt ends with) is left out. Not so a phone between two heard, the one after it as itself
    // (a word said whose recogniser lost one phone: hermano's a between m and n).
    double pauseOverPhone = 3.0;
    double unheardPhone = 3.0;
    // That phone lost between two heard reads one frame: its own label or, e^-lostUnheard as likely,
    // the pause under which the recogniser lost it (the two likelihoods add). Less than its label
    // costs on a frame of pause, so that a word of two alike syllables whose recogniser lost a vowel
    // wholly ("Papa" heard "p p a") is still that word, and said twice is one copy and its extras,
    // not pieces of both. Well over what a word left out costs for a phone, so that a word left out
    // is not read on its neighbour's sounds with one of its own lost ("Anna" left out before "ama"
    // is no "a n" of ama's, its second n lost, and ama's last "a").
    double lostUnheard = 2.5;
    // Only after so many phones heard, the last of them as another: a word of which one sound was
    // heard, as another, is not that word said shorter ("les" left out before "soirs" is no "l"
    // heard as the "s" that "tous" ends with there).
    double heardBeforeCheapLeftOut = 2;
    // A phone added inside a word: dearer than one between words, so that a word said twice is one
    // word and one extra, not one word with phones inserted; dearer than a phone heard as another
    // and one left out beside it, so that a copy said again does not lend its phones to the word.
    // A pause inside a word reads a frame heard clearly as a sound (pauseOverPhone nats likelier
    // than the pause) no better than that sound added there: a word is not read on pieces of two
    // copies said in a row, the sounds between them taken for a pause ("Pepe pide pide" is no
    // "p e p" of Pepe's and the "e" of the first pide, its "i ð" unheard).
    double insertion = 9.0;
    // A word left out whole, for each of its phones: less than a phone heard as another, so that a
    // word whose frames hold none of its phones (they are a neighbour's, or a pause's) is left out
    // rather than laid on them; yet with a filler phone more than one, so that a word said wholly
    // as another in its place is said wrong, not left out with an extra beside it.
    double wordSkipPerPhone = 2.0;
    // Each phone heard between words that belongs to none (a word added or said twice): less than
    // a phone inserted, more than nothing, so that a word's own phones stay its own.
    double fillerPhone = 3.0;
    // Each frame of pause between the phones heard between two words: of two readings alike in
    // phones, the one whose extras hold the less pause wins ("Oath both both lath" has "both" said
    // twice, not "Oath" added before the first "both" read as "Oath" with its "b" extra).
    double pauseInExtras = 0.01;
    // Each run of extras between two words: "Kate Kate ate" holds one word said twice, not "k"
    // added after the first "Kate" and "eɪ t" after "ate". Of readings alike, the one whose extras
    // come later: a phone of extras before the first word costs laterExtras more than one after
    // the last, the gaps between in proportion, so that a word said twice is its first copy, though
    // the second holds a phone more cleanly, and over a long reading the preference stays as small.
    double extraSpan = 1.0;
    double laterExtras = 0.03;
    // A phone's frames read its own label and, e^-alikePiece times as likely, another piece of it
    // (a trained model splits a phone's peak with its voicing partner): a little less, so that of
    // two words apart by that phone alone ("Ana" and "ama") the one whose own label holds more of
    // the frames is said. Never more than the frame's favoured sound, as an extra reads it.
    double alikePiece = 0.3;
    // A phone is heard as another piece of it where that piece is e^3 times as likely over its
    // frames.
    double sureOfPiece = 3.0;
    // A breath of the voice between words (a short glottal stop or schwa) costs little there. After
    // a pause among the extras it is of them (a schwa after an added word) and costs
    // breathAmongExtras: less than a phone, so that the word after the extras is not read on their
    // last sound for the schwa to be a breath between words ("wspaniały ə i" is no "i" on
    // wspaniały's ɨ); more than a breath between words, so that a held run is not cut into one copy
    // more for the breath after it to lie among extras ("Luca ha ha ʔ fame").
    double breath = 0.3;
    double breathAmongExtras = 1.0;
    // One sound written as the two labels a recogniser may give it ("t ʃ" for "tʃ", "a ɪ" for
    // "aɪ"): a little, less than a phone left out, so that the sound's own label wins where it fits
    // as well, and two phones alike its halves are not read as the one sound.
    double twoLabels = 1.5;
    // Each frame of the pause between a sound's two labels after its first: they lie a blank or two
    // apart, and a word said again is no pause inside a long vowel ("nee nee" is not "n e … e"). A
    // long vowel's two labels lie as far apart as the vowel is long, the first now and then heard
    // only under the blank: a little, so that such a vowel is still its two labels.
    double pauseInSound = 0.25;
    // A new phone begun inside a run of frames the recogniser gives one label (the run is one
    // sound): dearer than a word left out, so that a word left out does not take a frame of its
    // neighbour's phone alike its own. A held run is a sound held over a word boundary (the last
    // phone of one word and the same first phone of the next, "Papa a"), the blank between them
    // left out by the recogniser: cutting it costs little, less than the few frames of the run's
    // last copy (short) cost a phone that holds the whole run past its free length, so that a word
    // said twice between two held runs is a whole copy, not its middle phone alone with each
    // neighbour holding a copy of the sound beside it ("Ana Ana ama"). A run is held when
    // heldRunTimesUsual times the take's usual run of a phone, and heldRun frames at least.
    double splitRun = 10.0;
    double splitHeldRun = 0.5;
    double heldRun = 8;
    double heldRunTimesUsual = 3;
    // A state that reads a sound holds a few held lengths (the length past which a run is held)
    // free, and pays heldCopy for each held length past that, a frame at a time: a run heard over a
    // word boundary holds as many copies of its phone as its length says (a copy past the target's
    // a word said twice, an extra), and two copies share it rather than one holding nearly all of
    // it. More than an extra copy costs (a cut, a filler phone and its run), so that a run held
    // long holds a copy more. A copy of a one-phone word, or an extra, that the run goes on after
    // (cut from the next copy) is a word said with the pause after it, the whole way to the next
    // copy: it holds heldFreeGoingOn. The run's last copy is short: it holds heldFreeOnePhone
    // (extras heldFree), so that a run of two copies' length is no one copy held over both ("mama i
    // i tata") and one of three no four ("legge e e ama"). A phone of a longer word lasts about one
    // held length (heldFreeInWord), so that a word's last phone does not hold the copy of the
    // one-phone word after it ("Papa a", "Luca ha"); a little more where the run goes on after it
    // (heldFreeInWordGoingOn), for the run is held from its peak to the next copy's with the
    // words' pause between: two words' copies share a run of over two held lengths, not one copy
    // with an extra cut off it ("Ana ama" said before an added word), and a run of three copies
    // after a word's last phone is three ("legge e e ama"). Not much more: the run's last copy is
    // short, and the one-phone word after "Papa" keeps frames enough to be scored.
    double heldCopy = 9.0;
    double heldFree = 1.25;
    double heldFreeGoingOn = 2.5;
    double heldFreeOnePhone = 1.25;
    double heldFreeInWord = 1.0;
    double heldFreeInWordGoingOn = 1.125;
    // A phone read as a label its language holds for it in comparing texts (ə for an unstressed ʌ,
    // ɾ for t in English): the phone said as written, as the engine expects it. A little, so that
    // where its own label fits as well that is the label read; less than the share of one frame a
    // phone's own state gives another piece of it (alikePiece), so that a phone of one frame whose
    // frame holds that label is read as it, not as the piece heard.
    double equivalentLabel = 0.1;
};
inline constexpr std::size_t kMostLeftOutBesideOther = 5;
// What a phone read between two heard costs more than its own state (a tie's breaker).
inline constexpr double kLostTie = 0.01;
// A breath is short: a longer run of a schwa or glottal stop is a phone.
inline constexpr std::int64_t kLongestBreath = 2;
// How far below the best state of a frame a state may fall before the search stops following it.
// A reading that trails for a while must outlast the one ahead of it: a word left out pays its
// skip at once, while a reading that lays the word on its neighbour's sounds pays later. On the
// word-alignment table every word's score holds from 15 up; at 12 "reads" and "старые" left out
// are read on the next word's sounds. Each nat more keeps more states a frame, and the search's
// time grows with them (at 25 it took 1.7 times as long).
inline constexpr double kSearchBeam = 15;

// The costs; QUINDLE_ALIGNMENT_COSTS ("substitution=4 deletion=9", by the names above) sets some
// otherwise, for the calibration to run the search at a grid of them.
const SearchCosts& searchCosts();

}  // namespace tarvello::engine::Alignment::search
