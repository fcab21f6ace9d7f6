#pragma once

// A sheet laid over a window belongs to the widget that opened it: it is dismissed when that
// widget goes (deleted, or hidden because the layout it sat in went, as a resize or a route
// does) and on Escape. The callbacks a sheet's rows hold reach the opener's screen, so no row
// may be tapped once the opener is gone.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarvello::app {

class OverlayTether final : public QObject {
  public:
    // Owned by `overlay`; `dismiss` runs at most once.
    OverlayTether(QWidget* overlay, QWidget* opener, std::function<void()> dismiss);
    // Whether the opener is still there (a row's callback checks before it reaches it).
    bool openerAlive() const { return !opener_.isNull(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static constexpr const char* kTetheredProperty = "tvTetheredOverlay";
    // No sheet opened later lies over this one.
    bool topmost() const;
    void fire();
    QWidget* overlay_;
    QPointer<QWidget> opener_;
    std::function<void()> dismiss_;
};

}  // namespace tarvello::app
