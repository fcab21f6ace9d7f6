#include "screens/library/library_destination.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {
namespace {

// The tab row, ruled off from the section under it.
class SectionTabs final : public QWidget {
  public:
    explicit SectionTabs(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("library-sections"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1),
                   QColor::fromRgba(tokens::tvThemeOf(this).scheme.outlineVariant));
    }
};

}  // namespace

LibraryDestination::LibraryDestination(Env env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("library-destination"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (env_.exercises) {
        auto* tabs = new SectionTabs(this);
        auto* row = new QHBoxLayout(tabs);
        row->setContentsMargins(40, 10, 40, 10);
        row->setSpacing(8);
        for (Section s : {Section::shelf, Section::exercises}) {
            auto* tab =
                new TvButton({.onPressed = [this, s] { showSection(s); },
                              .kind = TvButtonKind::ghost,
                              .size = TvButtonSize::sm,
                              .shrinkWrap = true,
                              .key = s == Section::shelf ? QStringLiteral("library-section-shelf")
                                                         : QStringLiteral("library-section-exercises")},
                             tabs);
            tabs_[static_cast<int>(s)] = tab;
            row->addWidget(tab);
        }
        row->addStretch(1);
        layout->addWidget(tabs);
    }
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);
    showSection(Section::shelf);
}

QWidget* LibraryDestination::sectionScreen(Section section) const {
    return screens_[static_cast<int>(section)];
}

void LibraryDestination::showSection(Section section) {
    const auto& make = section == Section::shelf ? env_.shelf : env_.exercises;
    QWidget*& screen = screens_[static_cast<int>(section)];
    if (!screen && make) {
        // Made inside the frame, so that it finds the window's scopes while it is built.
        screen = make(stack_);
        if (screen) stack_->addWidget(screen);
    }
    if (!screen) return;
    section_ = section;
    stack_->setCurrentWidget(screen);
    syncTabs();
}

void LibraryDestination::syncTabs() {
    if (!tabs_[0]) return;
    const AppLocalizations& texts = AppLocalizations::of(this);
    for (Section s : {Section::shelf, Section::exercises}) {
        TvButton* tab = tabs_[static_cast<int>(s)];
        TvButton::Config c = tab->config();
        c.label = s == Section::shelf ? texts.libraryCuratedTexts() : texts.exerciseCatalogTitle();
        c.kind = s == section_ ? TvButtonKind::secondary : TvButtonKind::ghost;
        tab->setConfig(std::move(c));
    }
}

void LibraryDestination::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) syncTabs();
    QWidget::changeEvent(event);
}

}  // namespace tarvello::app
