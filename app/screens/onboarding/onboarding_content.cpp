/*
 * Picks what the onboarding steps show from the content catalogs, and edits the learning-goal
 * list. The choosing functions share one pattern: keep production entries, put them in a stable
 * preferred order and take the first. They hold no state and report an empty catalog as an empty
 * optional, so callers must handle having nothing to show.
 */
#include "screens/onboarding/onboarding_content.hpp"

#include "data/ipa_transliteration.hpp"
#include "util/ipa/ipa_display.hpp"

#include <QJsonArray>

#include <algorithm>

namespace tarvello::app {

const QStringList& learningGoalIds() {
    static const QStringList ids{"interviews", "clearer", "confidence", "travel"};
    return ids;
}

// Keeps the first occurrence of each id in stored order: "travel, ,clearer,travel" gives travel,
// clearer. Unknown ids are kept too.
QStringList parseLearningGoals(const QString& stored) {
    QStringList goals;
    for (const QString& part : stored.split(u',')) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !goals.contains(id)) goals.append(id);
    }
    return goals;
}

// Removing first prevents duplicates; selecting an id that is already in the list moves it to the
// end.
QStringList toggleLearningGoal(QStringList goals, const QString& id, bool selected) {
    goals.removeAll(id);
    if (selected) goals.append(id);
    return goals;
}

namespace {

std::optional<MinimalPairItem> plainChoice(const MinimalPairCatalog& catalog) {
    for (const MinimalPairSet& set : catalog.sets) {
        if (set.status != u"production") continue;
        const QList<MinimalPairItem> pairs = set.everyPair();
        if (!pairs.isEmpty()) return pairs.first();
    }
    return std::nullopt;
}

}  // namespace

std::optional<MinimalPairItem> chooseListenPair(const MinimalPairCatalog& catalog,
                                                const OnboardingExampleAudio* manifest,
                                                const QString& nativeLanguage,
                                                const QString& practiceLanguage, bool notationOrCorrection) {
    if (!notationOrCorrection) return plainChoice(catalog);
    QList<MinimalPairItem> candidates;
    for (const MinimalPairSet& set : catalog.sets)
        if (set.status == u"production") candidates.append(set.everyPair());
    // Compares what the learner would read, since two different IPAs can come out the same in the
    // learner's notation.
    auto spelled = [&](const QString& ipa) {
        return transliterateIpa(ipaForLearnerDisplay(ipa, practiceLanguage), nativeLanguage, practiceLanguage,
                                QString());
    };
    auto hasClips = [&](const MinimalPairItem& p) {
        return manifest && manifest->assetFor(practiceLanguage, p.left) &&
               manifest->assetFor(practiceLanguage, p.right);
    };
    // The second round accepts pairs without clips and runs only if the first kept none, as with a
    // null manifest. A single pair with clips therefore settles the choice in round one.
    for (const bool needClips : {true, false}) {
        QList<MinimalPairItem> kept;
        for (const MinimalPairItem& p : candidates)
            if (!needClips || hasClips(p)) kept.append(p);
        if (kept.isEmpty()) continue;
        // Lengths of both words are added: ship and sheep (9) come before bit and beat (7). Ties
        // keep catalog order.
        std::stable_sort(kept.begin(), kept.end(), [](const MinimalPairItem& a, const MinimalPairItem& b) {
            return a.left.size() + a.right.size() > b.left.size() + b.right.size();
        });
        for (const MinimalPairItem& p : kept)
            if (spelled(p.leftIpa) != spelled(p.rightIpa)) return p;
        // No pair differs in notation, so the longest one serves.
        return kept.first();
    }
    return plainChoice(catalog);
}

PreviewContent selectPreviewContent(const QList<PhraseEntry>& phrases, const QList<BundledScript>& scripts,
                                    const QString& practiceLevel) {
    PreviewContent content;
    QList<PhraseEntry> keptPhrases;
    for (const PhraseEntry& p : phrases)
        if (p.status == u"production" && p.looksComplete()) keptPhrases.append(p);
    // Ids break ties within a level. Without a phrase at the practice level, the smallest id among
    // the others wins.
    std::stable_sort(keptPhrases.begin(), keptPhrases.end(), [&](const PhraseEntry& a, const PhraseEntry& b) {
        const bool atA = a.level == practiceLevel, atB = b.level == practiceLevel;
        if (atA != atB) return atA;
        return a.id < b.id;
    });
    if (!keptPhrases.isEmpty()) content.phrase = keptPhrases.first().text;
    QList<BundledScript> keptScripts;
    for (const BundledScript& s : scripts)
        if (s.status == u"production" && s.type != u"diagnostic") keptScripts.append(s);
    std::stable_sort(keptScripts.begin(), keptScripts.end(),
                     [&](const BundledScript& a, const BundledScript& b) {
                         const bool atA = a.level == practiceLevel, atB = b.level == practiceLevel;
                         if (atA != atB) return atA;
                         return a.script.id < b.script.id;
                     });
    if (!keptScripts.isEmpty()) content.script = keptScripts.first();
    return content;
}

}  // namespace tarvello::app
