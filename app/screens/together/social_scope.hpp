#pragma once

// Where views find the one social service: a scope placed by start-up on the window that
// holds the App's root. None when the account services did not start.

#include <QObject>

class QWidget;

namespace tarvello::app {

class SocialService;

class SocialScope final : public QObject {
  public:
    // Places (or replaces) the scope on `root`, which owns it.
    static SocialScope* install(QWidget* root, SocialService* service);
    // The service of the nearest scope at or above `widget`; null without one.
    static SocialService* maybeOf(const QWidget* widget);

    SocialService* service() const { return service_; }

  private:
    SocialScope(QWidget* root, SocialService* service);
    SocialService* service_;
};

}  // namespace tarvello::app
