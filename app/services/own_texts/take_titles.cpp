#include "services/own_texts/take_titles.hpp"

#include <QRegularExpression>

#include <cmath>

#include "data/language_registry.hpp"
#include "engine/client/async.hpp"
#include "engine/coaching/llm_provider.hpp"
#include "services/own_texts/pasted_passage.hpp"
#include "services/own_texts/practice_excerpt.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

constexpr int kTitleMax = 60;

QString emptyLabel(double seconds) {
    if (seconds > 0.5) return QStringLiteral("Empty take \u00B7 %1s").arg(std::lround(seconds));
    return QStringLiteral("Empty take");
}

QString finaliseTitle(const QString& title, int max) {
    static const QRegularExpression trailing(QStringLiteral("[.!?]+$"));
    QString t = collapseUnicodeSpaces(title);
    t = t.remove(trailing).trimmed();
    if (t.isEmpty() || t.size() <= max) return t;
    const qsizetype space = t.left(max).lastIndexOf(QLatin1Char(' '));
    // A cut at the width never splits a surrogate pair, so the title stays valid text.
    const QString cut = space >= 31 ? t.left(space) : leftWithoutSplittingPairs(t, max);
    return cut + QChar(0x2026);
}

bool looksEnglish(const QString& text) {
    static const QRegularExpression words(QStringLiteral("\\b(the|and|with|for|from|about|small|short|brown|"
                                                         "farm|this|that|they|their|your|our|are|is)\\b"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    int n = 0;
    for (auto it = words.globalMatch(text.toLower()); it.hasNext() && n < 2; it.next()) ++n;
    return n >= 2;
}

bool looksFrench(const QString& text) {
    static const QRegularExpression letters(QStringLiteral("[àâçéèêëîïôùûüÿœæ]"));
    static const QRegularExpression words(
        QStringLiteral(
            "\\b(il|elle|nous|vous|ils|elles|des|les|une|s'agit|avec|pour|dans|ayant|leur|leurs|qui|que)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString lower = text.toLower();
    return lower.contains(letters) || lower.contains(words);
}

}  // namespace

bool titleLanguageLooksCompatible(const std::optional<QString>& tag, const QString& candidate,
                                  const QString& source) {
    if (!tag || tag->isEmpty()) return true;
    const QString lower = tag->toLower();
    if (lower.startsWith(QLatin1String("ru"))) {
        static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
        return !source.contains(cyrillic) || candidate.contains(cyrillic);
    }
    if (lower.startsWith(QLatin1String("fr"))) return !looksFrench(source) || !looksEnglish(candidate);
    return true;
}

QString summariseTake(int maxLength, const QString& text, double seconds) {
    static const QRegularExpression breaks(QStringLiteral("(?<=[.!?])") + kUnicodeSpaceClass +
                                           QStringLiteral("+|\u2014+"));
    const QString whole = collapseUnicodeSpaces(text);
    if (whole.isEmpty()) return emptyLabel(seconds);
    QStringList pieces;
    for (const QString& p : whole.split(breaks)) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) pieces.append(t);
    }
    QString chosen = whole;
    if (!pieces.isEmpty()) {
        const QStringList first = pieces.mid(0, 3);
        const auto longEnough =
            std::find_if(first.cbegin(), first.cend(), [](const QString& p) { return p.size() > 19; });
        if (longEnough != first.cend()) {
            chosen = *longEnough;
        } else {
            chosen = first.first();
            for (const QString& p : first)
                if (p.size() > chosen.size()) chosen = p;
        }
    }
    return finaliseTitle(chosen, maxLength);
}

std::optional<QString> languageLabelFor(const std::optional<QString>& tag) {
    if (!tag || !LanguageRegistry::isLoaded()) return std::nullopt;
    const auto entry = LanguageRegistry::instance().lookup(*tag);
    if (!entry) return std::nullopt;
    static const QRegularExpression parenthesised(kUnicodeSpaceClass + QStringLiteral("*\\(.*\\)") +
                                                  kUnicodeSpaceClass + QStringLiteral("*$"));
    const QString label = QString(entry->displayName).remove(parenthesised).trimmed();
    return label.isEmpty() ? std::nullopt : std::optional(label);
}

TitleInvoker defaultTitleInvoker(channels::BinaryMessenger& messenger) {
    return [&messenger](const QString& text, int maxLength, const std::optional<QString>& tag) {
        return AppleIntelligenceLlmProvider(messenger).summariseTitle(
            maxLength, tag.value_or(QString()), languageLabelFor(tag).value_or(QString()), text);
    };
}

QFuture<QString> summariseTakeWithLlm(const std::optional<QString>& tag, const QString& text, double seconds,
                                      const TitleInvoker& invoker) {
    const QString whole = collapseUnicodeSpaces(text);
    if (whole.isEmpty()) return QtFuture::makeReadyFuture(emptyLabel(seconds));
    const QString fallback = summariseTake(kTitleMax, whole, seconds);
    if (!invoker) return QtFuture::makeReadyFuture(fallback);
    QFuture<std::optional<QString>> asked;
    try {
        asked = invoker(whole, kTitleMax, tag);
    } catch (...) {
        return QtFuture::makeReadyFuture(fallback);
    }
    Completer<QString> out;
    thenOn(asked, processContext(), [out, fallback, tag, whole](QFuture<std::optional<QString>> done) {
        if (failureOf(done)) return out.complete(fallback);
        const auto answer = done.result();
        if (!answer) return out.complete(fallback);
        const QString title = finaliseTitle(*answer, kTitleMax);
        if (title.isEmpty() || !titleLanguageLooksCompatible(tag, title, whole))
            return out.complete(fallback);
        out.complete(title);
    });
    return out.future();
}

}  // namespace tarvello::app
