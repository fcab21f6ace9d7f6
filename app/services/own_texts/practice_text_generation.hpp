#pragma once
// A new reading text from the on-device language model: the prompt, the cleaning of the
// answer into a plain passage of at most 220 words, hints from the learner's slips, a title.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

class AppleIntelligenceLlmProvider;

inline constexpr int kGeneratedWordCap = 220;

struct PracticeTextGenerationRequest {
    QString languageCode;
    QString level;  // the learner's practice level ("A2")
    // Of the chosen practice length: its target word count and spoken-duration label ("1 min").
    int targetWordCount = 70;
    QString durationLabel = QStringLiteral("30 s");
    bool useErrorHints = false;
    QString topic;
    QStringList errorHints;  // words the learner often gets wrong
};

// The message is shown to the learner unchanged.
class PracticeTextGenerationException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

class PracticeTextGenerator {
  public:
    virtual ~PracticeTextGenerator() = default;
    virtual QFuture<QString> generate(const PracticeTextGenerationRequest& request) = 0;
};

// Over the host's on-device model (engine channel "generatePracticeText", 75 s).
std::unique_ptr<PracticeTextGenerator> defaultPracticeTextGenerator(channels::BinaryMessenger& messenger);
// The generator's body over a given provider.
QFuture<QString> generatePracticeTextVia(const AppleIntelligenceLlmProvider& provider,
                                         const PracticeTextGenerationRequest& request);

QString buildPracticeTextPrompt(const PracticeTextGenerationRequest& request);
QString cleanGeneratedPracticeText(const QString& text, int wordLimit);
QFuture<QString> titleForGeneratedPracticeText(const PracticeTextGenerationRequest& request,
                                               const QString& passage);
QString fallbackGeneratedPracticeTitle(const PracticeTextGenerationRequest& request, const QString& passage);
// The registry's name of the language, else a fixed English name, else "the target language".
QString languageName(const QString& languageTag);
QStringList displayPracticeErrorHints(const QStringList& words, const QString& languageTag, int limit = 8);
QString cleanPracticeErrorHint(const QString& word);

}  // namespace tarvello::app
