#include "widgets/word_coach/practice_word_result.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "engine/scoring/pronunciation_score_band.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/spoken_prompt.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/window_size_class.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"
#include "widgets/word_coach/practice_word_header.hpp"
#include "widgets/word_coach/word_score_caps.hpp"

namespace tarvello::app {

namespace {

TvText* practiceWordCaption(QWidget* parent) {
    return new TvText({.text = AppLocalizations::of(parent).practiceScoreCaption(),
                       .style = tokens::TvTextStyle{}.withSize(14).withWeight(700),
                       .color = onSurfaceVariant(),
                       .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                      parent);
}

viz::ScoreChip* practiceResultScoreChip(int score, double size, const QString& tooltip,
                                        const PronunciationScoreThresholds& t, QWidget* parent) {
    viz::ScoreChipConfig c{
        .score = score, .size = size, .goodThreshold = t.goodScore, .nearThreshold = t.nearScore};
    if (!tooltip.isEmpty()) c.tooltip = tooltip;
    return new viz::ScoreChip(c, parent);
}

// The word's score beside the chips on a wide window.
QWidget* practiceSideScoreChip(int score, const QString& tooltip, const PronunciationScoreThresholds& t,
                               QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("practice-side-score"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(practiceResultScoreChip(score, 52, tooltip, t, box), 0, Qt::AlignHCenter);
    column->addWidget(practiceWordCaption(box), 0, Qt::AlignHCenter);
    return box;
}

QRgb practiceBandInk(PhonemeVisual visual) {
    switch (visual) {
        case PhonemeVisual::good:
            return 0xFF16D488;
        case PhonemeVisual::near:
            return 0xFFF0B429;
        case PhonemeVisual::off:
            return 0xFFFF5B5B;
        case PhonemeVisual::unscored:
            return 0xFFB5B1A8;
    }
    return 0xFFB5B1A8;
}

}  // namespace

PracticeWordResult::PracticeWordResult(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("practice-word-result"));
    // The host's views live as long as the card, whatever rebuilds it.
    for (QWidget* w : {config_.personalTrainingToggle, config_.comparison, config_.footer})
        if (w) w->setParent(this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    dense_ = windowSizeClassOf(this) != WindowSizeClass::expanded;
    build();
    watcher_ = new WindowWidthWatcher(this, [this] {
        const bool dense = windowSizeClassOf(this) != WindowSizeClass::expanded;
        if (dense == dense_) return;
        dense_ = dense;
        clear();
        build();
    });
}

PracticeWordResult::~PracticeWordResult() = default;

MascotMood PracticeWordResult::exampleMood() const {
    return config_.score && *config_.score >= config_.profile.thresholds.goodScore ? MascotMood::happy
                                                                                   : MascotMood::gentle;
}

void PracticeWordResult::clear() {
    const auto isHostView = [this](QWidget* w) {
        return w && (w == config_.personalTrainingToggle || w == config_.comparison || w == config_.footer);
    };
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget(); w && !isHostView(w)) delete w;
        if (QLayout* l = item->layout()) {
            // Rows hold only our own views.
            while (QLayoutItem* inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    header_ = nullptr;
    controls_ = nullptr;
    chips_ = nullptr;
}

void PracticeWordResult::build() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const PronunciationScoreThresholds& thresholds = config_.profile.thresholds;
    const int small = smallGap();
    const int large = largeGap();

    // 1. The word, its IPA and the take's recording quality.
    header_ = new PracticeWordHeader({.word = config_.word,
                                      .targetIpa = config_.expectedIpa,
                                      .heardIpa = config_.heardIpa,
                                      .locale = config_.languageCode,
                                      .recordingQuality = config_.recordingQuality,
                                      .contentKey = config_.wordKey,
                                      .showStress = config_.showStress,
                                      .dense = config_.comparison != nullptr,
                                      .settings = config_.settings,
                                      .devices = config_.devices},
                                     this);
    column_->addWidget(header_);

    // 2. My words.
    if (config_.personalTrainingToggle) {
        column_->addSpacing(8);
        column_->addWidget(config_.personalTrainingToggle, 0, Qt::AlignHCenter);
    }

    // 3. The example.
    column_->addSpacing(small);
    PracticeExampleControls::Config ec;
    ec.compact = false;
    ec.languageCode = config_.languageCode;
    ec.onPlayExample = config_.onPlayExample;
    ec.onPlaySlow = config_.onPlaySlow;
    if (config_.playYoursInControls) ec.onPlayYours = config_.onPlayYours;
    ec.yoursKey = config_.yoursKey;
    ec.exampleKey = config_.exampleKey;
    ec.slowKey = config_.slowKey;
    ec.onOpenVoiceSettings = config_.onOpenVoiceSettings;
    ec.showVoiceChip = config_.showVoiceChip;
    ec.voice = config_.voice;
    ec.exampleSemanticKey = config_.exampleSemanticKey;
    ec.examplePreparing = config_.examplePreparing;
    ec.targetPlaying = config_.targetPlaying;
    ec.playbackPosition = config_.playbackPosition;
    ec.enabled = true;
    ec.mood = exampleMood();
    ec.settings = config_.settings;
    ec.voiceOnDisk = config_.voiceOnDisk;
    controls_ = new PracticeExampleControls(std::move(ec), this);
    // Centred at up to 500 wide: the controls choose their layout from the width they get.
    column_->addWidget(controls_);

    // 4. The verdict.
    column_->addSpacing(large);
    if (config_.score) {
        auto* chip =
            practiceResultScoreChip(*config_.score, dense_ ? 68 : 88, config_.scoreTooltip, thresholds, this);
        chip->setObjectName(QStringLiteral("practice-score"));
        column_->addWidget(chip, 0, Qt::AlignHCenter);
        column_->addSpacing(4);
        auto* caption = practiceWordCaption(this);
        caption->setObjectName(QStringLiteral("practice-score-caption"));
        column_->addWidget(caption, 0, Qt::AlignHCenter);
        if (config_.scoreBreakdown && !config_.scoreBreakdown->activeCaps().empty()) {
            column_->addSpacing(8);
            column_->addWidget(
                new WordScoreCapsRow(
                    {.breakdown = config_.scoreBreakdown, .stacked = true, .compareHint = false}, this),
                0, Qt::AlignHCenter);
        }
        column_->addSpacing(dense_ ? 4 : 8);
    }
    const QRgb verdictColor = config_.verdictColor;
    auto* verdict = new TvText({.text = config_.verdict,
                                .style = tokens::TvTextStyle{}.withSize(16).withWeight(700),
                                .color = fixedColor(verdictColor),
                                .wrap = true,
                                .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                               this);
    verdict->setObjectName(QStringLiteral("practice-result-label"));
    column_->addWidget(verdict);
    if (!config_.verdictDetail.trimmed().isEmpty()) {
        column_->addSpacing(4);
        auto* detail = new TvText({.text = config_.verdictDetail.trimmed(),
                                   .style = tokens::TvTextStyle{}.withSize(14).withWeight(600),
                                   .color = fixedColor(verdictColor),
                                   .wrap = true,
                                   .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                                  this);
        detail->setObjectName(QStringLiteral("practice-result-detail"));
        column_->addWidget(detail);
    }

    // 5. The sounds, or the host's comparison.
    const QString base = baseLanguageCode(config_.languageCode, QStringLiteral("en"));
    const PhonemeViewLanguage language{config_.nativeLanguage, base, config_.languageCode};
    if (!config_.phonemes.isEmpty()) {
        column_->addSpacing(large);
        PhonemeChipsWithDetail::Config pc{.phonemes = config_.phonemes,
                                          .language = language,
                                          .profile = config_.profile,
                                          .showSounds = true,
                                          .useTranscript = false,
                                          .compact = dense_,
                                          .playInCompact = dense_,
                                          .showHelp = true,
                                          .helpMentionsDetailCard = false,
                                          .onPlayPhoneme = config_.onPlayPhoneme,
                                          .canPlayPhoneme = config_.canPlayPhoneme,
                                          .startCollapsed = false,
                                          .clock = config_.clock};
        if (config_.score && !dense_) {
            const int score = *config_.score;
            const QString tip = config_.scoreTooltip;
            pc.rowTrailing = [score, tip, thresholds](QWidget* parent) {
                return practiceSideScoreChip(score, tip, thresholds, parent);
            };
        }
        chips_ = new PhonemeChipsWithDetail(std::move(pc), this);
        chips_->setObjectName(config_.phonemesKey);
        column_->addWidget(chips_);
    } else if (config_.comparison) {
        column_->addSpacing(large);
        column_->addWidget(config_.comparison);
    }

    // 6. The host's footer.
    if (config_.footer) {
        column_->addSpacing(large);
        column_->addWidget(config_.footer);
    }

    // 7. The learner's own take.
    if (config_.onPlayYours) {
        column_->addSpacing(large);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        if (!config_.playYoursInControls) {
            auto* yours = new CallbackHearItButton({.label = t.practicePlayYours(),
                                                    .onPressed = config_.onPlayYours,
                                                    .emphasis = HearItEmphasis::modifier,
                                                    .icon = TvIcon::restart,
                                                    .key = config_.yoursKey},
                                                   this);
            row->addWidget(HearItButton::withHalo(yours, this));
        }
        auto* autoplay = new AutoplayMineToggle(config_.settings, this);
        autoplay->setObjectName(QStringLiteral("practice-autoplay-mine-inline"));
        row->addWidget(autoplay);
        row->addStretch(1);
        column_->addLayout(row);
    }

    // 8. The original recording (repair flow).
    if (!config_.originalPhonemes.isEmpty()) {
        column_->addSpacing(large);
        auto* original = new QWidget(this);
        original->setObjectName(QStringLiteral("repair-original-phonemes"));
        auto* oc = new QVBoxLayout(original);
        oc->setContentsMargins(0, 0, 0, 0);
        oc->setSpacing(4);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new TvText({.text = AppLocalizations::of(this).wordCoachOriginalRecording(),
                                    .style = tokens::TvTextStyle{}.withSize(14).withWeight(700),
                                    .color = onSurfaceVariant()},
                                   original));
        if (config_.originalScore) {
            const QRgb ink = practiceBandInk(phonemeVisualForScore(*config_.originalScore, thresholds));
            auto* score = new TvText({.text = QString::number(*config_.originalScore),
                                      .style = tokens::TvTextStyle{tokens::kFamilyMono, 14, 800},
                                      .color = fixedColor(ink)},
                                     original);
            score->setObjectName(QStringLiteral("repair-original-score"));
            head->addWidget(score);
        }
        head->addStretch(1);
        oc->addLayout(head);
        oc->addWidget(new PhonemeChipsWithDetail({.phonemes = config_.originalPhonemes,
                                                  .language = language,
                                                  .profile = config_.profile,
                                                  .showSounds = true,
                                                  .useTranscript = false,
                                                  .compact = true,
                                                  .showHelp = false,
                                                  .startCollapsed = true,
                                                  .clock = config_.clock},
                                                 original));
        column_->addWidget(original);
    }
}

}  // namespace tarvello::app
