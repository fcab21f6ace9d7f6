#pragma once
// The list from which the learner starts any exercise kind directly: a heading, a line of
// explanation and one tile per listed kind (icon, name, one-line description, Start). The
// section starts nothing itself: it calls its host's start action with the chosen kind. Also
// the text helpers that turn a kind into learner-facing words.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/exercises/exercise_availability.hpp"

namespace tarvello::app {

class AppLocalizations;

// The kind's name for a language: the sound drill adds " · " and the twisters label where the
// language's scripts hold tongue twisters; the boundary kind adds its phenomenon in brackets.
QString exerciseKindLabel(const AppLocalizations& texts, const ExerciseKind& kind, const QString& l2Code = {},
                          bool hasTwisters = false);
// The kind's one-line description; none for an id the table does not know.
std::optional<QString> exerciseKindBlurb(const AppLocalizations& texts, const ExerciseKind& kind);
QString exerciseTierLabel(const AppLocalizations& texts, ExerciseTier tier);
// The line under a tile's name: the blurb (else the tier), after the twisters label for a
// sound drill of a language with tongue twisters.
QString exerciseTileBlurb(const AppLocalizations& texts, const ExerciseKind& kind, bool hasTwisters);

// The listed kinds with whether each can run, available first, then by catalogue rank and id;
// unavailable ones dropped once the availability is resolved.
QList<std::pair<ExerciseKind, bool>> exerciseCatalogEntries(const ExerciseAvailability& availability,
                                                            bool resolved);

class ExerciseCatalogSection final : public QWidget {
  public:
    struct Config {
        ExerciseAvailability availability;
        QString languageCode;
        std::function<void(const ExerciseKind&)> onStart;
        // The real availability is known: kinds without content are left out.
        bool resolved = false;
        // The language's scripts hold tongue twisters (the sound drill runs them first).
        bool hasTwisters = false;
    };

    explicit ExerciseCatalogSection(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();
    Config config_;
};

}  // namespace tarvello::app
