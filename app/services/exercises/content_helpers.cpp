#include "services/exercises/content_helpers.hpp"

#include "engine/dao/error_library.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "services/exercises/future_fallback.hpp"

namespace tarvello::app {
namespace {

using Keys = std::set<std::string>;

struct LengthRow {
    PracticeLength length;
    const char* id;
    int words;
    const char* label;
};

const LengthRow kLengths[] = {{PracticeLength::fifteenSec, "fifteenSec", 35, "15 s"},
                              {PracticeLength::thirtySec, "thirtySec", 70, "30 s"},
                              {PracticeLength::oneMinute, "oneMinute", 140, "1 min"},
                              {PracticeLength::twoMinutes, "twoMinutes", 280, "2 min"},
                              {PracticeLength::fiveMinutes, "fiveMinutes", 700, "5 min"}};

const LengthRow& rowOf(PracticeLength length) {
    return kLengths[static_cast<int>(length)];
}

}  // namespace

void closeErrorLibraryQuietly(const std::shared_ptr<ErrorLibrary>& library) {
    if (!library) return;
    try {
        (void)library->close().onFailed([] {});
    } catch (...) {
    }
}

QFuture<std::shared_ptr<ErrorLibrary>> openErrorLibraryGuarded(const ErrorLibraryOpener& open) {
    try {
        if (!open) throw std::runtime_error("no error library opener");
        return open();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(std::current_exception());
    }
}

QFuture<Keys> loadPersonalTrainingWordKeys(const QString& language, const ErrorLibraryOpener& open,
                                           const QString& workspaceId) {
    const std::string lang = language.toStdString();
    const std::string workspace = workspaceId.toStdString();
    return orFallback(
        openErrorLibraryGuarded(open)
            .then(QtFuture::Launch::Sync,
                  [lang, workspace](const std::shared_ptr<ErrorLibrary>& library) -> QFuture<Keys> {
                      if (!library) return QtFuture::makeReadyFuture(Keys{});
                      return library->personalTrainingWordKeys(lang, workspace)
                          .then(QtFuture::Launch::Sync, [library](QFuture<Keys> read) {
                              closeErrorLibraryQuietly(library);
                              return read.result();
                          });
                  })
            .unwrap(),
        Keys{});
}

QFuture<void> setPersonalTrainingWord(bool marked, const QString& expectedIpa, const QString& language,
                                      const ErrorLibraryOpener& open, const std::shared_ptr<Keys>& keys,
                                      const QString& token, const QString& workspaceId) {
    const std::string ipa = expectedIpa.toStdString();
    const std::string lang = language.toStdString();
    const std::string word = token.toStdString();
    const std::string workspace = workspaceId.toStdString();
    return openErrorLibraryGuarded(open)
        .then(QtFuture::Launch::Sync,
              [=](const std::shared_ptr<ErrorLibrary>& library) -> QFuture<void> {
                  if (!library) throw std::runtime_error("the error library did not open");
                  return library->setPersonalTrainingWord(marked, ipa, lang, word, workspace)
                      .then(QtFuture::Launch::Sync, [=](QFuture<void> stored) {
                          closeErrorLibraryQuietly(library);
                          stored.waitForFinished();  // a failed store reaches the caller here
                          const std::string key = aggregateMarkKey(word, ipa);
                          if (!keys) return;
                          if (marked)
                              keys->insert(key);
                          else
                              keys->erase(key);
                      });
              })
        .unwrap();
}

QString practiceLengthId(PracticeLength length) {
    return QString::fromLatin1(rowOf(length).id);
}

int practiceLengthWordCount(PracticeLength length) {
    return rowOf(length).words;
}

QString practiceLengthLabel(PracticeLength length) {
    return QString::fromLatin1(rowOf(length).label);
}

PracticeLength practiceLengthFromId(const std::optional<QString>& id) {
    if (id)
        for (const LengthRow& row : kLengths)
            if (*id == QLatin1String(row.id)) return row.length;
    return PracticeLength::thirtySec;
}

ColoredTextStyle textbookChipTextStyle(const QColor& color) {
    return {tokens::tvMonoStyle().withSize(15).withWeight(700), color};
}

}  // namespace tarvello::app
