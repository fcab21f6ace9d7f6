#pragma once
// Short titles for takes and texts, made from what was said or written: by the on-device
// language model when it answers in time and in the right language, else by a heuristic.

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

// Asks the model for a title: (text, maximum length, language tag) → title or none.
using TitleInvoker = std::function<QFuture<std::optional<QString>>(const QString& text, int maxLength,
                                                                   const std::optional<QString>& tag)>;

// The host's on-device model over the engine channel ("summariseText", 60 s).
TitleInvoker defaultTitleInvoker(channels::BinaryMessenger& messenger);

// The model's title, finalised to 60 characters, when it passes the language check; the
// heuristic title otherwise. Never fails.
QFuture<QString> summariseTakeWithLlm(const std::optional<QString>& languageTag, const QString& text,
                                      double seconds, const TitleInvoker& invoker);

// The first sentence-like piece longer than 19 characters among the first three, else the
// longest of them; cut to `maxLength` at a late space, with "…". Blank text: the empty-take label.
QString summariseTake(int maxLength, const QString& text, double seconds);

// The registry's display name of the language without a parenthesised part; none without a
// tag, a loaded registry or an entry.
std::optional<QString> languageLabelFor(const std::optional<QString>& languageTag);

// Whether a model title suits the source text's language (Cyrillic for Russian, not English
// for French); exposed for the tests.
bool titleLanguageLooksCompatible(const std::optional<QString>& languageTag, const QString& candidate,
                                  const QString& source);

}  // namespace tarvello::app
