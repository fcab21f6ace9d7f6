#pragma once
// What the take summary views share: the catalogue of the nearest scope (English without one),
// short-hands for their text labels, and the fixed verdict colours.

#include <QRgb>
#include <QString>

#include <memory>

#include "engine/review/review_word_presentation.hpp"
#include "widgets/tv_text.hpp"

class QWidget;

namespace tarvello::app {

class AppLocalizations;

namespace take_summary {

std::shared_ptr<const AppLocalizations> textsOf(const QWidget* widget);

TvText* label(const QString& text, double size, int weight = 400, ColorRole color = {}, bool wrap = false);
TvText* mono(const QString& text, double size, int weight = 400, ColorRole color = {});

// The verdict inks of the review views.
inline constexpr QRgb kOkInk = 0xFF16D488;
inline constexpr QRgb kNearInk = 0xFFF0B429;
inline constexpr QRgb kOffInk = 0xFFFF5B5B;
inline constexpr QRgb kMutedInk = 0xFFB5B1A8;
QRgb inkOf(FeedbackKind kind);

}  // namespace take_summary
}  // namespace tarvello::app
