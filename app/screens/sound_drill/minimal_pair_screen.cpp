#include "screens/sound_drill/minimal_pair_screen.hpp"

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/sound_drill/app_drill.hpp"
#include "screens/sound_drill/drill_parts.hpp"
#include "services/reference_audio/drill_tts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/word_coach/reference_word_wave.hpp"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// The table's words are English words: they are voiced as English whatever the drill's language.
const QString kPairLocale = QStringLiteral("en-US");

}  // namespace

DrillMinimalPair drillMinimalPairFor(const QString& phoneme) {
    static const QList<QPair<QString, DrillMinimalPair>> table{
        {"θ", {"think", "θɪŋk", "sink", "sɪŋk", "s"}},  {"ð", {"then", "ðɛn", "den", "dɛn", "d"}},
        {"ɪ", {"ship", "ʃɪp", "sheep", "ʃiːp", "iː"}},  {"æ", {"cat", "kæt", "ket", "kɛt", "ɛ"}},
        {"ʊ", {"full", "fʊl", "fool", "fuːl", "uː"}},   {"v", {"vest", "vɛst", "west", "wɛst", "w"}},
        {"ɹ", {"right", "ɹaɪt", "light", "laɪt", "l"}}, {"ɝ", {"work", "wɝk", "walk", "wɔk", "ɔ"}},
        {"ʃ", {"ship", "ʃɪp", "chip", "tʃɪp", "tʃ"}},   {"t", {"bat", "bæt", "bad", "bæd", "d"}},
    };
    for (const auto& [key, pair] : table)
        if (key == phoneme) return pair;
    return {"target", "tɑrɡət", "contrast", "kɑntræst", "?"};
}

QString drillMinimalPairTitle(const AppLocalizations& t, const DrillMinimalPair& pair) {
    return t.drillPairTitle(pair.word, pair.contrastWord);
}

MinimalPairScreen::MinimalPairScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), pair_(drillMinimalPairFor(config_.result.phoneme)) {
    setObjectName(QStringLiteral("drill-minimal-pair-screen"));
    auto playback = [] { return std::make_unique<TapedeckDrillPlayback>(); };
    reader_ = config_.synthesizer ? std::make_unique<DrillTts>(config_.synthesizer, CaptureLog::instance(),
                                                               kPairLocale, playback)
                                  : std::make_unique<DrillTts>(DrillTts::Synthesize{}, kPairLocale, playback);
    leftPlayer_ = drill_parts::makeTakePlayer();
    rightPlayer_ = drill_parts::makeTakePlayer();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void MinimalPairScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    build();
}

MinimalPairScreen::~MinimalPairScreen() {
    (void)reader_->dispose();
}

QString MinimalPairScreen::semanticKey() const {
    return QStringLiteral("drill-minimal-pair:%1:%2").arg(config_.result.sentence.id, config_.result.phoneme);
}

void MinimalPairScreen::popSelf() {
    if (config_.pop) return config_.pop(this);
    if (ShellNavigator* nav = ShellNavigator::of(this); nav && nav->pageCount() > 0) nav->pop();
}

void MinimalPairScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (cards_) cards_->setDirection(width() >= 720 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void MinimalPairScreen::playReference(const QString& key) {
    playingKey_ = key;
    build();
    QString text;
    double rate = 0.8;
    if (key == QLatin1String("pair:auto"))
        text = pair_.word + QStringLiteral(", ") + pair_.contrastWord;
    else if (key == QLatin1String("pair:left:word"))
        text = pair_.word;
    else if (key == QLatin1String("pair:right:word"))
        text = pair_.contrastWord;
    else if (key == QLatin1String("pair:left:each"))
        text = splitIpa(pair_.wordIpa).join(QLatin1Char(' ')), rate = 0.65;
    else if (key == QLatin1String("pair:right:each"))
        text = splitIpa(pair_.contrastIpa).join(QLatin1Char(' ')), rate = 0.65;
    QPointer<MinimalPairScreen> self(this);
    whenDone<void>(reader_->speak(text, semanticKey(), rate), this, [self, key](QFuture<void>) {
        if (!self || self->playingKey_ != key) return;
        self->playingKey_.reset();
        self->build();
    });
}

void MinimalPairScreen::build() {
    if (!shown_) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    if (header_) {
        layout()->removeWidget(header_);
        header_->deleteLater();
    }
    if (body_) {
        layout()->removeWidget(body_);
        body_->deleteLater();
    }
    QPointer<MinimalPairScreen> self(this);
    auto play = [self](const QString& key) {
        return [self, key] {
            if (self) self->playReference(key);
        };
    };
    QList<QWidget*> actions;
    actions << new HearItButton({.label = t.drillAutoToggle(),
                                 .onPressed = play(QStringLiteral("pair:auto")),
                                 .playing = playingKey_ == QStringLiteral("pair:auto"),
                                 .emphasis = HearItEmphasis::modifier,
                                 .icon = TvIcon::play,
                                 .key = QStringLiteral("drill-pair-auto")});
    actions << new TvButton({.onPressed =
                                 [self] {
                                     if (self) self->popSelf();
                                 },
                             .label = t.drillTrainThePair(),
                             .kind = TvButtonKind::primary,
                             .size = TvButtonSize::sm,
                             .prefixIcon = TvIcon::restart,
                             .shrinkWrap = true,
                             .key = QStringLiteral("drill-train-the-pair")});
    header_ = new DesktopHeader({.eyebrow = t.drillPairEyebrow(),
                                 .title = drillMinimalPairTitle(t, pair_),
                                 .actions = actions,
                                 .back =
                                     [self] {
                                         if (self) self->popSelf();
                                     }},
                                this);
    static_cast<QVBoxLayout*>(layout())->addWidget(header_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = scroll;
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 16, 32, 32);
    column->setSpacing(18);

    auto* strip = new QWidget(content);
    strip->setObjectName(QStringLiteral("drill-why-pair"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(
        QStringLiteral("#drill-why-pair{background:%1;border-radius:14px;} QLabel{color:%2;}")
            .arg(drill_parts::css(scheme.inverseSurface), drill_parts::css(scheme.onInverseSurface)));
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(20, 16, 20, 16);
    auto* why = new QLabel(t.drillPairWhy(), strip);
    why->setStyleSheet(QStringLiteral("font-size:11px;font-weight:700;letter-spacing:1.4px;color:%1;")
                           .arg(drill_parts::css(scheme.inversePrimary)));
    stripLayout->addWidget(why);
    auto* sentence = new QLabel(t.drillPairWhyBody(QStringLiteral("<b style='color:%1'>%2</b>")
                                                       .arg(drill_parts::css(scheme.inversePrimary),
                                                            t.drillPairWhyOneSound().toHtmlEscaped())),
                                strip);
    sentence->setTextFormat(Qt::RichText);
    sentence->setWordWrap(true);
    stripLayout->addWidget(sentence);
    auto* atoms =
        new QLabel(QStringLiteral("<span style='font-size:28px;color:#16D488'>%1</span>"
                                  "  %3  <span style='font-size:28px;color:#FF5B5B'>%2</span>")
                       .arg(config_.result.phoneme.toHtmlEscaped(), pair_.contrastSound.toHtmlEscaped(),
                            t.drillPairVersus().toHtmlEscaped()),
                   strip);
    atoms->setObjectName(QStringLiteral("drill-why-atoms"));
    stripLayout->addWidget(atoms);
    column->addWidget(strip);

    auto* cards = new QBoxLayout(width() >= 720 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    cards->setSpacing(16);
    cards_ = cards;
    struct Side {
        QString word, ipa, sound, label, shape, side;
        QRgb tone;
        std::shared_ptr<HistoryAudioPlayer> player;
    };
    const QList<Side> sides{{pair_.word, pair_.wordIpa, config_.result.phoneme, t.drillPairRightWord(),
                             t.drillPairRightShape(), QStringLiteral("left"), scheme.primary, leftPlayer_},
                            {pair_.contrastWord, pair_.contrastIpa, pair_.contrastSound, t.drillPairYouSaid(),
                             t.drillPairYouSaidShape(), QStringLiteral("right"), scheme.error, rightPlayer_}};
    for (const Side& s : sides) {
        auto* card = new QWidget(content);
        card->setObjectName(QStringLiteral("drill-pair-card-") + s.side);
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:16px;}")
                                .arg(card->objectName(), drill_parts::css(scheme.surfaceContainer),
                                     drill_parts::css(scheme.outlineVariant)));
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(20, 18, 20, 18);
        c->setSpacing(12);
        auto* top = new QHBoxLayout;
        auto* words = new QVBoxLayout;
        auto* cap = new QLabel(s.label, card);
        cap->setStyleSheet(QStringLiteral("font-size:11px;font-weight:700;letter-spacing:1.2px;color:%1;")
                               .arg(drill_parts::css(scheme.onSurfaceVariant)));
        words->addWidget(cap);
        auto* word = new QLabel(s.word, card);
        word->setObjectName(QStringLiteral("drill-pair-word-") + s.side);
        word->setStyleSheet(QStringLiteral("font-size:44px;font-weight:800;color:%1;")
                                .arg(drill_parts::css(scheme.onSurface)));
        words->addWidget(word);
        top->addLayout(words, 1);
        auto* ipa = new QLabel(QStringLiteral("/%1/").arg(s.ipa), card);
        ipa->setObjectName(QStringLiteral("drill-pair-ipa-") + s.side);
        QColor tint = QColor::fromRgba(s.tone);
        tint.setAlphaF(0.14);
        ipa->setStyleSheet(
            QStringLiteral("font-size:26px;font-weight:700;color:%1;background:rgba(%2,%3,%4,0.14);"
                           "border-radius:10px;padding:6px 12px;")
                .arg(drill_parts::css(s.tone))
                .arg(tint.red())
                .arg(tint.green())
                .arg(tint.blue()));
        top->addWidget(ipa, 0, Qt::AlignTop);
        c->addLayout(top);
        if (config_.synthesizer)
            c->addWidget(new ReferenceWordWave({.word = s.word,
                                                .ipa = s.ipa,
                                                .locale = kPairLocale,
                                                .semanticKey = semanticKey(),
                                                .focusPhoneme = s.sound,
                                                .height = 132,
                                                .synthesizer = config_.synthesizer,
                                                .host = s.player},
                                               card));
        auto* buttons = new QHBoxLayout;
        const QString wordKey = QStringLiteral("pair:%1:word").arg(s.side);
        const QString eachKey = QStringLiteral("pair:%1:each").arg(s.side);
        auto* playWord = new HearItButton({.label = t.drillPlayWord(),
                                           .onPressed = play(wordKey),
                                           .playing = playingKey_ == wordKey,
                                           .emphasis = HearItEmphasis::primary,
                                           .icon = TvIcon::volume,
                                           .key = QStringLiteral("drill-play-word-") + s.side},
                                          card);
        buttons->addWidget(playWord);
        if (splitIpa(s.ipa).size() >= 2)
            buttons->addWidget(new HearItButton({.label = t.drillPlayEachSound(),
                                                 .onPressed = play(eachKey),
                                                 .playing = playingKey_ == eachKey,
                                                 .emphasis = HearItEmphasis::modifier,
                                                 .icon = TvIcon::graphicEq,
                                                 .key = QStringLiteral("drill-play-each-") + s.side},
                                                card));
        buttons->addStretch(1);
        c->addLayout(buttons);
        auto* shape =
            new QLabel(QStringLiteral("<span style='font-family:monospace;font-size:10px'>%1</span>  %2")
                           .arg(t.drillPairShapeLabel().toHtmlEscaped(), s.shape.toHtmlEscaped()),
                       card);
        shape->setWordWrap(true);
        shape->setStyleSheet(QStringLiteral("color:%1;").arg(drill_parts::css(scheme.onSurfaceVariant)));
        c->addWidget(shape);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);
    column->addStretch(1);
    scroll->setWidget(content);
    static_cast<QVBoxLayout*>(layout())->addWidget(scroll, 1);
    header_->show();
    scroll->show();
}

}  // namespace tarvello::app
