#include "screens/context/active_workspace_chip.hpp"

#include "data/language_display.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/library_events/library_events.hpp"
#include "l10n/localization.hpp"
#include "screens/context/language_pair_views.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "widgets/context/context_accent.hpp"
#include "widgets/context/context_glyphs.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/rewards/language_card_frames.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace tarvello::app {

using audio_detail::failureOf;
using audio_detail::startedPromise;
using audio_detail::whenDone;

namespace {
constexpr QRgb kFlame = 0xFFEF476F;

class StreakLine final : public QWidget {
  public:
    StreakLine(int streak, const QString& text, const QString& accessible, std::function<void()> onTap)
        : streak_(streak), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("active-workspace-streak"));
        setAccessibleName(accessible);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(26, 0, 0, 0);
        tokens::TvTextStyle mono;
        mono.family = tokens::kFamilyMono;
        mono.size = 10;
        // A longer language's line wraps under the flame rather than losing its count.
        row->addWidget(new TvText({.text = text, .style = mono, .color = onSurfaceVariant(), .wrap = true}),
                       1);
        setMinimumHeight(22);
    }
    bool flameLit() const { return streak_ >= 1; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRgb c = flameLit() ? kFlame : tokens::tvThemeOf(this).scheme.onSurfaceVariant;
        paintContextGlyph(p, ContextGlyph::flame, QRectF(0, 1, 20, 20), QColor::fromRgba(c));
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

  private:
    int streak_;
    std::function<void()> onTap_;
};
}  // namespace

std::int64_t msUntilLocalMidnightRefresh(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime midnight(local.date().addDays(1), QTime(0, 0), local.timeZone());
    const std::int64_t diff = local.msecsTo(midnight);
    return diff <= 0 ? 1000 : diff + 1000;
}

ActiveWorkspaceChip::ActiveWorkspaceChip(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), clock_(config_.clock ? config_.clock : &Clock::system()) {
    setObjectName(QStringLiteral("active-workspace-chip"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    owned_ =
        std::make_unique<OwnedErrorLibrary>(config_.openLibrary ? config_.openLibrary : LibraryOpener([] {
            return QtFuture::makeReadyFuture(std::shared_ptr<ErrorLibrary>());
        }));
    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(500);
    connect(longPress_, &QTimer::timeout, this, [this] {
        longPressed_ = true;
        if (config_.onLongPress) config_.onLongPress();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) returnedToForeground();
    });
    bindSettings();
    Notifier<std::int64_t>& library =
        config_.libraryRevision ? *config_.libraryRevision : LibraryEvents::instance().libraryRevision;
    librarySub_ = library.listen([this](std::int64_t) {
        loadStreak();
        loadXp();
    });
    if (config_.economyRevision)
        economySub_ = config_.economyRevision->listen([this](std::int64_t) { loadXp(); });
    rebuild();
    loadStreak();
    loadXp();
    scheduleLocalMidnightRefresh();
}

ActiveWorkspaceChip::~ActiveWorkspaceChip() {
    *alive_ = false;
    midnight_.reset();
    languageSubs_.clear();
    librarySub_.reset();
    economySub_.reset();
    owned_->dispose();
}

void ActiveWorkspaceChip::bindSettings() {
    languageSubs_.clear();
    if (!config_.store) return;
    auto both = [this](const QString&) {
        rebuild();
        loadStreak();
        loadXp();
    };
    languageSubs_.push_back(config_.store->l1Language.listen(both));
    languageSubs_.push_back(config_.store->l2Language.listen(both));
}

void ActiveWorkspaceChip::setStore(SettingsStore* store) {
    if (store == config_.store) return;
    config_.store = store;
    bindSettings();
    rebuild();
    loadStreak();
    loadXp();
}

void ActiveWorkspaceChip::returnedToForeground() {
    loadStreak();
    loadXp();
    scheduleLocalMidnightRefresh();
}

namespace {

// A read of the account's library; `current` stands while the library is being disposed or no
// account is there to read, and without one the read fails.
template <typename T>
QFuture<T> readLibrary(OwnedErrorLibrary& owned, const ActiveAccount* account, std::optional<T> current,
                       std::function<QFuture<T>(ErrorLibrary&, const ActiveAccount&)> read) {
    auto promise = startedPromise<T>();
    QFuture<T> out = promise->future();
    whenDone(owned.ensure(), [promise, current, account,
                              read = std::move(read)](QFuture<std::shared_ptr<ErrorLibrary>> done) {
        if (auto error = failureOf(done)) {
            promise->setException(error);
            return promise->finish();
        }
        std::shared_ptr<ErrorLibrary> lib = done.result();
        if (!lib || !account) {
            if (current)
                promise->addResult(*current);
            else
                promise->setException(std::make_exception_ptr(std::runtime_error("no library to read")));
            return promise->finish();
        }
        whenDone(read(*lib, *account),
                 [promise](QFuture<T> value) { audio_detail::forward(promise, value); });
    });
    return out;
}

}  // namespace

QFuture<int> ActiveWorkspaceChip::defaultLoad(const ActiveWorkspace& workspace) {
    // The streak Home, the rewards and the debrief show: practised local days, shields bridging.
    return readLibrary<int>(*owned_, config_.account, streak_,
                            [id = workspace.id.toStdString(), language = workspace.l2Code.toStdString()](
                                ErrorLibrary& lib, const ActiveAccount& account) {
                                return lib.queryPracticeStreak(account, id, language);
                            });
}

QFuture<std::int64_t> ActiveWorkspaceChip::defaultLoadXp(const QString& practiceLanguage) {
    return readLibrary<std::int64_t>(
        *owned_, config_.account, xp_,
        [language = practiceLanguage.toStdString()](ErrorLibrary& lib, const ActiveAccount& account) {
            return lib.queryAccountPathXpBalance(account, language);
        });
}

void ActiveWorkspaceChip::loadStreak() {
    const int request = ++streakRequest_;
    const ActiveWorkspace ws =
        config_.store ? ActiveWorkspace::fromSettings(*config_.store) : ActiveWorkspace::defaultWorkspace();
    QFuture<int> load;
    try {
        load = config_.loadStreak ? config_.loadStreak(ws.id) : defaultLoad(ws);
    } catch (...) {
        return;
    }
    whenDone(load, [this, alive = alive_, request](QFuture<int> done) {
        if (!*alive || failureOf(done) || done.resultCount() == 0 || request != streakRequest_) return;
        streak_ = done.result();
        rebuild();
    });
}

void ActiveWorkspaceChip::loadFrame(const QString& workspaceId) {
    const int request = ++frameRequest_;
    const ActiveAccount* account = config_.account;
    if (!account) return;
    whenDone(owned_->ensure(), [this, alive = alive_, request, account,
                                workspaceId](QFuture<std::shared_ptr<ErrorLibrary>> done) {
        if (!*alive || failureOf(done) || !done.result()) return;
        std::shared_ptr<ErrorLibrary> lib = done.result();
        whenDone(lib->queryEquippedFramesByWorkspace(*account),
                 [this, alive, request, workspaceId](QFuture<std::map<std::string, std::string>> frames) {
                     if (!*alive || failureOf(frames) || request != frameRequest_) return;
                     const auto all = frames.result();
                     const auto it = all.find(workspaceId.toStdString());
                     frame_ = it == all.end() ? std::nullopt : std::optional<std::string>(it->second);
                     update();
                 });
    });
}

void ActiveWorkspaceChip::loadXp() {
    const int request = ++xpRequest_;
    const ActiveWorkspace ws =
        config_.store ? ActiveWorkspace::fromSettings(*config_.store) : ActiveWorkspace::defaultWorkspace();
    if (!config_.loadXp) loadFrame(ws.id);
    QFuture<std::int64_t> load;
    try {
        load = config_.loadXp ? config_.loadXp(ws.l2Code) : defaultLoadXp(ws.l2Code);
    } catch (...) {
        return;
    }
    whenDone(load, [this, alive = alive_, request](QFuture<std::int64_t> done) {
        if (!*alive || failureOf(done) || done.resultCount() == 0 || request != xpRequest_) return;
        xp_ = done.result();
        rebuild();
    });
}

void ActiveWorkspaceChip::scheduleLocalMidnightRefresh() {
    midnight_.reset();
    midnight_ = clock_->startTimer(msUntilLocalMidnightRefresh(clock_->now()), [this, alive = alive_] {
        if (!*alive) return;
        loadStreak();
        loadXp();
        scheduleLocalMidnightRefresh();
    });
}

QString ActiveWorkspaceChip::streakLine() const {
    const ActiveWorkspace ws =
        config_.store ? ActiveWorkspace::fromSettings(*config_.store) : ActiveWorkspace::defaultWorkspace();
    const AppLocalizations& texts = AppLocalizations::of(this);
    return streakText(texts, ws);
}

QString ActiveWorkspaceChip::streakText(const AppLocalizations& texts, const ActiveWorkspace& ws) const {
    const QString from = languagePillName(texts, ws.l1Code, true);
    return streak_ ? texts.sidebarFromStreak(from, *streak_) : texts.sidebarFromLanguage(from);
}

void ActiveWorkspaceChip::rebuild() {
    // A rebuild may start from a tap inside the old content: it goes once that event is over.
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    const ActiveWorkspace ws =
        config_.store ? ActiveWorkspace::fromSettings(*config_.store) : ActiveWorkspace::defaultWorkspace();
    const AppLocalizations& texts = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new LanguageCardNameHeader(
        {.code = ws.l2Code,
         .codeLabel = LanguagePairMenu::shortLabel(texts, ws.l2Code),
         .name = localizedPracticeLanguageDisplayName(texts.interfaceTexts(), ws.l2Code),
         .tileKey = QStringLiteral("active-workspace-language-pill"),
         .tileHeight = 28,
         .tileRadius = 6},
        practiceLevelBadgeFor(config_.store, ws.l2Code));
    column->addWidget(header);
    column->addWidget(new StreakLine(streak_.value_or(0), streakText(texts, ws), texts.streakCurrent(),
                                     config_.onStreakTap));
    column->addWidget(new LanguageXpProgress({.xp = xp_,
                                              .workspaceId = ws.id,
                                              .languageCode = ws.l2Code,
                                              .onTap = config_.onXpTap ? config_.onXpTap : [] {}}));
    static_cast<QVBoxLayout*>(layout())->addWidget(content_);
    content_->show();
    update();
}

void ActiveWorkspaceChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    // The card of the chosen language, in the frame the learner equipped for it.
    LanguageCardDecoration decoration =
        languageCardDecoration(true, scheme, QColor::fromRgba(scheme.surface), frame_);
    decoration.radius = 12;
    paintLanguageCardDecoration(p, QRectF(rect()).adjusted(1, 1, -1, -1), decoration);
}

void ActiveWorkspaceChip::mousePressEvent(QMouseEvent* event) {
    longPressed_ = false;
    longPress_->start();
    event->accept();
}

void ActiveWorkspaceChip::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPending = longPress_->isActive();
    longPress_->stop();
    if (wasPending && !longPressed_ && rect().contains(event->position().toPoint()) && config_.onTap)
        config_.onTap();
}

void ActiveWorkspaceChip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

}  // namespace tarvello::app
