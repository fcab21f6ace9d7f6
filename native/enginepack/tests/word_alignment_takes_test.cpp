// Takes that do not follow their target word for word, through `engined --stream` with the
// target text: espeak-ng says every word of a take on its own, and recogniser stand-ins hear
// exactly those words and phones, placed on the frames four ways (on the phones' own frames,
// spread evenly over the audio, one peaky frame a phone, and as a trained model hears them:
// peaks with shoulders, jittered, some phones split over two labels, a short vowel lost now and
// then, markers in the best path), with a vocabulary that holds every phone and the markers a
// real model's does. Targets of two to five and of eight words in six languages, each word in
// turn dropped, a word added and a word said twice at the start, in the middle and at the end,
// the middle word said as a wholly other word, a short word heard as another and a word half
// right, a pause of 1.5 s in the middle, and a take of another target's words. A dropped word is reported
// absent, scores 50 and was heard as nothing; a word said wrong is heard as said and scores low; every other
// word keeps the score it gets in the clean take and the phones it was heard with, and no added or repeated
// word takes a target word's place; a take of another text is not scored.
//
// TV_SCORING_ENGINED_PROGRAM scores the same takes with another engined (an earlier tree's), and
// TV_WORD_ALIGNMENT_RESULTS names a folder that every run's word scores are written to, with the
// words each take says right (native/testsupport/phone_exact/pair_engines).
//
// One engined stream serves all takes of a language: the takes lie end to end in one
// recording that the stand-ins know, and each request is one take of it. `engined --analyze`
// scores the takes that drop a word sharing phones with its neighbour the same way.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "audio/audio_file_reader.hpp"
#include "audio/resampling.hpp"
#include "audio/wav_writer.hpp"
#include "common/base64.hpp"
#include "testsupport/build_tree.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Words = std::vector<std::string>;

std::string joined(const Words& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::size_t spaces(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
}

// A number in 0..1 that looks random for each `key` (splitmix64).
float spread(std::uint64_t key) {
    std::uint64_t z = key + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<float>((z ^ (z >> 31)) % 1001) / 1000.0f;
}

// A target word said as another word: wholly unlike it, or half right.
struct SaidWrong {
    std::size_t target, word;
    const char* said;
    bool halfRight;
};

// A target said with one phone heard as another wherever it stands, never as a near equivalent
// of it (which scores as said), and maybe a second one so; each word then scores under `below`, and
// is heard with the sounds said.
struct SoundWrong {
    Words target;
    const char* phone;
    const char* heardAs;
    int below;
    const char* phone2 = nullptr;
    const char* heardAs2 = nullptr;
    // Said right, each word that holds the sound scores `below` or more: the sound heard as the two
    // labels a recogniser may write for it ("t ʃ" for "tʃ", a long vowel as its short one twice), or
    // a function word's vowel said reduced.
    bool saidRight = false;
    // Only this word of the target is said so (a function word in its sentence); the others are
    // said as in the clean take and keep its scores.
    const char* word = nullptr;
};

// Home's reading passage, said in one take.
Words homesPassage() {
    std::istringstream reader(
        "Steady movement is more important than speed, much of the time. So long as there is a regular "
        "progression of stimuli to get your mental hooks into, there is room for lateral movement. Once "
        "this begins, its rate is a matter of discretion.");
    Words words;
    for (std::string w; reader >> w;) words.push_back(w);
    return words;
}

struct Language {
    const char* code;
    const char* voice;
    // Of 2, 3, 4, 8 and 5 words, then a one-phone word after the same phone (the stand-ins may
    // hear the two as one run of frames).
    std::vector<Words> targets;
    const char* extra;  // a word none of the targets holds
    const char* other;  // a short word unlike every target's middle word
    // A short word heard as another and a word half right.
    std::vector<SaidWrong> wrong;
    Words otherText;  // a text that shares no word with the four-word target
    // Drill lines said with their sound wrong throughout, short words said with one or two sounds
    // wrong, sounds heard as two labels and function words said reduced: each a target of its
    // own, said once that way.
    std::vector<SoundWrong> soundsWrong;
};

// The short targets are a drill's sentences, their words sharing phones with their
// neighbours, so that a word left out could be taken for a part of the next one.
const Language kLanguages[] = {
    {"en-US",
     "en-us",
     {{"Kate", "ate"},
      {"Oath", "both", "lath"},
      {"brother", "reads", "old", "books"},
      {"My", "brother", "reads", "old", "books", "in", "the", "evening"},
      {"Kate", "let", "the", "cat", "in"}},
     "wonderful",
     "key",
     {{4, 4, "up", false}, {2, 0, "bother", true}},
     {"Kate", "let", "the", "cat", "in"},
     {{{"Oath", "both", "lath"}, "θ", "s", 40},
      // Two sounds wrong in a short word: each is heard as said, on its own frames.
      {{"Think"}, "θ", "s", 60, "ɪ", "iː"},
      {{"cats"}, "æ", "ɛ", 60, "t", "p"},
      {{"thanks"}, "θ", "s", 60, "æ", "ɛ"},
      {{"three"}, "θ", "t", 60, "iː", "ɪ"},
      {{"see"}, "iː", "ɪ", 60},
      // Function words said reduced in their sentence, as in fast speech.
      {{"books", "of", "Kate"}, "ʌ", "ə", 75, nullptr, nullptr, true, "of"},
      {{"books", "for", "Kate"}, "ɔːɹ", "ɚ", 75, nullptr, nullptr, true, "for"},
      {{"Kate", "let", "a", "cat", "in"}, "ɐ", "ə", 75, nullptr, nullptr, true, "a"},
      {homesPassage(), "ɐ", "ə", 75, nullptr, nullptr, true, "a"},
      {{"Rarer", "rural", "raw"}, "ɹ", "w", 40},
      {{"the"}, "ð", "d", 60}}},
    {"fr-FR",
     "fr",
     {{"beau", "bateau"},
      {"Papa", "a", "mal"},
      {"frère", "lit", "des", "livres"},
      {"Mon", "frère", "lit", "des", "livres", "tous", "les", "soirs"},
      {"Papa", "a", "mal", "au", "cou"},
      {"Papa", "va", "à", "Paris"}},
     "rapidement",
     "oui",
     {{1, 1, "un", false}, {2, 3, "litres", true}},
     {"Papa", "a", "mal", "au", "cou"},
     {{{"Rare", "ordre", "erreur"}, "ʁ", "ɹ", 40},
      {{"Peuple", "pompeux", "peau"}, "p", "b", 40},
      {{"rue"}, "y", "u", 60},
      {{"vue"}, "y", "u", 60},
      {{"tu"}, "y", "u", 60},
      {{"a"}, "a", "ɔ", 60},
      {{"vite"}, "v", "f", 60, "i", "y"}}},
    {"de-DE",
     "de",
     {{"alte", "Bücher"},
      {"Hans", "kann", "tanzen"},
      {"Bruder", "liest", "alte", "Bücher"},
      {"Mein", "Bruder", "liest", "am", "Abend", "gern", "alte", "Bücher"},
      {"Hans", "kann", "heute", "gut", "tanzen"}},
     "wunderbare",
     "Kuh",
     {{3, 3, "zu", false}, {2, 3, "Becher", true}},
     {"Hans", "kann", "heute", "gut", "tanzen"},
     {{{"müde", "Tür", "über"}, "yː", "uː", 40},
      {{"so"}, "z", "s", 60},
      {{"Milch"}, "ɪ", "iː", 60, "ç", "ʃ"},
      {{"heute"}, "ɔø", "ɔ ø", 75, nullptr, nullptr, true},
      {{"zu"}, "ts", "t s", 75, nullptr, nullptr, true},
      {{"liest"}, "iː", "i i", 75, nullptr, nullptr, true}}},
    {"nl-NL",
     "nl",
     {{"twee", "keer"},
      {"twee", "keer", "nee"},
      {"zeg", "twee", "keer", "nee"},
      {"Mijn", "broer", "leest", "elke", "avond", "graag", "oude", "boeken"},
      {"Référé", "zegt", "twee", "keer", "nee"}},
     "prachtige",
     "koe",
     {{1, 2, "zo", false}, {3, 7, "koeken", true}},
     {"Mijn", "broer", "leest", "elke", "avond"},
     {{{"twee", "zee", "nee"}, "eː", "ɛi", 40}, {{"nu"}, "y", "u", 60}}},
    {"ru-RU",
     "ru",
     {{"брат", "читает"},
      {"мама", "мыла", "раму"},
      {"брат", "читает", "старые", "книги"},
      {"Мой", "брат", "читает", "старые", "книги", "каждый", "вечер", "дома"},
      {"мама", "мыла", "эту", "раму", "днём"}},
     "интересные",
     "суп",
     {{4, 2, "сон", false}, {2, 3, "ноги", true}},
     {"мама", "мыла", "эту", "раму", "днём"},
     {{{"шар", "шум", "шить"}, "ʃ", "s", 40},
      {{"ты"}, "y", "i", 60},
      {{"и"}, "i", "u", 60},
      {{"читаю"}, "ju", "j u", 75, nullptr, nullptr, true}}},
    {"pl-PL",
     "pl",
     {{"Ala", "ma"},
      {"mama", "i", "tata"},
      {"brat", "czyta", "stare", "książki"},
      {"Mój", "brat", "czyta", "co", "wieczór", "stare", "dobre", "książki"},
      {"Ala", "ma", "małego", "kota", "Tomka"},
      {"książki", "i", "kota"}},
     "wspaniały",
     "tu",
     {{1, 1, "a", false}, {4, 3, "koza", true}},
     {"Ala", "ma", "małego", "kota", "Tomka"},
     {{{"szafa", "szum", "szybko"}, "ʃ", "s", 40},
      {{"ty"}, "ɨ", "i", 60},
      {{"i"}, "i", "u", 60},
      {{"czy"}, "tʃ", "t ʃ", 75, nullptr, nullptr, true},
      {{"czas"}, "tʃ", "t ʃ", 75, nullptr, nullptr, true}}},
    {"es-ES",
     "es",
     {{"Ana", "ama"},
      {"Pepe", "pide", "pan"},
      {"mi", "hermano", "lee", "libros"},
      {"Mi", "hermano", "lee", "libros", "viejos", "todas", "las", "noches"},
      {"Pepe", "pide", "pan", "con", "queso"},
      {"Pepe", "va", "a", "casa"}},
     "maravilloso",
     "sol",
     {{4, 3, "el", false}, {2, 3, "litros", true}},
     {"Pepe", "pide", "pan", "con", "queso"},
     {{{"perro", "corre", "rápido"}, "r", "l", 40},
      {{"yo"}, "ʝ", "dʒ", 60},
      {{"y"}, "i", "e", 60},
      {{"mesa"}, "e", "i", 60, "s", "θ"},
      {{"mucho"}, "tʃ", "t ʃ", 75, nullptr, nullptr, true}}},
    {"it-IT",
     "it",
     {{"Anna", "ama"},
      {"Luca", "ha", "fame"},
      {"mio", "fratello", "legge", "libri"},
      {"Mio", "fratello", "legge", "sempre", "libri", "vecchi", "la", "sera"},
      {"Luca", "ha", "fame", "questa", "sera"},
      {"legge", "e", "ama", "Luca"}},
     "meraviglioso",
     "sole",
     {{1, 1, "tu", false}, {2, 3, "litri", true}},
     {"Luca", "ha", "fame", "questa", "sera"},
     {{{"ciao", "cena", "cibo"}, "tʃ", "ʃ", 40},
      {{"tu"}, "u", "y", 60},
      {{"e"}, "eː", "a", 60},
      {{"ciao"}, "tʃ", "t ʃ", 75, nullptr, nullptr, true},
      {{"libri"}, "b", "p", 60, "r", "l"}}},
};

// The phones of a real model's vocabulary beyond those a take holds, and its markers.
const std::vector<std::string> kInventory = {
    "<s>", "</s>", "<unk>", "a",  "e",  "i",  "o",  "u",  "y",  "ɑ",  "ɒ",  "æ",  "ɐ",  "ə",  "ɚ",  "ɛ",
    "ɜ",   "ɪ",    "ɔ",     "ʊ",  "ʌ",  "ø",  "œ",  "ɨ",  "ɯ",  "ʏ",  "aː", "eː", "iː", "oː", "uː", "yː",
    "øː",  "ɑː",   "ɔː",    "ɜː", "ɛː", "ɑ̃",  "ɛ̃",  "ɔ̃",  "œ̃",  "aɪ", "aʊ", "eɪ", "oʊ", "ɔɪ", "əʊ", "ɪə",
    "eə",  "ʊə",   "ɛi",    "œy", "ʌu", "ɑu", "ei", "p",  "b",  "t",  "d",  "k",  "ɡ",  "g",  "m",  "n",
    "ŋ",   "ɲ",    "f",     "v",  "θ",  "ð",  "s",  "z",  "ʃ",  "ʒ",  "x",  "ɣ",  "h",  "ɦ",  "χ",  "ʁ",
    "r",   "ɾ",    "ɹ",     "l",  "ɫ",  "j",  "w",  "ʋ",  "ç",  "tʃ", "dʒ", "ts", "pf", "ʔ",  "tʲ", "dʲ",
    "sʲ",  "zʲ",   "nʲ",    "lʲ", "rʲ", "mʲ", "pʲ", "bʲ", "vʲ", "fʲ", "kʲ", "ɕ",  "ɕː", "ʂ",  "ʐ",  "tɕ",
    "ʑ",   "dʑ",   "dz",    "tʂ", "dʐ", "ɡʲ", "xʲ", "ɪ̃",  "ʊ̃",  "χ",  "ɟ",  "c",  "ʎ"};

// The ways the stand-ins place the phones they hear on the frames: the last two as trained models
// do, drawn from a seed ("rough": peaks late, identical phones either side of a word boundary
// merged, a schwa or glottal stop between words, phones competing with similar ones).
const char* const kPlacings[] = {"exact", "spread", "peaky", "trained", "rough"};

// Takes that still fail at the seeds CI runs, each as "<language> <placing> <seed>: "<target>" <case>"
// (the unseeded placings at seed 174), the class of each beside it. A known take that fails is
// printed, not failed, so the sweep over seeds (native/testsupport/phone_exact/sweep_seeds) still
// counts it; any other failing take fails the test, and a known take that passes says so, for its
// entry to go.
const std::set<std::string> kKnownFailingTakes = {};

bool seeded(std::string_view placing) {
    return placing == "trained" || placing == "rough";
}

// The seeds the seeded placings run at: TV_WORD_ALIGNMENT_SEEDS (numbers apart by spaces), else four.
std::vector<int> placingSeeds() {
    const char* given = std::getenv("TV_WORD_ALIGNMENT_SEEDS");
    std::istringstream reader(given && *given ? given : "174 175 176 177");
    std::vector<int> seeds;
    for (int seed; reader >> seed;) seeds.push_back(seed);
    return seeds;
}

// A language runs unless TV_WORD_ALIGNMENT_LANGUAGES names others (codes apart by spaces).
bool languageRuns(const Language& language) {
    const char* given = std::getenv("TV_WORD_ALIGNMENT_LANGUAGES");
    if (!given || !*given) return true;
    std::istringstream reader(given);
    for (std::string code; reader >> code;)
        if (code == language.code) return true;
    return false;
}

// The language's targets, then the target of each of its sounds said wrong.
std::vector<Words> targetsOf(const Language& language) {
    std::vector<Words> targets = language.targets;
    for (const SoundWrong& wrong : language.soundsWrong) targets.push_back(wrong.target);
    return targets;
}

// One take against one target.
struct Case {
    std::string name;
    std::size_t target = 0;  // index into the language's targets
    Words spoken;
    std::optional<std::size_t> dropped;          // the target word not said
    std::optional<std::size_t> mangled;          // the target word said as another word
    bool otherText = false;                      // the take says another target's words
    std::optional<std::int64_t> extraAfter;      // the added word follows this target word
    std::vector<std::int64_t> extraAfterEither;  // a repeated word: either copy may be the extra
    std::vector<std::size_t> extraSpoken;        // the spoken words either of which is the extra
    // Where each target word was said (the first copy of a repeated word), none if dropped.
    std::vector<std::optional<std::size_t>> saidAt;
    const SoundWrong* soundWrong = nullptr;                // the take says its target with this sound wrong
    std::optional<std::size_t> pauseAfter = std::nullopt;  // a hesitation follows this word
};

// A hesitation in the middle of a take: the learner stops to think, then goes on.
constexpr int kHesitationMs = 1500;

// The take a case says: its words, and the sound it says wrong.
std::string takeKey(const Case& c) {
    return joined(c.spoken) +
           (c.soundWrong ? std::string(" /") + c.soundWrong->phone + "/ as /" + c.soundWrong->heardAs + "/" +
                               (c.soundWrong->phone2 ? std::string(" /") + c.soundWrong->phone2 + "/ as /" +
                                                           c.soundWrong->heardAs2 + "/"
                                                     : std::string())
                         : std::string()) +
           (c.pauseAfter ? " (a pause after " + c.spoken[*c.pauseAfter] + ")" : std::string());
}

std::vector<Case> casesOf(const Language& language) {
    std::vector<Case> cases;
    for (std::size_t t = 0; t < language.targets.size(); ++t) {
        const Words& target = language.targets[t];
        const std::size_t n = target.size();
        const auto at = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
        cases.push_back({"clean", t, target, std::nullopt, std::nullopt, false, std::nullopt, {}, {}, {}});
        for (std::size_t k = 0; k < n; ++k) {
            Words spoken = target;
            spoken.erase(spoken.begin() + at(k));
            cases.push_back(
                {"dropped " + target[k], t, spoken, k, std::nullopt, false, std::nullopt, {}, {}, {}});
        }
        std::set<Words> repeats;
        for (const auto& [where, position] :
             {std::pair<const char*, std::size_t>{"start", 0}, {"middle", n / 2}, {"end", n}}) {
            Words spoken = target;
            spoken.insert(spoken.begin() + at(position), language.extra);
            cases.push_back({std::string("added at the ") + where,
                             t,
                             spoken,
                             std::nullopt,
                             std::nullopt,
                             false,
                             static_cast<std::int64_t>(position) - 1,
                             {},
                             {position},
                             {}});
        }
        for (const auto& [where, word] :
             {std::pair<const char*, std::size_t>{"start", 0}, {"middle", (n - 1) / 2}, {"end", n - 1}}) {
            Words spoken = target;
            spoken.insert(spoken.begin() + at(word), target[word]);
            if (!repeats.insert(spoken).second) continue;  // a two-word target has no middle
            const auto w = static_cast<std::int64_t>(word);
            cases.push_back({std::string("repeated at the ") + where,
                             t,
                             spoken,
                             std::nullopt,
                             std::nullopt,
                             false,
                             std::nullopt,
                             {w - 1, w},
                             {word, word + 1},
                             {}});
        }
        if (n >= 2) {
            Case paused{"a pause of " + std::to_string(kHesitationMs) + " ms after " + target[(n - 1) / 2],
                        t,
                        target,
                        std::nullopt,
                        std::nullopt,
                        false,
                        std::nullopt,
                        {},
                        {},
                        {}};
            paused.pauseAfter = (n - 1) / 2;
            cases.push_back(paused);
        }
        if (n >= 3) {
            Words spoken = target;
            spoken[n / 2] = language.other;
            cases.push_back({"mangled " + target[n / 2],
                             t,
                             spoken,
                             std::nullopt,
                             n / 2,
                             false,
                             std::nullopt,
                             {},
                             {},
                             {}});
        }
        for (const SaidWrong& wrong : language.wrong) {
            if (wrong.target != t) continue;
            Words spoken = target;
            spoken[wrong.word] = wrong.said;
            cases.push_back(
                {target[wrong.word] + (wrong.halfRight ? " half right as " : " said as ") + wrong.said,
                 t,
                 spoken,
                 std::nullopt,
                 wrong.word,
                 false,
                 std::nullopt,
                 {},
                 {},
                 {}});
        }
    }
    // The four-word target read as another text.
    cases.push_back(
        {"another text", 2, language.otherText, std::nullopt, std::nullopt, true, std::nullopt, {}, {}, {}});
    for (std::size_t k = 0; k < language.soundsWrong.size(); ++k) {
        const SoundWrong& wrong = language.soundsWrong[k];
        const std::size_t t = language.targets.size() + k;
        cases.push_back(
            {"clean", t, wrong.target, std::nullopt, std::nullopt, false, std::nullopt, {}, {}, {}});
        Case said{std::string("/") + wrong.phone + "/ said as /" + wrong.heardAs + "/" +
                      (wrong.phone2 ? std::string(", /") + wrong.phone2 + "/ as /" + wrong.heardAs2 + "/"
                                    : std::string()),
                  t,
                  wrong.target,
                  std::nullopt,
                  std::nullopt,
                  false,
                  std::nullopt,
                  {},
                  {},
                  {}};
        said.soundWrong = &wrong;
        cases.push_back(said);
    }
    for (Case& c : cases) {
        if (c.otherText) continue;
        const std::size_t n = targetsOf(language)[c.target].size();
        std::size_t next = 0;  // the spoken word matched next
        for (std::size_t k = 0; k < n; ++k) {
            if (c.dropped == k) {
                c.saidAt.push_back(std::nullopt);
                continue;
            }
            if (c.mangled == k) {
                c.saidAt.push_back(next++);
                continue;
            }
            const std::string word = targetsOf(language)[c.target][k];
            while (next < c.spoken.size() && c.spoken[next] != word) ++next;
            c.saidAt.push_back(next < c.spoken.size() ? std::optional<std::size_t>(next++) : std::nullopt);
        }
    }
    return cases;
}

class WordAlignmentTakes : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
    }

    // The engined that scores the takes; the takes are made with this tree's (its phones of each
    // word), so that every engined scores the same takes.
    std::string engined() const {
        if (!other.empty()) return other;
        const char* scoring = std::getenv("TV_SCORING_ENGINED_PROGRAM");
        return scoring && *scoring ? std::string(scoring) : ownEngined();
    }
    static std::string ownEngined() { return tarvello::testing::requiredPath("TV_ENGINED_PROGRAM"); }

    // The engine's phones of every word of each text, stress marks left out, by text.
    std::map<std::string, Words> wordIpas(const std::set<std::string>& texts, const std::string& language) {
        std::string lines;
        std::vector<std::string> order(texts.begin(), texts.end());
        for (std::size_t i = 0; i < order.size(); ++i)
            lines += json{{"id", std::to_string(i)}, {"text", order[i]}, {"language_code", language}}.dump() +
                     "\n";
        tarvello::testing::writeFile(folder / "g2p.in", lines);
        const std::string command =
            quoted(ownEngined()) + " --espeak-jsonl <" + quoted((folder / "g2p.in").string()) + " >" +
            quoted((folder / "g2p.out").string()) + " 2>" + quoted((folder / "g2p.err").string());
        std::map<std::string, Words> out;
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << command << ": " << tarvello::testing::readFile(folder / "g2p.err");
            return out;
        }
        std::istringstream reader(tarvello::testing::readFile(folder / "g2p.out"));
        for (std::string line; std::getline(reader, line);) {
            const json answer = json::parse(line);
            Words& words = out[order[std::stoul(answer["id"].get<std::string>())]];
            for (const json& token : answer["tokens"]) {
                std::string ipa = token.get<std::string>();
                for (const char* mark : {"\u02C8", "\u02CC"})
                    for (std::size_t at; (at = ipa.find(mark)) != std::string::npos;) ipa.erase(at, 2);
                std::istringstream phones(ipa);
                std::string phone, spaced;
                while (phones >> phone) spaced += (spaced.empty() ? "" : " ") + phone;
                words.push_back(spaced);
            }
        }
        return out;
    }

    // A word said alone by espeak-ng, its silent ends cut off; empty when that failed.
    std::vector<float> said(const std::string& word, const Language& language) {
        const fs::path wav = folder / "word.wav";
        const std::string command = "espeak-ng -v " + std::string(language.voice) + " -s 150 -w " +
                                    quoted(wav.string()) + " " + quoted(word);
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << command;
            return {};
        }
        const AudioPrep::MonoAudio audio = AudioPrep::readMonoFloat32(wav);
        std::vector<float> samples = AudioPrep::resampleIfNeeded(audio.samples, audio.sampleRate, 16000);
        const auto loud = [](float s) { return std::abs(s) >= 0.006f; };
        const auto first = std::find_if(samples.begin(), samples.end(), loud);
        const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
        if (first >= last) ADD_FAILURE() << word << " is silent";
        return first < last ? std::vector<float>(first, last) : std::vector<float>{};
    }

    // Every distinct take of `cases` laid end to end (each with its own 300 ms of silence
    // before and after, its words 150 ms apart) and the plan the stand-ins hear it by; the
    // WAV of each take by its spoken text. False when a tool failed.
    bool buildRecording(const std::vector<Case>& cases, const Language& language) {
        std::set<std::string> texts;
        std::map<std::string, const Case*> takes;  // by take key
        for (const Case& c : cases) {
            texts.insert(joined(c.spoken));
            takes.try_emplace(takeKey(c), &c);
        }
        const std::map<std::string, Words> ipas = wordIpas(texts, language.code);
        std::map<std::string, std::vector<float>> audio;
        std::vector<float> recording;
        json words = json::array();
        for (const auto& [key, c] : takes) {
            const std::string text = joined(c->spoken);
            auto found = ipas.find(text);
            const Words& spoken = c->spoken;
            if (found == ipas.end() || found->second.size() != spoken.size()) {
                ADD_FAILURE() << "phones of " << text << ": "
                              << tarvello::testing::readFile(folder / "g2p.out");
                return false;
            }
            Words phones = found->second;
            // Per word, the phones said wrong: the stand-ins hear them clearly as what was said.
            std::vector<json> clear(phones.size(), json::array());
            if (c->soundWrong)
                for (std::size_t w = 0; w < phones.size(); ++w) {
                    if (c->soundWrong->word && spoken[w] != c->soundWrong->word) continue;
                    std::string& word = phones[w];
                    std::istringstream reader(word);
                    std::string phone, heard;
                    const SoundWrong& wrong = *c->soundWrong;
                    // A sound heard as two labels is two phones of the take, both heard clearly.
                    for (int k = 0; reader >> phone;) {
                        const bool first = phone == wrong.phone,
                                   second = wrong.phone2 && phone == wrong.phone2;
                        const std::string said = first    ? std::string(wrong.heardAs)
                                                 : second ? std::string(wrong.heardAs2)
                                                          : phone;
                        std::istringstream labels(said);
                        for (std::string label; labels >> label; ++k)
                            if (first || second) clear[w].push_back(k);
                        heard += (heard.empty() ? "" : " ") + said;
                    }
                    // Each word of the take holds the sound: else the fixture says nothing.
                    if (heard == word)
                        ADD_FAILURE() << key << ": no /" << c->soundWrong->phone << "/ in " << word;
                    word = heard;
                }
            // A phone that alone tells a word from another word of the target ("Ana" and "ama") is
            // heard clearly too: a stand-in that lets it compete with a similar phone at even odds
            // would say the other word, and no reading of the take could tell which was said.
            if (const auto clean = ipas.find(joined(targetsOf(language)[c->target])); clean != ipas.end()) {
                const auto bare = [](const std::string& ipa) {
                    Words phones;
                    std::istringstream reader(ipa);
                    for (std::string phone; reader >> phone;) {
                        for (const char* mark : {"\u02c8", "\u02cc"})
                            for (std::size_t at; (at = phone.find(mark)) != std::string::npos;)
                                phone.erase(at, std::string(mark).size());
                        phones.push_back(phone);
                    }
                    return phones;
                };
                for (std::size_t w = 0; w < phones.size(); ++w) {
                    const Words own = bare(phones[w]);
                    for (const std::string& other : clean->second) {
                        const Words theirs = bare(other);
                        if (theirs.size() != own.size()) continue;
                        std::vector<std::size_t> apart;
                        for (std::size_t k = 0; k < own.size(); ++k)
                            if (own[k] != theirs[k]) apart.push_back(k);
                        if (apart.size() == 1) clear[w].push_back(apart[0]);
                    }
                }
            }
            // On the stand-ins' 10 ms grid, so that a take's loudness envelope is the recording's there.
            recording.resize((recording.size() + 159) / 160 * 160, 0.0f);
            const std::size_t takeStart = recording.size();
            recording.resize(recording.size() + 300 * 16, 0.0f);
            for (std::size_t i = 0; i < spoken.size(); ++i) {
                auto [sound, added] = audio.try_emplace(spoken[i]);
                if (added) sound->second = said(spoken[i], language);
                if (sound->second.empty()) return false;
                const int startMs = static_cast<int>(recording.size() / 16);
                // Each word of each take at a loudness of its own, so that the stand-ins find a
                // take by its loudness alone where another take says the same words.
                const float gain = 0.55f + 0.45f * spread(takeWavs.size() * 64 + i);
                // A take said with a sound wrong rises through each word, so that the stand-ins
                // tell it by its loudness from the clean take of the same word.
                const std::vector<float>& samples = sound->second;
                for (std::size_t k = 0; k < samples.size(); ++k)
                    recording.push_back(samples[k] * gain *
                                        (c->soundWrong ? 0.3f + 0.7f * static_cast<float>(k) /
                                                                    static_cast<float>(samples.size())
                                                       : 1.0f));
                recording.resize((recording.size() + 15) / 16 * 16, 0.0f);
                const int endMs = static_cast<int>(recording.size() / 16);
                words.push_back({{"word", spoken[i]},
                                 {"ipa", phones[i]},
                                 {"clear", clear[i]},
                                 {"start_ms", startMs},
                                 {"end_ms", endMs}});
                const int gapMs = c->pauseAfter == i ? kHesitationMs : i + 1 < spoken.size() ? 150 : 300;
                recording.resize(recording.size() + static_cast<std::size_t>(gapMs) * 16, 0.0f);
            }
            const std::vector<float> take(recording.begin() + static_cast<std::ptrdiff_t>(takeStart),
                                          recording.end());
            const fs::path wav = folder / ("take" + std::to_string(takeWavs.size()) + ".wav");
            AudioPrep::writePcm16Wav(take, 16000, wav);
            takeWavs[key] = wav;
            takeIpas[key] = phones;
        }
        std::string pcm;
        for (float s : recording) {
            const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
            pcm.push_back(static_cast<char>(v & 0xff));
            pcm.push_back(static_cast<char>((v >> 8) & 0xff));
        }
        tarvello::testing::writeFile(folder / "recording.pcm", pcm);
        tarvello::testing::writeFile(folder / "plan.json",
                                     json{{"pcm_path", (folder / "recording.pcm").string()},
                                          {"words", words},
                                          {"vocabulary", kInventory}}
                                         .dump());
        return true;
    }

    std::string standInEnvironment(const char* placing) const {
        const fs::path here = tarvello::testing::sourcePath(TV_PHONE_EXACT_DIR);
        return "env TV_PHONE_EXACT_PLAN=" + quoted((folder / "plan.json").string()) +
               " TV_PHONE_EXACT_PLACING=" + placing + " TV_PHONE_EXACT_SEED=" + std::to_string(seed) +
               " QUINDLE_LISNOR_BINARY=" + quoted((here / "phone_exact_asrd.py").string()) +
               " QUINDLE_PHONEMED_BINARY=" + quoted((here / "phone_exact_phonemed.py").string()) +
               " XDG_RUNTIME_DIR=" + quoted((folder / "runtime").string()) + " ";
    }

    // The analysis of every case's take against its target, as the App sends a drill take,
    // all through one engined stream; results by case index.
    std::map<std::size_t, json> analyze(const std::vector<Case>& cases, const Language& language,
                                        const char* placing) {
        std::string input;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string audio = tarvello::testing::readFile(takeWavs.at(takeKey(cases[i])));
            input +=
                json{{"op", "analyze"},
                     {"chunk_id", std::to_string(i)},
                     {"audio_b64", common::base64Encode(
                                       {reinterpret_cast<const std::uint8_t*>(audio.data()), audio.size()})},
                     {"language_code", language.code},
                     {"target_text", joined(targetsOf(language)[cases[i].target])},
                     {"is_final", true}}
                    .dump() +
                "\n";
        }
        tarvello::testing::writeFile(folder / "in", input);
        const std::string command = standInEnvironment(placing) + quoted(engined()) +
                                    " --stream --no-grammar <" + quoted((folder / "in").string()) + " >" +
                                    quoted((folder / "out").string()) + " 2>" +
                                    quoted((folder / "err").string());
        EXPECT_EQ(std::system(command.c_str()), 0) << tarvello::testing::readFile(folder / "err");
        std::map<std::size_t, json> results;
        std::istringstream reader(tarvello::testing::readFile(folder / "out"));
        for (std::string line; std::getline(reader, line);) {
            json parsed = json::parse(line, nullptr, false);
            if (parsed.is_object() && parsed.contains("result") && parsed["chunk_id"].is_string())
                results[std::stoul(parsed["chunk_id"].get<std::string>())] = parsed["result"];
        }
        if (results.size() != cases.size()) ADD_FAILURE() << tarvello::testing::readFile(folder / "err");
        return results;
    }

    // The same takes each through its own `engined --analyze`, as a reading take is scored.
    std::map<std::size_t, json> analyzeOneShot(const std::vector<Case>& cases,
                                               const std::set<std::size_t>& which, const Language& language,
                                               const char* placing) {
        std::map<std::size_t, json> results;
        for (std::size_t i : which) {
            const std::string command =
                standInEnvironment(placing) + quoted(engined()) + " --analyze " +
                quoted(takeWavs.at(takeKey(cases[i])).string()) + " --no-grammar --language-code " +
                language.code + " --target-text " + quoted(joined(targetsOf(language)[cases[i].target])) +
                " >" + quoted((folder / "out").string()) + " 2>" + quoted((folder / "err").string());
            if (std::system(command.c_str()) != 0) {
                ADD_FAILURE() << command << ": " << tarvello::testing::readFile(folder / "err");
                continue;
            }
            results[i] = json::parse(tarvello::testing::readFile(folder / "out"), nullptr, false);
        }
        return results;
    }

    // Each target word's score, or -1 for a word without one.
    static std::map<std::size_t, int> scores(const json& result) {
        std::map<std::size_t, int> out;
        for (const json& word : result.value("gop_scores", json::array()))
            out[word["word_index"].get<std::size_t>()] =
                word.value("word_score_0_100", json()).is_number() ? word["word_score_0_100"].get<int>() : -1;
        return out;
    }

    // "word score (reason)" for every target word, as a learner would see the take.
    static std::string described(const Words& target, const json& result) {
        std::ostringstream out;
        const json words = result.value("gop_scores", json::array());
        for (std::size_t i = 0; i < target.size(); ++i) {
            out << (i ? ", " : "") << target[i] << " ";
            const json word = i < words.size() ? words[i] : json::object();
            const json score = word.value("word_score_0_100", json());
            out << (score.is_number() ? score.dump() : std::string("unscored"));
            if (word.contains("reason")) out << " (" << word["reason"].get<std::string>() << ")";
        }
        return out.str();
    }

    // Every case of `results` held against the clean take of its target in the same results;
    // the number of takes that fail.
    int check(const Language& language, const std::vector<Case>& cases,
              const std::map<std::size_t, json>& results, bool trained) {
        int failing = 0;
        // How far a word said as in the clean take may score from it. A trained model's soft
        // frames let a phone's score lean on its neighbours'; phones competing with similar ones
        // at even odds move it more.
        const int margin = competing ? 20 : trained ? 10 : 5;
        std::map<std::size_t, std::map<std::size_t, int>> clean;  // by target
        std::map<std::size_t, json> cleanHeard;                   // what each word was heard as, by target
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].name != "clean" || !results.count(i)) continue;
            const Words target = targetsOf(language)[cases[i].target];
            const json& result = results.at(i);
            clean[cases[i].target] = scores(result);
            cleanHeard[cases[i].target] = result.value("actual_word_ipas", json::array());
            SCOPED_TRACE(joined(target) + ": " + described(target, result) +
                         (std::getenv("TV_WORD_ALIGNMENT_DUMP") ? "\n" + result.dump() : std::string()));
            ::testing::TestPartResultArray parts;
            {
                const ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
                // Stand-ins that hear every phone as said hear each word of the clean take as itself.
                if (!trained) EXPECT_EQ(cleanHeard[cases[i].target], json(takeIpas.at(joined(target))));
                EXPECT_EQ(clean[cases[i].target].size(), target.size()) << result.dump();
                // A trained model is less sure of a phone it splits over two labels.
                for (const auto& [index, score] : clean[cases[i].target])
                    EXPECT_GE(score, trained ? 50 : 80) << target[index];
                const json debug = result.value("phoneme_debug", json::object());
                EXPECT_FALSE(debug.contains("absent_word_indexes")) << debug.dump();
                EXPECT_FALSE(debug.contains("extra_heard_spans")) << debug.dump();
            }
            if (parts.size() == 0) continue;
            ++failing;
            std::string all;
            for (int k = 0; k < parts.size(); ++k)
                all += std::string("\n    ") + parts.GetTestPartResult(k).message();
            takeFails(takeName(target, cases[i]), all);
        }

        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const Words target = targetsOf(language)[c.target];
            if (c.name == "clean" || !results.count(i) || !clean.count(c.target)) continue;
            const json& result = results.at(i);
            const json words = result.value("gop_scores", json::array());
            const json debug = result.value("phoneme_debug", json::object());
            const std::map<std::size_t, int> got = scores(result);
            // What is wrong with this take, in a learner's words; one failure a take.
            std::vector<std::string> problems;
            const auto expect = [&](bool holds, const std::string& problem) {
                if (!holds) problems.push_back(problem);
            };
            expect(got.size() == target.size(), "not every target word came back");
            if (c.otherText) {
                // Not this target's take: every word low or unscored.
                for (const auto& [index, score] : got)
                    expect(score <= 30, target[index] + " of another text scores " + std::to_string(score));
                if (!problems.empty()) {
                    ++failing;
                    takeFails(takeName(target, c), " (said \"" + joined(c.spoken) +
                                                       "\"): " + described(target, result) + "\n    " +
                                                       problems.front());
                }
                continue;
            }
            if (c.soundWrong) {
                const SoundWrong& wrong = *c.soundWrong;
                const auto saidSo = [&](std::size_t index) {
                    return !wrong.word || target[index] == wrong.word;
                };
                // Said, every word of it, and low (or, said right, not low): a take of its target
                // whatever its sounds. A word said as in the clean take keeps its score.
                for (const auto& [index, score] : got)
                    expect(
                        score >= 0 && (!saidSo(index) ? std::abs(score - clean[c.target].at(index)) <= margin
                                       : wrong.saidRight ? score >= wrong.below
                                                         : score < wrong.below),
                        target[index] + " scores " + std::to_string(score) +
                            (saidSo(index) ? std::string()
                                           : ", clean " + std::to_string(clean[c.target].at(index))));
                expect(!debug.contains("absent_word_indexes"),
                       "absent words " + debug.value("absent_word_indexes", json()).dump());
                const json heard = result.value("actual_word_ipas", json::array());
                for (std::size_t index = 0; index < target.size(); ++index) {
                    expect(index < heard.size() && heard[index] != "",
                           target[index] + " was heard as nothing");
                    // Every sound said wrong is heard as what was said.
                    const std::string said =
                        index < heard.size() ? " " + heard[index].get<std::string>() + " " : "";
                    for (const char* as : {wrong.heardAs, wrong.heardAs2})
                        if (as && !wrong.saidRight && saidSo(index) &&
                            said.find(" " + std::string(as) + " ") == std::string::npos)
                            expect(false,
                                   target[index] + " is heard as \"" + said + "\", without /" + as + "/");
                }
                if (!problems.empty()) {
                    ++failing;
                    std::string all;
                    for (const std::string& problem : problems) all += "\n    " + problem;
                    if (std::getenv("TV_WORD_ALIGNMENT_DUMP")) all += "\n" + result.dump();
                    takeFails(takeName(target, c), ": " + described(target, result) + all);
                }
                continue;
            }
            // eSpeak says some words otherwise next to other words ("the evening", "tous
            // soirs"): such a word is heard as said, and only needs a score.
            const Words& cleanIpas = takeIpas.at(joined(target));
            const Words& spokenIpas = takeIpas.at(takeKey(c));
            bool sameSounds = true;
            for (const auto& [index, score] : got) {
                if (c.dropped == index) continue;
                const bool sameWord = index < c.saidAt.size() && c.saidAt[index] &&
                                      spokenIpas[*c.saidAt[index]] == cleanIpas[index];
                sameSounds = sameSounds && sameWord;
                expect(score >= 0, target[index] + " has no score");
                expect(!sameWord || std::abs(score - clean[c.target].at(index)) <= margin,
                       target[index] + " scores " + std::to_string(score) + ", clean " +
                           std::to_string(clean[c.target].at(index)));
                expect(index >= words.size() || !words[index].contains("reason"),
                       target[index] + " has a reason");
            }
            if (c.dropped) {
                const json word = *c.dropped < words.size() ? words[*c.dropped] : json::object();
                expect(debug.value("absent_word_indexes", json()) == json::array({*c.dropped}),
                       "absent words " + debug.value("absent_word_indexes", json()).dump());
                expect(word.value("word_score_0_100", json()) == 50, "the dropped word does not score 50");
                expect(word.value("reason", json()) == "absent", "the dropped word is not absent");
                for (const json& phoneme : word.value("phonemes", json::array()))
                    expect(phoneme["frame_start"] == phoneme["frame_end"] && phoneme["reason"] == "absent",
                           "the dropped word's phone " + phoneme["ipa"].get<std::string>() + " has frames");
                expect(!sameSounds || !debug.contains("extra_heard_spans"),
                       "extra phones " + debug.value("extra_heard_spans", json()).dump());
            } else if (c.mangled) {
                const json word = *c.mangled < words.size() ? words[*c.mangled] : json::object();
                const json score = word.value("word_score_0_100", json());
                // A word half right scores below its clean take (under a trained model, which may
                // lose a phone of the clean take too, it is scored); one said wholly wrong is an issue.
                const bool halfRight = c.name.find(" half right as ") != std::string::npos;
                expect(
                    score.is_number() &&
                        (halfRight ? trained || score.get<int>() < clean[c.target].at(*c.mangled)
                                   : score.get<int>() < 80 && word.value("label", json()) == "likely_issue"),
                    "the word said wrong is not scored low");
                expect(!debug.contains("absent_word_indexes"),
                       "absent words " + debug.value("absent_word_indexes", json()).dump());
                const json heard = result.value("actual_word_ipas", json::array());
                expect(*c.mangled < heard.size() && heard[*c.mangled] != "",
                       "the word said wrong was heard as nothing");
            } else if (c.pauseAfter) {
                // Every word said, and nothing heard in the pause.
                expect(!debug.contains("absent_word_indexes"),
                       "absent words " + debug.value("absent_word_indexes", json()).dump());
                expect(!debug.contains("extra_heard_spans"),
                       "extra phones " + debug.value("extra_heard_spans", json()).dump());
            } else {
                expect(!debug.contains("absent_word_indexes"),
                       "absent words " + debug.value("absent_word_indexes", json()).dump());
                const json extras = debug.value("extra_heard_spans", json::array());
                expect(extras.size() == 1, "extra heard spans " + extras.dump());
                if (extras.size() == 1) {
                    const json& extra = extras[0];
                    const auto after = extra.value("after_word_index", std::int64_t{-2});
                    expect(c.extraAfter
                               ? after == *c.extraAfter
                               : std::count(c.extraAfterEither.begin(), c.extraAfterEither.end(), after),
                           "extra phones after word " + std::to_string(after));
                    // The extra phones are those of the added word or of one copy of the repeated one.
                    std::string phones;
                    for (const json& phone : extra.value("phonemes", json::array()))
                        phones += (phones.empty() ? "" : " ") + phone.get<std::string>();
                    // eSpeak may end the word before an added one with a phone the target's reading
                    // of it lacks ("zegt" before "twee" is "z ɛ x", before "prachtige" "z ɛ x t").
                    // A trained model hears some of a word's phones as similar ones and loses a
                    // short vowel now and then: of it, as many phones as the word has or a few less.
                    const auto phoneCount = [](const std::string& ipa) {
                        return static_cast<std::size_t>(std::count(ipa.begin(), ipa.end(), ' ')) + 1;
                    };
                    expect(std::any_of(c.extraSpoken.begin(), c.extraSpoken.end(),
                                       [&](std::size_t w) {
                                           // A schwa heard in the pause may stand beside it.
                                           if (trained)
                                               return phoneCount(phones) <=
                                                          phoneCount(spokenIpas[w]) + (competing ? 2 : 1) &&
                                                      2 * phoneCount(phones) >= phoneCount(spokenIpas[w]);
                                           return phones == spokenIpas[w] ||
                                                  (c.extraAfter && phones.ends_with(" " + spokenIpas[w]));
                                       }),
                           "extra phones \"" + phones + "\"");
                }
            }
            // What each word was heard as, in the result and on its timeline: nothing for a
            // dropped word, and its own phones for a word said as in the clean take.
            const json heard = result.value("actual_word_ipas", json::array());
            std::vector<std::string> timelineHeard(target.size());
            const auto cleanSaid = [&](std::size_t index) {
                const json& heardClean = cleanHeard[c.target];
                return index < heardClean.size() ? heardClean[index].get<std::string>() : std::string();
            };
            for (const json& word :
                 result.value("review_timeline", json::object()).value("words", json::array()))
                if (word.value("word_index", std::size_t{0}) < target.size())
                    timelineHeard[word["word_index"].get<std::size_t>()] =
                        word.value("actual_ipa", std::string());
            for (std::size_t index = 0; index < target.size(); ++index) {
                const std::string said =
                    index < heard.size() ? heard[index].get<std::string>() : std::string();
                expect(said == timelineHeard[index], target[index] + " is heard as \"" + said +
                                                         "\" but its timeline shows \"" +
                                                         timelineHeard[index] + "\"");
                if (c.dropped == index)
                    expect(said.empty(), "the dropped " + target[index] + " is heard as \"" + said + "\"");
                else if (c.saidAt[index] && spokenIpas[*c.saidAt[index]] == cleanIpas[index])
                    // Where a phone competes with a similar one, either may top it in any take.
                    expect(competing ? std::count(said.begin(), said.end(), ' ') ==
                                           static_cast<std::ptrdiff_t>(spaces(cleanSaid(index)))
                                     : said == cleanSaid(index),
                           target[index] + " is heard as \"" + said + "\", in the clean take \"" +
                               cleanSaid(index) + "\"");
            }
            if (!problems.empty()) {
                ++failing;
                std::string all;
                for (const std::string& problem : problems) all += "\n    " + problem;
                if (std::getenv("TV_WORD_ALIGNMENT_DUMP")) all += "\n" + result.dump();
                takeFails(takeName(target, c),
                          " (said \"" + joined(c.spoken) + "\"): " + described(target, result) + all);
            }
        }
        return failing;
    }

    // Each take's word scores (-1 unscored, none not returned) and the words it says right, one
    // line a take, added to <language>.jsonl in the folder TV_WORD_ALIGNMENT_RESULTS names.
    void record(const Language& language, const std::vector<Case>& cases,
                const std::map<std::size_t, json>& results, const char* placing, const char* how) const {
        const char* folder = std::getenv("TV_WORD_ALIGNMENT_RESULTS");
        if (!folder || !*folder) return;
        std::string lines;
        for (const auto& [i, result] : results) {
            const Case& c = cases[i];
            const Words target = targetsOf(language)[c.target];
            json saidRight = json::array();
            if (!c.otherText) {
                const Words& cleanIpas = takeIpas.at(joined(target));
                const Words& spokenIpas = takeIpas.at(takeKey(c));
                for (std::size_t k = 0; k < target.size(); ++k) {
                    const bool asInClean = k < c.saidAt.size() && c.saidAt[k] && c.dropped != k &&
                                           spokenIpas[*c.saidAt[k]] == cleanIpas[k];
                    const bool soRight = c.soundWrong && c.soundWrong->saidRight &&
                                         (!c.soundWrong->word || target[k] == c.soundWrong->word);
                    if (asInClean || soRight) saidRight.push_back(k);
                }
            }
            const std::map<std::size_t, int> got = scores(result);
            json scored = json::array();
            for (std::size_t k = 0; k < target.size(); ++k)
                scored.push_back(got.count(k) ? json(got.at(k)) : json());
            lines += json{{"language", language.code},
                          {"placing", placing},
                          {"index", i},
                          {"seed", seeded(placing) ? json(seed) : json()},
                          {"run", how},
                          {"take", takeKey(c)},
                          {"case", c.name},
                          {"target", target},
                          {"scores", scored},
                          {"said_right", saidRight}}
                         .dump() +
                     "\n";
        }
        fs::create_directories(folder);
        std::ofstream(fs::path(folder) / (std::string(language.code) + ".jsonl"), std::ios::app) << lines;
    }

    // A take's name in the known list: its run, its target and its case.
    std::string takeName(const Words& target, const Case& c) const {
        return runKey + ": \"" + joined(target) + "\" " + c.name;
    }

    // A failing take fails the test, unless it is known to fail in this run.
    void takeFails(const std::string& name, const std::string& what) {
        if (kKnownFailingTakes.count(name)) {
            knownSeen.insert(name);
            std::cout << "[word-alignment] known fault, " << name << what << "\n";
        } else {
            ADD_FAILURE() << name << what;
        }
    }

    // The known takes of the runs made that passed, for their entries to go.
    void sayKnownThatPassed() const {
        for (const std::string& name : kKnownFailingTakes)
            if (runsMade.count(name.substr(0, name.find(':'))) && !knownSeen.count(name))
                std::cout << "[word-alignment] " << name << " passes: remove its entry\n";
    }

    std::string runKey;               // "<language> <placing> <seed>" of the run being checked
    std::set<std::string> runsMade;   // every runKey checked
    std::set<std::string> knownSeen;  // the known takes that failed
    std::string other;                // an engined to run in the place of the one built here
    int seed = 174;                   // of the seeded placings
    bool competing = false;           // the placing lets phones compete with similar ones
    const tarvello::testing::TempFolder scratch{"tv-word-alignment"};
    const fs::path folder = scratch.path();
    std::map<std::string, fs::path> takeWavs;
    std::map<std::string, Words> takeIpas;  // the phones of every word of each take
};

TEST_F(WordAlignmentTakes, DroppedAddedAndRepeatedWordsLeaveTheOtherWordsTheirCleanScores) {
    for (const Language& language : kLanguages) {
        if (!languageRuns(language)) continue;
        SCOPED_TRACE(language.code);
        takeWavs.clear();
        takeIpas.clear();
        const std::vector<Case> cases = casesOf(language);
        ASSERT_TRUE(buildRecording(cases, language)) << "espeak-ng or engined --espeak-jsonl failed";
        for (const char* placing : kPlacings) {
            for (const int at : seeded(placing) ? placingSeeds() : std::vector<int>{seed}) {
                seed = at;
                competing = placing == std::string("rough");
                SCOPED_TRACE(std::string("phones placed ") + placing + " at seed " + std::to_string(seed));
                runKey = std::string(language.code) + " " + placing + " " + std::to_string(seed);
                runsMade.insert(runKey);
                const std::map<std::size_t, json> results = analyze(cases, language, placing);
                record(language, cases, results, placing, "stream");
                const int failing = check(language, cases, results, seeded(placing));
                // One line a run, for the sweep over seeds to count.
                std::cout << "[word-alignment] " << language.code << " " << placing << " seed " << seed
                          << ": " << failing << " failing takes of " << cases.size() << "\n";
            }
        }
        seed = placingSeeds().front();
        // The five-word target's clean take and each of its words dropped, one-shot.
        std::set<std::size_t> fiveWords;
        for (std::size_t i = 0; i < cases.size(); ++i)
            if (cases[i].target == 4 && (cases[i].name == "clean" || cases[i].dropped)) fiveWords.insert(i);
        const char* placing =
            kPlacings[static_cast<std::size_t>(&language - kLanguages) % std::size(kPlacings)];
        SCOPED_TRACE(std::string("engined --analyze, phones placed ") + placing);
        competing = placing == std::string("rough");
        runKey = std::string(language.code) + " one-shot " + placing;
        runsMade.insert(runKey);
        const std::map<std::size_t, json> oneShot = analyzeOneShot(cases, fiveWords, language, placing);
        record(language, cases, oneShot, placing, "one-shot");
        check(language, cases, oneShot, seeded(placing));
    }
    sayKnownThatPassed();
}

// Home's passage said right, under the placings of trained models at every seed: every word
// scored, and no more words under 75 than the engine named by TV_PAIRED_ENGINED_PROGRAM (an
// earlier tree's) gives on the same takes, when it is named.
TEST_F(WordAlignmentTakes, HomesPassageSaidRightKeepsItsWords) {
    const Words passage = homesPassage();
    const Language language{"en-US", "en-us", {passage}, "", "", {}, {}, {}};
    const std::vector<Case> cases{
        {"clean", 0, passage, std::nullopt, std::nullopt, false, std::nullopt, {}, {}, {}}};
    ASSERT_TRUE(buildRecording(cases, language)) << "espeak-ng or engined --espeak-jsonl failed";
    const char* paired = std::getenv("TV_PAIRED_ENGINED_PROGRAM");
    for (const char* placing : {"trained", "rough"}) {
        int under = 0, pairedUnder = 0;
        std::string low, pairedLow;  // the words under 75, "seed:word score"
        for (const int at : placingSeeds()) {
            seed = at;
            SCOPED_TRACE(std::string(placing) + " at seed " + std::to_string(seed));
            other.clear();
            const std::map<std::size_t, json> results = analyze(cases, language, placing);
            ASSERT_EQ(results.size(), 1u);
            const std::map<std::size_t, int> got = scores(results.at(0));
            EXPECT_EQ(got.size(), passage.size());
            for (const auto& [index, score] : got) {
                EXPECT_GE(score, 0) << passage[index] << ": " << described(passage, results.at(0));
                under += score < 75;
                if (score < 75)
                    low += " " + std::to_string(seed) + ":" + passage[index] + " " + std::to_string(score);
            }
            if (!paired || !*paired) continue;
            other = paired;
            for (const auto& [index, score] : scores(analyze(cases, language, placing).at(0))) {
                pairedUnder += score < 75;
                if (score < 75)
                    pairedLow +=
                        " " + std::to_string(seed) + ":" + passage[index] + " " + std::to_string(score);
            }
            other.clear();
        }
        std::cout << "[word-alignment] Home's passage, " << placing << ": " << under << " words under 75";
        if (paired && *paired) std::cout << ", the paired engine " << pairedUnder;
        std::cout << " (" << placingSeeds().size() << " seeds)\n    under 75:" << low << "\n";
        if (paired && *paired) std::cout << "    the paired engine's:" << pairedLow << "\n";
        if (paired && *paired) EXPECT_LE(under, pairedUnder) << placing;
    }
}

// A word eSpeak NG reads with another language's rules, for its dictionary's entry ("dos", the
// name DOS) or a spelling rule ("th", "y"), is read by the target language's own rules; so is a
// loanword its dictionary lists, which the target's spelling then says.
TEST_F(WordAlignmentTakes, LoanwordsArePhonemisedInTheTargetLanguage) {
    const struct {
        const char* text;
        const char* language;
        Words expected;
    } cases[] = {
        {"le dos", "fr-FR", {"l ə-", "d o"}},
        {"un rythme", "fr-FR", {"œ̃", "ʁ i t m"}},
        {"une lithographe", "fr-FR", {"y n", "l i t ɔ ɡ ʁ a f"}},
        {"le parking", "fr-FR", {"l ə-", "p a ʁ k i ŋ"}},
        {"innewohnte", "de-DE", {"ɪ n eː v oː n t ə"}},
        {"das Team", "de-DE", {"d a s", "t eː ɑː m"}},
        {"het weekend", "nl-NL", {"h ə t", "ʋ eː k ə n t"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wordIpas({c.text}, c.language)[c.text], c.expected) << c.text;
}

}  // namespace
}  // namespace tarvello::engine
