#pragma once

// A widget that asks for the catalogue where no localisation scope is above it is a fault of
// the code that built it. The lookup (`AppLocalizations::of`) reports it here and answers
// with the catalogue the root view published (English only before there is one), so the
// learner sees a screen in their language rather than the end of the program. The default
// reporter writes a warning; the App's start-up routes it into the capture log. Reports may
// come from any thread.

#include <QString>

#include <functional>

class QWidget;

namespace tarvello::app {

using ScopeFaultReporter = std::function<void(const QString& scope, const QString& widget)>;
// Installs `reporter` (none: the warning) and returns the previous one.
ScopeFaultReporter setScopeFaultReporter(ScopeFaultReporter reporter);
// Tells the reporter that `widget` found no scope of kind `scope` ("localization").
void reportScopeFault(const QString& scope, const QWidget* widget);

}  // namespace tarvello::app
