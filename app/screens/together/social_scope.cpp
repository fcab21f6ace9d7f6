/*
 * Makes a service reachable through the widget tree: install hangs a named QObject on a root
 * widget, and maybeOf climbs from a widget through its parents until one has that object as a
 * direct child.
 */
#include "screens/together/social_scope.hpp"

#include <QWidget>

namespace tarvello::app {

namespace {
const char* const kName = "tv-social-scope";

SocialScope* scopeOn(const QWidget* w) {
    return dynamic_cast<SocialScope*>(
        w->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
}
}  // namespace

SocialScope::SocialScope(QWidget* root, SocialService* service) : QObject(root), service_(service) {
    setObjectName(QString::fromLatin1(kName));
}

SocialScope* SocialScope::install(QWidget* root, SocialService* service) {
    if (auto* existing = scopeOn(root)) {
        // A second install swaps the pointer, so one scope stays per root.
        existing->service_ = service;
        return existing;
    }
    return new SocialScope(root, service);
}

SocialService* SocialScope::maybeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scope = scopeOn(w)) return scope->service_;
    return nullptr;
}

}  // namespace tarvello::app
