/*
 * Shows one stored exercise session: a card telling how it ended, buttons to train again, and the
 * session's words. The constructor starts loading the session's attempts at once, while the
 * widgets are built on the first show; rebuild() can be reached from either side and draws
 * whatever is known by then. The words appear as scored rows when attempts were loaded and as
 * plain chips otherwise. Clicks go through a set of replaceable actions, some after another lookup
 * in the error library. Replies from the library may come after the screen is gone, so each one
 * checks the alive_ token before it touches the screen, and completes its future either way.
 */
#include "screens/training_history/training_exercise_review_screen.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

#include "data/ipa_validation.hpp"
#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/word_coach/word_coach_entry.hpp"
#include "screens/word_practice/word_practice_selection.hpp"
#include "screens/word_practice/word_practice_session.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/error_formatters.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {

namespace {

// Builds a label with a pixel-sized font and a fixed ink. The colour is set in the palette and
// again in the style sheet; a caller that later sets its own style sheet on the label replaces
// this one and must name the colour again, as the score badge does.
QLabel* reviewText(const QString& text, int size, int weight, QColor color, QWidget* parent,
                   bool mono = false) {
    auto* label = new QLabel(text, parent);
    QFont f(mono ? QStringLiteral("monospace") : tokens::kFamilyInter);
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // The window's style sheet would paint every label in its ink otherwise.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    // Mouse events fall through to the widget underneath. Without this, a click on the text of an
    // AttemptRow would land on the label and not on the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Trims the stored text and keeps it only if it passes as IPA for the language. Missing, blank or
// rejected text all come back empty, so callers need a single test.
QString reviewIpaOrEmpty(const std::optional<std::string>& ipa, const QString& language) {
    const QString trimmed = QString::fromStdString(ipa.value_or(std::string())).trimmed();
    if (trimmed.isEmpty()) return {};
    try {
        return isIpaTextForLanguage(trimmed, language) ? trimmed : QString();
    } catch (...) {
        // A check that throws counts as a rejection: one odd row loses its IPA line and does not
        // stop the page from being built.
        return {};
    }
}

// Mixes two colours channel by channel into an opaque one; alpha is the share of the upper colour.
// With alpha 0.12, a channel of 1.0 over 0.0 gives 0.12. The alpha stored in the inputs is not
// used.
QColor blend(QRgb over, QRgb under, double alpha) {
    const QColor a = QColor::fromRgba(over), b = QColor::fromRgba(under);
    return QColor::fromRgbF(float(a.redF() * alpha + b.redF() * (1 - alpha)),
                            float(a.greenF() * alpha + b.greenF() * (1 - alpha)),
                            float(a.blueF() * alpha + b.blueF() * (1 - alpha)));
}

// The card of how the session ended.
class OutcomeCard final : public QWidget {
  public:
    OutcomeCard(bool completed, QWidget* parent) : QWidget(parent), completed_(completed) {
        setObjectName(QStringLiteral("training-review-outcome"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        const QRgb accent = completed_ ? tokens::kTvBrand.success : tokens::kTvBrand.warning;
        // The theme counts as dark when the grey value of its surface is below 128. A dark theme
        // gets a slightly stronger tint, 0.12 against 0.08.
        const bool dark = qGray(s.surface) < 128;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = QColor::fromRgba(accent);
        border.setAlphaF(0.4f);
        p.setPen(QPen(border, 1));
        p.setBrush(blend(accent, s.surfaceContainer, dark ? 0.12 : 0.08));
        // The half-pixel inset puts the 1 px outline on pixel centres, so it stays sharp and is
        // not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        // The icon covers x from 20 to 46. The layout that rebuild() puts on this card starts at
        // 60, so the text stays clear of it; change the two together.
        paintIcon(p, completed_ ? TvIcon::checkCircle : TvIcon::flag, QRectF(20, 22, 26, 26),
                  QColor::fromRgba(accent));
    }

  private:
    bool completed_;
};

// One stored attempt: colour bar, word over its IPA, score badge, chevron.
class AttemptRow final : public QAbstractButton {
  public:
    AttemptRow(const ExerciseAttemptRow& attempt, const QString& language,
               const FeedbackDisplayPolicy& policy, int index, QWidget* parent)
        : QAbstractButton(parent), score_(attempt.score) {
        // Set first because the names of the IPA line and the score badge below are built from it.
        setObjectName(QStringLiteral("training-review-attempt-%1").arg(index));
        setCursor(Qt::PointingHandCursor);
        const tokens::TvColorScheme& s = tokens::schemeOf(parent);
        // A score decides the colour whenever there is one, whatever the status says. Without a
        // score, "passed" gives the success colour and any other status the muted text colour.
        colour_ = attempt.score ? FeedbackDisplayPolicyColors::foregroundForScore(policy, int(*attempt.score))
                  : attempt.status == "passed" ? QColor::fromRgba(tokens::kTvBrand.success)
                                               : QColor::fromRgba(s.onSurfaceVariant);
        auto* row = new QHBoxLayout(this);
        // The side margins leave room for what paintEvent() draws by hand: the bar at x 10 to 14
        // on the left and the chevron, centred 20 px from the right edge.
        row->setContentsMargins(28, 10, 36, 10);
        row->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(reviewText(QString::fromStdString(attempt.target.value_or(std::string())), 15, 800,
                                    QColor::fromRgba(s.onSurface), this));
        const QString ipa = trainingReviewIpaLine(attempt.expectedIpa, attempt.actualIpa, language);
        if (!ipa.isEmpty()) {
            auto* line = reviewText(ipa, 13, 500, QColor::fromRgba(s.onSurfaceVariant), this, true);
            line->setObjectName(objectName() + QStringLiteral("-ipa"));
            texts->addWidget(line);
        }
        row->addLayout(texts, 1);
        // Tests whether a score is present, not its value: a score of 0 still gets a badge, and an
        // attempt without a score gets none.
        if (score_) {
            auto* badge = reviewText(QString::number(*score_), 13, 800, colour_, this);
            badge->setObjectName(objectName() + QStringLiteral("-score"));
            badge->setAlignment(Qt::AlignCenter);
            badge->setFixedSize(44, 26);
            QColor fill = colour_;
            fill.setAlphaF(0.14f);
            // Replaces the style sheet set by reviewText(), so the text colour is given again.
            // Each arg() fills the lowest marker still open, which is why the colour comes last
            // although its %5 stands first. The radius of 13 is half the badge height and gives
            // round ends.
            badge->setStyleSheet(
                QStringLiteral("color: %5; background: rgba(%1,%2,%3,%4); border-radius: 13px;")
                    .arg(fill.red())
                    .arg(fill.green())
                    .arg(fill.blue())
                    .arg(fill.alphaF())
                    .arg(colour_.name()));
            row->addWidget(badge);
        }
    }
    QColor colour() const { return colour_; }
    QSize sizeHint() const override { return {360, 60}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        if (underMouse() || isDown()) p.fillRect(rect(), QColor::fromRgba(s.surfaceContainerLow));
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        // The bar is 28 px high and centred: in a row 60 px high it runs from y 16 to 44.
        p.drawRoundedRect(QRectF(10, height() / 2.0 - 14, 4, 28), 2, 2);
        p.setPen(QPen(QColor::fromRgba(s.onSurfaceVariant), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double x = width() - 20, y = height() / 2.0;
        p.drawPolyline(QPolygonF({QPointF(x - 3, y - 6), QPointF(x + 3, y), QPointF(x - 3, y + 6)}));
    }

  private:
    // Kept as an optional so that "no score" stays distinct from 0.
    std::optional<std::int64_t> score_;
    // Worked out once in the constructor and shared by the bar and the badge. It does not follow a
    // later change of theme, unlike the colours that paintEvent() looks up each time.
    QColor colour_;
};

// A word of the session without a stored attempt.
class WordChip final : public QAbstractButton {
  public:
    WordChip(const QString& word, QWidget* parent) : QAbstractButton(parent) {
        setText(word);
        // The name is made from the word itself, so a word listed twice in a session gives two
        // chips with the same object name.
        setObjectName(QStringLiteral("training-review-word-") + word);
        setCursor(Qt::PointingHandCursor);
        QFont f(tokens::kFamilyInter);
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        setFont(f);
    }
    // Leaves 14 px on each side of the text. The height of 34 goes with the corner radius of 17 in
    // paintEvent(), which makes the ends half circles.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 28, 34}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.setBrush(QColor::fromRgba(underMouse() ? s.surfaceContainer : s.surfaceContainerLow));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 17, 17);
        p.setPen(QColor::fromRgba(s.onSurface));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

// Gives whole units, rounded down: 59'999 ms is 59 seconds and 119'999 ms is 1 minute. Anything
// under a second is empty, and so is a negative span from an end stored before its start.
QString trainingDurationLabel(const AppLocalizations& texts, std::int64_t ms) {
    if (ms < 1000) return {};
    if (ms >= 60'000)
        return texts.reviewMinutesShort(static_cast<int>(std::min<std::int64_t>(ms / 60'000, INT_MAX)));
    return texts.durationSeconds(static_cast<int>(ms / 1000));
}

// Shows both sides as "/a/ → /b/" when both are valid, a lone valid side as "/b/" without an
// arrow, and nothing when neither is. The lone form does not tell whether it was the expected or
// the heard side.
QString trainingReviewIpaLine(const std::optional<std::string>& expected,
                              const std::optional<std::string>& heard, const QString& language) {
    const QString e = reviewIpaOrEmpty(expected, language), h = reviewIpaOrEmpty(heard, language);
    if (e.isEmpty() && h.isEmpty()) return {};
    // The two-argument arg() fills both markers in one pass, so a percent sign and digit inside
    // the first text would not be taken for a marker.
    if (!e.isEmpty() && !h.isEmpty()) return QStringLiteral("/%1/ → /%2/").arg(e, h);
    return QStringLiteral("/%1/").arg(e.isEmpty() ? h : e);
}

// Reads the id in whichever form the payload holds it: 42, 42.9 and " 42 " all give 42. A missing
// payload or key, a null, a boolean or text such as "42a" gives nullopt, which makes openAttempt()
// fall back to the word card.
std::optional<std::int64_t> repairAttemptIdFromPayload(const std::optional<JsonObject>& payload) {
    if (!payload) return std::nullopt;
    const auto it = payload->find("repair_attempt_id");
    if (it == payload->end()) return std::nullopt;
    const nlohmann::json& v = it->second;
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Infinity and NaN have no integer value, so they must be turned away before the cast.
        if (!std::isfinite(d)) return std::nullopt;
        return std::int64_t(std::trunc(d));
    }
    if (v.is_string()) {
        bool ok = false;
        const qlonglong n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return std::int64_t(n);
    }
    return std::nullopt;
}

QString trainingReviewMetaLine(const AppLocalizations& texts, const ExerciseSessionRow& session,
                               const QDateTime& now) {
    QStringList parts;
    // The age counts from the end of the session, or from its start if no end was stored.
    const QString age = localizedRelativeAgeLabel(texts, session.endedAt.value_or(session.startedAt), now);
    if (!age.isEmpty()) parts << age;
    // No end means no duration. Each part is added only when it has text, so the separator never
    // stands alone; with neither part the line is empty and rebuild() leaves the label out.
    if (session.endedAt) {
        const QString duration = trainingDurationLabel(texts, session.startedAt.msecsTo(*session.endedAt));
        if (!duration.isEmpty()) parts << duration;
    }
    return parts.join(QStringLiteral(" · "));
}

TrainingExerciseReviewScreen::TrainingExerciseReviewScreen(ExerciseSessionRow session, TrainingScreensEnv env,
                                                           TrainingReviewActions actions, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), env_(std::move(env)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("training-exercise-review-screen"));
    // Actions the caller supplied are kept and the gaps are filled with the real screens. These
    // defaults capture the library opener and not the screen, which they receive as their first
    // argument.
    if (!actions_.openRepairAttempt) {
        const ErrorLibraryHandleOpener open = env_.libraryOpener();
        actions_.openRepairAttempt = [open](QWidget* c, const WordRepairAttempt& a, const QString& native,
                                            const QString& target) {
            (void)openWordCoachForAttempt(c, a, native, open, target);
        };
    }
    if (!actions_.openWordCard) {
        const ErrorLibraryHandleOpener open = env_.libraryOpener();
        actions_.openWordCard = [open](QWidget* c, const WordAggregate& w, const QString& native,
                                       const QString& target, const std::optional<QString>& workspace) {
            (void)openWordPracticeForAggregate(c, w, native, target, workspace, open);
        };
    }
    if (!actions_.redo)
        actions_.redo = [](QWidget* c, const QList<WordAggregate>& words, const QString& native,
                           const QString& target, const std::optional<QString>& workspace) {
            (void)showWordPracticeSessionForWords(c, native, target, words, workspace);
        };
    if (!actions_.trainNext)
        actions_.trainNext = [](QWidget* c, const QList<WordAggregate>& words, const QString& native,
                                const QString& target, const std::optional<QString>& workspace) {
            (void)showWordPracticeSession(c, native, target, words, workspace);
        };
    // This one may still be empty afterwards, as the environment need not supply it; the history
    // button therefore tests it before the call.
    if (!actions_.openHistory) actions_.openHistory = env_.openHistory;
    Completer<void> done;
    loaded_ = done.future();
    const ErrorLibraryHandleOpener open = env_.libraryOpener();
    const std::int64_t id = session_.id;
    // With no library opener the load becomes a failed future, so a missing database and a failed
    // query take the same path below.
    QFuture<std::vector<ExerciseAttemptRow>> rows =
        open ? withErrorLibrary<std::vector<ExerciseAttemptRow>>(
                   open, [id](ErrorLibrary& library) { return library.queryExerciseAttempts(id); })
             : failedFuture<std::vector<ExerciseAttemptRow>>(
                   std::make_exception_ptr(std::runtime_error("no database")));
    // A weak reference to a token the screen owns: it expires with the screen. The callback runs
    // in processContext() and not in the screen's own context, so it has to ask before using this.
    std::weak_ptr<bool> alive = alive_;
    whenDone<std::vector<ExerciseAttemptRow>>(
        rows, processContext(), [this, alive, done](QFuture<std::vector<ExerciseAttemptRow>> f) {
            if (alive.expired()) return done.complete();
            // A failure leaves attempts_ empty and is not reported. Since loading_ is cleared as
            // well, the page then settles on the plain word chips.
            if (!failureOf(f)) attempts_ = f.result();
            loading_ = false;
            // Does nothing if the screen has not been shown yet. The first showEvent() then finds
            // attempts_ already filled and draws the rows straight away.
            rebuild();
            done.complete();
        });
}

TrainingExerciseReviewScreen::~TrainingExerciseReviewScreen() = default;

void TrainingExerciseReviewScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A widget can be shown many times, but the layout and header are built on the first show
    // only. column_ doubles as the mark that this has happened.
    if (column_) return;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& t = AppLocalizations::of(this);
    // The back button's handler holds a guarded pointer, which turns null when the screen is
    // destroyed, so a late call does nothing.
    QPointer<TrainingExerciseReviewScreen> self(this);
    column_->addWidget(new DesktopHeader({.eyebrow = t.trainingReviewEyebrow(),
                                          .title = t.trainingReviewTitle(),
                                          .back =
                                              [self] {
                                                  if (ShellNavigator* nav =
                                                          self ? ShellNavigator::of(self) : nullptr)
                                                      if (nav->pageCount() > 0) nav->pop();
                                              }},
                                         this));
    rebuild();
}

// The planned count wins when it is above 0; otherwise the number of words is used. A plan of 0
// with 8 words gives 8, a plan of 10 with 8 words gives 10.
int TrainingExerciseReviewScreen::total() const {
    // A stored count of 0 is the default of a row written without a plan: the words tell the size.
    return session_.plannedCount && *session_.plannedCount > 0 ? int(*session_.plannedCount)
                                                               : int(session_.words.size());
}

QString TrainingExerciseReviewScreen::progressText() const {
    return AppLocalizations::of(this).trainingReviewProgress(int(session_.doneCount), total());
}

// The stored code without surrounding blanks, or French when it is missing or blank. The IPA
// check, the score colours, the error query and the opened screens all use this value, so they
// agree on one language.
QString TrainingExerciseReviewScreen::targetLanguage() const {
    const QString code = QString::fromStdString(session_.l2Code.value_or(std::string())).trimmed();
    return code.isEmpty() ? QStringLiteral("fr-FR") : code;
}

QString TrainingExerciseReviewScreen::nativeLanguage() const {
    const QString code = QString::fromStdString(session_.l1Code.value_or(std::string())).trimmed();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

// Builds everything below the header anew from the current state and drops the previous content.
// The header stays, as showEvent() added it to column_ separately.
void TrainingExerciseReviewScreen::rebuild() {
    if (!column_) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    // The old content is deleted once control is back in the event loop, not at once. Qt takes it
    // out of column_ when it is destroyed, so it needs no removal here.
    if (content_) content_->deleteLater();
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content_ = scroll;
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 12, 24, 28);
    column->setSpacing(16);

    // Any status other than completed is shown as stopped early, in the title as well as in the
    // card's colour and icon.
    const bool completed = session_.status == ExerciseSessionStatus::completed;
    auto* card = new OutcomeCard(completed, page);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(60, 18, 20, 18);
    cardColumn->setSpacing(4);
    auto* title = reviewText(completed ? t.trainingReviewCompleted() : t.trainingReviewStoppedEarly(), 18,
                             800, QColor::fromRgba(s.onSurface), card);
    title->setObjectName(QStringLiteral("training-review-outcome-title"));
    cardColumn->addWidget(title);
    auto* progress = reviewText(progressText(), 14, 600, QColor::fromRgba(s.onSurface), card);
    progress->setObjectName(QStringLiteral("training-review-progress"));
    cardColumn->addWidget(progress);
    const QString meta = trainingReviewMetaLine(t, session_, QDateTime::currentDateTimeUtc());
    if (!meta.isEmpty()) {
        auto* metaLabel = reviewText(meta, 13, 500, QColor::fromRgba(s.onSurfaceVariant), card);
        metaLabel->setObjectName(QStringLiteral("training-review-meta"));
        cardColumn->addWidget(metaLabel);
    }
    column->addWidget(card);

    // Both buttons are left out for a session without words. redo() relies on this, as it passes
    // the list on without checking whether it is empty.
    if (!session_.words.empty()) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addWidget(new TvButton({.onPressed = [this] { redo(); },
                                         .label = t.trainingReviewRedo(),
                                         .kind = TvButtonKind::primary,
                                         .prefixIcon = TvIcon::restart,
                                         .shrinkWrap = true,
                                         .key = QStringLiteral("training-review-redo")},
                                        page));
        buttons->addWidget(new TvButton({.onPressed = [this] { (void)trainNextWords(); },
                                         .label = t.trainingReviewTrainNext(),
                                         .kind = TvButtonKind::outline,
                                         .prefixIcon = TvIcon::play,
                                         .shrinkWrap = true,
                                         .key = QStringLiteral("training-review-train-next")},
                                        page));
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    column->addWidget(
        reviewText(t.trainingReviewWordsHeading(), 16, 800, QColor::fromRgba(s.onSurface), page));
    column->addWidget(wordsSection(page));
    column->addWidget(new TvButton({.onPressed =
                                        [this] {
                                            if (actions_.openHistory) actions_.openHistory(this);
                                        },
                                    .label = t.trainingReviewBackToHistory(),
                                    .kind = TvButtonKind::ghost,
                                    .prefixIcon = TvIcon::history,
                                    .shrinkWrap = true,
                                    .key = QStringLiteral("training-review-history")},
                                   page),
                      0, Qt::AlignLeft);
    column->addStretch(1);
    scroll->setWidget(page);
    column_->addWidget(scroll, 1);
}

// Picks one of three forms: a note when the session has no words, rows when attempts were loaded,
// chips in the remaining cases. The chips thus serve while loading, after a failed load and for a
// session with no stored attempts. The note is tested first, so attempts are not shown if the
// session lists no words.
QWidget* TrainingExerciseReviewScreen::wordsSection(QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    if (session_.words.empty()) {
        auto* none =
            reviewText(t.trainingReviewNoWords(), 14, 500, QColor::fromRgba(s.onSurfaceVariant), parent);
        none->setObjectName(QStringLiteral("training-review-no-words"));
        return none;
    }
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("training-review-words"));
    if (!loading_ && !attempts_.empty()) {
        const QString language = targetLanguage();
        SettingsStore* settings = env_.settingsStore();
        // Made once and passed to each row, so all scores on the page are coloured by the same
        // tolerance. Without a settings store the balanced one applies.
        const FeedbackDisplayPolicy policy = FeedbackDisplayPolicy::forLanguage(
            language.toStdString(),
            settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced);
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (size_t i = 0; i < attempts_.size(); ++i) {
            auto* row = new AttemptRow(attempts_[i], language, policy, int(i), box);
            // The click handler keeps the position and not the row's data. That works because
            // attempts_ is filled once, before these rows exist; code that reorders it later must
            // rebuild the rows too.
            const int index = int(i);
            connect(row, &QAbstractButton::clicked, this, [this, index] { (void)openAttempt(index); });
            rows->addWidget(row);
        }
        return box;
    }
    auto* flow = new FlowLayout(box, 8, 8, false);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const std::string& w : session_.words) {
        // Copied into the click handler, as the loop's reference is no longer valid when the click
        // comes.
        const QString word = QString::fromStdString(w);
        auto* chip = new WordChip(word, box);
        connect(chip, &QAbstractButton::clicked, this, [this, word] { openWordCard(word); });
        flow->addWidget(chip);
    }
    return box;
}

// Opens the stored repair attempt if the payload names one and the library finds it, and the word
// card otherwise. An index out of range gives a finished future and opens nothing.
QFuture<void> TrainingExerciseReviewScreen::openAttempt(int index) {
    if (index < 0 || index >= int(attempts_.size())) return QtFuture::makeReadyFuture();
    // A copy, because the lookup ends later and its callback still needs the word and the IPA for
    // the fallback.
    const ExerciseAttemptRow attempt = attempts_[size_t(index)];
    const std::optional<std::int64_t> id = repairAttemptIdFromPayload(attempt.payload);
    const ErrorLibraryHandleOpener open = env_.libraryOpener();
    // The query runs only with both an id and a library, so the id can be read inside the lambda
    // without a test. In the other case a ready empty result takes the same path as an id that was
    // not found.
    QFuture<std::optional<WordRepairAttempt>> found =
        id && open ? withErrorLibrary<std::optional<WordRepairAttempt>>(
                         open, [id](ErrorLibrary& library) { return library.queryRepairAttemptById(*id); })
                   : QtFuture::makeReadyFuture(std::optional<WordRepairAttempt>());
    std::weak_ptr<bool> alive = alive_;
    Completer<void> done;
    whenDone<std::optional<WordRepairAttempt>>(
        found, processContext(), [this, alive, attempt, done](QFuture<std::optional<WordRepairAttempt>> f) {
            if (alive.expired()) return done.complete();
            // A failed lookup is treated like a missing attempt, so the click still leads to the
            // word card.
            const std::optional<WordRepairAttempt> repair = failureOf(f) ? std::nullopt : f.result();
            if (repair)
                actions_.openRepairAttempt(this, *repair, nativeLanguage(), targetLanguage());
            else
                openWordCard(QString::fromStdString(attempt.target.value_or(std::string())),
                             QString::fromStdString(attempt.expectedIpa.value_or(std::string())),
                             QString::fromStdString(attempt.actualIpa.value_or(std::string())));
            done.complete();
        });
    return done.future();
}

// Opens the word card for a single word with an aggregate put together here, not read from the
// library: hence a count of 1 and the current time as last seen. The IPA is passed on as given,
// without the check that trainingReviewIpaLine() makes. A blank word is ignored, which covers an
// attempt stored without a target.
void TrainingExerciseReviewScreen::openWordCard(const QString& word, const QString& expectedIpa,
                                                const QString& heardIpa) {
    if (word.trimmed().isEmpty()) return;
    WordAggregate a;
    a.token = word.toStdString();
    a.expectedIpa = expectedIpa.toStdString();
    a.actualIpa = heardIpa.toStdString();
    a.count = 1;
    a.lastSeen = QDateTime::currentDateTimeUtc();
    const std::optional<QString> workspace =
        session_.workspaceId ? std::optional<QString>(QString::fromStdString(*session_.workspaceId))
                             : std::nullopt;
    actions_.openWordCard(this, a, nativeLanguage(), targetLanguage(), workspace);
}

// Repeats the whole session: its words go out in stored order, whatever their scores or whether
// they were reached.
void TrainingExerciseReviewScreen::redo() {
    QStringList words;
    for (const std::string& w : session_.words) words << QString::fromStdString(w);
    const std::optional<QString> workspace =
        session_.workspaceId ? std::optional<QString>(QString::fromStdString(*session_.workspaceId))
                             : std::nullopt;
    actions_.redo(this, customPracticeAggregates(words), nativeLanguage(), targetLanguage(), workspace);
}

// Unlike redo(), takes its words from the error overview for the session's language and workspace,
// not from the session. The future completes once the practice has been handed over or the notice
// shown, not when the practice ends.
QFuture<void> TrainingExerciseReviewScreen::trainNextWords() {
    const ErrorLibraryHandleOpener open = env_.libraryOpener();
    // Workspace and language are copied into locals so that the query does not reach back into the
    // screen, which may be gone by the time it runs.
    const std::optional<std::string> workspace = session_.workspaceId;
    const std::string language = targetLanguage().toStdString();
    QFuture<std::vector<WordAggregate>> words =
        open ? withErrorLibrary<std::vector<WordAggregate>>(
                   open,
                   [workspace, language](ErrorLibrary& library) {
                       return library
                           .queryErrorOverview({.languageCode = language,
                                                .workspaceId = workspace,
                                                .includeFunctionWords = false})
                           .then([](const ErrorOverview& o) { return o.topWords; });
                   })
             : QtFuture::makeReadyFuture(std::vector<WordAggregate>{});
    std::weak_ptr<bool> alive = alive_;
    Completer<void> done;
    whenDone<std::vector<WordAggregate>>(
        words, processContext(), [this, alive, done](QFuture<std::vector<WordAggregate>> f) {
            if (alive.expired()) return done.complete();
            QList<WordAggregate> list;
            // After a failure the list stays empty, so a failed query, a missing library and an
            // overview without words all end in the same notice below.
            if (!failureOf(f))
                for (const WordAggregate& w : f.result()) list << w;
            if (list.isEmpty()) {
                TvSnackBar::show(this, AppLocalizations::of(this).practiceNoWords(), 4000);
                return done.complete();
            }
            const std::optional<QString> workspaceId =
                session_.workspaceId ? std::optional<QString>(QString::fromStdString(*session_.workspaceId))
                                     : std::nullopt;
            actions_.trainNext(this, list, nativeLanguage(), targetLanguage(), workspaceId);
            done.complete();
        });
    return done.future();
}

// Pushes the screen into the shell under the drills entry. The returned future completes when the
// pushed page reports its result, and the result itself is dropped. A null context pushes nothing
// and gives a finished future.
QFuture<void> openTrainingExerciseReview(QWidget* context, const ExerciseSessionRow& session,
                                         TrainingScreensEnv env) {
    if (!context) return QtFuture::makeReadyFuture();
    Completer<void> out;
    whenDone<PageResult>(
        pushShellScreen(context, NavItem::drills, new TrainingExerciseReviewScreen(session, std::move(env))),
        processContext(), [out](QFuture<PageResult>) { out.complete(); });
    return out.future();
}

}  // namespace tarvello::app
