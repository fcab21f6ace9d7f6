#pragma once

// Reading aids of practice texts: pinyin with tone marks above Chinese characters and kana
// readings (furigana) above Japanese kanji, as tokens per word, and the scope that hands a
// text's tokens to the views below it. Providers are stateless and read the shared data
// without waiting; everything runs on the UI thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "data/prosody/japanese/japanese_readings.hpp"
#include "data/text_keys.hpp"
#include "tone/mandarin_lexicon.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

struct ReadingAidToken {
    QString text;                                        // as it stands in the word
    QString reading;                                     // empty: plain text
    bool sandhi = false;                                 // the tone shown differs from the dictionary tone
    std::function<QString(const InterfaceTexts&)> note;  // the explanation of a flagged token

    // "ReadingAidToken(你 → ní *)", "—" for no reading.
    QString toString() const;
    bool operator==(const ReadingAidToken& other) const {
        return text == other.text && reading == other.reading && sandhi == other.sandhi;
    }
};

using ReadingAidTokens = QList<ReadingAidToken>;

class ReadingAidProvider {
  public:
    virtual ~ReadingAidProvider() = default;
    virtual QString id() const = 0;
    virtual QString label(const InterfaceTexts& texts) const = 0;
    virtual bool supportsLanguage(const QString& languageCode) const = 0;
    // One token list per word, aligned by index.
    virtual QList<ReadingAidTokens> tokenizeWords(const QStringList& words) const = 0;
    virtual ReadingAidTokens segment(const QString& text) const = 0;
};

class MandarinPinyinReadingAid final : public ReadingAidProvider {
  public:
    using LexiconSource = std::function<std::shared_ptr<const MandarinLexicon>()>;
    // Reads `PinyinLexicon::value()` unless given another source.
    explicit MandarinPinyinReadingAid(LexiconSource lexicon = {});

    QString id() const override { return QStringLiteral("mandarin.pinyin"); }
    QString label(const InterfaceTexts& texts) const override;
    bool supportsLanguage(const QString& languageCode) const override;
    QList<ReadingAidTokens> tokenizeWords(const QStringList& words) const override;
    ReadingAidTokens segment(const QString& text) const override;

  private:
    LexiconSource lexicon_;
};

class JapaneseFuriganaReadingAid final : public ReadingAidProvider {
  public:
    using ReadingsSource = std::function<std::shared_ptr<const JapaneseReadingMap>()>;
    // Reads `JapaneseReadings::value()` unless given another source.
    explicit JapaneseFuriganaReadingAid(ReadingsSource readings = {});

    QString id() const override { return QStringLiteral("japanese.furigana"); }
    QString label(const InterfaceTexts& texts) const override;
    bool supportsLanguage(const QString& languageCode) const override;
    QList<ReadingAidTokens> tokenizeWords(const QStringList& words) const override;
    ReadingAidTokens segment(const QString& text) const override;

  private:
    ReadingsSource readings_;
};

class ReadingAid {
  public:
    // Mandarin pinyin first, then Japanese furigana; none for a missing or blank code.
    static const ReadingAidProvider* providerFor(const std::optional<QString>& languageCode);
    static bool isSupported(const QString& languageCode);
    // Starts loading the data the provider of the language reads.
    static void ensureLoadedFor(const QString& languageCode);
};

// The token lists of a text's words under its language's reading aid; empty when the
// language has none or the aid is switched off. Starts the data loads and tokenizes
// again when the Mandarin lexicon arrives.
class ReadingAidScope {
  public:
    ReadingAidScope();
    ReadingAidScope(const ReadingAidScope&) = delete;
    ReadingAidScope& operator=(const ReadingAidScope&) = delete;

    void setLanguage(const QString& languageCode);
    void setWords(const QStringList& words);
    void setEnabled(bool enabled);  // the setting "settings.readingAidEnabled"

    const QList<ReadingAidTokens>& tokens() const { return tokens_.value(); }
    // Called with the new token lists whenever they change.
    [[nodiscard]] Subscription listen(Notifier<QList<ReadingAidTokens>>::Listener listener) {
        return tokens_.listen(std::move(listener));
    }

  private:
    void rebuild();

    QString language_;
    QStringList words_;
    bool enabled_ = true;
    Notifier<QList<ReadingAidTokens>> tokens_;
    Subscription lexicon_;
};

}  // namespace tarvello::app
