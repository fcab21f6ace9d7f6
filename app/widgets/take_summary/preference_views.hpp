#pragma once

// The views a take view builds from one learner preference: a holder that rebuilds its one
// child, the stress-accents switch, and the parts the take view menu borrows.

#include <QWidget>

#include <functional>

#include "util/core/subscription.hpp"
#include "widgets/take_summary/take_view_menu.hpp"

class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;

// Holds the one view its subclass builds and replaces it on every rebuild.
class PreferenceBuiltView : public QWidget {
  public:
    QWidget* child() const { return child_; }
    int builds() const { return builds_; }

  protected:
    explicit PreferenceBuiltView(QWidget* parent);
    void replaceChild(QWidget* child);

  private:
    QVBoxLayout* layout_;
    QWidget* child_ = nullptr;
    int builds_ = 0;
};

// The stress-accents switch ("review-accents-toggle"): nothing for a Mandarin practice language,
// whose tones take the place of stress marks; always shown without settings.
class AccentsToggle final : public PreferenceBuiltView {
  public:
    AccentsToggle(SettingsStore* settings, bool value, std::function<void(bool)> onChanged,
                  QWidget* parent = nullptr);
    bool shown() const { return child() != nullptr; }

  protected:
    bool event(QEvent* e) override;

  private:
    void rebuild();
    SettingsStore* settings_;
    bool value_;
    bool pending_ = false;
    std::function<void(bool)> onChanged_;
    Subscription sub_;
};

// The controls the take view menu borrows, as every take view shows them: the reading-aid
// switch for a language with an aid, the accents switch (none for Mandarin) and the intonation
// display preference.
TakeViewMenuParts takeViewMenuParts(SettingsStore* settings);

}  // namespace tarvello::app
