#pragma once
// Leaving a practice page. `SessionLeaveGuard` is the process-wide register of the practice
// pages on screen, newest last, which the shell asks before it navigates away; a page with
// unsaved work asks the learner first. `requestLeavePracticeSession` is the one way a practice
// page leaves by itself. UI thread only.

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello::app {

class SessionLeaveGuard {
  public:
    struct Registration {
        std::function<bool()> warnsOnLeave;
        std::function<QFuture<bool>()> confirm;  // true: the learner agreed to leave
        std::function<void()> onLeave;
    };
    using Handle = std::shared_ptr<Registration>;

    static Handle registerSession(std::function<bool()> warnsOnLeave, std::function<QFuture<bool>()> confirm,
                                  std::function<void()> onLeave = {});
    static void unregisterSession(const Handle& registration);
    // True when the caller may navigate away, once every session's leave callback has run
    // (newest first); false when the learner chose to stay, and then nothing has run. The newest
    // session that warns asks; the ones under it are not asked again.
    static QFuture<bool> requestLeave();
    static std::size_t registeredCount();

  private:
    static std::vector<Handle>& stack();
};

// "Leave this session?" over the window of `context`, with `body` or the default line under
// it; true only when "Leave" was pressed.
QFuture<bool> confirmLeavePracticeSession(QWidget* context,
                                          const std::optional<QString>& body = std::nullopt);

struct PracticeLeaveRequest {
    bool warn = false;
    std::optional<QString> body;
    std::function<void()> onLeave;
    // Off when leaving has already moved the session on (its debrief closes the page).
    bool popPage = true;
};
// Asks when `warn`, then runs `onLeave` and pops the page of `context` off its navigator.
// Answers whether the page was left.
QFuture<bool> requestLeavePracticeSession(QWidget* context, PracticeLeaveRequest request);

}  // namespace tarvello::app
