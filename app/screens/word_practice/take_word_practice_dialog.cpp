#include "screens/word_practice/take_word_practice_dialog.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "engine/client/async.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "l10n/localization.hpp"
#include "screens/word_practice/practice_chips.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

QColor withAlpha(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(opacity));
    return c;
}

// A candidate: the check box, the word over its subtitle, and the rank badge.
class CandidateRow final : public QAbstractButton {
  public:
    CandidateRow(const ReviewTakePracticeCandidate& c, const QString& subtitle,
                 std::function<void(bool)> onChanged, QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("review-take-word-") + c.key);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(c.word);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(52, 10, 14, 10);
        row->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            new TvText({.text = c.word, .style = tokens::TvTextStyle{tokens::kFamilyInter, 14, 800}}, this));
        auto* sub = new TvText({.text = subtitle,
                                .style = tokens::TvTextStyle{tokens::kFamilyInter, 13, 500},
                                .color = onSurfaceVariant(),
                                .wrap = true,
                                .maxLines = 2,
                                .elide = true},
                               this);
        sub->setObjectName(objectName() + QStringLiteral("-subtitle"));
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        row->addWidget(new ReviewTakeRankBadge(c, this), 0, Qt::AlignVCenter);
        connect(this, &QAbstractButton::clicked, this, [this, onChanged] { onChanged(!isChecked()); });
    }

  protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(18, height() / 2.0 - 10, 20, 20);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(s.primary));
            p.drawRoundedRect(box, 5, 5);
            QPen tick(QColor::fromRgba(s.onPrimary), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tick);
            QPainterPath path;
            path.moveTo(box.left() + 5, box.center().y());
            path.lineTo(box.left() + 9, box.bottom() - 5.5);
            path.lineTo(box.right() - 4.5, box.top() + 6);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        } else {
            p.setPen(QPen(QColor::fromRgba(s.outline), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
        }
        if (hasFocus()) {
            p.setPen(QPen(QColor::fromRgba(s.primary), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

// The rounded, clipped box of the candidate rows.
class CandidateBox final : public QWidget {
  public:
    explicit CandidateBox(QWidget* parent) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.setBrush(QColor::fromRgba(s.surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

}  // namespace

WordAggregate practiceAggregateOf(const ReviewTakePracticeCandidate& c) {
    WordAggregate a;
    a.token = c.word.toStdString();
    a.expectedIpa = c.expectedIpa.toStdString();
    a.actualIpa = c.heardIpa.toStdString();
    a.count = c.count;
    a.lastSeen = c.lastSeen;
    return a;
}

ReviewTakeRankBadge::ReviewTakeRankBadge(const ReviewTakePracticeCandidate& c, QWidget* parent)
    : QWidget(parent),
      rank_(c.rank),
      label_(practiceRankLabel(AppLocalizations::of(parent ? parent : this), c.rank)) {
    setObjectName(QStringLiteral("review-take-rank-") + c.key);
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(13);
    f.setWeight(QFont::Weight(900));
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRgb ReviewTakeRankBadge::colour() const {
    // The dark inks would vanish on a dark card: there they are lifted to the same hues' light side.
    const bool dark = qGray(tokens::schemeOf(this).surface) < 128;
    switch (rank_) {
        case 0:
            return dark ? 0xFFFF9C94 : 0xFF7A1D18;
        case 1:
            return dark ? 0xFFF5C26B : 0xFF6B4400;
        case 3:
            return dark ? 0xFF7EE2B8 : 0xFF0A3A2A;
        default:
            return tokens::schemeOf(this).onSurfaceVariant;
    }
}

QSize ReviewTakeRankBadge::sizeHint() const {
    return {fontMetrics().horizontalAdvance(label_) + 20, 26};
}

void ReviewTakeRankBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRgb c = colour();
    p.setPen(QPen(withAlpha(c, 0.28), 1));
    p.setBrush(withAlpha(c, 0.12));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(QColor::fromRgb(c));
    p.drawText(rect(), Qt::AlignCenter, label_);
}

QString ReviewTakeWordPracticeDialog::candidateSubtitle(const AppLocalizations& t,
                                                        const ReviewTakePracticeCandidate& c,
                                                        const QString& languageCode) {
    const QString expected = c.expectedIpa.trimmed();
    const DecoderWitnessIpaEvidence evidence = decoderWitnessIpaEvidence(
        c.heardIpa.toStdString(), c.expectedIpa.toStdString(), languageCode.toStdString());
    const QString heard = QString::fromStdString(evidence.heardIpaForDisplay()).trimmed();
    QStringList parts;
    if (!expected.isEmpty()) parts << t.trainWordsExpectedIpa(ipaForLearnerDisplay(expected, languageCode));
    if (!heard.isEmpty())
        parts << (evidence.withheldSubstitution
                      ? t.trainWordsHeardIpaUncertain(ipaForLearnerDisplay(heard, languageCode))
                      : t.trainWordsHeardIpa(ipaForLearnerDisplay(heard, languageCode)));
    if (c.count > 1) parts << t.trainWordsTimes(c.count);
    return parts.isEmpty() ? practiceRankLabel(t, c.rank) : parts.join(QStringLiteral(" · "));
}

ReviewTakeWordPracticeDialog::ReviewTakeWordPracticeDialog(ReviewTakePracticeWords words, Close close,
                                                           QWidget* parent)
    : QWidget(parent), words_(std::move(words)), close_(std::move(close)) {
    setObjectName(QStringLiteral("review-take-word-practice-dialog"));
    selected_ = topKeys(kDefaultCount);
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new TvDialogHeader({.title = t.trainWordsTakeTitle(),
                                       .subtitle = t.trainWordsTakeSubtitle(),
                                       .tone = TvDialogTone::accent,
                                       .onClose = [this] { dismiss(); },
                                       .titleSize = 22},
                                      this);
    column->addWidget(header);
    column->addSpacing(header->bottomGap());

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    const int count = int(words_.candidates.size());
    for (int n : {5, 10, 15}) {
        if (n >= count) continue;
        chips_ << new PracticeChoiceChip(
            t.trainWordsTop(n), QStringLiteral("review-take-top-%1").arg(n), [this, n] { selectTop(n); },
            this);
        chipCounts_ << n;
    }
    chips_ << new PracticeChoiceChip(
        t.trainWordsAll(count), QStringLiteral("review-take-all"), [this, count] { selectTop(count); }, this);
    chipCounts_ << -1;
    for (QAbstractButton* chip : chips_) chips->addWidget(chip);
    chips->addStretch(1);
    column->addLayout(chips);
    column->addSpacing(12);

    status_ = new TvText({.text = QString(),
                          .style = tokens::TvTextStyle{tokens::kFamilyInter, 13, 800},
                          .color = onSurfaceVariant()},
                         this);
    status_->setObjectName(QStringLiteral("review-take-status"));
    column->addWidget(status_);
    column->addSpacing(12);

    auto* box = new CandidateBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QRgb divider = tokens::schemeOf(parent ? parent : this).outlineVariant;
    for (qsizetype i = 0; i < words_.candidates.size(); ++i) {
        const ReviewTakePracticeCandidate& c = words_.candidates[i];
        if (i > 0) {
            auto* rule = new QWidget(list);
            rule->setFixedHeight(1);
            rule->setAutoFillBackground(true);
            QPalette pal = rule->palette();
            pal.setColor(QPalette::Window, withAlpha(divider, 0.7));
            rule->setPalette(pal);
            rows->addWidget(rule);
        }
        const QString key = c.key;
        auto* row = new CandidateRow(
            c, candidateSubtitle(t, c, words_.targetLanguage), [this, key](bool on) { toggle(key, on); },
            list);
        rows_ << row;
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    boxLayout->addWidget(scroll);
    box->setMaximumHeight(300);
    box->setMinimumHeight(std::min(300, int(words_.candidates.size()) * 60));
    column->addWidget(box, 1);
    column->addSpacing(20);

    auto* closeButton = new TvDialogButton({.label = t.commonClose(),
                                            .onPressed = [this] { dismiss(); },
                                            .kind = TvDialogButtonKind::text,
                                            .key = QStringLiteral("review-take-close")},
                                           this);
    start_ = new TvDialogButton({.label = t.commonStart(),
                                 .kind = TvDialogButtonKind::accent,
                                 .key = QStringLiteral("review-take-start")},
                                this);
    column->addWidget(new TvDialogActions({closeButton, start_}, this));
    refresh();
}

QSet<QString> ReviewTakeWordPracticeDialog::topKeys(int n) const {
    QSet<QString> keys;
    for (qsizetype i = 0; i < words_.candidates.size() && i < n; ++i) keys.insert(words_.candidates[i].key);
    return keys;
}

void ReviewTakeWordPracticeDialog::selectTop(int n) {
    selected_ = topKeys(n);
    refresh();
}

void ReviewTakeWordPracticeDialog::toggle(const QString& key, bool selected) {
    QSet<QString> next = selected_;
    if (selected)
        next.insert(key);
    else
        next.remove(key);
    selected_ = next;
    refresh();
}

void ReviewTakeWordPracticeDialog::start() {
    if (selected_.isEmpty() || closed_) return;
    QList<WordAggregate> chosen;
    for (const ReviewTakePracticeCandidate& c : words_.candidates)
        if (selected_.contains(c.key)) chosen << practiceAggregateOf(c);
    closed_ = true;
    if (close_) close_(chosen);
}

void ReviewTakeWordPracticeDialog::dismiss() {
    if (closed_) return;
    closed_ = true;
    if (close_) close_(std::nullopt);
}

void ReviewTakeWordPracticeDialog::refresh() {
    const int count = int(words_.candidates.size());
    for (qsizetype i = 0; i < chips_.size(); ++i) {
        const int n = chipCounts_[i];
        const bool on = n < 0 ? selected_.size() == count : selected_.size() == n && selected_ == topKeys(n);
        chips_[i]->setChecked(on);
        chips_[i]->update();
    }
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        rows_[i]->setChecked(selected_.contains(words_.candidates[i].key));
        rows_[i]->update();
    }
    const AppLocalizations& t = AppLocalizations::of(this);
    QString status = t.trainWordsSelected(selected_.size());
    if (words_.skipped > 0) status += QStringLiteral(" · ") + t.trainWordsIgnored(words_.skipped);
    status_->setText(status);
    TvDialogButton::Config c = start_->config();
    c.onPressed = selected_.isEmpty() ? std::function<void()>() : [this] { start(); };
    start_->setConfig(std::move(c));
}

QFuture<std::optional<QList<WordAggregate>>> showReviewTakeWordPracticeDialog(
    QWidget* context, const ReviewTakePracticeWords& words) {
    using Chosen = std::optional<QList<WordAggregate>>;
    if (words.candidates.isEmpty()) return QtFuture::makeReadyFuture(Chosen(QList<WordAggregate>{}));
    if (!context || !context->window()) return QtFuture::makeReadyFuture(Chosen());
    Completer<Chosen> out;
    auto* card = new TvDialog({.width = 660, .padding = QMargins(28, 28, 28, 28), .scrollable = false});
    auto* host = new TvDialogHost(context->window(), card, true);
    host->setObjectName(QStringLiteral("review-take-word-practice-host"));
    auto answer = std::make_shared<Chosen>();
    QPointer<TvDialogHost> dialog(host);
    auto* content = new ReviewTakeWordPracticeDialog(
        words,
        [dialog, answer](Chosen chosen) {
            *answer = std::move(chosen);
            if (dialog) dialog->accept();
        },
        card);
    card->setChild(content);
    QObject::connect(host, &QDialog::finished, host, [host, answer, out](int) {
        out.complete(*answer);
        host->deleteLater();
    });
    host->open();
    return out.future();
}

}  // namespace tarvello::app
