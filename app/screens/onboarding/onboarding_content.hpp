#pragma once

// The rules of the onboarding steps that need no screen: the learning-goal list, the
// minimal pair the listening steps show, and the phrase and script the route previews
// show, with the small records they read.

#include "data/prosody/scripts/bundled_script.hpp"
#include "services/exercises/phrase_bank.hpp"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvello::app {

// The learning goal ids in chip order.
const QStringList& learningGoalIds();
// The stored `onboarding.learningGoal`: split at ",", trimmed, empty parts and repeats dropped.
QStringList parseLearningGoals(const QString& stored);
// The set after (un)selecting `id`: appended at the end, or removed.
QStringList toggleLearningGoal(QStringList goals, const QString& id, bool selected);

struct MinimalPairItem {
    QString left, right, leftIpa, rightIpa;
    bool operator==(const MinimalPairItem&) const = default;
};

struct MinimalPairSet {
    QString id;
    QString status;
    QList<MinimalPairItem> pairs;
    // Groups of words that differ in one sound, each spelled with its IPA.
    QList<QList<std::pair<QString, QString>>> groups;
    // The pairs, then every two words of each group in order.
    QList<MinimalPairItem> everyPair() const;
};

struct MinimalPairCatalog {
    QList<MinimalPairSet> sets;
    // {"sets":[{"id","status","pairs":[{"left","right","leftIpa","rightIpa"}],"groups":[[{"word","ipa"}]]}]}
    static MinimalPairCatalog fromJson(const QJsonObject& json);
};

// "assets/onboarding_examples/manifest.json": language → word → clip file.
struct OnboardingExampleAudio {
    QHash<QString, QHash<QString, QString>> entries;
    static OnboardingExampleAudio fromJson(const QJsonObject& json);
    // The asset path of the word's clip in the language (en-GB and en-AU use en-US), or none.
    std::optional<QString> assetFor(const QString& language, const QString& word) const;
};

// The pair the listening steps show. With notation or the correction example, pairs whose
// two words both have clips come first; among them, longest first, the first whose two
// IPAs look different in the learner's notation. Otherwise the first production pair.
std::optional<MinimalPairItem> chooseListenPair(const MinimalPairCatalog& catalog,
                                                const OnboardingExampleAudio* manifest,
                                                const QString& nativeLanguage,
                                                const QString& practiceLanguage, bool notationOrCorrection);

struct PreviewContent {
    std::optional<QString> phrase;
    std::optional<BundledScript> script;
};

// Production content only, the practice level first, then by id; diagnostic scripts never.
PreviewContent selectPreviewContent(const QList<PhraseEntry>& phrases, const QList<BundledScript>& scripts,
                                    const QString& practiceLevel);

}  // namespace tarvello::app
