/*
 * Shows a finished take for review: a score chip, the transcript and the waveform lanes. The
 * stored analysis is read once at construction, and relayout builds the column of widgets from it.
 * The lanes either scroll below the transcript or sit in a dock under it, chosen from the segment
 * count and the widget's height. A resize that flips this choice replaces the whole column, so
 * anything that must survive has to live in the config, the settings or the transcript, not in the
 * child widgets.
 */
#include "screens/capture/screen/capture_review.hpp"

#include "l10n/localization.hpp"
#include "screens/capture/screen/capture_view_logic.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_review/waveform_compare.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/take_summary/capture_view_builders.hpp"
#include "widgets/take_summary/feedback_tolerance_controls.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tarvello::app {

namespace {

// Blank codes count as absent: a take's own code of spaces with a setting of " de " gives "de",
// and if both are blank the result is "en". Callers therefore never get an empty code.
QString languageOr(const std::optional<std::string>& own, const QString& setting) {
    QString code = own ? QString::fromStdString(*own).trimmed() : QString();
    if (code.isEmpty()) code = setting.trimmed();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

// The stored analysis read as the review shows it, under the learner's tolerance.
DetailTranscript reviewTranscript(const Capture& capture, const DetailPayloadReader& read,
                                  SettingsStore* settings) {
    // Without a settings store the tolerance is balanced and the language is left empty, not
    // defaulted to "en" as in languageOr.
    return reviewedTakeTranscript(
        capture, read, settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced,
        settings ? settings->l2Language.value() : QString());
}

std::optional<int> storedScore(const Capture& capture) {
    // The cast cuts any fraction instead of rounding, so 79.9 becomes 79; a take without a score
    // stays empty and does not turn into 0.
    return capture.score ? std::optional<int>(static_cast<int>(*capture.score)) : std::nullopt;
}

}  // namespace

// Unpacks the settings for the overload that takes plain values, with the same defaults as the
// transcript above, so score and transcript are read under the same tolerance and language.
std::optional<int> reviewedTakeScore(const Capture& capture, const DetailPayloadReader& read,
                                     SettingsStore* settings) {
    return reviewedTakeScore(capture, read,
                             settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced,
                             settings ? settings->l2Language.value() : QString());
}

// Order matters: the transcript is read from the config already moved into the member, and the
// outer layout must exist before relayout, which adds the column to it.
CaptureReview::CaptureReview(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("capture-review"));
    transcript_ = reviewTranscript(config_.capture, config_.readPayload, config_.settings);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    relayout();
}

QString CaptureReview::nativeLanguage() const {
    // The take's own language wins over the setting, so changing the setting later does not
    // relabel a take that stored its code.
    return languageOr(config_.capture.l1Code,
                      config_.settings ? config_.settings->l1Language.value() : QString());
}

QString CaptureReview::targetLanguage() const {
    return languageOr(config_.capture.l2Code,
                      config_.settings ? config_.settings->l2Language.value() : QString());
}

std::int64_t CaptureReview::durationMs() const {
    // Rounds to the nearest millisecond: 1.2346 s becomes 1235.
    return std::llround(config_.capture.durationS * 1000.0);
}

void CaptureReview::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The transcript is not changed after construction, so height is what can flip the answer.
    // Comparing first avoids rebuilding the column, and losing the scroll position, on each step
    // of a window drag.
    if (captureReviewDocksWaveforms(static_cast<int>(transcript_.segments.size()), height()) != docked_)
        relayout();
}

void CaptureReview::relayout() {
    // The first build is always undocked, because the height in the constructor is not yet the
    // laid-out one; the resize event then corrects it.
    const bool dock =
        built_ && captureReviewDocksWaveforms(static_cast<int>(transcript_.segments.size()), height());
    if (built_ && dock == docked_) return;
    built_ = true;
    docked_ = dock;
    if (content_) {
        // A box layout gives hidden widgets no space, so the old column stops competing with the
        // new one at once. Deletion waits for the event loop, since a rebuild can run inside an
        // event still being delivered.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const FeedbackTolerance tolerance =
        config_.settings ? config_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
    // Follows the take's target language, so the chip's thresholds match the language that was
    // spoken.
    const auto policy = FeedbackDisplayPolicy::forLanguage(targetLanguage().toStdString(), tolerance);
    column->addWidget(
        new FirstTakeScoreChip(detailTranscriptPronunciationScore(transcript_, storedScore(config_.capture)),
                               policy.thresholds, content_));

    // Created without a parent because the scroll area takes ownership in setWidget below.
    auto* scrolled = new QWidget;
    auto* scrolledLayout = new QVBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(0, 0, 0, 0);
    TranscriptBlockConfig block;
    block.words = detailTranscriptWordData(transcript_);
    block.phonetics = config_.settings ? config_.settings->transcriptSoundsOn.value() : true;
    block.stress = config_.settings ? config_.settings->stressAccentsEnabled.value() : true;
    if (config_.settings) block.phoneticType = config_.settings->transcriptPhoneticType.value();
    block.nativeLanguage = nativeLanguage();
    block.targetLanguage = targetLanguage();
    const bool compact = !config_.fullWordCoach;
    // Capturing this is sound because the transcript sits in the review's own widget tree and is
    // destroyed with it.
    block.onWordTap = [this, compact](int index) {
        if (config_.openWordCoach) config_.openWordCoach(index, compact);
    };
    // The transcript follows the intonation display mode while the review is open.
    auto* transcript = new IntonationModeBuilder(
        config_.settings,
        [block](QWidget*, IntonationDisplayMode mode) {
            // Works on a copy because the builder can call this again for another mode and needs
            // the captured block unchanged.
            TranscriptBlockConfig shown = block;
            shown.intonationMode = mode;
            auto* view = new TranscriptBlock(std::move(shown));
            view->setObjectName(QStringLiteral("capture-review-transcript"));
            return view;
        },
        scrolled);
    scrolledLayout->addWidget(transcript);

    auto lanes = [this](viz::WaveformPresentation presentation) {
        WaveformHostConfig wave;
        wave.segments = transcript_.segments;
        // Whole milliseconds turned into microseconds: 1235 ms gives 1235000.
        wave.duration = viz::Micros(durationMs() * 1000);
        if (config_.capture.audioPath) wave.wavPath = QString::fromStdString(*config_.capture.audioPath);
        wave.trimToSpeech = true;
        wave.speechThreshold = 0.05;
        // Segment times are marked as clip times exactly when the transcript carries phoneme
        // alignments.
        wave.segmentsInClipTime = !transcript_.phonemeAlignments.isEmpty();
        wave.presentation = presentation;
        wave.settings = config_.settings;
        auto* w = new WaveformReviewWithEnvelope(wave);
        w->setObjectName(QStringLiteral("capture-review-waveform"));
        return w;
    };
    // The lanes follow the waveform preference while the review is open.
    auto followingLanes = [this, lanes] {
        // The lambda is copied in, not referenced, because the builder can call it after relayout
        // has returned and its locals are gone.
        return new WaveformPresentationBuilder(
            config_.settings, [lanes](QWidget*, viz::WaveformPresentation p) { return lanes(p); });
    };
    if (!dock) scrolledLayout->addWidget(followingLanes());
    scrolledLayout->addStretch();
    auto* scroll = new QScrollArea(content_);
    // Lets the content follow the viewport's width, so it is laid out to the visible area instead
    // of its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(scrolled);
    // The stretch of 1 gives the scroll area the spare height, so a dock added below it keeps its
    // place while the transcript scrolls.
    column->addWidget(scroll, 1);
    if (dock) {
        SettingsStore* settings = config_.settings;
        WaveformDockConfig dc;
        dc.title = AppLocalizations::of(this).historyDetailWaveforms();
        // Collapsed, the dock shows the minimal lanes whatever the preference; the expanded lanes
        // follow it.
        dc.collapsedChild = lanes(viz::WaveformPresentation::minimal);
        dc.expandedChild = followingLanes();
        // Starting from the stored state, which the callback below writes, lets a dock rebuilt
        // after a resize reopen as the learner left it. Without settings it starts collapsed.
        dc.expanded = settings && settings->debriefDockExpanded.value();
        dc.onExpandedChanged = [settings](bool expanded) {
            if (settings) (void)settings->setDebriefDockExpanded(expanded);
        };
        auto* dockWidget = new WaveformDock(std::move(dc), content_);
        dockWidget->setObjectName(QStringLiteral("capture-review-dock"));
        column->addWidget(dockWidget);
    }
    layout()->addWidget(content_);
}

}  // namespace tarvello::app
