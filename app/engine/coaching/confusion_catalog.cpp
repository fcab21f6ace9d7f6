#include "engine/coaching/confusion_catalog.hpp"

#include <QString>

#include <map>

#include "data/language_registry.hpp"

namespace tarvello::app {
namespace {

using Key = std::pair<std::string, std::string>;

// Seed lists that several pairs share.
const std::vector<MinimalPairSeed> kThinkSeeds = {
    {"think", "sink", "θɪŋk", "sɪŋk"}, {"thin", "sin", "θɪn", "sɪn"}, {"three", "tree", "θɹi", "tɹi"}};
const std::vector<MinimalPairSeed> kBreatheSeeds = {
    {"breathe", "breeze", "bɹið", "bɹiz"}, {"they", "day", "ðeɪ", "deɪ"}, {"then", "den", "ðɛn", "dɛn"}};
const std::vector<MinimalPairSeed> kBadSeeds = {
    {"bad", "bed", "bæd", "bɛd"}, {"sad", "said", "sæd", "sɛd"}, {"man", "men", "mæn", "mɛn"}};
const std::vector<MinimalPairSeed> kShipSeeds = {
    {"ship", "sheep", "ʃɪp", "ʃip"}, {"bit", "beat", "bɪt", "bit"}, {"sit", "seat", "sɪt", "sit"}};
const std::vector<MinimalPairSeed> kFullSeeds = {
    {"full", "fool", "fʊl", "ful"}, {"pull", "pool", "pʊl", "pul"}, {"look", "Luke", "lʊk", "luk"}};
const std::vector<MinimalPairSeed> kSingSeeds = {{"sing", "sin", "sɪŋ", "sɪn"},
                                                 {"thing", "thin", "θɪŋ", "θɪn"}};
const std::vector<MinimalPairSeed> kPeuSeeds = {{"peu", "peau", "pø", "po"}, {"deux", "dos", "dø", "do"}};
const std::vector<MinimalPairSeed> kPeurSeeds = {{"peur", "père", "pœʁ", "pɛʁ"},
                                                 {"seul", "sel", "sœl", "sɛl"}};
const std::vector<MinimalPairSeed> kPainSeeds = {{"pain", "peine", "pɛ̃", "pɛn"},
                                                 {"vin", "veine", "vɛ̃", "vɛn"}};
const std::vector<MinimalPairSeed> kBonSeeds = {{"bon", "bonne", "bɔ̃", "bɔn"}, {"son", "sonne", "sɔ̃", "sɔn"}};
const std::vector<MinimalPairSeed> kBrunSeeds = {{"brun", "brin", "bʁœ̃", "bʁɛ̃"}};

struct Catalogue {
    std::vector<Key> order;
    std::map<Key, std::vector<ConfusionEntry>> entries;
};

const Catalogue& catalogue() {
    static const Catalogue table = [] {
        // clang-format off
        const std::vector<std::pair<Key, std::vector<ConfusionEntry>>> rows = {
            {{"ru", "en"}, {
                {"θ", {"s", "t", "f"}, ConfusionRuleType::missingInL1, "Russian has no dental fricatives; /θ/ is most often replaced by /s/ (sometimes /t/ or /f/).", 0.95, "contrastive-inventory", kThinkSeeds},
                {"ð", {"z", "d"}, ConfusionRuleType::missingInL1, "Voiced dental fricative absent in Russian; collapses to /z/ or a plosive /d/.", 0.9, "contrastive-inventory", kBreatheSeeds},
                {"æ", {"ɛ", "e"}, ConfusionRuleType::missingInL1, "Russian lacks the open front /æ/; learners raise it toward /ɛ/.", 0.85, "contrastive-inventory", kBadSeeds},
                {"ɪ", {"i"}, ConfusionRuleType::nearMerger, "Russian /i/ does not contrast tense/lax length, so lax /ɪ/ is raised to tense /i/ (sheep–ship merger).", 0.8, "contrastive-analysis", kShipSeeds},
                {"ʊ", {"u"}, ConfusionRuleType::nearMerger, "No tense/lax back-vowel contrast in Russian; lax /ʊ/ is tensed to /u/ (fool–full merger).", 0.75, "contrastive-analysis", kFullSeeds},
                {"ŋ", {"n", "g"}, ConfusionRuleType::missingInL1, "Velar nasal /ŋ/ is not phonemic in Russian; realised as /n/ or with an added /g/ release.", 0.7, "contrastive-inventory", kSingSeeds},
                {"w", {"v"}, ConfusionRuleType::missingInL1, "Russian has no /w/; the nearest labiodental /v/ is substituted.", 0.65, "contrastive-inventory", {{"west", "vest", "wɛst", "vɛst"}, {"wine", "vine", "waɪn", "vaɪn"}, {"wary", "vary", "wɛɹi", "vɛɹi"}}},
                {"ɹ", {"r"}, ConfusionRuleType::allophoneMismatch, "English approximant /ɹ/ realised as the Russian alveolar trill /r/; a manner mismatch rather than a word-level merger, so no minimal pair.", 0.8, "contrastive-analysis", {}},
                {"h", {"x"}, ConfusionRuleType::allophoneMismatch, "English glottal /h/ realised as the Russian velar fricative /x/ — same slot, harsher friction.", 0.6, "contrastive-analysis", {}},
                {"d", {"t"}, ConfusionRuleType::allophoneMismatch, "Russian devoices word-final obstruents, so final /d/ surfaces as [t] (and /z/→[s], /g/→[k] likewise).", 0.7, "contrastive-analysis", {{"bed", "bet", "bɛd", "bɛt"}, {"seed", "seat", "sid", "sit"}, {"hard", "heart", "hɑɹd", "hɑɹt"}}},
            }},
            {{"fr", "en"}, {
                {"θ", {"s", "t"}, ConfusionRuleType::missingInL1, "French has no dental fricatives; /θ/ is replaced by /s/ (or /t/).", 0.95, "contrastive-inventory", kThinkSeeds},
                {"ð", {"z", "d"}, ConfusionRuleType::missingInL1, "Voiced dental fricative absent in French; collapses to /z/ or /d/.", 0.9, "contrastive-inventory", kBreatheSeeds},
                {"h", {"∅"}, ConfusionRuleType::missingInL1, "French lacks /h/ (h is mute), so English /h/ is dropped entirely (h-elision).", 0.9, "contrastive-inventory", {{"hat", "at", "hæt", "æt"}, {"heat", "eat", "hit", "it"}, {"hold", "old", "hoʊld", "oʊld"}}},
                {"ɪ", {"i"}, ConfusionRuleType::nearMerger, "French has no lax /ɪ/; learners use tense /i/, merging sheep and ship.", 0.85, "contrastive-analysis", kShipSeeds},
                {"ʊ", {"u"}, ConfusionRuleType::nearMerger, "No lax /ʊ/ in French; tensed to /u/, merging fool and full.", 0.75, "contrastive-analysis", kFullSeeds},
                {"æ", {"ɛ", "a"}, ConfusionRuleType::missingInL1, "French lacks /æ/; learners substitute /ɛ/ or a fronted /a/.", 0.8, "contrastive-inventory", kBadSeeds},
                {"ɹ", {"ʁ"}, ConfusionRuleType::allophoneMismatch, "English approximant /ɹ/ realised as the French uvular /ʁ/; a rhotic realisation mismatch, so no minimal pair.", 0.85, "contrastive-analysis", {}},
                {"ŋ", {"n", "g"}, ConfusionRuleType::missingInL1, "French /ŋ/ is marginal (loanwords only); English /ŋ/ is realised as /n/ or /n/+/g/.", 0.6, "contrastive-inventory", kSingSeeds},
            }},
            {{"en", "fr"}, {
                {"y", {"u", "i"}, ConfusionRuleType::missingInL1, "English has no close front rounded /y/; learners unround it to /u/ (or front it to /i/).", 0.95, "contrastive-inventory", {{"rue", "roue", "ʁy", "ʁu"}, {"tu", "tout", "ty", "tu"}, {"vu", "vous", "vy", "vu"}, {"su", "sous", "sy", "su"}}},
                {"ø", {"o", "œ", "ə"}, ConfusionRuleType::missingInL1, "Close-mid front rounded /ø/ absent in English; backed to /o/ or centred to schwa.", 0.85, "contrastive-inventory", kPeuSeeds},
                {"œ", {"ɛ", "ʌ", "o"}, ConfusionRuleType::missingInL1, "Open-mid front rounded /œ/ absent in English; approximated with /ɛ/ or the NURSE vowel.", 0.8, "contrastive-inventory", kPeurSeeds},
                {"ʁ", {"ɹ", "r"}, ConfusionRuleType::allophoneMismatch, "French uvular /ʁ/ realised as the English alveolar approximant /ɹ/; a rhotic realisation mismatch, so no minimal pair.", 0.9, "contrastive-analysis", {}},
                {"ɛ̃", {"ɛn", "an"}, ConfusionRuleType::missingInL1, "English has no nasal vowels; /ɛ̃/ is decomposed into oral vowel + /n/.", 0.85, "contrastive-inventory", kPainSeeds},
                {"ɑ̃", {"an", "ɔ̃"}, ConfusionRuleType::missingInL1, "Nasal /ɑ̃/ absent in English; rendered as oral /a/+/n/ or confused with /ɔ̃/.", 0.85, "contrastive-inventory", {{"sans", "son", "sɑ̃", "sɔ̃"}, {"dans", "don", "dɑ̃", "dɔ̃"}}},
                {"ɔ̃", {"ɔn", "on"}, ConfusionRuleType::missingInL1, "Nasal /ɔ̃/ absent in English; decomposed into oral vowel + /n/.", 0.8, "contrastive-inventory", kBonSeeds},
                {"œ̃", {"œn", "ɛ̃"}, ConfusionRuleType::missingInL1, "Rare nasal /œ̃/ absent in English; decomposed, or merged with /ɛ̃/ as many native speakers do.", 0.6, "contrastive-inventory", kBrunSeeds},
                {"ɥ", {"w", "j", "u"}, ConfusionRuleType::missingInL1, "Labio-palatal approximant /ɥ/ absent in English; replaced by /w/ or /j/.", 0.7, "contrastive-inventory", {{"lui", "Louis", "lɥi", "lwi"}}},
                {"ɲ", {"nj", "n"}, ConfusionRuleType::missingInL1, "Palatal nasal /ɲ/ absent in English; rendered as a /n/+/j/ sequence.", 0.6, "contrastive-inventory", {{"agneau", "anneau", "aɲo", "ano"}}},
            }},
            {{"ru", "fr"}, {
                {"y", {"u", "i"}, ConfusionRuleType::missingInL1, "Russian has no close front rounded /y/; unrounded to /u/ or fronted to /i/.", 0.9, "contrastive-inventory", {{"rue", "roue", "ʁy", "ʁu"}, {"tu", "tout", "ty", "tu"}, {"vu", "vous", "vy", "vu"}}},
                {"ø", {"o", "e"}, ConfusionRuleType::missingInL1, "Close-mid front rounded /ø/ absent in Russian; backed to /o/ or unrounded to /e/.", 0.8, "contrastive-inventory", kPeuSeeds},
                {"œ", {"ɛ", "o"}, ConfusionRuleType::missingInL1, "Open-mid front rounded /œ/ absent in Russian; approximated with /ɛ/.", 0.75, "contrastive-inventory", kPeurSeeds},
                {"ʁ", {"r"}, ConfusionRuleType::allophoneMismatch, "French uvular /ʁ/ realised as the Russian alveolar trill /r/; a rhotic realisation mismatch, so no minimal pair.", 0.85, "contrastive-analysis", {}},
                {"ɛ̃", {"ɛn", "an"}, ConfusionRuleType::missingInL1, "Russian has no nasal vowels; /ɛ̃/ decomposed into oral vowel + /n/.", 0.8, "contrastive-inventory", kPainSeeds},
                {"ɑ̃", {"an"}, ConfusionRuleType::missingInL1, "Nasal /ɑ̃/ absent in Russian; denasalised to oral /a/+/n/.", 0.8, "contrastive-inventory", {{"an", "Anne", "ɑ̃", "an"}, {"vent", "vanne", "vɑ̃", "van"}}},
                {"ɔ̃", {"ɔn"}, ConfusionRuleType::missingInL1, "Nasal /ɔ̃/ absent in Russian; denasalised to oral /ɔ/+/n/.", 0.75, "contrastive-inventory", kBonSeeds},
                {"ɥ", {"v", "u", "j"}, ConfusionRuleType::missingInL1, "Labio-palatal approximant /ɥ/ absent in Russian; replaced by /v/ or a /u/ glide. No clean single-segment minimal pair illustrates the Russian substitution, so none is seeded.", 0.6, "contrastive-inventory", {}},
                {"œ̃", {"ɛ̃", "on"}, ConfusionRuleType::missingInL1, "Rare nasal /œ̃/ absent in Russian; decomposed or merged with /ɛ̃/.", 0.55, "contrastive-inventory", kBrunSeeds},
            }},
        };
        // clang-format on
        Catalogue c;
        for (const auto& [key, list] : rows) {
            c.order.push_back(key);
            c.entries.emplace(key, list);
        }
        return c;
    }();
    return table;
}

std::string family(const std::string& code) {
    const QString trimmed = QString::fromStdString(code).trimmed();
    if (trimmed.isEmpty()) return {};
    const auto fam = LanguageRegistry::familyForCode(trimmed);
    return (fam && !fam->isEmpty() ? *fam : trimmed.toLower()).toStdString();
}

}  // namespace

const std::vector<ConfusionEntry>& confusionCatalogFor(const std::string& l1Code, const std::string& l2Code) {
    static const std::vector<ConfusionEntry> none;
    const auto& entries = catalogue().entries;
    const auto it = entries.find({family(l1Code), family(l2Code)});
    return it == entries.end() ? none : it->second;
}

std::vector<std::pair<std::string, std::string>> confusionCatalogPairs() {
    return catalogue().order;
}

}  // namespace tarvello::app
