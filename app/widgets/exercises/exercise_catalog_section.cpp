#include "widgets/exercises/exercise_catalog_section.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

// A catalogue fact without a loaded registry holds for no language.
template <class F>
auto catalogueFact(F fact, const QString& code) -> decltype(fact(code)) {
    try {
        return fact(code);
    } catch (...) {
        return {};
    }
}

// The kind's icon in the primary colour when it can run, muted otherwise.
class KindIcon final : public QWidget {
  public:
    KindIcon(TvIcon icon, bool available, QWidget* parent)
        : QWidget(parent), icon_(icon), available_(available) {
        setFixedSize(28, 28);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const tokens::TvTheme& theme = tokens::tvThemeOf(this);
        const QRgb color = available_ ? theme.scheme.primary : theme.scheme.outline;
        paintIcon(p, icon_, QRectF(rect()), QColor::fromRgba(color));
    }

  private:
    TvIcon icon_;
    bool available_;
};

// One kind's card; a click anywhere on an available tile starts it.
class ExerciseTile final : public QWidget {
  public:
    ExerciseTile(const AppLocalizations& texts, const ExerciseKind& kind, bool available, bool hasTwisters,
                 const QString& language, std::function<void()> start, QWidget* parent)
        : QWidget(parent), start_(available ? std::move(start) : std::function<void()>{}) {
        setObjectName(QStringLiteral("exercise-tile-") + kind.id);
        setEnabled(available);
        if (available) setCursor(Qt::PointingHandCursor);
        const tokens::TvTheme theme = tokens::tvTheme();
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(14);
        rowLayout->addWidget(new KindIcon(kind.icon, available, row), 0, Qt::AlignVCenter);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(new TvText({.text = exerciseKindLabel(texts, kind, language, hasTwisters),
                                     .style = theme.text.titleMedium.withWeight(700),
                                     .color = available ? onSurface() : onSurfaceVariant(),
                                     .elide = true},
                                    row));
        const QString blurb =
            available ? exerciseTileBlurb(texts, kind, hasTwisters) : texts.exerciseCatalogNoContent();
        // The whole blurb, wrapped: a phone-width tile has room for a few words a line.
        auto* line = new TvText(
            {.text = blurb, .style = theme.text.bodyMedium, .color = onSurfaceVariant(), .wrap = true}, row);
        line->setObjectName(QStringLiteral("exercise-blurb-") + kind.id);
        line->setToolTip(blurb);
        words->addWidget(line);
        rowLayout->addLayout(words, 1);
        rowLayout->addWidget(new TvButton({.onPressed = start_,
                                           .label = texts.exerciseCatalogStart(),
                                           .kind = TvButtonKind::primary,
                                           .size = TvButtonSize::sm,
                                           .shrinkWrap = true,
                                           .key = QStringLiteral("exercise-start-") + kind.id},
                                          row),
                             0, Qt::AlignVCenter);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TvCard({.padding = QMargins(16, 14, 16, 14)}, row, this));
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (start_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            start_();
        QWidget::mouseReleaseEvent(event);
    }

  private:
    std::function<void()> start_;
};

}  // namespace

QString exerciseKindLabel(const AppLocalizations& texts, const ExerciseKind& kind, const QString& l2Code,
                          bool hasTwisters) {
    const QString name = exerciseKindTitle(texts, kind.id);
    if (l2Code.isEmpty()) return name;
    if (kind.id == QLatin1String("sound.drill") && hasTwisters)
        return name + QStringLiteral(" · ") + texts.libraryFilterTwisters();
    if (kind.id == QLatin1String("link.boundary")) {
        const auto phenomenon =
            catalogueFact([](const QString& c) { return boundaryPhenomenonFor(c); }, l2Code);
        if (phenomenon) return name + QStringLiteral(" (") + *phenomenon + QStringLiteral(")");
    }
    return name;
}

std::optional<QString> exerciseKindBlurb(const AppLocalizations& texts, const ExerciseKind& kind) {
    const auto known = exerciseKindById(kind.id);
    if (!known || known->id != kind.id) return std::nullopt;
    // "exerciseSoundDrill" describes itself under "exerciseBlurbSoundDrill".
    const QString key =
        QStringLiteral("exerciseBlurb") + known->titleKey.mid(QStringLiteral("exercise").size());
    return texts.textByName(key);
}

QString exerciseTierLabel(const AppLocalizations& texts, ExerciseTier tier) {
    switch (tier) {
        case ExerciseTier::sound:
            return texts.exerciseTierSound();
        case ExerciseTier::syllable:
            return texts.exerciseTierSyllable();
        case ExerciseTier::word:
            return texts.exerciseTierWord();
        case ExerciseTier::phrase:
            return texts.exerciseTierPhrase();
        case ExerciseTier::passage:
            return texts.exerciseTierPassage();
    }
    return {};
}

QString exerciseTileBlurb(const AppLocalizations& texts, const ExerciseKind& kind, bool hasTwisters) {
    const QString blurb = exerciseKindBlurb(texts, kind).value_or(exerciseTierLabel(texts, kind.tier));
    if (kind.id == QLatin1String("sound.drill") && hasTwisters)
        return texts.libraryFilterTwisters() + QStringLiteral(" · ") + blurb;
    return blurb;
}

QList<std::pair<ExerciseKind, bool>> exerciseCatalogEntries(const ExerciseAvailability& availability,
                                                            bool resolved) {
    QList<std::pair<ExerciseKind, bool>> entries;
    for (const ExerciseKind& kind : exerciseKinds()) {
        if (!kind.inCatalog) continue;
        const bool available = availability(kind.contentNeed) &&
                               std::all_of(kind.extraNeeds.begin(), kind.extraNeeds.end(), availability);
        entries.append({kind, available});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second;
        if (a.first.catalogRank != b.first.catalogRank) return a.first.catalogRank < b.first.catalogRank;
        return a.first.id < b.first.id;
    });
    if (resolved) entries.removeIf([](const auto& entry) { return !entry.second; });
    return entries;
}

ExerciseCatalogSection::ExerciseCatalogSection(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("exercise-catalog"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(layout())->setSpacing(12);
    rebuild();
}

void ExerciseCatalogSection::setConfig(Config config) {
    config_ = std::move(config);
    rebuild();
}

void ExerciseCatalogSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

void ExerciseCatalogSection::rebuild() {
    auto* box = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const tokens::TvTheme theme = tokens::tvTheme();
    box->addWidget(new TvText({.text = texts.exerciseCatalogTitle(), .style = theme.text.titleLarge}, this));
    box->addWidget(new TvText({.text = texts.exerciseCatalogBody(),
                               .style = theme.text.bodyMedium,
                               .color = onSurfaceVariant(),
                               .wrap = true},
                              this));
    for (const auto& [kind, available] : exerciseCatalogEntries(config_.availability, config_.resolved)) {
        std::function<void()> start;
        if (config_.onStart) start = [onStart = config_.onStart, kind = kind] { onStart(kind); };
        box->addWidget(
            new ExerciseTile(texts, kind, available, config_.hasTwisters, config_.languageCode, start, this));
    }
    box->addStretch(1);
}

}  // namespace tarvello::app
