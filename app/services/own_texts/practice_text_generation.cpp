#include "services/own_texts/practice_text_generation.hpp"

#include <QRegularExpression>
#include <QSet>

#include "engine/client/async.hpp"
#include "engine/coaching/llm_provider.hpp"
#include "engine/scoring/word_filter.hpp"
#include "services/own_texts/pasted_passage.hpp"
#include "services/own_texts/take_titles.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

using RE = QRegularExpression;

const QString& S() {
    return kUnicodeSpaceClass;
}

const RE& wordPattern() {
    static const RE words(QStringLiteral("[\\p{L}\\p{N}][\\p{L}\\p{N}'\u2019-]*"));
    return words;
}

int wordLimitFor(const PracticeTextGenerationRequest& request) {
    return std::min(request.targetWordCount, kGeneratedWordCap);
}

QString dropRepeatedSentences(const QString& text) {
    static const RE paragraphBreak(QStringLiteral("\\n") + S() + QStringLiteral("*\\n"));
    static const RE sentence(QStringLiteral("[^.!?。！？…]+[.!?。！？…]*"));
    static const RE noise(QStringLiteral("[\\p{P}\\p{S}") + S().mid(1, S().size() - 2) +
                          QStringLiteral("]+"));
    QSet<QString> seen;
    QStringList paragraphs;
    for (const QString& raw : text.split(paragraphBreak)) {
        const QString paragraph = collapseUnicodeSpaces(raw);
        if (paragraph.isEmpty()) continue;
        QStringList kept;
        for (auto it = sentence.globalMatch(paragraph); it.hasNext();) {
            const QString s = it.next().captured(0).trimmed();
            const QString key = s.toLower().replace(noise, QStringLiteral(" ")).trimmed();
            if (key.isEmpty() || seen.contains(key)) continue;
            seen.insert(key);
            kept.append(s);
        }
        if (!kept.isEmpty()) paragraphs.append(kept.join(QLatin1Char(' ')));
    }
    return paragraphs.join(QStringLiteral("\n\n")).trimmed();
}

QString trimToWordLimit(const QString& text, int limit) {
    if (limit <= 0) return text.trimmed();
    int n = 0;
    for (auto it = wordPattern().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (++n < limit) continue;
        if (!it.hasNext()) break;  // exactly `limit` words: the text keeps its own ending
        static const RE tail(QStringLiteral("[") + S().mid(1, S().size() - 2) +
                             QStringLiteral(",;:\u2013\u2014-]+$"));
        QString cut = text.left(m.capturedEnd());
        while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
        cut.remove(tail);
        return (cut + QLatin1Char('.')).trimmed();
    }
    return text.trimmed();
}

class ProviderPracticeTextGenerator final : public PracticeTextGenerator {
  public:
    explicit ProviderPracticeTextGenerator(channels::BinaryMessenger& messenger) : provider_(messenger) {}
    QFuture<QString> generate(const PracticeTextGenerationRequest& request) override {
        return generatePracticeTextVia(provider_, request);
    }

  private:
    AppleIntelligenceLlmProvider provider_;
};

}  // namespace

std::unique_ptr<PracticeTextGenerator> defaultPracticeTextGenerator(channels::BinaryMessenger& messenger) {
    return std::make_unique<ProviderPracticeTextGenerator>(messenger);
}

QString languageName(const QString& tag) {
    if (const auto label = languageLabelFor(tag); label && !label->isEmpty()) return *label;
    static const QList<QPair<QString, QString>> names{
        {"fr", "French"},  {"ru", "Russian"}, {"es", "Spanish"},    {"de", "German"},
        {"it", "Italian"}, {"nl", "Dutch"},   {"lt", "Lithuanian"}, {"en", "English"}};
    const QString lower = tag.toLower();
    for (const auto& [start, name] : names)
        if (lower.startsWith(start)) return name;
    return QStringLiteral("the target language");
}

QString cleanPracticeErrorHint(const QString& word) {
    static const QString edge =
        S().mid(1, S().size() - 2) +
        QStringLiteral(",.;:!?\u2026()\\[\\]{}\"\u201C\u201D\u2018\u2019\u00AB\u00BB");
    static const RE edges(QStringLiteral("^[") + edge + QStringLiteral("]+|[") + edge +
                          QStringLiteral("]+$"));
    static const RE runs(QStringLiteral("[,;:!?\u2026]{2,}"));
    QString out = collapseUnicodeSpaces(word);
    out.remove(edges);
    out.remove(runs);
    return out.trimmed();
}

QStringList displayPracticeErrorHints(const QStringList& words, const QString& tag, int limit) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& raw : words) {
        if (out.size() >= limit) break;
        const QString word = cleanPracticeErrorHint(raw);
        if (word.isEmpty() || isJunkToken(word) || isFunctionWordToken(word, tag)) continue;
        if (seen.contains(word.toLower())) continue;
        seen.insert(word.toLower());
        out.append(word);
    }
    return out;
}

QString buildPracticeTextPrompt(const PracticeTextGenerationRequest& r) {
    const QString name = languageName(r.languageCode);
    const int n = wordLimitFor(r);
    QStringList lines{
        QStringLiteral("Generate a short reading practice text."),
        QStringLiteral("Language: %1 (%2).").arg(name, r.languageCode),
        QStringLiteral("Learner level: %1.").arg(r.level),
        QStringLiteral("Target length: about %1 words (%2 read aloud).").arg(n).arg(r.durationLabel),
        QStringLiteral("Hard limit: do not exceed %1 words.").arg(n),
        QStringLiteral("Use one or more short paragraphs as needed for natural flow."),
        QStringLiteral(
            "Write simple, complete, grammatically correct sentences suitable for the learner level."),
        QStringLiteral("Use only %1. Do not translate.").arg(name),
        QStringLiteral("Write normal sentences, not a list of words."),
        QStringLiteral("Do not separate isolated words with commas."),
        QStringLiteral("Each sentence must have a subject and a verb."),
        QStringLiteral("Use everyday vocabulary and concrete situations."),
        QStringLiteral(
            "For beginner levels (A1/A2), use short present-tense sentences and very common words."),
        QStringLiteral(
            "Avoid metaphors, personification, poetic adjectives, ornate imagery, archaic literary style, "
            "footnotes, markdown, headings, and lists."),
        QStringLiteral("Do not repeat sentences, clauses, or the same template."),
        QStringLiteral("Return only the practice text."),
    };
    if (n < r.targetWordCount)
        lines.append(
            QStringLiteral("For this on-device model, generate one clean excerpt now; the app can ask for "
                           "another excerpt later."));
    const QString topic = r.topic.trimmed();
    if (!topic.isEmpty()) lines.append(QStringLiteral("Topic: %1.").arg(topic));
    if (r.useErrorHints) {
        const QStringList hints = displayPracticeErrorHints(r.errorHints, r.languageCode, 15);
        if (!hints.isEmpty()) {
            lines.append(QStringLiteral("Weave in words that naturally practice these learner slips:"));
            lines.append(hints.join(QStringLiteral(", ")));
        }
    }
    QString prompt;
    for (const QString& line : lines) prompt += line + QLatin1Char('\n');
    return prompt.trimmed();
}

QString cleanGeneratedPracticeText(const QString& text, int wordLimit) {
    static const RE openingFence(QStringLiteral("^") + S() + QStringLiteral("*```[A-Za-z]*") + S() +
                                 QStringLiteral("*"));
    static const RE closingFence(S() + QStringLiteral("*```") + S() + QStringLiteral("*$"));
    static const RE heading(
        QStringLiteral("^") + S() + QStringLiteral("*#+") + S() + QStringLiteral("+.*(?:\\r?\\n)?"),
        RE::MultilineOption);
    static const RE manyBreaks(QStringLiteral("\\n{3,}"));
    QString out = text;
    out.remove(openingFence);
    out.remove(closingFence);
    out.remove(heading);
    out = out.replace(manyBreaks, QStringLiteral("\n\n")).trimmed();
    out = dropRepeatedSentences(out);
    return trimToWordLimit(out, wordLimit);
}

QString fallbackGeneratedPracticeTitle(const PracticeTextGenerationRequest& r, const QString& passage) {
    int words = 0;
    for (auto it = wordPattern().globalMatch(passage); it.hasNext(); it.next()) ++words;
    const QString summary = summariseTake(54, passage, words / 2.5).trimmed();
    if (!summary.isEmpty() && !summary.startsWith(QLatin1String("Empty take"))) return summary;
    const QString topic = r.topic.trimmed();
    if (!topic.isEmpty()) return topic;
    return r.level + QStringLiteral(" practice text");
}

QFuture<QString> titleForGeneratedPracticeText(const PracticeTextGenerationRequest& request,
                                               const QString& passage) {
    return QtFuture::makeReadyFuture(fallbackGeneratedPracticeTitle(request, passage));
}

QFuture<QString> generatePracticeTextVia(const AppleIntelligenceLlmProvider& provider,
                                         const PracticeTextGenerationRequest& request) {
    const QString prompt = buildPracticeTextPrompt(request);
    const int limit = wordLimitFor(request);
    Completer<QString> out;
    thenOn(provider.generatePracticeText(request.languageCode,
                                         languageLabelFor(request.languageCode).value_or(QString()), prompt),
           processContext(), [out, limit](QFuture<QString> done) {
               if (auto failure = failureOf(done)) {
                   try {
                       std::rethrow_exception(failure);
                   } catch (const LlmGenerationException& e) {
                       return out.fail(PracticeTextGenerationException(e.what()));
                   } catch (...) {
                       return out.fail(failure);
                   }
               }
               const QString cleaned = cleanGeneratedPracticeText(done.result(), limit);
               if (cleaned.isEmpty())
                   return out.fail(PracticeTextGenerationException(
                       "The on-device model returned an empty passage. Try again with a shorter request."));
               out.complete(cleaned);
           });
    return out.future();
}

}  // namespace tarvello::app
