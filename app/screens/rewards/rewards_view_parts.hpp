#pragma once

// Small parts the rewards views share: a painted icon, a text with its key, and the opening
// of a learner library that turns a missing opener or account into a failed future.

#include "screens/rewards/rewards_env.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

#include <QFuture>
#include <QWidget>

#include <memory>
#include <optional>

namespace tarvello::app {

class ErrorLibrary;

// An icon of `size` in `color` (the muted on-surface colour when none); taps pass through.
class RewardsIcon final : public QWidget {
  public:
    RewardsIcon(TvIcon icon, int size, std::optional<QRgb> color, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    TvIcon icon_;
    std::optional<QRgb> color_;
};

// Takes the old content out of `layout` once the current event is over (a rebuild may start
// from a tap inside it) and forgets it.
void retireRewardsContent(class QLayout* layout, QWidget*& content);

// A text that takes the width it is given, named by its text and keyed when `key` is set.
TvText* rewardsText(const QString& text, const tokens::TvTextStyle& style, ColorRole color = {},
                    const QString& key = {}, bool wrap = false);

// A fresh library of the env's account; a failed future without an opener or an account.
QFuture<std::shared_ptr<ErrorLibrary>> openRewardsLibrary(const RewardsEnv& env);
// Closes a library that is open (none: nothing), nobody waiting.
void closeRewardsLibrary(const std::shared_ptr<ErrorLibrary>& library);

}  // namespace tarvello::app
