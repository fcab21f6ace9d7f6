#pragma once
// Small content logic several screens share: the learner's personal training words (the
// marks on a word), the practice lengths of the text finder and generator, and the text
// style of a textbook card's sound chip. The first-take sentence lives with the live script
// take (firstTakePassage) and the script asset language with the script repository
// (ScriptRepository::scriptAssetLanguage).

#include <QColor>
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tv_design_tokens/tv_theme.hpp"

namespace tarvello::app {

class ErrorLibrary;

using ErrorLibraryOpener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;

// The opener's future; a missing opener or one that throws gives a failed future.
QFuture<std::shared_ptr<ErrorLibrary>> openErrorLibraryGuarded(const ErrorLibraryOpener& open);
// Whoever opens a library closes it; an error of the close changes nothing for the caller.
void closeErrorLibraryQuietly(const std::shared_ptr<ErrorLibrary>& library);

// The keys (token, U+0000, expected IPA) of the workspace's and language's personal words.
// Never fails: a library that does not open or read gives the empty set.
QFuture<std::set<std::string>> loadPersonalTrainingWordKeys(const QString& language,
                                                            const ErrorLibraryOpener& open,
                                                            const QString& workspaceId);

// Stores the mark, then adds the word's key to `keys` (marked) or removes it. The library is
// closed on every path; a failure reaches the caller after that, with `keys` unchanged.
QFuture<void> setPersonalTrainingWord(bool marked, const QString& expectedIpa, const QString& language,
                                      const ErrorLibraryOpener& open,
                                      const std::shared_ptr<std::set<std::string>>& keys,
                                      const QString& token, const QString& workspaceId);

enum class PracticeLength { fifteenSec, thirtySec, oneMinute, twoMinutes, fiveMinutes };

// The stored id of a length: its name.
QString practiceLengthId(PracticeLength length);
// 140 words a minute: 35, 70, 140, 280, 700.
int practiceLengthWordCount(PracticeLength length);
// "15 s", "30 s", "1 min", "2 min", "5 min".
QString practiceLengthLabel(PracticeLength length);
// The length whose name equals the id exactly; `thirtySec` for none or any other text.
PracticeLength practiceLengthFromId(const std::optional<QString>& id);

// The three accent palettes of textbook cards, in this order.
enum class TextbookAccent { green, amber, terracotta };

// A text style with the colour it is drawn in.
struct ColoredTextStyle {
    tokens::TvTextStyle style;
    QColor color;
    bool operator==(const ColoredTextStyle&) const = default;
};

// The sound chip's symbol: the monospaced code style at 15 px, weight 700, in `color`.
ColoredTextStyle textbookChipTextStyle(const QColor& color);

}  // namespace tarvello::app
