/*
 * Finds French liaison sites by looking words up in fixed lists, then scores a take at each site.
 * findFrenchLiaisons hands neighbouring words to junctionAt, which reduces them to plain-letter
 * keys and looks up the sound and rule. evaluateFrenchLiaisons repeats that search, lets
 * junctionReadings build the two expected texts and passes them with the heard IPA to
 * evaluateBoundaryPair. Results are as long as the word list and share its indices. The word lists
 * are built on first use and only read afterwards.
 */
#include "logic/liaison/french_liaison.hpp"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace tarvello::app {
namespace {

// The rule is the trigger word's own; junctionAt can still turn it into forbidden because of the
// word that follows.
struct LiaisonTrigger {
    QString sound;
    FrenchLiaisonRule rule;
};

// Keys have to be in the form _triggerKey returns, lower case and without accents ("tres",
// "apres"); an accented key would never be found. A key entered twice would keep its later entry.
const QHash<QString, LiaisonTrigger>& liaisonTriggers() {
    static const QHash<QString, LiaisonTrigger> triggers = [] {
        QHash<QString, LiaisonTrigger> t;
        const auto add = [&t](const char* sound, FrenchLiaisonRule rule,
                              std::initializer_list<const char*> keys) {
            for (const char* k : keys) t.insert(QString::fromLatin1(k), {QString::fromLatin1(sound), rule});
        };
        add("t", FrenchLiaisonRule::forbidden, {"et"});
        add("z", FrenchLiaisonRule::optional, {"pas", "apres"});
        add("z", FrenchLiaisonRule::required,
            {"les",   "des",     "ces",       "mes",      "tes",      "ses",  "nos",   "vos", "leurs", "aux",
             "quels", "quelles", "plusieurs", "certains", "quelques", "nous", "vous",  "ils", "elles", "dans",
             "chez",  "sans",    "sous",      "tres",     "moins",    "deux", "trois", "six", "dix"});
        add("n", FrenchLiaisonRule::required,
            {"un", "mon", "ton", "son", "aucun", "on", "en", "bien", "rien", "bon", "ancien", "certain",
             "prochain"});
        add("t", FrenchLiaisonRule::required,
            {"est", "sont", "ont", "quand", "dont", "vingt", "cent", "grand", "petit"});
        add("r", FrenchLiaisonRule::required, {"premier", "dernier"});
        return t;
    }();
    return triggers;
}

// Stored in folded form too, so "hetre" stands for "hêtre", and "hotdog" also matches "hot-dog"
// because _fold drops the hyphen.
const QSet<QString>& aspirateHWords() {
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w :
             {"hache",     "hachis", "haie",       "haine",   "hall",    "halte",  "hamac",     "hameau",
              "hamster",   "hanche", "handicap",   "hangar",  "hanter",  "happer", "harceler",  "hardi",
              "hardiesse", "hareng", "hargne",     "haricot", "harnais", "harpe",  "hasard",    "hate",
              "hausse",    "haut",   "hauteur",    "havre",   "hennir",  "heros",  "hetre",     "heurt",
              "heurter",   "hibou",  "hierarchie", "hisser",  "hocher",  "hockey", "hollande",  "homard",
              "hongrie",   "honte",  "honteux",    "hoquet",  "horde",   "hors",   "hotdog",    "houle",
              "housse",    "hublot", "huche",      "huer",    "huit",    "humer",  "hurlement", "hurler",
              "hutte",     "hyene"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// Expects lower-case text. One to five letters before a straight or curly apostrophe count as
// elided, which takes in "l'", "qu'" and "jusqu'" but leaves "aujourd'hui" whole, with its seven
// letters in front.
bool isElided(const QString& lowered) {
    static const QRegularExpression elision(QStringLiteral("^[a-zà-ÿ]{1,5}['’]"));
    return elision.match(lowered).hasMatch();
}

bool endsPhrase(const QString& word) {
    const QString t = word.trimmed();
    if (t.isEmpty()) return false;
    static const QString enders = QStringLiteral(".,;:!?…»)]—–");
    return enders.contains(t.back());
}

// Lets every h through; isAspirateH then separates the h that blocks a link from the one that
// doesn't.
bool startsWithVowelOrH(const QString& key) {
    return !key.isEmpty() && QStringLiteral("aeiouyh").contains(key.front());
}

bool isAspirateH(const QString& key) {
    if (!key.startsWith(QLatin1Char('h'))) return false;
    const QSet<QString>& words = aspirateHWords();
    if (words.contains(key)) return true;
    // Tries plural and feminine endings against the listed base form: "haricots" loses s, "hiboux"
    // loses x, and "hautes" reaches "haut" only through es.
    for (const char* ending : {"s", "x", "es"}) {
        const QLatin1String e(ending);
        if (key.endsWith(e) && words.contains(key.chopped(e.size()))) return true;
    }
    return false;
}

// With "les" before it, "amis" gives a required z, "haricots" a forbidden z, and "livres" no site
// at all, since it starts with neither a vowel nor h.
std::optional<FrenchLiaison> junctionAt(const QString& word, const QString& next) {
    const QString trigger = _triggerKey(word);
    const QString nextKey = _nextKey(next);
    if (trigger.isEmpty() || nextKey.isEmpty()) return std::nullopt;
    // Has to look at the original word, because folding has already removed the punctuation from
    // the key: "vous," and "vous" both become "vous".
    if (endsPhrase(word)) return std::nullopt;
    if (!startsWithVowelOrH(nextKey)) return std::nullopt;
    const auto found = liaisonTriggers().constFind(trigger);
    if (found == liaisonTriggers().constEnd()) return std::nullopt;
    // "et" never links, whatever follows; an aspirate h blocks every other link.
    if (found->rule == FrenchLiaisonRule::forbidden || isAspirateH(nextKey))
        return FrenchLiaison{found->sound, FrenchLiaisonRule::forbidden};
    return FrenchLiaison{found->sound, found->rule};
}

// Checks the upper bound only, so the index must not be negative.
QString textAtOrEmpty(const QStringList& list, qsizetype i) {
    return i < list.size() ? list[i] : QString();
}

}  // namespace

BoundaryRequirement requirementOf(FrenchLiaisonRule rule) {
    switch (rule) {
        case FrenchLiaisonRule::required:
            return BoundaryRequirement::required;
        case FrenchLiaisonRule::forbidden:
            return BoundaryRequirement::forbidden;
        case FrenchLiaisonRule::optional:
            break;
    }
    return BoundaryRequirement::optional;
}

QString _fold(const QString& text) {
    // The folding map, letter for letter.
    static const QString accented = QStringLiteral("àâäéèêëîïôöùûüÿç");
    // Matched to the string above by position: both hold 16 letters, and adding to one without the
    // other would shift or overrun the lookup.
    static const QString plain = QStringLiteral("aaaeeeeiioouuuyc");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Keeps a to z, U+00E0 to U+00FF and œ (U+0153). Capitals are dropped like punctuation, so
        // callers lower the text first. A kept letter missing from the map, such as ñ, passes
        // unchanged.
        const bool kept = (u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xFF) || u == 0x0153;
        if (!kept) continue;
        const qsizetype folded = accented.indexOf(c);
        out += folded < 0 ? c : plain[folded];
    }
    return out;
}

QString _triggerKey(const QString& word) {
    QString lowered = word.toLower().trimmed();
    if (isElided(lowered)) {
        static const QRegularExpression apostrophe(QStringLiteral("['’]"));
        // Leaves the word after the apostrophe as the trigger: "d'un" becomes "un" and links with
        // n.
        lowered = lowered.mid(lowered.indexOf(apostrophe) + 1);
    }
    return _fold(lowered);
}

QString _nextKey(const QString& word) {
    const QString lowered = word.toLower().trimmed();
    // "x" isn't among the letters startsWithVowelOrH accepts, so no site arises before an elided
    // word such as "l'ami", whatever its first letter.
    if (isElided(lowered)) return QStringLiteral("x");
    return _fold(lowered);
}

QList<std::optional<FrenchLiaison>> findFrenchLiaisons(const QStringList& words) {
    QList<std::optional<FrenchLiaison>> sites(words.size());
    // Stops one short of the end, since the last word has no follower and its entry stays none. An
    // empty list skips the loop.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) sites[i] = junctionAt(words[i], words[i + 1]);
    return sites;
}

QList<std::optional<FrenchLiaisonEvaluation>> evaluateFrenchLiaisons(const QStringList& heardIpas,
                                                                     const QStringList& expectedIpas,
                                                                     const QStringList& words) {
    const QList<std::optional<FrenchLiaison>> sites = findFrenchLiaisons(words);
    QList<std::optional<FrenchLiaisonEvaluation>> out(words.size());
    for (qsizetype i = 0; i < sites.size(); ++i) {
        if (!sites[i]) continue;
        const FrenchLiaison& site = *sites[i];
        const JunctionReadings readings =
            junctionReadings(site.sound, textAtOrEmpty(expectedIpas, i + 1), textAtOrEmpty(expectedIpas, i));
        QStringList heard;
        // Blank pieces are skipped, and if both are missing the heard text is empty and the site
        // ends up unscored. The heard IPA needs blanks between its phones: "l e z" and "a m i"
        // join to six tokens, while "lez" and "ami" would make only two.
        for (const qsizetype w : {i, i + 1})
            if (const QString h = textAtOrEmpty(heardIpas, w).trimmed(); !h.isEmpty()) heard << h;
        const BoundaryRequirement requirement = requirementOf(site.rule);
        out[i] =
            FrenchLiaisonEvaluation{site, requirement, readings.linked, readings.unlinked,
                                    evaluateBoundaryPair(site.sound, heard.join(QLatin1Char(' ')),
                                                         readings.linked, readings.unlinked, requirement)};
    }
    return out;
}

}  // namespace tarvello::app
