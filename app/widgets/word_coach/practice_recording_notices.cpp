#include "widgets/word_coach/practice_recording_notices.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "services/audio/mic_input_status.hpp"
#include "tv_design_tokens/brand.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

QColor recordingNoticeBorder() {
    QColor c = QColor::fromRgba(tokens::kTvBrand.ink);
    c.setAlphaF(0.3);
    return c;
}

QFont recordingIssueFont() {
    return tokens::TvTextStyle{tokens::kFamilyInter, 14, 700, 0, 1.2}.font();
}

TvIcon recordingIssueIcon(RecordingQuality q) {
    return q == RecordingQuality::clipped || q == RecordingQuality::tooQuiet ? TvIcon::volume
                                                                             : TvIcon::volumeOff;
}

// The glyph box of the volume-off icon beside the notice's title.
class NoSoundGlyph final : public QWidget {
  public:
    explicit NoSoundGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, TvIcon::volumeOff, QRectF(rect()), QColor::fromRgba(tokens::kTvBrand.ink));
    }
};

}  // namespace

QString recordingQualityName(RecordingQuality quality) {
    switch (quality) {
        case RecordingQuality::ok:
            return QStringLiteral("ok");
        case RecordingQuality::clipped:
            return QStringLiteral("clipped");
        case RecordingQuality::tooQuiet:
            return QStringLiteral("tooQuiet");
        case RecordingQuality::silent:
            return QStringLiteral("silent");
        case RecordingQuality::unreadable:
            return QStringLiteral("unreadable");
    }
    return QStringLiteral("ok");
}

// --- issue chip -----------------------------------------------------------------------------------

RecordingIssueChip::RecordingIssueChip(RecordingQuality quality, QWidget* parent)
    : QWidget(parent), quality_(quality) {
    setObjectName(QStringLiteral("recording-issue-") + recordingQualityName(quality));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    switch (quality) {
        case RecordingQuality::ok:
            break;
        case RecordingQuality::clipped:
            text_ = t.recordingIssueTooLoud();
            break;
        case RecordingQuality::tooQuiet:
            text_ = t.recordingIssueTooQuiet();
            break;
        // A take that could not be read was not heard either.
        case RecordingQuality::silent:
        case RecordingQuality::unreadable:
            text_ = t.recordingIssueSilent();
            break;
    }
    setAccessibleName(text_);
    if (quality == RecordingQuality::ok) setFixedSize(0, 0);
}

QSize RecordingIssueChip::sizeHint() const {
    if (quality_ == RecordingQuality::ok) return {0, 0};
    const QFontMetrics m(recordingIssueFont());
    return {12 + 14 + 4 + m.horizontalAdvance(text_) + 12, std::max(28, m.height() + 10)};
}

void RecordingIssueChip::paintEvent(QPaintEvent*) {
    if (quality_ == RecordingQuality::ok) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(recordingNoticeBorder(), 1));
    p.setBrush(QColor::fromRgba(tokens::kTvBrand.warningSoft));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor ink = QColor::fromRgba(tokens::kTvBrand.ink);
    paintIcon(p, recordingIssueIcon(quality_), QRectF(12, (height() - 14) / 2.0, 14, 14), ink);
    p.setPen(ink);
    p.setFont(recordingIssueFont());
    p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

// --- no-sound notice ------------------------------------------------------------------------------

NoSoundNotice::NoSoundNotice(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("no-sound-notice"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    const auto ink = fixedColor(tokens::kTvBrand.ink);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new NoSoundGlyph(this));
    auto* title = new TvText({.text = t.noSoundTitle(),
                              .style = tokens::TvTextStyle{}.withSize(14).withWeight(700),
                              .color = ink,
                              .wrap = true},
                             this);
    title->setObjectName(QStringLiteral("no-sound-title"));
    titleRow->addWidget(title, 1);
    column_->addLayout(titleRow);

    column_->addSpacing(4);
    auto* hint = new TvText(
        {.text = t.noSoundHint(), .style = tokens::TvTextStyle{}.withSize(14), .color = ink, .wrap = true},
        this);
    hint->setObjectName(QStringLiteral("no-sound-hint"));
    column_->addWidget(hint);
    column_->addSpacing(8);

    TvButton::Config b{.label = t.noSoundOpenSettings(),
                       .kind = TvButtonKind::ghost,
                       .size = TvButtonSize::sm,
                       .prefixIcon = TvIcon::mic,
                       .shrinkWrap = true,
                       .key = QStringLiteral("no-sound-open-settings")};
    if (config_.settings) {
        QPointer<NoSoundNotice> self(this);
        b.onPressed = [self] {
            if (!self || !self->config_.settings) return;
            (void)showMicPickerSheet(self, *self->config_.settings, self->config_.devices);
        };
    }
    auto* button = new TvButton(std::move(b), this);
    button_ = button;
    column_->addWidget(button, 0, Qt::AlignLeft);

    rebuildDevice();
    QPointer<NoSoundNotice> self(this);
    status_ = micInputStatus().listen([self](const MicInputStatusSnapshot&) {
        if (self) self->rebuildDevice();
    });
}

void NoSoundNotice::rebuildDevice() {
    const MicInputStatusSnapshot& s = micInputStatus().value();
    const QString name = (s.deviceLabel ? *s.deviceLabel : s.openedDeviceLabel.value_or(QString())).trimmed();
    if (name.isEmpty()) {
        if (device_) {
            column_->removeWidget(device_);
            delete device_;
            device_ = nullptr;
            // The 4 above the device line goes with it.
            delete column_->takeAt(1);
        }
        return;
    }
    const QString text = AppLocalizations::of(this).noSoundFromDevice(name);
    if (device_) return device_->setText(text);
    device_ = new TvText({.text = text,
                          .style = tokens::TvTextStyle{tokens::kFamilyMono, 11, 400},
                          .color = fixedColor(tokens::kTvBrand.ink),
                          .wrap = true},
                         this);
    device_->setObjectName(QStringLiteral("no-sound-device"));
    column_->insertSpacing(1, 4);
    column_->insertWidget(2, device_);
}

void NoSoundNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(recordingNoticeBorder(), 1));
    p.setBrush(QColor::fromRgba(tokens::kTvBrand.warningSoft));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace tarvello::app
