#pragma once
// One of the learner's own texts (pasted, imported or generated) and its stored JSON form.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

#include "services/own_texts/passage_time.hpp"

namespace tarvello::app {

// IPA symbol → how many words practise it, in the order the symbols first occurred.
using PhonemeHits = QList<QPair<QString, int>>;

// Symbols normalised (trimmed, enclosing slashes removed); empty ones dropped; the counts of
// symbols that normalise alike added up, at the first one's place.
PhonemeHits normalizePhonemeHits(const PhonemeHits& hits);

struct PastedPassage {
    QString id = QStringLiteral("paste-restored");
    QString title = QStringLiteral("Pasted text");
    QString text;
    QString languageCode = QStringLiteral("en-US");
    PassageTime createdAt;
    PassageTime updatedAt;
    std::optional<QString> folder;  // trimmed, never empty
    QStringList tags;               // the learner's, and the markers "imported" and "generated"
    bool pinned = false;
    bool archived = false;
    std::optional<QString> sourceLabel;
    std::optional<QString> sourceUrl;
    std::optional<QString> license;
    std::optional<QString> level;
    PhonemeHits phonemeHits;

    bool operator==(const PastedPassage&) const = default;

    // What `copyWith` may change; a member left unset keeps the current value.
    struct Changes {
        std::optional<bool> archived{};
        bool clearFolder = false;  // no folder, whatever `folder` says
        std::optional<PassageTime> createdAt{};
        std::optional<QString> folder{};
        std::optional<QString> level{};
        std::optional<QString> license{};
        std::optional<bool> pinned{};
        std::optional<QString> sourceLabel{};
        std::optional<QString> sourceUrl{};
        std::optional<QStringList> tags{};
        std::optional<PassageTime> updatedAt{};
    };
    PastedPassage copyWith(const Changes& changes) const;

    // The text split at runs of white space; an empty text has no words.
    QStringList words() const;
    // How many `words` there are, counted without making them (a card shows the count of a
    // whole script).
    int wordCount() const;
    // Whether the tags hold "imported" (any case): an imported or generated reading text.
    bool isImported() const;

    // The stored object: its 15 keys in order, absent optional values as null.
    nlohmann::ordered_json toJson() const;
    // Missing values, and values of another JSON type, read as the defaults above; texts
    // are normalised as stored passages are.
    static PastedPassage fromJson(const nlohmann::ordered_json& object);
};

// Splits at runs of Unicode white space (as ECMAScript's \s), dropping empty pieces.
QStringList splitOnWhiteSpace(const QString& text);
// How many pieces `splitOnWhiteSpace` gives.
int countWhiteSpaceSplit(const QString& text);
// ECMAScript's \s as a character class for QRegularExpression, whose own \s is ASCII.
extern const QString kUnicodeSpaceClass;
// Runs of Unicode white space as one space, trimmed at both ends.
QString collapseUnicodeSpaces(const QString& text);

}  // namespace tarvello::app
