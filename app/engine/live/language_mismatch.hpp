#pragma once

// Evidence, across a take's chunks, that the learner speaks another language than the
// take's: detected languages with their probabilities, summed per language.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace tarvello::app {

struct LanguageMismatchVerdict {
    QString language;
    double share = 0.0;
    int observations = 0;

    // "LanguageMismatchVerdict(en, 0.83, n=3)"
    QString toString() const;
    bool operator==(const LanguageMismatchVerdict&) const = default;
};

size_t qHash(const LanguageMismatchVerdict& verdict, size_t seed = 0);

class LanguageMismatchDetector {
  public:
    static constexpr double kMinProbability = 0.5;
    static constexpr int kMinObservations = 2;
    static constexpr double kMinShare = 0.6;

    explicit LanguageMismatchDetector(const QString& expectedLanguage);

    // Counts a qualifying observation; returns the verdict after it either way.
    std::optional<LanguageMismatchVerdict> add(const QString& languageCode, double probability);
    std::optional<LanguageMismatchVerdict> verdict() const;

    const QString& expectedLanguage() const { return expected_; }
    int observationCount() const { return observations_; }

  private:
    QString expected_;
    QList<QPair<QString, double>> scores_;  // in first-observation order
    int observations_ = 0;
};

}  // namespace tarvello::app
