#include "widgets/word_coach/coach_view.hpp"

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_review/mini_spinner.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>

#include <utility>

namespace tarvello::app {

namespace {

QLabel* coachText(const QString& text, const tokens::TvTextStyle& style, QRgb color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(style.font());
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    l->setPalette(p);
    return l;
}

// The small heavy label in the secondary text colour that heads each part of the section.
QLabel* coachSectionLabel(const QString& text, QWidget* parent) {
    const tokens::TvTheme& theme = tokens::tvThemeOf(parent);
    return coachText(text, theme.text.labelMedium.withWeight(800), theme.scheme.onSurfaceVariant, parent);
}

QString quotedCoachWord(const QString& word) {
    return QLatin1Char('"') + word + QLatin1Char('"');
}

// A rounded, bordered panel in the theme's low surface.
class CoachPanel final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, QColor::fromRgba(s.surfaceContainerLow));
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.drawPath(path);
    }
};

QWidget* soundBlock(int index, const SoundExplanation& sound, QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(parent);
    const tokens::TvTheme& theme = tokens::tvThemeOf(parent);
    const QRgb off = tokens::TvBrand::of(parent).danger;
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("word-coach-coach-sound-%1").arg(index));
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* symbol = new QLabel(QString::fromStdString(sound.ipa), block);
    symbol->setObjectName(QStringLiteral("word-coach-coach-symbol-%1").arg(index));
    symbol->setFont(tokens::tvIpaStyle().withSize(16).withWeight(800).font());
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setMinimumSize(40, 36);
    const QColor strong = QColor::fromRgba(off);
    symbol->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 31); "
                                         "border: 1px solid %1; border-radius: 8px; padding: 2px 8px; }")
                              .arg(strong.name())
                              .arg(strong.red())
                              .arg(strong.green())
                              .arg(strong.blue()));  // a 12 % tint of the off colour
    const QString hintText = QString::fromStdString(sound.hint).trimmed();
    const QString shown = hintText.isEmpty() ? t.wordCoachCoachGenericFallback() : hintText;
    auto* hint = coachText(shown, theme.text.bodyMedium, theme.scheme.onSurface, block);
    hint->setObjectName(QStringLiteral("word-coach-coach-explanation-%1").arg(index));
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(hint, 1);
    block->setAccessibleName(QString::fromStdString(sound.plainName) + QStringLiteral(": ") + shown);
    return block;
}

// The provenance icon: a tap opens its tooltip under the footer, another tap closes it.
class CoachingInfoButton final : public QAbstractButton {
  public:
    explicit CoachingInfoButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("coaching-info-button"));
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, TvIcon::info, QRectF(3, 3, 16, 16),
                  QColor::fromRgba(tokens::schemeOf(this).onSurfaceVariant));
    }
};

}  // namespace

std::vector<SoundExplanation> CoachView::slippedSounds(const WordCoachData& data,
                                                       const QString& nativeLanguage,
                                                       const QString& languageCode,
                                                       const QString& readerLanguage) {
    std::vector<SoundExplanation> out;
    QSet<QString> seen;
    for (const WordCoachPhoneme& p : data.phonemes) {
        // A sound heard but not expected has no target sound to explain.
        if (p.kind == PhonemeKind::match || p.expected.trimmed().isEmpty()) continue;
        SoundExplanation e = explainSlippedSound(p.expected.toStdString(), nativeLanguage.toStdString(),
                                                 languageCode.toStdString(), readerLanguage.toStdString());
        const QString symbol = QString::fromStdString(e.ipa);
        if (seen.contains(symbol)) continue;
        seen.insert(symbol);
        out.push_back(std::move(e));
    }
    return out;
}

CoachView::CoachView(CoachViewConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("word-coach-coach-view"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    const tokens::TvTheme& theme = tokens::tvThemeOf(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    const QString language =
        config_.languageCode.trimmed().isEmpty() ? QStringLiteral("en") : config_.languageCode;
    const std::vector<SoundExplanation> sounds =
        config_.data ? slippedSounds(*config_.data, config_.nativeLanguage, language, t.localeName())
                     : std::vector<SoundExplanation>{};
    if (sounds.size() >= 2) {
        auto* intro =
            coachText(t.wordCoachCoachMultiIntro(config_.data->word, static_cast<qint64>(sounds.size())),
                      theme.text.bodyMedium.withWeight(600), theme.scheme.onSurface, this);
        intro->setObjectName(QStringLiteral("word-coach-coach-intro"));
        column->addWidget(intro);
    }
    for (std::size_t i = 0; i < sounds.size(); ++i)
        column->addWidget(soundBlock(static_cast<int>(i), sounds[i], this));
    if (config_.llmSlot) {
        auto* slot = new QWidget(this);
        slot->setObjectName(QStringLiteral("word-coach-coach-llm-slot"));
        auto* slotColumn = new QVBoxLayout(slot);
        slotColumn->setContentsMargins(0, 0, 0, 0);
        // No card, no heading over it.
        if (QWidget* card = config_.llmSlot(slot)) {
            slotColumn->addWidget(card);
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                       .arg(QColor::fromRgba(theme.scheme.outlineVariant).name()));
            column->addWidget(divider);
            column->addWidget(coachSectionLabel(t.wordCoachCoachPutTogetherLabel(), this));
            column->addWidget(slot);
        } else {
            delete slot;
        }
    }
}

void CoachView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(path, QColor::fromRgba(s.surfaceContainerLowest));
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.drawPath(path);
}

CoachingCard::CoachingCard(CoachingCardConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    // The host keys the card by its word ("coaching-card-<capture>-<index>").
    setObjectName(QStringLiteral("coaching-card-view"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    try {
        if (config_.makePlayer) {
            player_ = config_.makePlayer();
        } else {
            TapedeckOptions options;
            options.playbackStallTimeout = std::chrono::seconds(5);
            player_ = std::shared_ptr<HistoryAudioPlayer>(new TapedeckHistoryPlayer(std::move(options)),
                                                          [](HistoryAudioPlayer* p) {
                                                              p->dispose();
                                                              delete p;
                                                          });
        }
    } catch (...) {
        player_.reset();  // the pairs show without a play action
    }
    runUpgrade();
    rebuild();
}

CoachingCard::~CoachingCard() = default;

void CoachingCard::runUpgrade() {
    if (!config_.upgrade) return;
    upgrading_ = true;
    Clock& clock = config_.clock ? *config_.clock : Clock::system();
    // After 6 s the answer counts as none; a later answer is ignored.
    wait_ = clock.startTimer(kUpgradeWaitMs, [this] {
        if (!upgrading_) return;
        upgrading_ = false;
        rebuild();
    });
    QFuture<std::optional<CoachingContent>> asked;
    try {
        asked = config_.upgrade();
    } catch (...) {
        asked = failedFuture<std::optional<CoachingContent>>(std::current_exception());
    }
    whenDone<std::optional<CoachingContent>>(asked, this, [this](QFuture<std::optional<CoachingContent>> f) {
        if (!upgrading_) return;
        upgrading_ = false;
        wait_ = {};
        if (!failureOf(f) && f.result()) upgraded_ = f.result();
        rebuild();
    });
}

bool CoachingCard::saysSomething(const CoachingContent& content) {
    return !QString::fromStdString(content.explanation).trimmed().isEmpty() ||
           !content.minimalPairs.empty() || !content.drillWords.empty() || !content.drillSentences.empty();
}

QString CoachingCard::provenance(const QWidget* scope, const CoachingContent& content) {
    const AppLocalizations& t = AppLocalizations::of(scope);
    const QString model = QString::fromStdString(content.modelName.value_or(std::string())).trimmed();
    if (content.source == CoachingSource::builtIn || model.isEmpty()) return t.coachingSourceBuiltInTooltip();
    return t.coachingSourceModelTooltip(model);
}

void CoachingCard::rebuild() {
    if (body_) {
        column_->removeWidget(body_);
        body_->deleteLater();
        body_->hide();
        body_ = nullptr;
    }
    if (upgrading_ && !upgraded_) {
        body_ = new QWidget(this);
        body_->setObjectName(QStringLiteral("coaching-loading"));
        auto* row = new QHBoxLayout(body_);
        row->setContentsMargins(4, 8, 4, 8);
        row->setSpacing(8);
        auto* spinner = new MiniSpinner(body_);
        row->addWidget(spinner);
        const tokens::TvTheme& theme = tokens::tvThemeOf(this);
        row->addWidget(coachText(AppLocalizations::of(this).wordCoachPreparingCoaching(),
                                 theme.text.bodyMedium, theme.scheme.onSurfaceVariant, body_),
                       1);
    } else if (saysSomething(shown())) {
        body_ = cardBody(shown());
    }
    // A card with nothing to say is no empty box: it is not shown.
    if (!body_) {
        emptied_ = true;
        hide();
        return;
    }
    column_->addWidget(body_);
    if (std::exchange(emptied_, false)) show();
}

QWidget* CoachingCard::cardBody(const CoachingContent& content) {
    const tokens::TvTheme& theme = tokens::tvThemeOf(this);
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* panel = new CoachPanel(this);
    panel->setObjectName(QStringLiteral("coaching-card"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    const QString explanation = QString::fromStdString(content.explanation);
    auto* text = coachText(explanation, theme.text.bodyMedium, theme.scheme.onSurface, panel);
    text->setObjectName(QStringLiteral("coaching-explanation"));
    text->setAccessibleName(t.wordCoachCoachingA11y(explanation));
    column->addWidget(text);
    if (!content.minimalPairs.empty()) {
        column->addWidget(coachSectionLabel(t.wordCoachHearTheDifference(), panel));
        auto* pairs = new QWidget(panel);
        auto* flow = new FlowLayout(pairs, 8, 8, false);
        flow->setContentsMargins(0, 0, 0, 0);
        const bool canPlay = player_ != nullptr;
        for (const CoachingMinimalPair& pair : content.minimalPairs) {
            auto* group = new QFrame(pairs);
            group->setObjectName(QStringLiteral("coaching-pair-group"));
            group->setStyleSheet(QStringLiteral("QFrame#coaching-pair-group { border: 1px solid %1; "
                                                "border-radius: 12px; }")
                                     .arg(QColor::fromRgba(theme.scheme.outlineVariant).name()));
            auto* row = new QHBoxLayout(group);
            row->setContentsMargins(4, 4, 4, 4);
            row->setSpacing(4);
            for (const auto& [word, primary] :
                 {std::pair{pair.expectedWord, true}, std::pair{pair.confusableWord, false}}) {
                const QString w = QString::fromStdString(word);
                CallbackHearItButton::Config c;
                c.label = w;
                if (canPlay) c.onPressed = [this, w] { return playWord(w); };
                c.emphasis = primary ? HearItEmphasis::primary : HearItEmphasis::modifier;
                c.icon = TvIcon::restart;
                c.key = QStringLiteral("coaching-pair-") + w;
                auto* chip = new CallbackHearItButton(c, group);
                chip->setAccessibleName(canPlay ? t.wordCoachPlayPairA11y(quotedCoachWord(w)) : w);
                row->addWidget(chip);
            }
            flow->addWidget(group);
        }
        column->addWidget(pairs);
    }
    if (!content.drillWords.empty()) {
        column->addWidget(coachSectionLabel(t.commonPractice(), panel));
        auto* words = new QWidget(panel);
        auto* flow = new FlowLayout(words, 8, 8, false);
        flow->setContentsMargins(0, 0, 0, 0);
        const bool opens = static_cast<bool>(config_.onOpenWord);
        for (std::size_t i = 0; i < content.drillWords.size(); ++i) {
            const QString w = QString::fromStdString(content.drillWords[i]);
            auto* chip = new TvButton({.onPressed =
                                           [this, w, opens] {
                                               if (opens) {
                                                   config_.onOpenWord(w);
                                               } else if (config_.onRecord) {
                                                   config_.onRecord(w);
                                               }
                                           },
                                       .label = w,
                                       .kind = TvButtonKind::secondary,
                                       .size = TvButtonSize::sm,
                                       .prefixIcon = opens ? TvIcon::menuBook : TvIcon::mic,
                                       .shrinkWrap = true,
                                       .key = QStringLiteral("coaching-drill-%1").arg(i)},
                                      words);
            chip->setAccessibleName(opens ? t.wordCoachOpenDrillWordA11y(quotedCoachWord(w))
                                          : t.wordCoachRecordDrillWordA11y(quotedCoachWord(w)));
            flow->addWidget(chip);
        }
        column->addWidget(words);
    }
    const bool practises = static_cast<bool>(config_.onPracticeSentence);
    for (const std::string& sentence : content.drillSentences) {
        const QString s = QString::fromStdString(sentence);
        auto* button = new TvButton({.onPressed =
                                         [this, s, practises] {
                                             if (practises) {
                                                 config_.onPracticeSentence(s);
                                             } else if (config_.onRecord) {
                                                 config_.onRecord(s);
                                             }
                                         },
                                     .label = s,
                                     .kind = TvButtonKind::outline,
                                     .size = TvButtonSize::sm,
                                     .prefixIcon = practises ? TvIcon::menuBook : TvIcon::mic,
                                     .key = QStringLiteral("coaching-sentence-") + s},
                                    panel);
        button->setAccessibleName(practises ? t.wordCoachPracticeSentenceA11y(s)
                                            : t.wordCoachRecordSentenceA11y(s));
        column->addWidget(button);
    }
    auto* footer = new QWidget(panel);
    footer->setObjectName(QStringLiteral("coaching-footer"));
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(4);
    auto* footerRow = new QHBoxLayout;
    footerRow->addStretch(1);
    auto* info = new CoachingInfoButton(footer);
    const QString origin = provenance(this, content);
    info->setToolTip(origin);
    info->setAccessibleName(origin);
    footerRow->addWidget(info);
    footerColumn->addLayout(footerRow);
    auto* tip = coachText(origin, theme.text.bodySmall, theme.scheme.onSurfaceVariant, footer);
    tip->setObjectName(QStringLiteral("coaching-info-tooltip"));
    tip->setAlignment(Qt::AlignRight);
    tip->hide();
    footerColumn->addWidget(tip);
    QObject::connect(info, &QAbstractButton::clicked, tip, [tip] { tip->setVisible(!tip->isVisible()); });
    column->addWidget(footer);
    return panel;
}

QFuture<void> CoachingCard::playWord(const QString& word) {
    if (!player_) return doneFuture();
    const auto play = [this](const QString& path) -> QFuture<void> {
        if (path.isEmpty()) return doneFuture();
        Completer<void> done;
        whenDone<void>(player_->play(path), this, [done](QFuture<void>) { done.complete(); });
        return done.future();
    };
    if (const auto it = audioPaths_.constFind(word); it != audioPaths_.cend()) return play(*it);
    if (!config_.synthesizer) return doneFuture();
    ReadingRequest request;
    request.locale = config_.language;
    request.text = word;
    request.surface = ReadingSurface::coaching;
    request.pace = ReadingPace::normal;
    QFuture<SynthesizeResponse> read;
    try {
        read = ReadingSpeechService(config_.settings, config_.synthesizer,
                                    config_.log ? *config_.log : CaptureLog::instance())
                   .readSynthesis(request);
    } catch (...) {
        return doneFuture();
    }
    Completer<void> done;
    whenDone<SynthesizeResponse>(read, this, [this, word, done, play](QFuture<SynthesizeResponse> f) {
        if (failureOf(f)) return done.complete();  // nothing stored: the next tap tries again
        audioPaths_.insert(word, f.result().wavPath);
        whenDone<void>(play(f.result().wavPath), this, [done](QFuture<void>) { done.complete(); });
    });
    return done.future();
}

}  // namespace tarvello::app
