#include "screens/training_history/training_history_screen.hpp"
#include "screens/training_history/training_history_tab_button.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/training_history/training_exercise_review_screen.hpp"
#include "screens/word_coach/word_coach_entry.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/error_formatters.hpp"
#include "widgets/states/states.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {

namespace {

QLabel* historyText(const QString& text, int size, int weight, QRgb color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    // The window's style sheet would paint every label in its ink otherwise.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QRgb statusColour(ExerciseSessionStatus status) {
    return status == ExerciseSessionStatus::completed ? tokens::kTvBrand.success : tokens::kTvBrand.warning;
}

// The thin line under the tabs.
class TabStrip final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1),
                   QColor::fromRgba(tokens::schemeOf(this).outlineVariant));
    }
};

}  // namespace

QString trainingHistoryPreview(const std::vector<std::string>& words) {
    QStringList first;
    for (size_t i = 0; i < words.size() && i < 4; ++i) first << QString::fromStdString(words[i]);
    QString out = first.join(QStringLiteral(" · "));
    if (words.size() > 4) out += QStringLiteral(" …");
    return out;
}

TrainingSessionRow::TrainingSessionRow(const ExerciseSessionRow& session, const QDateTime& now,
                                       QWidget* parent)
    : QAbstractButton(parent), session_(session) {
    setObjectName(QStringLiteral("training-history-session-%1").arg(session.id));
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    const tokens::TvColorScheme& s = tokens::schemeOf(parent ? parent : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 12, 36, 12);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    const QString preview = trainingHistoryPreview(session.words);
    previewFull_ = preview.isEmpty() ? t.trainingReviewNoWords() : preview;
    preview_ = historyText(previewFull_, 15, 700, s.onSurface, this);
    preview_->setObjectName(objectName() + QStringLiteral("-preview"));
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    preview_->setMinimumWidth(40);
    texts->addWidget(preview_);
    count_ =
        historyText(t.trainingHistoryWordCount(int(session.words.size())), 13, 500, s.onSurfaceVariant, this);
    texts->addWidget(count_);
    row->addLayout(texts, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    status_ = historyText(session.status == ExerciseSessionStatus::completed ? t.trainingReviewCompleted()
                                                                             : t.trainingReviewStoppedEarly(),
                          13, 800, statusColour(session.status), this);
    status_->setObjectName(objectName() + QStringLiteral("-status"));
    status_->setAlignment(Qt::AlignRight);
    right->addWidget(status_);
    age_ = historyText(localizedRelativeAgeLabel(t, session.endedAt.value_or(session.startedAt), now), 12,
                       500, s.onSurfaceVariant, this);
    age_->setAlignment(Qt::AlignRight);
    right->addWidget(age_);
    row->addLayout(right);
}

QString TrainingSessionRow::previewText() const {
    return previewFull_;
}

void TrainingSessionRow::resizeEvent(QResizeEvent* e) {
    QAbstractButton::resizeEvent(e);
    // One line, cut to the room the row leaves it.
    preview_->setText(
        TvText::elidedAtWord(preview_->fontMetrics(), previewFull_, std::max(40, preview_->width())));
}
QString TrainingSessionRow::statusText() const {
    return status_->text();
}
QString TrainingSessionRow::ageText() const {
    return age_->text();
}

QSize TrainingSessionRow::sizeHint() const {
    return {360, 68};
}

void TrainingSessionRow::paintEvent(QPaintEvent*) {
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) p.fillRect(rect(), QColor::fromRgba(s.surfaceContainerLow));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(statusColour(session_.status)));
    p.drawRoundedRect(QRectF(10, height() / 2.0 - 14, 4, 28), 2, 2);
    QPen chevron(QColor::fromRgba(s.onSurfaceVariant), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(chevron);
    const double x = width() - 20, y = height() / 2.0;
    p.drawPolyline(QPolygonF({QPointF(x - 3, y - 6), QPointF(x + 3, y), QPointF(x - 3, y + 6)}));
}

TrainingHistoryScreen::TrainingHistoryScreen(TrainingScreensEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("training-history-screen"));
    settled_ = QtFuture::makeReadyFuture();
}

TrainingHistoryScreen::~TrainingHistoryScreen() = default;

void TrainingHistoryScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (attached_) return;
    attached_ = true;
    if (SettingsStore* settings = env_.settingsStore()) workspace_ = ActiveWorkspace::fromSettings(*settings);
    const AppLocalizations& t = AppLocalizations::of(this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto* refresh = new TvButton({.onPressed = [this] { this->refresh(); },
                                  .label = t.trainingHistoryRefresh(),
                                  .kind = TvButtonKind::ghost,
                                  .size = TvButtonSize::sm,
                                  .prefixIcon = TvIcon::restart,
                                  .shrinkWrap = true,
                                  .key = QStringLiteral("training-history-refresh")});
    refresh->setToolTip(t.trainingHistoryRefresh());
    refresh_ = refresh;
    QPointer<TrainingHistoryScreen> self(this);
    column_->addWidget(new DesktopHeader({.eyebrow = t.trainingHistoryEyebrow(),
                                          .title = t.practiceCardHistoryLink(),
                                          .actions = {refresh},
                                          .back =
                                              [self] {
                                                  if (ShellNavigator* nav =
                                                          self ? ShellNavigator::of(self) : nullptr)
                                                      if (nav->pageCount() > 0) nav->pop();
                                              }},
                                         this));
    loadInitial();
}

QFuture<std::vector<ExerciseSessionRow>> TrainingHistoryScreen::fetch(int offset) {
    const ErrorLibraryHandleOpener open = env_.libraryOpener();
    if (!open)
        return failedFuture<std::vector<ExerciseSessionRow>>(
            std::make_exception_ptr(std::runtime_error("The exercise history is not available.")));
    const std::string workspace = workspace_.id.toStdString();
    return withErrorLibrary<std::vector<ExerciseSessionRow>>(
        open, [offset, workspace](ErrorLibrary& library) {
            return library.queryExerciseSessions({"word_practice"}, kPageSize, offset, workspace);
        });
}

void TrainingHistoryScreen::loadInitial() {
    Completer<void> done;
    settled_ = done.future();
    std::weak_ptr<bool> alive = alive_;
    whenDone<std::vector<ExerciseSessionRow>>(
        fetch(0), processContext(), [this, alive, done](QFuture<std::vector<ExerciseSessionRow>> f) {
            if (alive.expired()) return done.complete();
            if (std::exception_ptr failure = failureOf(f)) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    error_ = QString::fromUtf8(e.what());
                } catch (...) {
                    error_ = QStringLiteral("Unknown error");
                }
            } else {
                rows_ = f.result();
                hasMore_ = int(rows_.size()) == kPageSize;
                error_.reset();
            }
            loading_ = false;
            rebuild();
            done.complete();
        });
    rebuild();
}

void TrainingHistoryScreen::refresh() {
    if (tab_ != TrainingTab::words || !attached_) return;
    loading_ = true;
    hasMore_ = true;
    loadInitial();
}

void TrainingHistoryScreen::loadMore() {
    if (loadingMore_ || !hasMore_) return;
    loadingMore_ = true;
    rebuild();
    Completer<void> done;
    settled_ = done.future();
    std::weak_ptr<bool> alive = alive_;
    whenDone<std::vector<ExerciseSessionRow>>(
        fetch(int(rows_.size())), processContext(),
        [this, alive, done](QFuture<std::vector<ExerciseSessionRow>> f) {
            if (alive.expired()) return done.complete();
            if (!failureOf(f)) {
                const std::vector<ExerciseSessionRow> page = f.result();
                rows_.insert(rows_.end(), page.begin(), page.end());
                hasMore_ = int(page.size()) == kPageSize;
            }
            loadingMore_ = false;
            rebuild();
            done.complete();
        });
}

void TrainingHistoryScreen::selectTab(TrainingTab tab) {
    tab_ = tab;
    rebuild();
}

void TrainingHistoryScreen::openReview(int index) {
    if (index < 0 || index >= int(rows_.size())) return;
    const ExerciseSessionRow row = rows_[size_t(index)];
    TrainingScreensEnv reviewEnv = env_;
    if (!reviewEnv.openHistory) {
        const TrainingScreensEnv historyEnv = env_;
        reviewEnv.openHistory = [historyEnv](QWidget* c) { (void)openTrainingHistory(c, historyEnv); };
    }
    QFuture<void> back =
        env_.openReview ? env_.openReview(this, row) : openTrainingExerciseReview(this, row, reviewEnv);
    std::weak_ptr<bool> alive = alive_;
    whenDone<void>(back, this, [this, alive](QFuture<void>) {
        // Pages also come back when the window goes: then nothing is read any more.
        if (!alive.expired() && isVisible() && !QCoreApplication::closingDown()) refresh();
    });
}

void TrainingHistoryScreen::rebuild() {
    if (!column_) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    if (tabs_) tabs_->deleteLater();
    tabs_ = new TabStrip(this);
    tabs_->setObjectName(QStringLiteral("training-history-tabs"));
    auto* tabRow = new QHBoxLayout(tabs_);
    tabRow->setContentsMargins(20, 0, 20, 0);
    tabRow->setSpacing(20);
    const struct {
        TrainingTab tab;
        QString label, key;
    } tabs[] = {{TrainingTab::words, t.homeWords(), QStringLiteral("training-history-tab-words")},
                {TrainingTab::sounds, t.reviewSounds(), QStringLiteral("training-history-tab-sounds")},
                {TrainingTab::phrases, t.trainingHistoryPhrasesTab(),
                 QStringLiteral("training-history-tab-phrases")}};
    for (const auto& item : tabs) {
        const bool words = item.tab == TrainingTab::words;
        const TrainingTab tab = item.tab;
        auto* button = new TrainingHistoryTabButton(
            {.label = item.label,
             .selected = tab_ == tab,
             .onTap = [this, tab] { selectTab(tab); },
             .count = words ? std::optional<int>(static_cast<int>(rows_.size())) : std::nullopt,
             .soon = !words,
             .key = item.key},
            tabs_);
        tabRow->addWidget(button, 0, Qt::AlignBottom);
    }
    tabRow->addStretch(1);
    column_->insertWidget(1, tabs_);
    if (refresh_) refresh_->setEnabled(tab_ == TrainingTab::words);
    if (body_) body_->deleteLater();
    body_ = buildBody();
    column_->insertWidget(2, body_, 1);
}

QWidget* TrainingHistoryScreen::buildBody() {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (tab_ != TrainingTab::words)
        return new EmptyState({.title = t.appearanceComingSoon(),
                               .message = t.trainingHistoryComingSoonBody(),
                               .icon = TvIcon::today,
                               .key = QStringLiteral("training-history-coming-soon")},
                              this);
    if (loading_)
        return new LoadingState(
            {.message = t.trainingHistoryLoading(), .key = QStringLiteral("training-history-loading")}, this);
    if (error_)
        return new EmptyState({.title = t.trainingHistoryUnavailable(),
                               .message = *error_,
                               .icon = TvIcon::info,
                               .key = QStringLiteral("training-history-error")},
                              this);
    if (rows_.empty())
        return new EmptyState({.title = t.trainingHistoryEmpty(),
                               .message = t.trainingHistoryEmptyBody(),
                               .icon = TvIcon::graphicEq,
                               .key = QStringLiteral("training-history-empty")},
                              this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("training-history-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 8, 12, 24);
    rows->setSpacing(0);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QRgb divider = tokens::schemeOf(this).outlineVariant;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (i > 0) {
            auto* rule = new QWidget(list);
            rule->setFixedHeight(1);
            rule->setAutoFillBackground(true);
            QPalette pal = rule->palette();
            pal.setColor(QPalette::Window, QColor::fromRgba(divider));
            rule->setPalette(pal);
            rows->addWidget(rule);
        }
        auto* row = new TrainingSessionRow(rows_[i], now, list);
        const int index = int(i);
        connect(row, &QAbstractButton::clicked, this, [this, index] { openReview(index); });
        rows->addWidget(row);
    }
    if (hasMore_) {
        auto* more =
            new TvDialogButton({.label = t.trainingHistoryLoadMore(),
                                .onPressed = loadingMore_ ? std::function<void()>() : [this] { loadMore(); },
                                .kind = TvDialogButtonKind::soft,
                                .busy = loadingMore_,
                                .key = QStringLiteral("training-history-load-more")},
                               list);
        rows->addSpacing(16);
        rows->addWidget(more, 0, Qt::AlignHCenter);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

QFuture<void> openTrainingHistory(QWidget* context, TrainingScreensEnv env) {
    if (!context) return QtFuture::makeReadyFuture();
    Completer<void> out;
    whenDone<PageResult>(pushShellScreen(context, NavItem::drills, new TrainingHistoryScreen(std::move(env))),
                         processContext(), [out](QFuture<PageResult>) { out.complete(); });
    return out.future();
}

}  // namespace tarvello::app
