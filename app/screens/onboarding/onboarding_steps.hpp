#pragma once

// The onboarding step screens and the choices they write.

#include "screens/onboarding/onboarding_flow.hpp"

#include <QFuture>
#include <QPointer>

namespace tarvello::app {

// The screen of `step`.
QWidget* buildOnboardingStep(QWidget* parent, OnboardingStep step, const StepContext& context);

// Choosing a practice language on the set-up step: asks the enhanced-voice question, then
// (while `shown` still exists) stores the language as chosen and the reading voice the
// answer implies.
QFuture<void> choosePracticeLanguage(SettingsStore& store, OnboardingEnvPtr env, const QString& code,
                                     QPointer<QObject> shown);

// The thirteen interface languages in the order the set-up step lists them.
const QStringList& onboardingUiLanguageOrder();
QString onboardingUiLanguageName(const AppLocalizations& texts, const QString& code);

// The step screens built elsewhere.
QWidget* buildListenStep(QWidget* parent, const StepContext& context, bool correction);
QWidget* buildMicStep(QWidget* parent, const StepContext& context);
QWidget* buildPracticePreviewGallery(QWidget* parent, const StepContext& context, int variant);
QWidget* buildFirstRunFilmPanel(QWidget* parent, const StepContext& context, QWidget* caption);

}  // namespace tarvello::app
