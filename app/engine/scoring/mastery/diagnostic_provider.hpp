#pragma once

// Saves a diagnostic take's per-sound levels as the learner's sound mastery.

#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/scoring/diagnostic.hpp"

namespace tarvello::app {

class DiagnosticProvider {
  public:
    explicit DiagnosticProvider(std::shared_ptr<ErrorLibrary> library) : library_(std::move(library)) {}

    // Aggregates over the language's canonical inventory and merges the diagnosed sounds into
    // the stored mastery; sounds the take did not exercise keep what earlier practice stored.
    // Fails with PhonemeInventoryFormatError (nothing saved) for a language without an
    // inventory, and with the write's error after the result was computed.
    QFuture<DiagnosticResult> saveResultFromAlignments(const QList<PhonemeAlignment>& alignments,
                                                       const QString& languageCode,
                                                       const DiagnosticThresholds& thresholds);

  private:
    std::shared_ptr<ErrorLibrary> library_;
};

}  // namespace tarvello::app
