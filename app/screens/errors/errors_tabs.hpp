#pragma once
// The four bodies of the words-and-errors review: the learner's error words (search, only My
// words, wide table or compact rows), the shipped common words, the error sounds by family and
// the grammar patterns. Each draws what the screen hands it and reports taps back.

#include <QDateTime>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "screens/errors/errors_state.hpp"

class QScrollArea;
class QVBoxLayout;

namespace tarvello::app {

class TvSearchField;

// A widget that runs its tap on a left click anywhere in it, or on Return or Space.
class ErrorsTapArea : public QWidget {
  public:
    ErrorsTapArea(std::function<void()> onTap, QWidget* parent);

  protected:
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    std::function<void()> onTap_;
};

// A small rounded label: text in the foreground colour over its tint and border.
class ErrorsPill final : public QWidget {
  public:
    struct Config {
        QString text;
        QRgb foreground = 0xFF000000;
        QRgb fill = 0x00000000;
        QRgb border = 0x00000000;
        bool mono = true;
        bool bold = false;
        QString key;
    };
    explicit ErrorsPill(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QFont font() const;
    Config config_;
};

// The five-day bars of a word, today last in green.
class ErrorsSpark final : public QWidget {
  public:
    explicit ErrorsSpark(std::vector<std::int64_t> dailyCounts, QWidget* parent = nullptr);
    const QList<int>& barHeights() const { return heights_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QList<int> heights_;
};

// The target pronunciation with the phonemes the learner slipped on in the error tone.
class TargetIpaLine final : public QWidget {
  public:
    TargetIpaLine(const WordAggregate& word, const QString& languageCode, QWidget* parent = nullptr);
    // What the line reads ("/t a m/", "—").
    QString text() const;
    const QList<TargetIpaToken>& tokens() const { return tokens_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString plain_;
    QList<TargetIpaToken> tokens_;
};

class WordsTab final : public QWidget {
  public:
    struct Config {
        std::vector<WordAggregate> words;
        std::function<void(const WordAggregate&)> onPractise;
        std::set<std::string> practisedKeys;
        std::shared_ptr<const std::set<std::string>> personalKeys;
        bool onlyMyWords = false;
        std::function<void(bool)> onOnlyMyWordsChanged;
        // Completes when stored; a failure turns the toggle back.
        std::function<QFuture<void>(const WordAggregate&, bool add)> onSetMyWord;
        bool showLastSeen = true;
        QString languageCode = QStringLiteral("en");
        std::function<QDateTime()> now;  // none: the system clock
    };
    static constexpr int kWideFrom = 760;

    explicit WordsTab(Config config, QWidget* parent = nullptr);
    void setShowLastSeen(bool show);
    void setSearch(const QString& text);
    const QString& search() const { return search_; }
    bool isWide() const { return wide_; }
    // The tokens of the rows made so far (a screenful at a time), in order.
    QStringList shownTokens() const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void rebuildRows();
    void appendRows();
    QWidget* buildRow(const WordAggregate& word, QWidget* parent);
    static constexpr std::size_t kPage = 14;
    QWidget* buildHeader(QWidget* parent);

    Config config_;
    QString search_;
    bool wide_ = true;
    TvSearchField* field_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<WordAggregate> filtered_;
    QStringList shown_;
};

class CommonWordsTab final : public QWidget {
  public:
    struct Config {
        QList<CommonVocabularyWord> words;
        QString nativeLanguage = QStringLiteral("en");
        QString targetLanguage;
        std::function<void(const CommonVocabularyWord&)> onPractise;
        std::function<void()> onTrain;
    };
    static constexpr int kSideBySideFrom = 560;
    static constexpr int kRankPillFrom = 520;

    explicit CommonWordsTab(Config config, QWidget* parent = nullptr);
    void setSearch(const QString& text);
    // The rows made so far (a page at a time), in order.
    QStringList shownWords() const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void rebuildRows();
    void appendRows();
    void placeSearchRow();
    static constexpr qsizetype kPage = 120;

    Config config_;
    QString search_;
    QWidget* searchRow_ = nullptr;
    TvSearchField* field_ = nullptr;
    QWidget* train_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    bool sideBySide_ = true;
    bool rankPills_ = true;
    QList<CommonVocabularyWord> filtered_;
    QStringList shown_;
};

class SoundsTab final : public QWidget {
  public:
    struct Config {
        PhonemeFamilyMap byFamily;
        std::function<void(const QString& phoneme)> onOpenSound;
        std::function<QDateTime()> now;  // none: the system clock
    };
    explicit SoundsTab(Config config, QWidget* parent = nullptr);
    // The families shown, in order.
    QList<PhonemeFamily> shownFamilies() const { return families_; }

  private:
    Config config_;
    QList<PhonemeFamily> families_;
};

// The cards of one family, laid out in columns by the width given to it.
class SoundCardGrid final : public QWidget {
  public:
    explicit SoundCardGrid(QWidget* parent = nullptr);
    void addCard(QWidget* card);
    int columns() const { return columns_; }
    int cardWidth() const { return cardWidth_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    int place(int width, bool apply) const;
    QList<QWidget*> cards_;
    mutable int columns_ = 1;
    mutable int cardWidth_ = 0;
};

class GrammarTab final : public QWidget {
  public:
    struct Config {
        std::vector<GrammarPattern> patterns;
        std::function<QDateTime()> now;  // none: the system clock
    };
    explicit GrammarTab(Config config, QWidget* parent = nullptr);

  private:
    Config config_;
};

}  // namespace tarvello::app
