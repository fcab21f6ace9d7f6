#include "screens/training_hub/library_home_screen.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/training_hub/hub_look.hpp"
#include "screens/training_hub/textbooks_block.hpp"
#include "services/config/app_config.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/review/reading_aid_views.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

constexpr QRgb kBrandGreen = 0xFF0E8A5A;

// A rounded surface with a hairline border; tappable when given an action.
class HubCard final : public QWidget {
  public:
    HubCard(const QString& key, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(key);
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        p.fillPath(path, palette.surface);
        p.setPen(QPen(palette.line, 1));
        p.drawPath(path);
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap_) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

// A heavy section title that runs an action when tapped.
class HubHeading final : public QLabel {
  public:
    HubHeading(const QString& text, std::function<void()> onTap, QWidget* parent)
        : QLabel(text, parent), onTap_(std::move(onTap)) {
        setFont(hubHeadingFont(parent ? parent : this, 22));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (onTap_ && rect().contains(e->pos())) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

// The next words: a sparkle row for the first, clock rows for the others, each with a bar.
// Where the target language has a reading aid the box is taller and each word carries its
// readings; otherwise the words are painted with the bars.
class WordCoachPreview final : public QWidget {
  public:
    WordCoachPreview(bool readingAid, QString language, QWidget* parent = nullptr)
        : QWidget(parent), readingAid_(readingAid), language_(std::move(language)) {
        setObjectName(QStringLiteral("library-word-coach-preview"));
        setFixedHeight(readingAid_ ? 152 : 112);
        setProperty("readingAid", readingAid_);
    }
    void setWords(std::vector<WordAggregate> words) {
        words_ = std::move(words);
        qDeleteAll(labels_);
        labels_.clear();
        if (readingAid_)
            for (int i = 0; i < shownRows(); ++i) {
                ReadingAidGate* label = makeReadingAidText({.text = QString::fromStdString(words_[i].token),
                                                            .languageCode = language_,
                                                            .style = {.size = 14, .weight = 700},
                                                            .maxLines = 1,
                                                            .softWrap = false,
                                                            .force = true},
                                                           this);
                label->setObjectName(QStringLiteral("library-word-coach-preview-word"));
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                label->show();
                labels_.append(label);
            }
        placeLabels();
        if (isVisible()) setAccessibleName(words_.empty() ? emptyText() : QString());
        update();
    }
    // What the box says instead of rows, in the interface language.
    QString emptyText() const { return AppLocalizations::of(this).libraryWordQueueEmpty(); }
    bool showsEmptyText() const { return words_.empty(); }

  protected:
    void resizeEvent(QResizeEvent*) override { placeLabels(); }
    // A screen reader hears the painted empty-box sentence.
    void showEvent(QShowEvent* e) override {
        setAccessibleName(words_.empty() ? emptyText() : QString());
        QWidget::showEvent(e);
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::LanguageChange && isVisible())
            setAccessibleName(words_.empty() ? emptyText() : QString());
        QWidget::changeEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(box, palette.surfaceAlt);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(14);
        if (words_.empty()) {
            p.setFont(font);
            p.setPen(palette.inkMuted);
            p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, emptyText());
            return;
        }
        font.setBold(true);
        p.setFont(font);
        const double slot = height() / 3.0;
        const int labelWidth = this->labelWidth();
        for (int i = 0; i < shownRows(); ++i) {
            const QColor color = i == 0 ? QColor::fromRgba(kBrandGreen) : palette.inkMuted;
            const double cy = slot * i + slot / 2;
            paintIcon(p, i == 0 ? TvIcon::autoAwesome : TvIcon::history, QRectF(12, cy - 8, 16, 16), color);
            if (!readingAid_) {
                p.setPen(palette.ink);
                const QString word = QString::fromStdString(words_[i].token);
                p.drawText(QRectF(36, cy - 10, labelWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                           TvText::elidedAtWord(p.fontMetrics(), word, labelWidth));
            }
            const double left = 36 + labelWidth + 12;
            const QRectF track(left, cy - 4, std::max(20.0, width() - left - 16), 8);
            QPainterPath t;
            t.addRoundedRect(track, 4, 4);
            p.fillPath(t, palette.line);
            QPainterPath bar;
            bar.addRoundedRect(
                QRectF(track.topLeft(), QSizeF(track.width() * previewBarValue(words_[i].count, i), 8)), 4,
                4);
            p.fillPath(bar, color);
        }
    }

  private:
    int shownRows() const { return std::min<int>(3, static_cast<int>(words_.size())); }
    int labelWidth() const { return readingAid_ ? 112 : 72; }
    void placeLabels() {
        const double slot = height() / 3.0;
        for (int i = 0; i < labels_.size(); ++i)
            labels_[i]->setGeometry(36, static_cast<int>(slot * i), labelWidth(), static_cast<int>(slot));
    }

    bool readingAid_;
    QString language_;
    std::vector<WordAggregate> words_;
    QList<QWidget*> labels_;
};

// The workbench's sound rows: a chip, the count and a bar.
class WorkbenchPreview final : public QWidget {
  public:
    explicit WorkbenchPreview(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("library-workbench-preview"));
        setFixedHeight(168);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setRows(QList<WorkbenchPreviewRow> rows) {
        rows_ = std::move(rows);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& palette = LibraryPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont ipa(QStringLiteral("CharisSIL"));
        ipa.setPixelSize(12);
        QFont mono(QStringLiteral("JetBrains Mono"));
        mono.setPixelSize(11);
        const double slot = height() / 4.0;
        for (int i = 0; i < rows_.size(); ++i) {
            const WorkbenchPreviewRow& row = rows_[i];
            const double cy = slot * i + slot / 2;
            QColor fill = QColor::fromRgba(row.color), edge = fill;
            fill.setAlphaF(0.18);
            edge.setAlphaF(0.70);
            const QRectF chip(0, cy - 8, 20, 16);
            p.setBrush(fill);
            p.setPen(QPen(edge, 1));
            p.drawRoundedRect(chip, 4, 4);
            p.setFont(ipa);
            p.setPen(palette.ink);
            p.drawText(chip, Qt::AlignCenter, row.symbol);
            p.setFont(mono);
            p.setPen(palette.inkMuted);
            p.drawText(QRectF(28, cy - 8, 28, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       row.count < 1 ? QStringLiteral("·") : QString::number(row.count));
            const QRectF track(60, cy - 3, std::max(20, width() - 60), 6);
            p.setPen(Qt::NoPen);
            p.setBrush(palette.track);
            p.drawRoundedRect(track, 3, 3);
            p.setBrush(QColor::fromRgba(row.color));
            p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * row.fraction, 6)), 3, 3);
        }
    }

  private:
    QList<WorkbenchPreviewRow> rows_;
};

}  // namespace

LibraryHomeScreen::LibraryHomeScreen(Env env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("library-home"));
    if (env_.settings) workspace_ = ActiveWorkspace::fromSettings(*env_.settings);
    previewShown_ = QtFuture::makeReadyFuture();
    workbenchShown_ = QtFuture::makeReadyFuture();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("library-home-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);
    build();
    if (flag(QStringLiteral("library.myPitch"))) loadWordPreview();
    if (flag(QStringLiteral("library.workbench"))) loadWorkbenchPreview();
    if (env_.generationOffer)
        offerSubscription_ = env_.generationOffer->listen([this](bool) {
            // The shelf's rows follow the offer: rebuild the page.
            build();
            showPreview();
        });
}

LibraryHomeScreen::~LibraryHomeScreen() = default;

bool LibraryHomeScreen::flag(const QString& feature) const {
    return env_.featureEnabled ? env_.featureEnabled(feature)
                               : AppConfig::effective().isFeatureEnabled(feature);
}

tokens::TvTextStyle LibraryHomeScreen::titleStyle(bool narrow) const {
    return tokens::tvThemeOf(this).text.displayMedium.withSize(narrow ? 26 : 44).withWeight(800);
}

void LibraryHomeScreen::build() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    // Built inside the hub, so that its parts find the window's scopes.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("library-home-page"));
    page->setAutoFillBackground(true);
    QPalette bg = page->palette();
    bg.setColor(QPalette::Window, palette.background);
    page->setPalette(bg);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(20);
    // The header in the theme's type: the eyebrow small and letter-spaced in brand green, the
    // title heavy (its size follows the page's width, in relayout), the browse line below it.
    const tokens::TvTextTheme& type = tokens::tvThemeOf(this).text;
    auto* eyebrow = new TvText({.text = texts.libraryEyebrow(),
                                .style = type.labelSmall.withWeight(700).withLetterSpacing(1.6),
                                .color = fixedColor(kBrandGreen)},
                               page);
    eyebrow->setObjectName(QStringLiteral("library-eyebrow"));
    title_ = new TvText({.text = texts.libraryPickTitle(),
                         .style = titleStyle(false),
                         .color = fixedColor(palette.ink.rgba()),
                         .wrap = true},
                        page);
    title_->setObjectName(QStringLiteral("library-title"));
    browse_ = new TvText({.text = texts.libraryBrowse(),
                          .style = type.bodyLarge,
                          .color = fixedColor(palette.inkSoft.rgba()),
                          .wrap = true},
                         page);
    browse_->setObjectName(QStringLiteral("library-browse"));
    auto* head = new QVBoxLayout;
    head->setSpacing(6);
    head->addWidget(eyebrow);
    head->addWidget(title_);
    head->addWidget(browse_);
    layout->addLayout(head);
    preview_ = coachCard_ = nullptr;
    if (flag(QStringLiteral("library.myPitch"))) layout->addWidget(coachCard_ = buildWordCoachCard(page));
    if (env_.catalog)
        if (QWidget* catalog = env_.catalog(page, workspace_)) layout->addWidget(catalog);
    if (flag(QStringLiteral("library.recommendedNow"))) {
        RecommendedNowSection::Env r = env_.recommended;
        r.workspace = workspace_;
        if (!r.openLibrary) r.openLibrary = env_.openLibrary;
        r.maxItems = 3;
        layout->addWidget(new RecommendedNowSection(std::move(r), page));
    }
    textbooks_ = nullptr;
    if (flag(QStringLiteral("library.textbooks"))) {
        textbooks_ =
            new TextbooksBlock({.textbooks = textbookCatalog(),
                                .onOpen = [this](const Textbook& book) { openBook(book); },
                                .onOpenCatalog = [this] { openBook(catalogTextbook()); },
                                .generationOffered = env_.generationOffer && env_.generationOffer->value()},
                               page);
        layout->addWidget(textbooks_);
    }
    if (flag(QStringLiteral("library.curriculum"))) layout->addWidget(new ProgramPathSchematic(3, 8, page));
    workbenchPreview_ = nullptr;
    if (flag(QStringLiteral("library.workbench"))) layout->addWidget(buildWorkbenchEntry(page));
    layout->addStretch(1);
    pageLayout_ = layout;
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(page);
    if (old) old->deleteLater();
    page_ = page;
    relayout();
}

QWidget* LibraryHomeScreen::buildWordCoachCard(QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    // Narrow windows fold the card to its title and main button; only the wide card is tappable.
    compactCard_ = window()->width() < 720;
    const bool open = !compactCard_ || cardExpanded_;
    auto* card = new HubCard(
        QStringLiteral("library-training-hero-card"),
        compactCard_ ? std::function<void()>{} : [this] { (void)openWordCoach(); }, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(texts.wordCoachTitle(), card);
    title->setWordWrap(true);
    title->setFont(hubHeadingFont(card, 19));
    tintLabel(title, palette.ink);
    titleRow->addWidget(title, 1);
    if (compactCard_) {
        auto* expand = new QToolButton(card);
        expand->setObjectName(QStringLiteral("library-training-hero-expand"));
        expand->setAutoRaise(true);
        expand->setArrowType(cardExpanded_ ? Qt::UpArrow : Qt::DownArrow);
        expand->setToolTip(cardExpanded_ ? texts.captureCollapse() : texts.captureExpand());
        expand->setAccessibleName(expand->toolTip());
        connect(expand, &QToolButton::clicked, this, [this] {
            cardExpanded_ = !cardExpanded_;
            rebuildWordCoachCard();
            showPreview();
        });
        titleRow->addWidget(expand, 0, Qt::AlignTop);
    }
    column->addLayout(titleRow);
    auto* summary = new QLabel(texts.libraryWordCoachSummary(), card);
    summary->setWordWrap(true);
    tintLabel(summary, palette.inkSoft);
    column->addWidget(summary);
    summary->setVisible(open);
    // The gate tells the preview whether a reading aid (such as pinyin) applies, and builds it
    // afresh when the learner switches the aid.
    auto* preview = new ReadingAidGate({.languageCode = workspace_.l2Code,
                                        .store = env_.settings,
                                        .builder = [this](const ReadingAidProvider* aid) -> QWidget* {
                                            auto* box =
                                                new WordCoachPreview(aid != nullptr, workspace_.l2Code);
                                            box->setWords(previewWords_);
                                            return box;
                                        }},
                                       card);
    preview->setObjectName(QStringLiteral("library-word-coach-preview-gate"));
    preview_ = preview;
    column->addWidget(preview);
    preview->setVisible(open);
    auto* latest = new TvButton({.onPressed = [this] { (void)openLatestExercise(); },
                                 .label = texts.libraryWordCoachLatest(),
                                 .kind = TvButtonKind::outline,
                                 .size = TvButtonSize::sm,
                                 .prefixIcon = TvIcon::history,
                                 .shrinkWrap = true,
                                 .key = QStringLiteral("library-word-coach-latest")},
                                card);
    column->addWidget(latest, 0, Qt::AlignLeft);
    latest->setVisible(open);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(new TvButton({.onPressed = [this] { (void)openWordCoach(); },
                                     .label = texts.libraryWordCoachCta(),
                                     .kind = TvButtonKind::primary,
                                     .prefixIcon = TvIcon::autoAwesome,
                                     .shrinkWrap = true,
                                     .key = QStringLiteral("library-word-coach-train")},
                                    card));
    auto* history = new TvButton({.onPressed =
                                      [this] {
                                          if (env_.openHistory) env_.openHistory(this);
                                      },
                                  .label = texts.libraryWordCoachHistoryLink(),
                                  .kind = TvButtonKind::ghost,
                                  .shrinkWrap = true,
                                  .key = QStringLiteral("library-word-coach-history")},
                                 card);
    actions->addWidget(history);
    history->setVisible(open);
    actions->addStretch(1);
    column->addLayout(actions);
    return card;
}

// The word coach card alone, in its place: the rest of the page stays, the catalogue included,
// whose exercise may be asking for its plan over the page while the window is resized.
void LibraryHomeScreen::rebuildWordCoachCard() {
    if (!coachCard_ || !pageLayout_) return;
    QWidget* old = coachCard_;
    coachCard_ = buildWordCoachCard(page_);
    delete pageLayout_->replaceWidget(old, coachCard_);
    old->hide();
    old->deleteLater();
}

QWidget* LibraryHomeScreen::buildWorkbenchEntry(QWidget* parent) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // A section title like the shelf's, tappable.
    auto* header = new HubHeading(
        texts.libraryWorkbenchTitle(), [this] { openWorkbench(); }, box);
    header->setObjectName(QStringLiteral("library-workbench-header"));
    tintLabel(header, palette.ink);
    column->addWidget(header, 0, Qt::AlignLeft);
    auto* card = new HubCard(
        QStringLiteral("library-workbench-card"), [this] { openWorkbench(); }, box);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(20, 18, 20, 18);
    auto* preview = new WorkbenchPreview(card);
    preview->setRows(workbenchRows_);
    workbenchPreview_ = preview;
    inner->addWidget(preview);
    auto* summary = new QLabel(texts.libraryWorkbenchSummary(), card);
    summary->setWordWrap(true);
    tintLabel(summary, palette.inkSoft);
    summary->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(summary);
    column->addWidget(card);
    return box;
}

void LibraryHomeScreen::loadWordPreview() {
    const ActiveWorkspace workspace = workspace_;
    const ErrorLibraryHandleOpener open = env_.openLibrary;
    QFuture<std::vector<WordAggregate>> errors =
        open ? withErrorLibrary<std::vector<WordAggregate>>(
                   open,
                   [workspace](ErrorLibrary& library) {
                       return library
                           .queryErrorOverview({.languageCode = workspace.l2Code.toStdString(),
                                                .workspaceId = workspace.id.toStdString(),
                                                .includeFunctionWords = false})
                           .then([](const ErrorOverview& o) { return o.topWords; });
                   })
             : QtFuture::makeReadyFuture(std::vector<WordAggregate>{});
    QFuture<QList<WordAggregate>> common = QtFuture::makeReadyFuture(QList<WordAggregate>{});
    try {
        if (env_.commonWords) common = env_.commonWords(workspace.l1Code, workspace.l2Code);
    } catch (...) {
    }
    QPointer<LibraryHomeScreen> self = this;
    previewShown_ =
        thenOn(errors, this, [self, common, workspace](QFuture<std::vector<WordAggregate>> done) {
            std::vector<WordAggregate> errorWords;
            bool failed = false;
            try {
                errorWords = done.result();
            } catch (...) {
                failed = true;
            }
            return thenOn(
                common, self.data(), [self, errorWords, failed, workspace](QFuture<QList<WordAggregate>> c) {
                    std::vector<WordAggregate> commonWords;
                    try {
                        const QList<WordAggregate> list = c.result();
                        for (int i = 0; i < list.size() && i < 12; ++i) commonWords.push_back(list[i]);
                    } catch (...) {
                        // Common words are optional.
                    }
                    // A failed error query leaves the box on its empty text.
                    self->previewWords_ = failed
                                              ? std::vector<WordAggregate>{}
                                              : selectLibraryPreviewWords(errorWords, commonWords,
                                                                          workspace.l1Code, workspace.l2Code);
                    self->previewLoaded_ = true;
                    self->showPreview();
                });
        }).unwrap();
}

void LibraryHomeScreen::showPreview() {
    auto* gate = dynamic_cast<ReadingAidGate*>(preview_);
    if (auto* preview = gate ? dynamic_cast<WordCoachPreview*>(gate->content()) : nullptr)
        preview->setWords(previewWords_);
}

void LibraryHomeScreen::loadWorkbenchPreview() {
    const ActiveWorkspace workspace = workspace_;
    if (!env_.openLibrary) return;
    QFuture<std::vector<PhonemeAggregate>> sounds =
        withErrorLibrary<std::vector<PhonemeAggregate>>(env_.openLibrary, [workspace](ErrorLibrary& library) {
            return library
                .queryErrorOverview({.languageCode = workspace.l2Code.toStdString(),
                                     .workspaceId = workspace.id.toStdString()})
                .then([](const ErrorOverview& o) { return o.topSounds(); });
        });
    workbenchShown_ = thenOn(sounds, this, [this](QFuture<std::vector<PhonemeAggregate>> done) {
        std::vector<PhonemeAggregate> top;
        try {
            top = done.result();
        } catch (...) {
            // The starter sounds stand in.
        }
        workbenchRows_ = workbenchPreviewRows(top);
        if (auto* preview = dynamic_cast<WorkbenchPreview*>(workbenchPreview_))
            preview->setRows(workbenchRows_);
    });
}

QFuture<void> LibraryHomeScreen::openWordCoach() {
    const ActiveWorkspace workspace = workspace_;
    if (!env_.openLibrary || !env_.trainWords) return QtFuture::makeReadyFuture();
    QFuture<std::vector<WordAggregate>> words =
        withErrorLibrary<std::vector<WordAggregate>>(env_.openLibrary, [workspace](ErrorLibrary& library) {
            return library
                .queryErrorOverview({.languageCode = workspace.l2Code.toStdString(),
                                     .workspaceId = workspace.id.toStdString(),
                                     .includeFunctionWords = false})
                .then([](const ErrorOverview& o) { return o.topWords; });
        });
    return thenOn(words, this,
                  [this, workspace](const std::vector<WordAggregate>& list) {
                      return env_.trainWords(this, list, workspace);
                  })
        .unwrap();
}

QFuture<void> LibraryHomeScreen::openLatestExercise() {
    const ActiveWorkspace workspace = workspace_;
    if (!env_.openLibrary) return QtFuture::makeReadyFuture();
    QFuture<std::vector<ExerciseSessionRow>> rows = withErrorLibrary<std::vector<ExerciseSessionRow>>(
        env_.openLibrary, [workspace](ErrorLibrary& library) {
            return library.queryExerciseSessions({"word_practice"}, 1, 0, workspace.id.toStdString());
        });
    return thenOn(rows, this, [this](const std::vector<ExerciseSessionRow>& found) {
        if (found.empty()) {
            TvSnackBar::show(this, AppLocalizations::of(this).libraryWordCoachNoLatest(), 4000);
            return;
        }
        if (env_.openLatest) env_.openLatest(this, found.front());
    });
}

void LibraryHomeScreen::openBook(const Textbook& book) {
    if (!env_.shelf) return;
    ShelfOpening opening{.finder = book.opensFinder, .generator = book.opensGenerator};
    if (!book.levelFilter.isEmpty()) opening.level = book.levelFilter;
    // Made inside the hub so that it finds the window's scopes; the shell moves it into its frame.
    go(env_.shelf(this, opening));
}

void LibraryHomeScreen::openWorkbench() {
    if (env_.workbench) go(env_.workbench(this));
}

void LibraryHomeScreen::go(QWidget* screen) {
    if (!screen) return;
    if (env_.push) {
        env_.push(this, screen);
        return;
    }
    (void)pushShellScreen(this, NavItem::drills, screen);
}

void LibraryHomeScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void LibraryHomeScreen::relayout() {
    if (!pageLayout_) return;
    if (preview_ && (window()->width() < 720) != compactCard_) {
        rebuildWordCoachCard();
        showPreview();
    }
    const bool narrow = width() < 520;
    const int side = narrow ? 16 : 40;
    pageLayout_->setContentsMargins(side, 24, side, 40);
    TvText::Config title = title_->config();
    title.style = titleStyle(narrow);
    title_->setConfig(std::move(title));
    browse_->setVisible(!narrow);
}

}  // namespace tarvello::app
