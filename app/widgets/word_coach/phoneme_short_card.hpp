#pragma once

// The short card under a selected phoneme chip: what the sound is, what was heard instead, how
// to make it, its marks, its native-language approximation and minimal pairs, with a pointer aimed
// at the chip and the reference sound to hear. Narrow under 560 of width, wide from there.
// Also the view that joins the chip row and this card, selected first on the first flagged sound.

#include <QWidget>

#include <functional>
#include <optional>

#include "data/phoneme_sound_cards.hpp"
#include "widgets/word_coach/phoneme_chip_row.hpp"

class QVBoxLayout;

namespace tarvello::app {

class PhonemeShortCard final : public QWidget {
  public:
    struct Config {
        WordCoachPhoneme phoneme;
        double anchorAlignment = 0;  // -1 … 1
        PhonemeViewLanguage language;
        bool showSounds = true;
        bool useTranscript = false;
        FeedbackDisplayProfile profile;
        std::function<void()> onHear;  // none: the hear button is disabled
        std::function<void()> onClose;
    };

    explicit PhonemeShortCard(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }
    bool wide() const { return wide_; }
    // The pointer's apex, in the card's coordinates.
    double pointerX() const;
    // The texts of the teaching sections in order, for tests and accessibility.
    QStringList sectionTexts() const;
    // The native-language label of a card ("English (rough)", "French", ...), localised.
    QString _localizedL1Label(const PhonemeSoundCard& card) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void build();
    QWidget* buildContent(bool wide);
    Config config_;
    bool wide_ = false;
    bool built_ = false;
    QWidget* surface_ = nullptr;
    QRgb strong_ = 0, soft_ = 0;
};

class PhonemeChipsWithDetail final : public QWidget {
  public:
    struct Config {
        QList<WordCoachPhoneme> phonemes;
        PhonemeViewLanguage language;
        FeedbackDisplayProfile profile;
        bool showSounds = true, useTranscript = false, compact = false, playInCompact = false,
             showHelp = false, helpMentionsDetailCard = false;
        std::function<QList<QWidget*>()> utilityActions;  // a fresh set each time the row is built
        std::function<void(int)> onPlayPhoneme;
        std::function<bool(int)> canPlayPhoneme;
        bool startCollapsed = false;
        std::function<std::optional<WordCoachPhoneme>(int)> learnerPhonemeAt;
        std::optional<int> selectedIndex;  // given: the caller owns the selection
        std::function<void(int)> onSelectedChanged;
        Clock* clock = nullptr;
        // Placed 12 to the right of the chip row (the result card's side score); made once.
        std::function<QWidget*(QWidget* parent)> rowTrailing;
        // Lays the chip row out with what goes beside or under it and answers the whole line;
        // made once, before rowTrailing is looked at.
        std::function<QWidget*(QWidget* parent, PhonemeChipRow* row)> rowBuilder;
    };
    explicit PhonemeChipsWithDetail(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    int selected() const;
    void _select(int index);
    PhonemeChipRow* row() const { return row_; }
    PhonemeShortCard* card() const { return card_; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void sync();
    std::function<void()> hearAction(int selected) const;
    Config config_;
    std::optional<int> uncontrolled_;
    QVBoxLayout* column_;
    PhonemeChipRow* row_ = nullptr;
    PhonemeShortCard* card_ = nullptr;
};

}  // namespace tarvello::app
