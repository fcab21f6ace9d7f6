#include "widgets/settings/transcript_sound_control.hpp"

#include "widgets/flow_layout.hpp"
#include "widgets/window_size_class.hpp"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace tarvello::app {

using tokens::color;

namespace {

constexpr QRgb kMint = 0xFF16D488;

// Monospace, with Charis SIL first among the fallbacks: the IPA notation's symbols
// come from it.
tokens::TvTextStyle ipaNotationStyle() {
    auto style = tokens::tvMonoStyle().withSize(12).withWeight(600);
    style.extraFallbacks = {tokens::kFamilyIpa};
    return style;
}

class NotationCard final : public QWidget {
  public:
    explicit NotationCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sounds-notation-card"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        p.setPen(QPen(color(scheme.outlineVariant), 1));
        p.setBrush(color(scheme.surfaceContainerLow));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

class NotationExample final : public QAbstractButton {
  public:
    NotationExample(const QString& title, const QString& notation, bool selected, bool enabled,
                    QWidget* parent)
        : QAbstractButton(parent), selected_(selected) {
        setFixedWidth(112);
        setEnabled(enabled);
        setCheckable(true);
        setChecked(selected);
        setAccessibleName(title);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(8, 8, 8, 8);
        col->setSpacing(0);
        const auto& text = tokens::tvTheme().text;
        col->addWidget(new TvText({.text = title,
                                   .style = text.bodySmall.withWeight(600),
                                   .color = selected ? onSurface() : onSurfaceVariant(),
                                   .elide = true},
                                  this));
        col->addSpacing(5);
        // The example word is the same in every language.
        col->addWidget(new TvText(
            {.text = QStringLiteral("hello"), .style = text.bodyMedium, .color = onSurface()}, this));
        col->addSpacing(2);
        col->addWidget(new TvText({.text = notation,
                                   .style = ipaNotationStyle(),
                                   .color = selected ? fixedColor(kMint) : onSurfaceVariant(),
                                   .elide = true},
                                  this));
    }
    QSize sizeHint() const override { return {112, layout()->totalSizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        const double bw = selected_ ? 2 : 1;
        p.setPen(QPen(selected_ ? color(kMint) : color(scheme.outlineVariant), bw));
        QColor fill = color(scheme.surface);
        if (isEnabled() && underMouse()) fill = fill.darker(isDown() ? 108 : 104);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), 8, 8);
    }

  private:
    bool selected_;
};

}  // namespace

int TranscriptSoundControl::explanatoryCardWidth(int screenWidth) {
    return std::clamp(screenWidth - 32, 0, 264);
}

TranscriptSoundControl::TranscriptSoundControl(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    if (config_.presentation == TranscriptSoundControlPresentation::compact) {
        buildCompact();
    } else {
        buildExplanatory();
    }
    if (choices_) {
        // Off: faded and inert, so a tap cannot change the notation.
        fade_ = new QGraphicsOpacityEffect(choices_);
        fade_->setOpacity(config_.soundsOn ? 1.0 : kInactiveOpacity);
        choices_->setGraphicsEffect(fade_);
        choices_->setAttribute(Qt::WA_TransparentForMouseEvents, !config_.soundsOn);
        choices_->setEnabled(config_.soundsOn);
    }
}

double TranscriptSoundControl::notationOpacity() const {
    return fade_ ? fade_->opacity() : 1.0;
}

LabeledToggle* TranscriptSoundControl::makeSoundsSwitch(QWidget* parent) {
    const auto& t = config_.texts;
    return new LabeledToggle({.value = config_.soundsOn,
                              .onChanged =
                                  [this](bool v) {
                                      if (config_.onSoundsChanged) config_.onSoundsChanged(v);
                                  },
                              .label = t.reviewSounds,
                              .tooltipOn = t.reviewSoundsTooltipOn,
                              .tooltipOff = t.reviewSoundsTooltipOff,
                              .key = QStringLiteral("transcript-sounds-switch")},
                             parent);
}

void TranscriptSoundControl::buildCompact() {
    auto* flow = new FlowLayout(this, 8, 8, true);
    const auto& t = config_.texts;
    if (config_.showToggle) {
        toggle_ = makeSoundsSwitch(this);
        flow->addWidget(toggle_);
    }
    choices_ = new Segmented<TranscriptPhoneticType>(
        {.options = {{TranscriptPhoneticType::ipa, t.reviewIpa, std::nullopt, t.reviewShowIpaSymbols},
                     {TranscriptPhoneticType::transcript, t.reviewTranscript, std::nullopt,
                      t.reviewShowTransliteration}},
         .value = config_.phoneticType,
         .onChanged =
             [this](const TranscriptPhoneticType& type) {
                 if (config_.soundsOn && config_.onPhoneticTypeChanged) config_.onPhoneticTypeChanged(type);
             },
         .key = QStringLiteral("transcript-phonetic-type")},
        this);
    flow->addWidget(choices_);
}

void TranscriptSoundControl::buildExplanatory() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new NotationCard(this);
    outer->addWidget(card_, 0, Qt::AlignLeft);
    auto* col = new QVBoxLayout(card_);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(0);
    const auto& t = config_.texts;
    if (config_.showToggle) {
        toggle_ = makeSoundsSwitch(card_);
        col->addWidget(toggle_, 0, Qt::AlignLeft);
        col->addSpacing(12);
    }
    choices_ = new QWidget(card_);
    auto* wrap = new FlowLayout(choices_, 8, 8, false);
    const auto add = [&](TranscriptPhoneticType type, const QString& title, const QString& notation,
                         const char* key) {
        auto* ex =
            new NotationExample(title, notation, config_.phoneticType == type, config_.soundsOn, choices_);
        ex->setObjectName(QString::fromLatin1(key));
        connect(ex, &QAbstractButton::clicked, this, [this, type] {
            if (config_.soundsOn && config_.onPhoneticTypeChanged) config_.onPhoneticTypeChanged(type);
        });
        wrap->addWidget(ex);
    };
    add(TranscriptPhoneticType::ipa, t.reviewIpa, QStringLiteral("/həˈloʊ/"), "sounds-notation-ipa");
    add(TranscriptPhoneticType::transcript, t.reviewTranscript, QStringLiteral("huh-LOH"),
        "sounds-notation-transcript");
    col->addWidget(choices_);
    new WindowWidthWatcher(this, [this] { fitCard(); });
    fitCard();
}

void TranscriptSoundControl::fitCard() {
    if (!card_) return;
    // "Screen width" is the width of the window the control stands in.
    const int screen = window() != this ? window()->width() : width();
    card_->setFixedWidth(explanatoryCardWidth(screen));
}

void TranscriptSoundControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCard();
}

}  // namespace tarvello::app
