#include "widgets/take_summary/preference_views.hpp"

#include <QEvent>
#include <QVBoxLayout>

#include "engine/takes/tone_analysis_json.hpp"
#include "l10n/localization.hpp"
#include "reading_aid/reading_aid.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/review/intonation_preferences.hpp"
#include "widgets/review/reading_aid_views.hpp"
#include "widgets/settings/segmented.hpp"

namespace tarvello::app {

PreferenceBuiltView::PreferenceBuiltView(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void PreferenceBuiltView::replaceChild(QWidget* child) {
    ++builds_;
    if (child_) {
        // A rebuild may come from inside the old view's own handler (a switch writing the setting).
        child_->hide();
        child_->deleteLater();
    }
    child_ = child;
    if (child_) layout_->addWidget(child_);
    updateGeometry();
}

AccentsToggle::AccentsToggle(SettingsStore* settings, bool value, std::function<void(bool)> onChanged,
                             QWidget* parent)
    : PreferenceBuiltView(parent), settings_(settings), value_(value), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("review-accents"));
    if (settings_) sub_ = settings_->l2Language.listen([this](const QString&) { rebuild(); });
    rebuild();
}

void AccentsToggle::rebuild() {
    if (settings_ && isMandarinTargetLanguage(std::optional(settings_->l2Language.value().toStdString()))) {
        replaceChild(nullptr);
        return;
    }
    // Built without a parent (a menu's factory), the switch waits for the scope of its texts.
    pending_ = !LocalizationScope::nearest(this);
    if (pending_) return;
    const AppLocalizations& texts = AppLocalizations::of(this);
    replaceChild(new LabeledToggle({.value = value_,
                                    .onChanged = onChanged_,
                                    .label = texts.reviewAccents(),
                                    .tooltipOn = texts.reviewAccentsTooltipOn(),
                                    .tooltipOff = texts.reviewAccentsTooltipOff(),
                                    .key = QStringLiteral("review-accents-toggle")},
                                   this));
}

bool AccentsToggle::event(QEvent* e) {
    if (pending_ && (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)) rebuild();
    return PreferenceBuiltView::event(e);
}

TakeViewMenuParts takeViewMenuParts(SettingsStore* settings) {
    TakeViewMenuParts parts;
    parts.hasReadingAid = [](const QString& language) { return ReadingAid::isSupported(language); };
    parts.readingAidToggle = [](SettingsStore* store, bool preview) -> QWidget* {
        return new ReadingAidToggle(store, preview);
    };
    parts.accentsToggle = [settings](bool value, std::function<void(bool)> onChanged) -> QWidget* {
        return new AccentsToggle(settings, value, std::move(onChanged));
    };
    parts.intonationControl = [](SettingsStore* store, bool compact) -> QWidget* {
        return new IntonationDisplayPreferenceControl(store, compact);
    };
    return parts;
}

}  // namespace tarvello::app
