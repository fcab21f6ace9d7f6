#pragma once

// The rules of the onboarding steps that need no screen: the learning-goal list, the
// minimal pair the listening steps show, and the phrase and script the route previews
// show, with the small records they read.

#include "data/content/minimal_pairs.hpp"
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
