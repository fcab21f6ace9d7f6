#include "screens/reading_practice/reading_practice_screen.hpp"

#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/word_coach/practice_take_views.hpp"

namespace tarvello::app {

ReadingPracticeScreen::ReadingPracticeScreen(ReadingPracticeScreenConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("reading-practice-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& t = AppLocalizations::of(this);
    LiveScriptTake::Config c;
    c.settings = config_.settings;
    c.script = config_.script;
    c.onContinue = [this] { finish(); };
    QPointer<ReadingPracticeScreen> self(this);
    c.onTakeScored = [self](const std::optional<Capture>& capture, const StitchedResult& result) {
        if (!self) return;
        self->lastScore_ = result.overallScore;
        self->saved_ = true;
        if (self->config_.onSaved) {
            auto saved = self->config_.onSaved(capture, result);
            (void)saved.onFailed([] {});
        }
    };
    c.continueLabel = t.commonDone();
    c.readingModes = {ReadingViewMode::overlay, ReadingViewMode::sideBySide};
    c.showPassageAudio = config_.script.has_value();
    c.onRecordingChanged = [self](bool recording) {
        if (!self || self->recording_ == recording) return;
        self->recording_ = recording;
        if (!self->finished_) self->rebuild();
    };
    c.onReviewingChanged = [self](bool reviewing) {
        if (!self || self->reviewing_ == reviewing) return;
        self->reviewing_ = reviewing;
        if (!self->finished_) self->rebuild();
    };
    // Built under this screen, where the window's texts are found; the scaffold places it.
    take_ = config_.makeTake ? config_.makeTake(std::move(c), this) : new QWidget(this);
    take_->setObjectName(QStringLiteral("reading-take"));
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    rebuild();
}

void ReadingPracticeScreen::setRewards(std::vector<PracticeReward> rewards) {
    config_.rewards = std::move(rewards);
    if (finished_) rebuild();
}

QString ReadingPracticeScreen::titleText() const {
    if (config_.script && !config_.script->title.trimmed().isEmpty()) return config_.script->title;
    return AppLocalizations::of(this).exerciseSpeakFree();
}

void ReadingPracticeScreen::finish() {
    if (finished_) return;
    finished_ = true;
    rebuild();
    if (config_.onFinish) config_.onFinish();
}

QWidget* ReadingPracticeScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    PracticeSessionSummary::Config c;
    c.headline = t.phrasePracticeSummaryHeadline(1, 1);
    c.subhead = t.phrasePracticeSummarySubhead();
    auto* row = new PracticeSummaryRow({.word = titleText(), .score = lastScore_});
    row->setObjectName(QStringLiteral("reading-summary-row"));
    c.rows.push_back(row);
    c.rewards = config_.rewards;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PracticeSessionSummary(std::move(c), page));
    column->addStretch(1);
    return page;
}

void ReadingPracticeScreen::rebuild() {
    const AppLocalizations& t = AppLocalizations::of(this);
    PracticeSessionScaffold::Config c;
    c.eyebrow = config_.label;
    c.title = titleText();
    c.titleKey = QStringLiteral("reading-title");
    c.showProgress = false;
    c.showViewMenu = true;
    c.showMicIndicator = true;
    c.viewGroups = TakeViewGroups::readingPractice;
    c.hasWork = true;
    c.finished = finished_;
    c.settings = config_.settings;
    // With a take stored, leaving ends the session with it (not while a take is running).
    if ((reviewing_ || (saved_ && !recording_)) && !finished_) c.finishOnClose = [this] { finish(); };
    c.hidesHeaderInFocusLayout = recording_;
    if (finished_) {
        c.body = buildSummary();
        c.scrollBody = true;
        c.maxContentWidth = 720;
        QPointer<PracticeSessionScaffold> scaffold(scaffold_);
        c.footer = new TvButton({.onPressed =
                                     [scaffold] {
                                         if (scaffold) (void)scaffold->requestClose();
                                     },
                                 .label = t.commonDone(),
                                 .key = QStringLiteral("reading-summary-done")});
    } else {
        c.body = take_;
    }
    scaffold_->setConfig(std::move(c));
}

}  // namespace tarvello::app
