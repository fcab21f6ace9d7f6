#include "screens/history/history_screen.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPromise>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "data/language_display.hpp"
#include "engine/library_events/library_events.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "screens/home/nav_items.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/home/shell_env.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/take_history/stored_take_parser.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_search_field.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

// The page header: the titles and the actions in one row from 880 wide, stacked below that,
// with the side padding of the focus layout under 720.
class HeaderBox final : public QWidget {
  public:
    explicit HeaderBox(QWidget* parent)
        : QWidget(parent), box_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        box_->setSpacing(12);
        relayout(parent ? parent->width() : 0);
    }
    QBoxLayout* box() const { return box_; }
    // `w` is at least `wide` wide where the header runs in one row (which gives its actions
    // only what they ask for), and `narrow` where it stacks them in a row of their own.
    void keepWidth(QWidget* w, int wide, int narrow) {
        kept_ = w;
        keptWide_ = wide;
        keptNarrow_ = narrow;
        relayout(width());
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        relayout(width());
    }

  private:
    void relayout(int width) {
        const int side = width < 720 ? 16 : 40;
        box_->setContentsMargins(side, 16, side, 12);
        box_->setDirection(width < 880 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (kept_) kept_->setMinimumWidth(width < 880 ? keptNarrow_ : keptWide_);
    }
    QBoxLayout* box_;
    QPointer<QWidget> kept_;
    int keptWide_ = 0, keptNarrow_ = 0;
};

QString captureWord(const AppLocalizations& texts, qint64 n) {
    // The unit word is the last word of the localised count ("3 captures" → "captures").
    const QString counted = texts.historyCapturesCount(n);
    return counted.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(counted.count(QLatin1Char(' ')));
}

constexpr int kHistoryRailWidth = 320;

// Holds the side rail with the thin border on its left.
class HistoryRailFrame final : public QWidget {
  public:
    explicit HistoryRailFrame(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("history-side-rail"));
        setFixedWidth(kHistoryRailWidth + 1);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(1, 0, 0, 0);
        column->setSpacing(0);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, 0, 1, height()),
                                QColor::fromRgba(tokens::schemeOf(this).outlineVariant));
    }
};

}  // namespace

QFuture<bool> confirmHistoryDelete(QWidget* over, const QString& title, const QString& body) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    if (!over || !over->window()) {
        promise->addResult(false);
        promise->finish();
        return promise->future();
    }
    const AppLocalizations& scoped = AppLocalizations::of(over);
    const QString cancel = scoped.commonCancel();
    const QString remove = scoped.commonDelete();
    auto* card = new TvDialog({.width = 440});
    auto* host = new TvDialogHost(over->window(), card, true);
    host->setObjectName(QStringLiteral("history-delete-dialog"));
    QPointer<TvDialogHost> dialog(host);
    const auto answer = [dialog, promise](bool yes) {
        if (promise->future().isFinished()) return;
        promise->addResult(yes);
        promise->finish();
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header =
        new TvDialogHeader({.title = title, .tone = TvDialogTone::danger, .titleSize = 22}, content);
    column->addWidget(header);
    column->addSpacing(header->bottomGap());
    auto* text = new TvText(
        {.text = body, .style = tokens::tvTheme().text.bodyMedium, .color = onSurfaceVariant(), .wrap = true},
        content);
    text->setObjectName(QStringLiteral("history-delete-body"));
    column->addWidget(text);
    column->addSpacing(20);
    column->addWidget(
        new TvDialogActions({new TvDialogButton({.label = cancel,
                                                 .onPressed = [answer] { answer(false); },
                                                 .kind = TvDialogButtonKind::text,
                                                 .key = QStringLiteral("history-delete-cancel")}),
                             new TvDialogButton({.label = remove,
                                                 .onPressed = [answer] { answer(true); },
                                                 .kind = TvDialogButtonKind::danger,
                                                 .key = QStringLiteral("history-delete-confirm")})},
                            content));
    card->setChild(content);
    // Closed any other way (Escape, a tap beside the card, the window gone): nothing is deleted.
    QObject::connect(host, &QObject::destroyed, [promise] {
        if (promise->future().isFinished()) return;
        promise->addResult(false);
        promise->finish();
    });
    QObject::connect(host, &QDialog::finished, host, [answer](int) { answer(false); });
    host->setModal(true);
    host->show();
    return promise->future();
}

HistoryPager::HistoryPager(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("history-pager"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(40, 8, 40, 8);
    range_ = new QLabel(this);
    range_->setObjectName(QStringLiteral("history-page-range"));
    previous_ = new QToolButton(this);
    previous_->setObjectName(QStringLiteral("history-page-previous"));
    previous_->setArrowType(Qt::LeftArrow);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("history-page-count"));
    next_ = new QToolButton(this);
    next_->setObjectName(QStringLiteral("history-page-next"));
    next_->setArrowType(Qt::RightArrow);

    QFont small = range_->font();
    small.setFamily(QStringLiteral("JetBrains Mono"));
    small.setPixelSize(11);
    range_->setFont(small);
    count_->setFont(small);
    row->addWidget(range_);
    row->addStretch(1);
    row->addWidget(previous_);
    row->addWidget(count_);
    row->addWidget(next_);
    connect(previous_, &QToolButton::clicked, this, [this] {
        if (onPage_) onPage_(pageIndex_ - 1);
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        if (onPage_) onPage_(pageIndex_ + 1);
    });
}

void HistoryPager::setPage(const HistoryPage& page, std::function<void(int)> onPage) {
    onPage_ = std::move(onPage);
    pageIndex_ = page.pageIndex;
    const AppLocalizations& t = AppLocalizations::of(this);
    range_->setText(t.historyPageRange(page.start + 1, page.end, page.total));
    previous_->setToolTip(t.wordHistoryPrevPage());
    previous_->setAccessibleName(previous_->toolTip());
    next_->setToolTip(t.wordHistoryNextPage());
    next_->setAccessibleName(next_->toolTip());
    count_->setText(QStringLiteral("%1/%2").arg(page.pageIndex + 1).arg(page.pageCount));
    previous_->setEnabled(page.pageIndex > 0);
    next_->setEnabled(page.pageIndex < page.pageCount - 1);
}

HistoryScreen::HistoryScreen(HistoryScreenEnv env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("history-screen"));
    view_.currentLanguage =
        env_.currentLanguage.trimmed().isEmpty() ? QStringLiteral("fr-FR") : env_.currentLanguage.trimmed();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headerBox = new HeaderBox(this);
    QBoxLayout* header = headerBox->box();
    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("history-title"));
    title_->setFont(tokens::tvTheme().text.headlineSmall.font());
    subtitle_ = new TvText({.style = tokens::tvTheme().text.bodyMedium, .color = onSurfaceVariant()}, this);
    subtitle_->setObjectName(QStringLiteral("history-subtitle"));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    header->addLayout(actions);
    search_ = new TvSearchField({.hint = texts()->historySearchHint(),
                                 .onChanged =
                                     [this](const QString& text) {
                                         HistoryView v = view_;
                                         v.searchQuery = text;
                                         v.pageIndex = 0;
                                         setView(v);
                                     },
                                 .size = TvButtonSize::sm,
                                 .fieldKey = QStringLiteral("history-search")},
                                this);
    // 240 wide, less only where a phone-width header has no more room; in one row, as wide as
    // its hint (a field at its own small width would cut it).
    search_->setMaximumWidth(240);
    // The hint, with the icon's slot, the field's padding and the line's own margins.
    const QLineEdit* edit = search_->lineEdit();
    const int hintWidth = QFontMetrics(edit->font()).horizontalAdvance(edit->placeholderText()) + 64;
    headerBox->keepWidth(search_, std::clamp(hintWidth, 140, 240), 140);
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    actions->addWidget(search_, 1);
    languageFilter_ = new QComboBox(this);
    languageFilter_->setObjectName(QStringLiteral("history-language-filter"));
    languageFilter_->hide();
    connect(languageFilter_, &QComboBox::activated, this, [this](int index) {
        HistoryView v = view_;
        v.filterKey = languageFilter_->itemData(index).toString();
        v.pageIndex = 0;
        setView(v);
    });
    actions->addWidget(languageFilter_);
    showDaysSwitch_ = new QCheckBox(this);
    showDaysSwitch_->setObjectName(QStringLiteral("history-show-days"));
    showDaysSwitch_->setChecked(true);
    connect(showDaysSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        showDays_ = on;
        rebuildPage();
    });
    actions->addWidget(showDaysSwitch_);
    column->addWidget(headerBox);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("history-status"));
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);
    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* listColumn = new QVBoxLayout();
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listBody = new QWidget(scroll);
    listBody_ = new QVBoxLayout(listBody);
    listBody_->setContentsMargins(0, 0, 0, 0);
    listBody_->setSpacing(0);
    timeline_ = new CaptureTimeline({}, listBody);
    timeline_->setObjectName(QStringLiteral("history-timeline"));
    listBody_->addWidget(timeline_);
    scroll->setWidget(listBody);
    listColumn->addWidget(scroll, 1);
    pager_ = new HistoryPager(this);
    pager_->hide();
    listColumn->addWidget(pager_);
    body->addLayout(listColumn, 1);
    railHost_ = new HistoryRailFrame(this);
    railHost_->hide();
    body->addWidget(railHost_);
    column->addLayout(body, 1);
    player_ = env_.makePlayer ? env_.makePlayer() : std::make_unique<TapedeckHistoryPlayer>();
    retranslate();
    // A take stored, refined or deleted anywhere shows here on the next look.
    LibraryEvents& events = LibraryEvents::instance();
    seenRevision_ = events.libraryRevision.value();
    revisionSub_ = events.libraryRevision.listen([this](const std::int64_t& revision) {
        if (revision == seenRevision_) return;
        seenRevision_ = revision;
        selected_.reset();
        reload();
    });
    reload();
}

HistoryScreen::~HistoryScreen() {
    if (player_) player_->dispose();
}

QFuture<void> HistoryScreen::stopPlayer() {
    if (!player_) return QtFuture::makeReadyFuture();
    return player_->stop();
}

void HistoryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The rail comes and goes as the window crosses the focus layout's size.
    if (list_ && railShown_ == usesFocusLayout(window()->size())) rebuildRail();
}

void HistoryScreen::rebuildRail() {
    const bool show = list_ && !usesFocusLayout(window()->size());
    railShown_ = show;
    railHost_->setVisible(show);
    if (!show) return;
    const std::optional<std::int64_t> id = selected_ ? selected_->id : std::nullopt;
    if (railHost_->layout()->count() > 0 && id == railFor_) return;
    railFor_ = id;
    while (QLayoutItem* item = railHost_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    CaptureDetailRail::Config config;
    config.capture = selected_;
    config.width = kHistoryRailWidth;
    // The rail shows the number the take's row shows.
    if (const auto found = id ? summaries_.find(*id) : summaries_.end(); found != summaries_.end())
        config.reviewedScore = found->second->score;
    config.settings = rowContext().settings;
    auto* rail = new CaptureDetailRail(std::move(config), railHost_);
    rail->setObjectName(QStringLiteral("history-rail"));
    railHost_->layout()->addWidget(rail);
}

CaptureRowContext HistoryScreen::rowContext() const {
    CaptureRowContext rows = env_.rows;
    if (!rows.settings)
        if (ShellNavigator* nav = ShellNavigator::of(this); nav && nav->env())
            rows.settings = nav->env()->settings;
    if (!rows.detailReader) rows.detailReader = storedTakePayloadReader(texts());
    return rows;
}

const AppLocalizations* HistoryScreen::texts() const {
    // Never null: the scope's catalogue where none was handed in.
    return env_.texts ? env_.texts : &AppLocalizations::of(this);
}

void HistoryScreen::retranslate() {
    const AppLocalizations* t = texts();
    title_->setText(t->navHistory());
    subtitle_->setConfig({.text = t->historyTitle(),
                          .style = tokens::tvTheme().text.bodyMedium,
                          .color = onSurfaceVariant(),
                          .wrap = true});
    showDaysSwitch_->setText(t->historyShowDays());
    if (!list_) {
        // The learner reads why in their language; what the database said went to the log.
        status_->setText(failure_ ? t->historyUnavailable() : t->historyLoading());
    }
}

void HistoryScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuildPage();
    }
    QWidget::changeEvent(event);
}

void HistoryScreen::tell(const QString& message) {
    TvSnackBar::show(this, message, 4000);
    if (env_.notify) env_.notify(message);
}

QFuture<bool> HistoryScreen::confirm(const QString& title, const QString& body) {
    if (env_.confirmDelete) return env_.confirmDelete(title, body);
    return confirmHistoryDelete(this, title, body);
}

namespace {

std::vector<Capture> takesOf(const CapturesByDay& days) {
    std::vector<Capture> out;
    for (const auto& [day, takes] : days) out.insert(out.end(), takes.begin(), takes.end());
    return out;
}

std::vector<std::int64_t> idsOf(const std::vector<Capture>& takes) {
    std::vector<std::int64_t> out;
    for (const Capture& take : takes)
        if (take.id) out.push_back(*take.id);
    return out;
}

// The page's takes as read with their analyses; a take read without it (gone meanwhile) as listed.
std::map<std::int64_t, Capture> analysedTakes(std::map<std::int64_t, Capture> read,
                                              const std::vector<Capture>& light) {
    for (const Capture& take : light)
        if (take.id) read.try_emplace(*take.id, take);
    return read;
}

// The takes of the seven days the week chart shows, narrowed as the list is but never paged.
CapturesByDay weekOfView(const HistoryList& list, const HistoryView& view, const QDateTime& now) {
    const QDate first = now.toUTC().date().addDays(-6);
    std::vector<Capture> recent;
    for (const auto& [day, takes] : list.days())
        for (const Capture& take : takes)
            if (take.startedAt.toUTC().date() >= first) recent.push_back(take);
    const CapturesByDay week = filterByLanguage(
        groupCapturesByDay(recent), effectiveHistoryFilterKey(view.filterKey, list.languageCounts()),
        view.currentLanguage);
    return filterBySearch(week, view.searchQuery);
}

}  // namespace

void HistoryScreen::reload() {
    if (!env_.openLibrary) return;
    const int generation = ++generation_;
    QPointer<HistoryScreen> self(this);
    const auto fail = [self](const std::exception& e) {
        if (!self) return;
        self->failure_ = QString::fromUtf8(e.what());
        CaptureLog::instance().log(QStringLiteral("history.load.failed"), {{"error", *self->failure_}});
        self->retranslate();
    };
    // The list of 30 days comes from an index, without analyses; the first page is read in the same
    // opening, so the screen shows whole rows from its first frame.
    onFailedOn(
        thenOn(env_.openLibrary(), this,
               [self, generation, fail](const std::shared_ptr<ErrorLibrary>& library) {
                   const auto closeAndFail = [library, fail](const std::exception& e) {
                       library->close();
                       fail(e);
                   };
                   onFailedOn(
                       thenOn(library->queryCapturesGroupedByDay(30, {}, {}, QTimeZone::systemTimeZone(),
                                                                 /*withAnalyses=*/false),
                              self.data(),
                              [self, generation, library, fail](const std::vector<CaptureDay>& groups) {
                                  if (!self || generation != self->generation_) {
                                      library->close();
                                      return;
                                  }
                                  auto list = std::make_shared<const HistoryList>(historyDaysFrom(groups));
                                  self->readPageFrom(
                                      library, takesOf(list->page(self->view_).days),
                                      [self, generation, list](PageRead read) {
                                          if (!self || generation != self->generation_) return;
                                          self->failure_.reset();
                                          self->analysed_ = std::move(read.takes);
                                          self->summaries_ = std::move(read.summaries);
                                          self->list_ = list;
                                          self->rebuildPage();
                                      },
                                      fail);
                              }),
                       self.data(), closeAndFail);
               }),
        this, fail);
}

void HistoryScreen::readPageFrom(const std::shared_ptr<ErrorLibrary>& library, std::vector<Capture> light,
                                 std::function<void(PageRead)> done,
                                 std::function<void(const std::exception&)> failed) {
    QPointer<HistoryScreen> self(this);
    const auto closeAndFail = [library, failed](const std::exception& e) {
        library->close();
        failed(e);
    };
    onFailedOn(
        thenOn(library->capturesByIds(idsOf(light)), this,
               [self, library, light, done, failed](std::map<std::int64_t, Capture> read) {
                   library->close();
                   if (!self) return;
                   auto takes = std::make_shared<const std::map<std::int64_t, Capture>>(
                       analysedTakes(std::move(read), light));
                   // What each row shows of its analysis is worked out on the pool, a take a task, so
                   // no row parses an analysis on the UI thread. The settings are read here.
                   const CaptureRowContext rows = self->rowContext();
                   const FeedbackTolerance tolerance = captureTolerance(rows.settings);
                   // The rows read only the score and the contour of the review, never its texts.
                   const DetailPayloadReader reader = self->env_.rows.detailReader
                                                          ? self->env_.rows.detailReader
                                                          : storedTakePayloadReader();
                   using Summarised = std::pair<std::int64_t, std::shared_ptr<const CaptureRowSummary>>;
                   std::vector<QFuture<Summarised>> work;
                   for (const auto& [id, take] : *takes)
                       work.push_back(
                           runOffUiThread([take, language = captureLanguage(take, rows.settings), tolerance,
                                           reader, segments = rows.timelineSegments]() -> Summarised {
                               return {take.id.value_or(0),
                                       std::make_shared<const CaptureRowSummary>(
                                           captureRowSummary(take, language, tolerance, reader, segments))};
                           }));
                   onFailedOn(thenOn(QtFuture::whenAll(work.begin(), work.end()), self.data(),
                                     [takes, done](const QList<QFuture<Summarised>>& finished) {
                                         PageRead page;
                                         page.takes = *takes;
                                         for (const QFuture<Summarised>& one : finished)
                                             page.summaries.insert(one.result());
                                         done(std::move(page));
                                     }),
                              self.data(), failed);
               }),
        this, closeAndFail);
}

void HistoryScreen::readPage(std::vector<Capture> light) {
    if (!env_.openLibrary) return;
    const int generation = generation_;
    const int request = ++pageRead_;
    QPointer<HistoryScreen> self(this);
    const auto fail = [self, generation](const std::exception& e) {
        if (!self || generation != self->generation_) return;
        self->failure_ = QString::fromUtf8(e.what());
        CaptureLog::instance().log(QStringLiteral("history.page.failed"), {{"error", *self->failure_}});
        self->list_.reset();
        self->status_->show();
        self->retranslate();
    };
    onFailedOn(thenOn(env_.openLibrary(), this,
                      [self, generation, request, light, fail](const std::shared_ptr<ErrorLibrary>& library) {
                          if (!self) {
                              library->close();
                              return;
                          }
                          self->readPageFrom(
                              library, light,
                              [self, generation, request](PageRead read) {
                                  if (!self || generation != self->generation_) return;
                                  for (auto& [id, take] : read.takes)
                                      self->analysed_.insert_or_assign(id, std::move(take));
                                  for (auto& [id, summary] : read.summaries)
                                      self->summaries_.insert_or_assign(id, std::move(summary));
                                  // A later page asked meanwhile shows when its own read is done.
                                  if (request == self->pageRead_) self->rebuildPage();
                              },
                              fail);
                      }),
               this, fail);
}

void HistoryScreen::setView(const HistoryView& view) {
    view_ = view;
    rebuildPage();
}

void HistoryScreen::rebuildPage() {
    if (!list_) return;
    status_->hide();
    HistoryPage page = list_->page(view_);
    view_.pageIndex = page.pageIndex;  // a stored index past the end is clamped

    const auto& counts = list_->languageCounts();
    languageFilter_->setVisible(list_->showsLanguageFilter());
    languageFilter_->clear();
    if (list_->showsLanguageFilter()) {
        int total = 0;
        for (const auto& [code, n] : counts) total += n;
        const AppLocalizations& t = *texts();
        const auto name = [&t](const QString& code) {
            return localizedPracticeLanguageDisplayName(t.interfaceTexts(), code);
        };
        const QString current = canonicalHistoryLanguageCode(view_.currentLanguage);
        const int currentCount = counts.contains(current) ? counts.at(current) : 0;
        languageFilter_->addItem(QStringLiteral("%1  %2/%3")
                                     .arg(t.historyLanguageFilterCurrent(name(current)))
                                     .arg(currentCount)
                                     .arg(total),
                                 QStringLiteral("current"));
        languageFilter_->addItem(QStringLiteral("%1  %2").arg(t.historyLanguageFilterAll()).arg(total),
                                 QStringLiteral("all"));
        // One entry per language, by the name the learner reads.
        std::vector<std::pair<QString, QString>> named;
        for (const auto& [code, n] : counts) named.emplace_back(name(code), code);
        std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return QString::localeAwareCompare(a.first, b.first) < 0;
        });
        for (const auto& [label, code] : named) {
            languageFilter_->addItem(QStringLiteral("%1  %2/%3").arg(label).arg(counts.at(code)).arg(total),
                                     QStringLiteral("language:") + code);
        }
        languageFilter_->setCurrentIndex(
            std::max(0, languageFilter_->findData(effectiveHistoryFilterKey(view_.filterKey, counts))));
    }
    pager_->setVisible(page.total > kHistoryPageSize);
    pager_->setPage(page, [this](int index) {
        HistoryView v = view_;
        v.pageIndex = index;
        setView(v);
    });

    // The rows show their takes' analyses: a page not read yet keeps the rows shown until it is.
    std::vector<Capture> unread;
    for (auto& [day, takes] : page.days)
        for (Capture& take : takes) {
            const auto read = take.id ? analysed_.find(*take.id) : analysed_.end();
            if (read == analysed_.end() || !summaries_.contains(*take.id))
                unread.push_back(take);
            else
                take = read->second;
        }
    if (!unread.empty()) {
        readPage(std::move(unread));
        return;
    }
    ++pageRead_;  // a read still under way no longer decides what shows

    selected_ = selectedVisibleIn(selected_, page.days);
    CaptureTimeline::Config config;
    config.capturesByDay = page.days;
    config.selected = selected_;
    config.onOpen = [this](const Capture& c) {
        selected_ = c;
        rebuildRail();
        if (env_.openCapture) env_.openCapture(c);
    };
    config.onDelete = [this](const Capture& c) { deleteCapture(c); };
    config.onDeleteDay = [this](const QDateTime& day, const std::vector<Capture>& takes) {
        deleteDay(day, takes);
    };
    // The chart counts the week's takes under the list's language and search, whatever page shows.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto* chart = new CaptureWeekChart(weekOfView(*list_, view_, now), now, listBody_->parentWidget());
    if (weekChart_) {
        delete listBody_->replaceWidget(weekChart_, chart);
        weekChart_->hide();
        weekChart_->deleteLater();
    } else {
        listBody_->insertWidget(0, chart);
        listBody_->insertSpacing(1, 24);
    }
    weekChart_ = chart;
    config.showWeekChart = false;
    config.groupByDay = showDays_;
    config.collapsibleDays = showDays_;
    config.emptyText = !view_.searchQuery.trimmed().isEmpty() ? texts()->historyNoSearchMatches()
                                                              : texts()->historyCaptureToFill();
    config.rows = rowContext();
    config.rows.summaryOf = [summaries = summaries_](const Capture& take) {
        const auto found = take.id ? summaries.find(*take.id) : summaries.end();
        return found == summaries.end() ? nullptr : found->second;
    };
    timeline_->setConfig(std::move(config));
    rebuildRail();
}

void HistoryScreen::withLibrary(std::function<QFuture<void>(const std::shared_ptr<ErrorLibrary>&)> work) {
    if (!env_.openLibrary) return;
    QPointer<HistoryScreen> self(this);
    // Only deletes come here: the shared player lets go of the take's audio first.
    thenOn(stopPlayer(), this, [self, work] {
        if (!self) return;
        thenOn(self->env_.openLibrary(), self.data(), [work](const std::shared_ptr<ErrorLibrary>& library) {
            work(library).then([library] { library->close(); }).onFailed([library] { library->close(); });
        });
    });
}

void HistoryScreen::deleteCapture(const Capture& capture) {
    QPointer<HistoryScreen> self(this);
    const QString title = texts()->homeDeleteTitle();
    const QString body = texts()->homeDeleteBody();
    thenOn(confirm(title, body), this, [self, capture](bool yes) {
        if (!yes || !self) return;
        self->withLibrary([self, capture](const std::shared_ptr<ErrorLibrary>& library) {
            return thenOn(library->deleteCapture(capture), self.data(), [self](bool deleted) {
                if (!self) return;
                const AppLocalizations* t = self->texts();
                self->tell(deleted ? t->homeDeleted() : t->homeAlreadyDeleted());
                if (deleted) LibraryEvents::instance().bumpLibraryRevision();
                self->reload();
            });
        });
    });
}

void HistoryScreen::deleteDay(const QDateTime& day, const std::vector<Capture>& takes) {
    const qint64 n = static_cast<qint64>(takes.size());
    const AppLocalizations& t = *texts();
    const QString dayLabel = localizedHistoryDayInSentence(t, day, QDateTime::currentDateTimeUtc());
    const QString title = t.historyDeleteDayTitle(dayLabel);
    const QString body = t.historyDeleteDayBody(n);
    QPointer<HistoryScreen> self(this);
    thenOn(confirm(title, body), this, [self, takes](bool yes) {
        if (!yes || !self) return;
        self->withLibrary([self, takes](const std::shared_ptr<ErrorLibrary>& library) {
            return thenOn(library->deleteCaptures(takes), self.data(), [self](int count) {
                if (!self) return;
                const AppLocalizations* t = self->texts();
                const QString unit = captureWord(*t, count);
                self->tell(count > 0 ? t->historyDeletedSummary(count, unit) : t->homeAlreadyDeleted());
                if (count > 0) LibraryEvents::instance().bumpLibraryRevision();
                self->reload();
            });
        });
    });
}

}  // namespace tarvello::app
