#pragma once

// The short practice phrases of one target language, read leniently from
// "assets/phrases/phrases.<language>.json": whether a language has phrases, which focus labels
// they carry and which phrases make up one session, drawn in a seeded, repeatable order.

#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "data/language_registry.hpp"
#include "services/exercises/sentence_drill_set.hpp"

namespace tarvello::app {

struct PhraseEntry {
    QString id;    // as read, never empty
    QString text;  // as read, never blank
    QString status = QStringLiteral("production");
    QString level = QStringLiteral("B1");  // A1 .. C1
    QString ipa;
    QString focus;
    QStringList targetPhonemes;

    // None for an unusable object. Throws std::runtime_error when `targetPhonemes` is there
    // but not a list: such a file is read as empty as a whole.
    static std::optional<PhraseEntry> tryParse(const QJsonObject& object);

    bool isShippable() const { return status == QLatin1String("production"); }
    // Reads as a whole sentence: no trailing comma, colon or dash, and a capital start in a
    // cased script.
    bool looksComplete() const;
    bool operator==(const PhraseEntry&) const = default;
};

struct PhraseSetOptions {
    std::optional<QString> focus;
    QStringList focusPhonemes;
};

struct PhraseBank {
    QString language;
    QList<PhraseEntry> entries;

    bool isEmpty() const { return entries.isEmpty(); }
    // Distinct non-empty focus labels over all entries, most frequent first, ties by text.
    QStringList focuses() const;
    // Filters narrow the choice only while `count` phrases survive them; none for an empty
    // bank, a count of 0 or less, or nothing shippable.
    std::optional<SentenceDrillSet> buildSet(int count, const QString& level, qint64 seed,
                                             const PhraseSetOptions& options = {}) const;
};

// Never fails: a root that is not an object gives the empty bank of `language`. Throws
// std::runtime_error for malformed JSON or a `phrases` / `targetPhonemes` that is not a list,
// which the repository turns into the empty bank.
PhraseBank parsePhraseBank(const QByteArray& text, const QString& language);

// Loads through one process-wide cache keyed by the trimmed language code; a bank that does
// not load is cached as empty, so a missing file is read once.
class PhraseBankRepository {
  public:
    explicit PhraseBankRepository(AssetLoader loader = {});
    QFuture<PhraseBank> load(const QString& language) const;
    static void resetCacheForTesting();

  private:
    AssetLoader loader_;
};

}  // namespace tarvello::app
