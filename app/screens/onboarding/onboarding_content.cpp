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

QStringList parseLearningGoals(const QString& stored) {
    QStringList goals;
    for (const QString& part : stored.split(u',')) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !goals.contains(id)) goals.append(id);
    }
    return goals;
}

QStringList toggleLearningGoal(QStringList goals, const QString& id, bool selected) {
    goals.removeAll(id);
    if (selected) goals.append(id);
    return goals;
}

QList<MinimalPairItem> MinimalPairSet::everyPair() const {
    QList<MinimalPairItem> out = pairs;
    for (const auto& group : groups)
        for (qsizetype i = 0; i < group.size(); ++i)
            for (qsizetype j = i + 1; j < group.size(); ++j)
                out.append({group[i].first, group[j].first, group[i].second, group[j].second});
    return out;
}

MinimalPairCatalog MinimalPairCatalog::fromJson(const QJsonObject& json) {
    MinimalPairCatalog catalog;
    for (const QJsonValue& s : json.value(u"sets").toArray()) {
        const QJsonObject o = s.toObject();
        MinimalPairSet set;
        set.id = o.value(u"id").toString();
        set.status = o.value(u"status").toString();
        for (const QJsonValue& p : o.value(u"pairs").toArray()) {
            const QJsonObject q = p.toObject();
            set.pairs.append({q.value(u"left").toString(), q.value(u"right").toString(),
                              q.value(u"leftIpa").toString(), q.value(u"rightIpa").toString()});
        }
        for (const QJsonValue& g : o.value(u"groups").toArray()) {
            QList<std::pair<QString, QString>> group;
            for (const QJsonValue& w : g.toArray())
                group.append({w.toObject().value(u"word").toString(), w.toObject().value(u"ipa").toString()});
            set.groups.append(group);
        }
        catalog.sets.append(set);
    }
    return catalog;
}

OnboardingExampleAudio OnboardingExampleAudio::fromJson(const QJsonObject& json) {
    OnboardingExampleAudio manifest;
    const QJsonObject entries = json.value(u"entries").toObject();
    for (auto lang = entries.begin(); lang != entries.end(); ++lang) {
        const QJsonObject words = lang.value().toObject();
        for (auto w = words.begin(); w != words.end(); ++w) {
            const QString file = w.value().toObject().value(u"file").toString();
            if (!file.isEmpty()) manifest.entries[lang.key()].insert(w.key(), file);
        }
    }
    return manifest;
}

std::optional<QString> OnboardingExampleAudio::assetFor(const QString& language, const QString& word) const {
    const QString lang = (language == u"en-GB" || language == u"en-AU") ? QStringLiteral("en-US") : language;
    const auto words = entries.constFind(lang);
    if (words == entries.constEnd()) return std::nullopt;
    const auto file = words->constFind(word);
    if (file == words->constEnd()) return std::nullopt;
    return QStringLiteral("assets/onboarding_examples/") + *file;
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
    auto spelled = [&](const QString& ipa) {
        return transliterateIpa(ipaForLearnerDisplay(ipa, practiceLanguage), nativeLanguage, practiceLanguage,
                                QString());
    };
    auto hasClips = [&](const MinimalPairItem& p) {
        return manifest && manifest->assetFor(practiceLanguage, p.left) &&
               manifest->assetFor(practiceLanguage, p.right);
    };
    for (const bool needClips : {true, false}) {
        QList<MinimalPairItem> kept;
        for (const MinimalPairItem& p : candidates)
            if (!needClips || hasClips(p)) kept.append(p);
        if (kept.isEmpty()) continue;
        std::stable_sort(kept.begin(), kept.end(), [](const MinimalPairItem& a, const MinimalPairItem& b) {
            return a.left.size() + a.right.size() > b.left.size() + b.right.size();
        });
        for (const MinimalPairItem& p : kept)
            if (spelled(p.leftIpa) != spelled(p.rightIpa)) return p;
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
