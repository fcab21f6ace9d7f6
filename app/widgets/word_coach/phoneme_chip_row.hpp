#pragma once

// A word's sounds as one row of scored chips: the expected sound large, its score under it and,
// optionally, what was heard instead; a tap selects a chip (and plays its sound where one can be
// played), a small play button may sit under it, and a help button can explain the cards. When the
// chips do not fit, the row scrolls with a permanent scrollbar and a cue at its right edge. The
// row keeps no selection: its caller passes one in and hears about taps.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

#include "engine/scoring/feedback_profile.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "util/core/clock.hpp"
#include "widgets/word_coach/phoneme_chip_rules.hpp"
#include "widgets/word_coach/word_coach_phoneme_presentation.hpp"

namespace tarvello::app {

class HearItIconButton;

// The parameters every view that shows a word's sounds passes on under the same names.
struct PhonemeViewLanguage {
    QString nativeLanguage;  // empty: none
    QString languageCode;    // base code of the target language ("fr")
    QString languageTag;     // full tag ("fr-FR"); empty: languageCode
    QString displayLanguage() const { return languageTag.isEmpty() ? languageCode : languageTag; }
};

// One chip. Painted; the frame's width, outline and colour ease over 140 ms on the given clock.
class PhonemeChip final : public QWidget {
  public:
    struct Config {
        WordCoachPhoneme phoneme;
        bool selected = false;
        std::function<void()> onTap;
        std::function<void()> onPlay;  // none: no play button
        bool showSounds = true;
        bool useTranscript = false;
        PhonemeViewLanguage language;
        FeedbackDisplayProfile profile;
        bool compact = false;
        bool playInCompact = false;
        double width = 84;
        Clock* clock = nullptr;  // the system clock when none
    };
    PhonemeChip(Config config, int index, QWidget* parent = nullptr);
    ~PhonemeChip() override;
    void setConfig(Config config);
    const Config& config() const { return config_; }

    bool dense() const { return phonemeChipIsDense(config_.width, config_.compact); }
    QString mainLabel() const;
    std::optional<int> score() const { return presentation_.displayScore; }
    // "→ " and the heard sign; empty without the heard line.
    QString heardLine() const;
    QString heardTooltip() const;
    HearItIconButton* playButton() const { return play_; }
    // The outline width as painted now (1 … 2.5 while easing).
    double shownOutline() const { return outline_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

  private:
    void rebuild(bool animate);
    void step();
    QRectF tapArea() const;
    QRectF heardRect() const;
    int tapHeight() const;
    Config config_;
    WordCoachPhonemePresentation presentation_;
    HearItIconButton* play_ = nullptr;
    // The eased frame: from → to over 140 ms.
    double outline_ = 1, outlineFrom_ = 1, outlineTo_ = 1;
    std::int64_t easeStart_ = 0;
    Subscription tick_;
};

// The row's scroll view: a scrollbar always shown and an end cue while there is more to the right.
class OverflowAwarePhonemeScroller final : public QScrollArea {
  public:
    explicit OverflowAwarePhonemeScroller(QWidget* parent = nullptr);
    void setOverflows(bool overflows);
    bool overflows() const { return overflows_; }
    bool showEndCue() const { return showEndCue_; }
    QWidget* endCue() const { return cue_; }
    void _syncEndCue();

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void placeCue();
    bool overflows_ = false;
    bool showEndCue_ = true;
    QWidget* cue_;
};

// The info button that explains the sound cards in a small dialog.
class SoundCardsHelpButton final : public QAbstractButton {
  public:
    SoundCardsHelpButton(bool helpMentionsDetailCard, bool compact, QWidget* parent = nullptr);
    // The open dialog, or none.
    QWidget* dialog() const { return dialog_; }
    void openHelp();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool mentionsDetailCard_;
    bool compact_;
    QPointer<QWidget> dialog_;
};

class PhonemeChipRow final : public QWidget {
  public:
    struct Config {
        QList<WordCoachPhoneme> phonemes;
        int selectedIndex = -1;
        std::function<void(int)> onSelect;
        std::function<void(int)> onPlayPhoneme;   // none: no sound to play
        std::function<bool(int)> canPlayPhoneme;  // none: every index can
        bool playInCompact = false;
        bool showSounds = true;
        bool useTranscript = false;
        bool showHelp = false;
        bool helpMentionsDetailCard = false;
        QList<QWidget*> utilityActions;  // the row takes them
        bool compact = false;
        PhonemeViewLanguage language;
        FeedbackDisplayProfile profile;
        Clock* clock = nullptr;
    };

    explicit PhonemeChipRow(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    PhonemeChip* chip(int index) const;
    OverflowAwarePhonemeScroller* scroller() const { return scroller_; }
    PhonemeChipLayout chipLayout() const { return layout_; }
    // The tap rule: select, then play where the sound can be played.
    void tapChip(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    bool canPlay(int index) const;
    void build();
    void relayout();
    PhonemeChip::Config chipConfig(int index) const;
    Config config_;
    PhonemeChipLayout layout_;
    QWidget* empty_ = nullptr;
    OverflowAwarePhonemeScroller* scroller_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* utility_ = nullptr;
    QList<PhonemeChip*> chips_;
};

}  // namespace tarvello::app
