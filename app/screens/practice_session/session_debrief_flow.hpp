#pragma once
// The debrief at the end of a practice session: a short run of full-page cards (how it went,
// the breakdown, the reward, the sitting or streak, the daily goal or the closing word),
// stepped through with one primary button and ending in one or two closing actions.
// `showSessionDebrief` pushes it and answers the chosen action; `performDebriefAction`
// carries that action out on the session page.

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "l10n/app_localizations.hpp"
#include "screens/home/nav_items.hpp"
#include "services/rewards/session_debrief.hpp"
#include "widgets/mascot/mascot_figure.hpp"

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QVBoxLayout;

namespace tarvello::app {

class DebriefConfetti;
class DebriefGraphicView;
class Mascot;
class TvButton;

// "Done", "Review takes", "Try again", "Check microphone".
QString debriefActionLabel(const AppLocalizations& t, DebriefAction action);
// The tile's upper-cased label: "Mastery", "Average", "Best take", "Speaking", ...
QString debriefStatLabel(const AppLocalizations& t, DebriefStatKind kind);
// The mood of the page's companion; none on the verdict and the breakdown.
std::optional<MascotMood> debriefCompanionMood(const DebriefScreen& screen);
// The closing page's reading persona by the page's seed.
const MascotCharacter& debriefClosePersona(std::int64_t seed);
// The confetti pieces a page throws when motion is allowed (0: none).
int debriefConfettiCount(const DebriefScreen& screen);

class DebriefStatTile final : public QWidget {
  public:
    explicit DebriefStatTile(const DebriefStat& stat, QWidget* parent = nullptr);
};

// One thin bar per page; those up to the current one lit in the brand green.
class DebriefProgressSegments final : public QWidget {
  public:
    DebriefProgressSegments(int count, int index, QWidget* parent = nullptr);
    void setIndex(int index);
    int index() const { return index_; }
    QSize sizeHint() const override { return {200, 6}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int count_, index_;
    double blend_ = 1;  // of the newly lit bar
    QPointer<QVariantAnimation> animation_;
};

class DebriefPage final : public QWidget {
  public:
    static constexpr int kEntranceMs = 1100;
    DebriefPage(DebriefScreen screen, const SessionDebriefFacts& facts, bool focusLayout,
                QWidget* parent = nullptr);

    const DebriefScreen& screen() const { return screen_; }
    double progress() const { return progress_; }
    // Draws every graphic at `t` (the entrance drives it).
    void setProgress(double t);
    // The page graphic (none on the pages with the large companion), the confetti, the companion.
    DebriefGraphicView* graphic() const { return graphic_; }
    DebriefConfetti* confetti() const { return confetti_; }
    Mascot* companion() const { return companion_; }

  protected:
    void showEvent(QShowEvent*) override;

  private:
    DebriefScreen screen_;
    QWidget* hero_ = nullptr;
    DebriefGraphicView* graphic_ = nullptr;
    DebriefGraphicView* sittingTrack_ = nullptr;
    DebriefConfetti* confetti_ = nullptr;
    Mascot* companion_ = nullptr;
    QGraphicsOpacityEffect* companionFade_ = nullptr;
    double progress_ = 0;
    bool started_ = false;
};

class SessionDebriefFlow final : public QWidget {
  public:
    static constexpr int kCrossFadeMs = 260;
    SessionDebriefFlow(SessionDebriefFacts facts, std::vector<DebriefScreen> pages,
                       std::function<void(DebriefAction)> onAction, QWidget* parent = nullptr);

    int index() const { return index_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    bool finished() const { return finished_; }
    DebriefPage* currentPage() const { return page_; }
    void setOnAction(std::function<void(DebriefAction)> onAction) { onAction_ = std::move(onAction); }

    // The primary button: the next page, or on the last page its primary action.
    void advance();
    void finish(DebriefAction action);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void showPage(bool animate);
    bool focusLayout() const;

    SessionDebriefFacts facts_;
    std::vector<DebriefScreen> pages_;
    std::function<void(DebriefAction)> onAction_;
    int index_ = 0;
    bool finished_ = false;
    DebriefProgressSegments* segments_ = nullptr;
    QVBoxLayout* pageSlot_ = nullptr;
    DebriefPage* page_ = nullptr;
    bool pageFocusLayout_ = false;  // the layout the current page was built for
    TvButton* close_ = nullptr;
    TvButton* primary_ = nullptr;
    TvButton* secondary_ = nullptr;
};

// Pushes the flow of `facts` under `item` on the navigator of `context`; none when the page
// was closed some other way.
QFuture<std::optional<DebriefAction>> showSessionDebrief(QWidget* context, const SessionDebriefFacts& facts,
                                                         NavItem item = NavItem::drills);
// done and try again close the session page; review stays; check microphone opens the audio
// settings once leaving is allowed.
QFuture<void> performDebriefAction(QWidget* sessionPage, DebriefAction action);

}  // namespace tarvello::app
