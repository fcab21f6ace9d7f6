#include "screens/context/language_pair_views.hpp"
#include "widgets/context/context_accent.hpp"

#include "l10n/localization.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/tv_text.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>

namespace tarvello::app {

using audio_detail::failureOf;
using audio_detail::startedPromise;
using audio_detail::whenDone;

namespace {

class GlyphBox final : public QWidget {
  public:
    GlyphBox(ContextGlyph glyph, int size, std::optional<QRgb> color, QWidget* parent = nullptr)
        : QWidget(parent), glyph_(glyph), color_(color) {
        setFixedSize(size, size);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRgb c = color_.value_or(tokens::tvThemeOf(this).scheme.onSurfaceVariant);
        paintContextGlyph(p, glyph_, rect(), QColor::fromRgba(c));
    }

  private:
    ContextGlyph glyph_;
    std::optional<QRgb> color_;
};
}  // namespace

LanguagePairBadges::LanguagePairBadges(Config config, QWidget* parent) : QWidget(parent) {
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    const QRgb fallback = tokens::tvThemeOf(parent ? parent : this).scheme.onSurface;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new LanguageCodeBadge({.code = config.nativeCode,
                                          .label = LanguagePairMenu::shortLabel(texts, config.nativeCode),
                                          .color = config.nativeColor.value_or(fallback)}));
    row->addWidget(new GlyphBox(ContextGlyph::arrowForward, 13, std::nullopt));
    row->addWidget(new LanguageCodeBadge({.code = config.practiceCode,
                                          .label = LanguagePairMenu::shortLabel(texts, config.practiceCode),
                                          .color = config.practiceColor.value_or(fallback)}));
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QWidget* practiceLevelBadgeFor(SettingsStore* store, const QString& languageCode) {
    if (!store) return nullptr;
    return new PracticeLevelBadge(
        {.languageCode = languageCode,
         .targetProficiencyLevel = &store->targetProficiencyLevel,
         .practiceLevelForL2 = [store](const QString& code) { return store->practiceLevelForL2(code); }});
}

LanguagePairMenuRow::LanguagePairMenuRow(const WorkspaceSummary& summary, bool selected, SettingsStore* store,
                                         QWidget* parent)
    : QWidget(parent), selected_(selected) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    row->addWidget(new GlyphBox(selected ? ContextGlyph::check : ContextGlyph::arrowForward, 15,
                                selected ? std::optional<QRgb>(kContextAccent) : std::nullopt));
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    const QString l1 = QString::fromStdString(summary.l1Code), l2 = QString::fromStdString(summary.l2Code);
    middle->addWidget(new LanguagePairBadges({.nativeCode = l1, .practiceCode = l2}, parent));
    middle->addWidget(new LanguageXpProgress({.xp = summary.pathXp,
                                              .workspaceId = QString::fromStdString(summary.workspaceId),
                                              .languageCode = l2}));
    row->addLayout(middle, 1);
    if (QWidget* level = practiceLevelBadgeFor(store, l2)) row->addWidget(level);
}

void LanguagePairMenuRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 10, 10);
    p.fillPath(path, QColor::fromRgba(selectedLanguageSurface(tokens::tvThemeOf(this).scheme)));
}

namespace {
class TapArea final : public QWidget {
  public:
    TapArea(QWidget* content, std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), onTap_(std::move(onTap)) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(8, 0, 8, 0);
        l->addWidget(content);
        setMinimumHeight(48);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
    }

  private:
    std::function<void()> onTap_;
};
}  // namespace

LanguagePairPickerSheet::LanguagePairPickerSheet(const WorkspaceSummaries& entries, const QString& activeId,
                                                 SettingsStore* store,
                                                 std::function<void(const QString&)> choose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("language-pair-sheet"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(sheetTitle(texts.languagePairPickerTitle()));
    for (const auto& entry : entries) {
        const QString id = QString::fromStdString(entry.workspaceId);
        auto* tap = new TapArea(new LanguagePairMenuRow(entry, id == activeId, store, parent),
                                [choose, id] { choose(id); });
        tap->setObjectName(QStringLiteral("language-pair-sheet-") + id);
        column->addWidget(tap);
    }
    column->addWidget(new ContextDivider(16));
    column->addWidget(new ContextSheetRow({.glyph = ContextGlyph::arrowForward,
                                           .title = texts.topbarManageLanguages(),
                                           .titleLines = 1,
                                           .key = QStringLiteral("language-pair-sheet-manage"),
                                           .onTap = [choose] { choose(QStringLiteral("manage")); }}));
}

namespace {
// What a closed sheet or menu does with its choice: nothing (empty), the manage callback
// ("manage") or the switch to the entry of that workspace id; `done` finishes after it.
void runPairChoice(const QString& choice, const WorkspaceSummaries& entries, SettingsStore& store,
                   const LanguagePairPickerArgs& args, const std::shared_ptr<QPromise<void>>& done) {
    if (choice.isEmpty()) return done->finish();
    if (choice == u"manage") {
        if (args.onManage) args.onManage();
        return done->finish();
    }
    for (const auto& entry : entries) {
        if (QString::fromStdString(entry.workspaceId) != choice) continue;
        whenDone(LanguagePairMenu::select(args.onChanged, store, entry, args.leave),
                 [done](QFuture<bool>) { done->finish(); });
        return;
    }
    done->finish();
}
}  // namespace

QFuture<void> showLanguagePairPickerSheet(QWidget* context, SettingsStore& store,
                                          LanguagePairPickerArgs args) {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    const QString l1 = store.l1Language.value(), l2 = store.l2Language.value();
    QPointer<QWidget> anchor(context);
    SettingsStore* st = &store;
    whenDone(LanguagePairMenu::loadSummaries(args.loader), [=](QFuture<WorkspaceSummaries> loaded) {
        if (!anchor) {
            promise->finish();
            return;
        }
        const WorkspaceSummaries entries = LanguagePairMenu::menuSummaries(loaded.result(), l1, l2);
        const QString activeId = LanguagePairMenu::activeWorkspaceId(l1, l2);
        auto* sheet = new ContextSheet(anchor, QStringLiteral("language-pair-picker"));
        sheet->column()->addWidget(new LanguagePairPickerSheet(
            entries, activeId, st, [sheet](const QString& choice) { sheet->finish(choice); }, sheet));
        sheet->column()->addStretch(1);
        sheet->onClosed = [=](const std::optional<QString>& choice) {
            runPairChoice(choice.value_or(QString()), entries, *st, args, promise);
        };
    });
    return out;
}

QFuture<void> showLanguagePairPopupMenu(QWidget* anchor, SettingsStore& store, LanguagePairPickerArgs args) {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    if (!anchor || anchor->rect().isEmpty()) {
        promise->finish();
        return out;
    }
    const QString l1 = store.l1Language.value(), l2 = store.l2Language.value();
    QPointer<QWidget> pill(anchor);
    SettingsStore* st = &store;
    whenDone(LanguagePairMenu::loadSummaries(args.loader), [=](QFuture<WorkspaceSummaries> loaded) {
        if (!pill) return promise->finish();
        const WorkspaceSummaries entries = LanguagePairMenu::menuSummaries(loaded.result(), l1, l2);
        const QString activeId = LanguagePairMenu::activeWorkspaceId(l1, l2);
        auto* menu = new QMenu(pill);
        // A pop-up is a window of its own: it takes the theme's palette from the window it opens over.
        menu->setAttribute(Qt::WA_WindowPropagation);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("topbar-language-menu"));
        auto chosen = std::make_shared<QString>();
        for (const auto& entry : entries) {
            const QString id = QString::fromStdString(entry.workspaceId);
            auto* action = new QWidgetAction(menu);
            action->setData(id);
            auto* tap =
                new TapArea(new LanguagePairMenuRow(entry, id == activeId, st, menu), [menu, chosen, id] {
                    *chosen = id;
                    menu->close();
                });
            tap->setObjectName(QStringLiteral("topbar-language-pair-") + id);
            tap->setFixedHeight(48);
            tap->setMinimumWidth(280);
            action->setDefaultWidget(tap);
            menu->addAction(action);
        }
        menu->addSeparator();
        QAction* manage = menu->addAction(AppLocalizations::of(pill).topbarManageLanguages());
        manage->setObjectName(QStringLiteral("topbar-language-manage"));
        QObject::connect(manage, &QAction::triggered, menu, [chosen] { *chosen = QStringLiteral("manage"); });
        // A plain entry's trigger comes after the menu hides: the choice is read a turn later.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [=] {
            QTimer::singleShot(0, [=] { runPairChoice(*chosen, entries, *st, args, promise); });
        });
        menu->popup(pill->mapToGlobal(QPoint(0, pill->height())));
    });
    return out;
}

ShellLanguagePairs shellLanguagePairs(SettingsStore& store, SummariesLoader loader, LeaveGuard leave) {
    SettingsStore* st = &store;
    ShellLanguagePairs pairs;
    pairs.openMenu = [st, loader, leave](QWidget* anchor, std::function<void()> onChanged,
                                         std::function<void()> onManage) {
        return showLanguagePairPopupMenu(anchor, *st,
                                         {.onChanged = std::move(onChanged),
                                          .onManage = std::move(onManage),
                                          .loader = loader,
                                          .leave = leave});
    };
    pairs.load = [st, loader, leave]() -> QFuture<LanguagePairChoices> {
        auto promise = startedPromise<LanguagePairChoices>();
        QFuture<LanguagePairChoices> out = promise->future();
        whenDone(
            LanguagePairMenu::loadSummaries(loader), [st, leave, promise](QFuture<WorkspaceSummaries> done) {
                const WorkspaceSummaries loaded = done.result();
                LanguagePairChoices choices;
                choices.several = LanguagePairMenu::hasMultiplePracticeTargets(loaded, st->l1Language.value(),
                                                                               st->l2Language.value());
                // The sheet shows the pairs already loaded.
                choices.openSheet = [st, leave, loaded](QWidget* context, std::function<void()> onChanged,
                                                        std::function<void()> onManage) {
                    return showLanguagePairPickerSheet(
                        context, *st,
                        {.onChanged = std::move(onChanged),
                         .onManage = std::move(onManage),
                         .loader = [loaded] { return QtFuture::makeReadyFuture(loaded); },
                         .leave = leave});
                };
                promise->addResult(choices);
                promise->finish();
            });
        return out;
    };
    pairs.badges = [st](QWidget* parent) -> QWidget* {
        return new LanguagePairBadges(
            {.nativeCode = st->l1Language.value(), .practiceCode = st->l2Language.value()}, parent);
    };
    return pairs;
}

}  // namespace tarvello::app
