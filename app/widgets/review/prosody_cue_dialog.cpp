#include "widgets/review/prosody_cue_dialog.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "widgets/review/prosody_drawing.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

using tokens::TvTextStyle;

TvDialogTone prosodyCueTone(const TranscriptProsodyCue& cue) {
    if (!cue.review) return TvDialogTone::accent;
    switch (cue.review->status) {
        case ProsodyResultStatus::match:
            return TvDialogTone::accent;
        case ProsodyResultStatus::needsWork:
            return TvDialogTone::danger;
        case ProsodyResultStatus::partialMatch:
        case ProsodyResultStatus::observeOnly:
        case ProsodyResultStatus::unavailable:
            break;
    }
    return TvDialogTone::warning;
}

namespace {

TvIcon statusIcon(const TranscriptProsodyCue& cue) {
    if (!cue.review) return TvIcon::pause;
    switch (cue.review->status) {
        case ProsodyResultStatus::match:
        case ProsodyResultStatus::partialMatch:
            return TvIcon::check;
        case ProsodyResultStatus::needsWork:
            return TvIcon::restart;
        case ProsodyResultStatus::observeOnly:
        case ProsodyResultStatus::unavailable:
            break;
    }
    return TvIcon::flag;
}

// A rounded box filled with one colour around its layout.
class FilledBox final : public QWidget {
  public:
    FilledBox(std::function<QRgb(const QWidget*)> fill, QWidget* parent = nullptr)
        : QWidget(parent), fill_(std::move(fill)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(fill_(this)));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

  private:
    std::function<QRgb(const QWidget*)> fill_;
};

QWidget* fact(const QString& label, const QString& value) {
    auto* box = new FilledBox([](const QWidget* w) { return tokens::schemeOf(w).surfaceContainerHighest; });
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(4);
    col->addWidget(new TvText({label, TvTextStyle{}.withSize(14).withWeight(700), onSurfaceVariant()}));
    col->addWidget(new TvText({value, TvTextStyle{}.withSize(16), onSurface(), 1.0, true}));
    return box;
}

}  // namespace

QWidget* buildProsodyCueDialogContent(const TranscriptProsodyCue& cue, const AppLocalizations& t,
                                      const std::function<void()>& onClose) {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("prosody-cue-dialog-content"));
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const TvDialogTone tone = prosodyCueTone(cue);
    TvDialogHeader::Config header;
    header.icon = statusIcon(cue);
    header.tone = tone;
    header.onClose = onClose;
    if (!cue.review) {
        header.title = t.capturePause();
    } else {
        header.title =
            t.sentenceProsodySentence() + u' ' + QString::number(cue.review->target.sentenceIndex + 1);
        header.subtitle = cue.review->target.excerpt;
    }
    auto* head = new TvDialogHeader(header);
    v->addWidget(head);
    v->addSpacing(head->bottomGap());
    if (!cue.review) {
        v->addWidget(fact(t.sentenceProsodyExpected(), t.capturePause()));
        v->addSpacing(8);
        v->addWidget(fact(t.sentenceProsodyObserved(), pauseLengthText(t.localeName(), cue.pauseMs)));
    } else {
        const SentenceProsodyReview& r = *cue.review;
        v->addWidget(fact(t.sentenceProsodyExpected(), prosodyExpectedEventText(t, r.target.expectedEvent)));
        v->addSpacing(8);
        v->addWidget(fact(t.sentenceProsodyObserved(), prosodyObservedEventText(t, r)));
        v->addSpacing(12);
        const QRgb bg = tone.background;
        auto* result = new FilledBox([bg](const QWidget*) { return bg; });
        result->setObjectName(QStringLiteral("prosody-cue-dialog-result"));
        auto* col = new QVBoxLayout(result);
        col->setContentsMargins(12, 12, 12, 12);
        col->setSpacing(4);
        QColor heading = QColor::fromRgba(tone.foreground);
        heading.setAlphaF(0.78f);
        col->addWidget(new TvText({t.sentenceProsodyResult(), TvTextStyle{}.withSize(14).withWeight(700),
                                   fixedColor(heading.rgba())}));
        auto* copy = new TvText(
            {prosodyResultText(t, r), TvTextStyle{}.withSize(16), fixedColor(tone.foreground), 1.0, true});
        copy->setObjectName(QStringLiteral("prosody-cue-dialog-result-copy"));
        col->addWidget(copy);
        v->addWidget(result);
    }
    v->addSpacing(20);
    auto* close = new TvDialogButton({toolkitCloseText(), onClose, TvDialogButtonKind::primary});
    close->setObjectName(QStringLiteral("prosody-cue-dialog-close"));
    v->addWidget(new TvDialogActions({close}));
    return column;
}

TvDialogHost* showProsodyCueDialog(QWidget* parent, const TranscriptProsodyCue& cue) {
    const auto texts = sharedAppLocalizationsOf(parent);
    auto* card = new TvDialog({560, std::nullopt, 28, QMargins(28, 28, 28, 28), cue.review.has_value()});
    card->setObjectName(QStringLiteral("prosody-cue-dialog"));
    auto* host = new TvDialogHost(parent, card);
    host->setAttribute(Qt::WA_DeleteOnClose);
    card->setChild(buildProsodyCueDialogContent(cue, *texts, [host] { host->accept(); }));
    host->layoutCard();
    host->open();
    return host;
}

}  // namespace tarvello::app
