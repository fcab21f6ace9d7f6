#include "screens/onboarding/onboarding_path_preview.hpp"

#include "l10n/localization.hpp"
#include "screens/onboarding/onboarding_widgets.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/tv_card.hpp"

#include <QVBoxLayout>

namespace tarvello::app {

namespace {

QString pathUnitTitle(const AppLocalizations& texts, const QString& unit) {
    if (unit == u"en-th") return texts.curriculumUnitEnTh();
    if (unit == u"en-vowel-length") return texts.curriculumUnitEnVowelLength();
    if (unit == u"en-rl") return texts.curriculumUnitEnRl();
    if (unit == u"en-endings") return texts.curriculumUnitEnEndings();
    if (unit == u"en-rhythm") return texts.curriculumUnitEnRhythm();
    if (unit == u"fr-r") return texts.curriculumUnitFrR();
    if (unit == u"fr-rounded") return texts.curriculumUnitFrRounded();
    if (unit == u"fr-nasals") return texts.curriculumUnitFrNasals();
    if (unit == u"fr-liaison") return texts.curriculumUnitFrLiaison();
    return unit;
}

}  // namespace

QWidget* guidedPathPreviewCard(const GuidedPathPreview& preview, QWidget* parent) {
    auto* body = new QWidget;
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(onboardingText(body, texts.curriculumContinueTitle(), 13, onSurfaceVariant(), 600));
    if (!preview.units.isEmpty()) {
        auto* unit = onboardingText(body,
                                    texts.curriculumUnitLabel(1) + QStringLiteral(" · ") +
                                        pathUnitTitle(texts, preview.units.first()),
                                    18, onSurface(), 700);
        unit->setObjectName(QStringLiteral("onboarding-path-unit"));
        column->addWidget(unit);
    }
    column->addSpacing(6);
    auto* next = onboardingText(
        body, texts.curriculumUpNext() + QStringLiteral(": ") + texts.curriculumStepKindMinimalPairs(), 14,
        onSurface(), 600);
    next->setObjectName(QStringLiteral("onboarding-path-next"));
    column->addWidget(next);
    if (!preview.pairs.isEmpty()) {
        auto* chips = new QWidget(body);
        chips->setObjectName(QStringLiteral("onboarding-path-pairs"));
        auto* flow = new FlowLayout(chips, 8, 8, false);
        flow->setContentsMargins(0, 0, 0, 0);
        QStringList spoken;
        for (const MinimalPairItem& pair : preview.pairs) {
            const QString text = pair.left + QStringLiteral(" – ") + pair.right;
            spoken.append(text);
            auto* label = onboardingText(nullptr, text, 14, onSurface());
            flow->addWidget(new TvCard({.padding = {10, 6, 10, 6}, .borderRadius = 14}, label, chips));
        }
        chips->setAccessibleName(spoken.join(QStringLiteral(", ")));
        column->addWidget(chips);
    }
    // The units after the first, as the trail ahead.
    if (preview.units.size() > 1) column->addSpacing(6);
    for (qsizetype i = 1; i < preview.units.size(); ++i) {
        auto* later = onboardingText(body,
                                     texts.curriculumUnitLabel(int(i) + 1) + QStringLiteral(" · ") +
                                         pathUnitTitle(texts, preview.units.at(i)),
                                     13, onSurfaceVariant());
        later->setObjectName(QStringLiteral("onboarding-path-later"));
        column->addWidget(later);
    }
    auto* card = new TvCard({.padding = {18, 16, 18, 16},
                             .borderRadius = TvCard::kKitRadius,
                             .key = QStringLiteral("onboarding-path-preview")},
                            body, parent);
    card->setObjectName(QStringLiteral("onboarding-path-preview"));
    return card;
}

}  // namespace tarvello::app
