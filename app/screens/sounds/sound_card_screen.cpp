/*
 * Builds the detail page of one sound: a chrome with the header buttons over a scrolling body of
 * panels. The body is not patched but made anew by rebuildBody from the config, the loaded
 * statistics and the bank's starter count, while refreshHeader updates the buttons. Statistics,
 * sound bank and starter count load on their own, and their results come back on the screen
 * through these two methods, which do nothing until build has run. Tapping a vowel in the chart
 * leads through a preview dialog to a further card, pushed on top with the chart's languages
 * handed on. Callers elsewhere enter through openSoundCard, which waits for the drill catalogue
 * before it makes the card.
 */
#include "screens/sounds/sound_card_screen.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "data/language_display.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/opened_library.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/sounds/sound_card_panels.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/language/ipa_vowel_chart_view.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/sound_charts/chart_cell.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

// Gives the code back unchanged when it has no canonical form, so callers can go on comparing and
// looking up with it instead of handling an exception.
QString canonicalOr(const QString& code) {
    try {
        return canonicalTargetLanguageCode(code);
    } catch (...) {
        return code;
    }
}

// The colour is written into the label's style sheet when it is made, so a later palette change
// does not reach it; whoever uses this has to make the label again.
QLabel* label(QWidget* parent, const QString& s, int px, int weight, const QColor& color, bool wrap = true) {
    auto* l = new QLabel(s, parent);
    l->setWordWrap(wrap);
    l->setFont(soundChartFont(QStringLiteral("Inter"), px, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(color)));
    return l;
}

}  // namespace

// The returned future always carries a catalogue. A throw while the load is being started and a
// load that fails later both end in an empty one marked en-US, whatever language was asked for, so
// the card opens without starter sentences rather than not at all.
QFuture<DrillCatalog> loadSoundsDrillCatalog(const QString& languageCode, const AssetLoader& loader) {
    QFuture<DrillCatalog> load;
    try {
        load = DrillContentRepository(languageCode, loader).load();
    } catch (...) {
        return QtFuture::makeReadyFuture(DrillCatalog{QStringLiteral("en-US"), {}});
    }
    // The continuation takes the future and not its value, because only then does a failed load
    // reach this code: result() rethrows it inside the try.
    return thenOn(load, QCoreApplication::instance(), [](QFuture<DrillCatalog> done) {
        try {
            return done.result();
        } catch (...) {
            return DrillCatalog{QStringLiteral("en-US"), {}};
        }
    });
}

// A language or accent the inventory lookup throws on gives nullopt. Callers then use the symbol
// itself as the drill target.
std::optional<PhonemeInventoryEntry> soundInventoryEntry(const QString& languageCode,
                                                         const std::optional<QString>& accentCode,
                                                         const QString& symbol) {
    try {
        return canonicalPhonemeInventoryFor(canonicalTargetLanguageCode(languageCode), accentCode)
            .entryFor(symbol);
    } catch (...) {
        return std::nullopt;
    }
}

// The short code under which clips are looked up in the sound bank. Both a code without a short
// form and one the lookup throws on fall back to "en".
QString soundBankLanguage(const QString& languageCode) {
    try {
        return targetLanguageShortCodeForAccent(languageCode).value_or(QStringLiteral("en"));
    } catch (...) {
        return QStringLiteral("en");
    }
}

SoundCardScreen::SoundCardScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("sound-card-screen"));
    // From here on config_.services is used without a null check throughout the class; setConfig
    // keeps that true by carrying the current services over when a new config has none.
    if (!config_.services) config_.services = std::make_shared<SoundsServices>();
    player_ = config_.services->player();
    bank_ = config_.soundBank;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("sound-card-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAutoFillBackground(false);

    // A card made before it is placed builds its chrome once it is under the App's scopes.
    if (parent) build();

    // A bank handed in through the config spares the load. When it has to be loaded, refreshing
    // the header is enough: the body shows nothing from the bank, and the preview dialog reads it
    // at the moment of the tap.
    if (!bank_) {
        QFuture<SoundBank> load = SoundBank::load(config_.services->assetLoader());
        thenOn(load, this, [this](SoundBank bank) {
            bank_ = std::move(bank);
            refreshHeader();
        });
    }
    // These may finish before the chrome exists. Their results are then just stored, and the first
    // build shows them.
    loadStats();
    loadBankStarters();
}

// Runs once, either from the constructor when there is a parent or from the first show event.
// Later calls return at once.
void SoundCardScreen::build() {
    if (built_) return;
    const AppLocalizations& texts = AppLocalizations::of(this);
    QList<QWidget*> actions;
    QPointer<SoundCardScreen> self(this);
    // Made without a press handler; refreshHeader sets one as soon as there are clips to play.
    hear_ = new HearItButton({.label = texts.soundCardHearNative(),
                              .playingListenable = &player_->playing(),
                              .emphasis = HearItEmphasis::modifier,
                              .icon = TvIcon::volume,
                              .key = QStringLiteral("sound-card-hear")});
    actions << hear_;
    // With the switch off, train_ is not made, which is why refreshHeader tests the pointer before
    // it touches the button.
    if (starterDrillsOn()) {
        train_ = new TvButton({.label = texts.soundCardTrainStarters(),
                               .kind = TvButtonKind::primary,
                               .size = TvButtonSize::md,
                               .prefixIcon = TvIcon::bolt,
                               .shrinkWrap = true,
                               .key = QStringLiteral("sound-card-train")});
        actions << train_;
    }
    const PhonemeFamilyInfo info = familyInfo();
    chrome_ = new LibraryChrome(
        {.eyebrow = texts.soundCardEyebrow(soundFamilyDisplay(texts, info.familyId), info.title),
         .title = info.title,
         .actions = actions,
         .onBack =
             [self] {
                 if (self) self->back();
             }},
        scroll_, this);
    this->layout()->addWidget(chrome_);
    // Has to be set before the two calls below, since both return early while it is false and the
    // card would stay empty.
    built_ = true;
    refreshHeader();
    rebuildBody();
}

// The card ends the player it got from its services. A preview dialog may still be open at this
// point, so its play button checks that the card is alive before it uses the player.
SoundCardScreen::~SoundCardScreen() {
    if (player_) player_->dispose();
}

// Takes a new config for a living card. Header and body are always redrawn, but the library and
// the bank's starters are asked again only when sound, workspace, language or services differ.
void SoundCardScreen::setConfig(Config config) {
    if (!config.services) config.services = config_.services;
    // Compared before config is moved into config_ below; afterwards there would be nothing left
    // to compare with.
    const bool reload = config.phoneme != config_.phoneme || config.workspaceId != config_.workspaceId ||
                        config.languageCode != config_.languageCode || config.services != config_.services;
    // A bank handed in replaces the one the card holds.
    const bool bankChanged = config.soundBank.has_value();
    config_ = std::move(config);
    if (bankChanged) bank_ = config_.soundBank;
    refreshHeader();
    rebuildBody();
    if (reload) {
        loadStats();
        loadBankStarters();
    }
}

// The symbol under which sentences and drill attempts are filed, which can differ from the one on
// the card. An explicit drillPhoneme wins, then a non-empty target from the inventory entry, then
// the card's own symbol. The starter sentences and the recent drill query both go through here, so
// the last scores belong to the rows shown.
QString SoundCardScreen::drillTarget() const {
    if (config_.drillPhoneme) return *config_.drillPhoneme;
    if (config_.inventoryEntry && !config_.inventoryEntry->drillTarget.isEmpty())
        return config_.inventoryEntry->drillTarget;
    return config_.phoneme;
}

PhonemeFamilyInfo SoundCardScreen::familyInfo() const {
    return soundCardFamilyInfo(AppLocalizations::of(this), config_.phoneme, config_.inventoryEntry);
}

// Empty once the bank has at least two starters, which also makes rebuildBody leave out the
// starter section. A single bank starter counts as none: with a bank count of 1 and three
// catalogue sentences, those three are used.
QList<DrillSentence> SoundCardScreen::starterSentences() const {
    if (bankStarterCount_ >= 2) return {};
    return config_.catalog.drillSentencesFor(drillTarget(), 5);
}

// The limit of two has to be the same here, in starterSentences and in trainThisSound; otherwise
// the train button could be active with nothing behind it. With a bank count of 4 this gives 4,
// with 1 it gives the number of catalogue sentences.
int SoundCardScreen::starterCount() const {
    return bankStarterCount_ >= 2 ? bankStarterCount_ : static_cast<int>(starterSentences().size());
}

bool SoundCardScreen::starterDrillsOn() const {
    return config_.services->isFeatureEnabled(kStarterDrillsFlag);
}

// The learner's own language: the config's value first, then the setting if it is not blank after
// trimming, and "en" as the last resort.
QString SoundCardScreen::sourceLanguage() const {
    if (config_.sourceLanguageCode) return *config_.sourceLanguageCode;
    if (config_.services->settings) {
        const QString l1 = config_.services->settings->l1Language.value().trimmed();
        if (!l1.isEmpty()) return l1;
    }
    return QStringLiteral("en");
}

// Differs from the card's language when the card was opened from a vowel of the learner's own
// language: the chart goes on showing the language it was first opened for.
QString SoundCardScreen::chartLanguage() const {
    return config_.chartLanguageCode.value_or(config_.languageCode);
}

// An accent in the config overrides the one in the settings; without either, lookups run with no
// accent.
std::optional<QString> SoundCardScreen::accent() const {
    if (config_.accentCode) return config_.accentCode;
    if (config_.services->settings) return config_.services->settings->accent.value();
    return std::nullopt;
}

std::optional<QString> SoundCardScreen::chartAccent() const {
    return config_.chartAccentCode ? config_.chartAccentCode : accent();
}

// Empty while the bank is still loading as well as when it has nothing for the sound. The header
// treats both alike and gives the hear button no handler.
QStringList SoundCardScreen::targetClips() const {
    if (!bank_) return {};
    return bank_->assetSequenceFor(config_.phoneme, soundBankLanguage(config_.languageCode), accent());
}

std::optional<IpaVowelChartPoint> SoundCardScreen::vowelPoint() const {
    return ipaVowelChartPointFor(config_.phoneme);
}

// A failed inventory lookup counts as no pair, and rebuildBody then leaves the pair card out.
std::optional<QPair<QString, QString>> SoundCardScreen::voicingPair() const {
    try {
        return voicingPairForPhoneme(
            canonicalPhonemeInventoryFor(canonicalTargetLanguageCode(config_.languageCode), accent()),
            config_.phoneme);
    } catch (...) {
        return std::nullopt;
    }
}

void SoundCardScreen::loadStats() {
    ++statsLoads_;
    // Raised even if no library can be opened, so a query still under way for the previous sound
    // is dropped. If two loads start as generations 4 and 5, the result of 4 finds 5 in
    // statsGeneration_ and returns without touching the card.
    const int generation = ++statsGeneration_;
    if (!config_.services->openLibrary) return;
    struct Loaded {
        SoundCardStats stats;
        QMap<QString, int> lastScores;
    };
    // Copied into locals so the queries never read the card, whose config can change or which can
    // be gone while they run.
    const std::string phoneme = config_.phoneme.toStdString();
    const std::string target = drillTarget().toStdString();
    const auto language = std::optional<std::string>(config_.languageCode.toStdString());
    const auto workspace = optionalStdString(config_.workspaceId);
    QFuture<Loaded> work = withOpenedLibrary<Loaded>(
        config_.services->openLibrary, [phoneme, target, language, workspace](ErrorLibrary& library) {
            QObject* loop = QCoreApplication::instance();
            // Carries the statistics of the first query past the second one, whose result holds
            // nothing but the attempts.
            auto stats = std::make_shared<SoundCardStats>();
            // Two queries in a row: the card's statistics, then the recent drills. The first
            // continuation itself returns a future, and unwrap flattens it so that the next step
            // receives the attempts. The library is used again in that continuation, so it has to
            // stay open until the whole chain is done.
            return thenOn(thenOn(library.querySoundCard(phoneme, language, workspace), loop,
                                 [&library, stats, target](SoundCardStats s) {
                                     *stats = std::move(s);
                                     return library.queryRecentDrills(target);
                                 })
                              .unwrap(),
                          loop, [stats](std::vector<DrillAttempt> attempts) {
                              Loaded out{*stats, {}};
                              // Newest first: the first score of a sentence is its newest.
                              for (const DrillAttempt& a : attempts) {
                                  // An attempt without a score does not hide an older one that has
                                  // it. For one sentence with the attempts none, 72 and 90, newest
                                  // first, 72 is kept.
                                  if (!a.score) continue;
                                  const QString text = QString::fromStdString(a.sentenceText);
                                  if (!out.lastScores.contains(text))
                                      out.lastScores.insert(text, static_cast<int>(*a.score));
                              }
                              return out;
                          });
        });
    thenOn(work, this, [this, generation](QFuture<Loaded> done) {
        if (generation != statsGeneration_) return;
        try {
            Loaded loaded = done.result();
            stats_ = std::move(loaded.stats);
            lastScores_ = std::move(loaded.lastScores);
        } catch (...) {
            return;  // unreadable statistics leave the empty states
        }
        // The header depends on clips and starter counts alone, so new statistics need just the
        // body.
        rebuildBody();
    });
}

void SoundCardScreen::loadBankStarters() {
    if (!config_.services->starterCount) return;
    QFuture<int> count;
    // This try catches a service that throws when called; a future that fails later is caught in
    // the continuation.
    try {
        count = config_.services->starterCount(config_.languageCode, {config_.phoneme});
    } catch (...) {
        return;
    }
    thenOn(count, this, [this](QFuture<int> done) {
        // Stays 0 when the count fails, and the card then offers the catalogue's sentences.
        int n = 0;
        try {
            n = done.result();
        } catch (...) {
        }
        // An unchanged count, such as 0 when the bank has none, saves a rebuild of the whole body.
        if (n == bankStarterCount_) return;
        bankStarterCount_ = n;
        // Both depend on the count: the header for whether the train button has a handler, the
        // body for whether the catalogue's starter rows are shown.
        refreshHeader();
        rebuildBody();
    });
}

// Takes each button's present config, changes label and handler and sets it again, so key, icon
// and the other fields stay as build made them.
void SoundCardScreen::refreshHeader() {
    if (!built_) return;
    const AppLocalizations& texts = AppLocalizations::of(this);
    QPointer<SoundCardScreen> self(this);
    HearItButton::Config h = hear_->config();
    h.label = texts.soundCardHearNative();
    // An empty function tells the button that there is nothing to press for. The clips are looked
    // up again in hearTarget, so a bank or config set after this point is respected.
    h.onPressed = targetClips().isEmpty() ? std::function<void()>{} : [self] {
        if (self) (void)self->hearTarget();
    };
    hear_->setConfig(h);
    if (train_) {
        TvButton::Config t = train_->config();
        t.label = texts.soundCardTrainStarters();
        t.onPressed = starterCount() == 0 ? std::function<void()>{} : [self] {
            if (self) self->trainThisSound();
        };
        train_->setConfig(t);
    }
}

// A caller's onBack takes over completely: the page is not popped here and returnTo is not called.
void SoundCardScreen::back() {
    if (config_.onBack) return config_.onBack();
    // Copied before the pop, because popping may delete this card and config_ with it.
    const auto returnTo = config_.returnTo;
    config_.services->pop(this);
    if (returnTo) returnTo();
}

// A sound can be made up of several clips, which are played one after the other. Without clips the
// future is finished at once.
QFuture<void> SoundCardScreen::hearTarget() {
    const QStringList clips = targetClips();
    if (clips.isEmpty()) return QtFuture::makeReadyFuture();
    return clips.size() == 1 ? player_->playAsset(clips.front()) : player_->playAssetSequence(clips);
}

// Prefers the bank's starters when there are at least two and a way to launch them; otherwise the
// catalogue drill opens at its first sentence.
void SoundCardScreen::trainThisSound() {
    if (bankStarterCount_ >= 2 && config_.services->launchStarters) {
        QFuture<ExerciseOutcome> run = config_.services->launchStarters(this, {config_.phoneme});
        thenOn(run, this, [this](QFuture<ExerciseOutcome> done) {
            // Starts as unavailable so that a run that throws is treated like one that could not
            // start: both fall back to the catalogue drill. With other outcomes nothing more is
            // opened.
            ExerciseOutcome outcome = ExerciseOutcome::unavailable;
            try {
                outcome = done.result();
            } catch (...) {
            }
            if (outcome == ExerciseOutcome::unavailable) openDrill(0);
        });
        return;
    }
    openDrill(0);
}

// The index is the row in the starter list, so the drill has to order the catalogue's sentences
// for this target the way starterSentences does.
void SoundCardScreen::openDrill(int index) {
    if (config_.services->openDrill) config_.services->openDrill(this, drillTarget(), config_.catalog, index);
}

// Decides which language a tapped vowel belongs to. One found only in the learner's own language
// gets that language and no accent, since the card's accent belongs to the target; others stay
// with the card's language and accent. The inventory entry is looked up last, as it depends on
// both.
ChartSoundTarget SoundCardScreen::chartSoundTarget(const IpaVowelChartPoint& point) const {
    ChartSoundTarget t;
    if (point.membership == IpaVowelChartMembership::l1Only) {
        t.languageCode = canonicalOr(sourceLanguage());
    } else {
        t.languageCode = config_.languageCode;
        t.accentCode = config_.accentCode;
    }
    t.entry = soundInventoryEntry(t.languageCode, t.accentCode, point.symbol);
    return t;
}

// Collects at most one example sentence per role, in the order chartExampleRoles gives. The list
// may be empty, and the preview then leaves out the examples along with their header.
QList<ChartSoundExample> SoundCardScreen::chartSoundExamples(const IpaVowelChartPoint& point) const {
    const QString source = canonicalOr(sourceLanguage());
    const QString chart = chartLanguage();
    QList<ChartSoundExample> out;
    // Keeps the same sentence from appearing twice under the same language name, as can happen
    // when the own language and the target are the same.
    QSet<QString> seen;
    for (ChartExampleRole role : chartExampleRoles(point.membership, source, canonicalOr(chart))) {
        const bool l1 = role == ChartExampleRole::l1;
        const QString language = l1 ? source : chart;
        const std::optional<QString> accentCode =
            l1 ? std::nullopt : (config_.chartAccentCode ? config_.chartAccentCode : config_.accentCode);
        const auto entry = soundInventoryEntry(language, accentCode, point.symbol);
        const QString drillSymbol =
            entry && !entry->drillTarget.isEmpty() ? entry->drillTarget : point.symbol;
        QList<DrillSentence> sentences = config_.catalog.drillSentencesFor(drillSymbol, 1);
        // Second try with the language put in front of the symbol: for the short code "en" and the
        // symbol "ɪ" the catalogue is asked for "en-ɪ". A language without a short code skips
        // this.
        if (sentences.isEmpty()) {
            std::optional<QString> shortCode;
            try {
                shortCode = targetLanguageShortCodeForAccent(language);
            } catch (...) {
            }
            if (shortCode)
                sentences =
                    config_.catalog.drillSentencesFor(*shortCode + QLatin1Char('-') + point.symbol, 1);
        }
        if (sentences.isEmpty()) continue;
        const AppLocalizations& texts = AppLocalizations::of(this);
        const QString name = localizedPracticeLanguageDisplayName(texts.interfaceTexts(), language);
        const QString key = name + QLatin1Char('|') + sentences.front().text;
        if (seen.contains(key)) continue;
        seen.insert(key);
        // "L1" is the same abbreviation in every catalogue; the target side is the catalogue's word.
        out.push_back({l1 ? QStringLiteral("L1") : texts.commonTarget(), name, sentences.front().text,
                       sentences.front().ipa});
    }
    return out;
}

// Shows a tapped vowel in a dialog over the window. The future finishes when the dialog is closed,
// whether or not the vowel's card was opened from it.
QFuture<void> SoundCardScreen::previewChartSound(const IpaVowelChartPoint& point) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const LibraryPalette& palette = LibraryPalette::of(this);
    const ChartSoundTarget target = chartSoundTarget(point);
    const PhonemeFamilyInfo info = soundCardFamilyInfo(texts, point.symbol, target.entry);
    std::optional<QString> clip;
    if (bank_)
        clip = bank_->assetFor(point.symbol, soundBankLanguage(target.languageCode), target.accentCode);
    const QList<ChartSoundExample> examples = chartSoundExamples(point);

    auto* card = new TvDialog({.width = 520});
    auto* host = new TvDialogHost(window(), card, true);
    host->setObjectName(QStringLiteral("chart-sound-preview"));
    preview_ = host;
    auto* content = new QWidget(card);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    auto* glyph = new QLabel(QLatin1Char('/') + point.symbol + QLatin1Char('/'), content);
    glyph->setObjectName(QStringLiteral("chart-sound-glyph"));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setFixedSize(84, 84);
    glyph->setFont(soundChartIpaFont(34, QFont::DemiBold));
    glyph->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 14px;")
                             .arg(libraryCss(palette.ink), libraryCss(soundGlyphSurface(this))));
    top->addWidget(glyph, 0, Qt::AlignTop);
    auto* heads = new QVBoxLayout;
    heads->setSpacing(4);
    heads->addWidget(label(content, info.title, 18, QFont::Bold, palette.ink));
    const QString languageName =
        localizedPracticeLanguageDisplayName(texts.interfaceTexts(), target.languageCode);
    heads->addWidget(label(content,
                           soundFamilyDisplay(texts, info.familyId) + QStringLiteral(" · ") + languageName,
                           13, QFont::Normal, palette.inkSoft));
    const QString membership = point.membership == IpaVowelChartMembership::l1Only ? texts.soundCardL1Only()
                               : point.membership == IpaVowelChartMembership::l2Only
                                   ? texts.soundCardTargetOnly()
                                   : texts.soundCardSharedSound();
    QLabel* member = label(content, membership, 12, QFont::DemiBold,
                           QColor::fromRgba(vowelMembershipColor(point.membership)));
    member->setObjectName(QStringLiteral("chart-sound-membership"));
    heads->addWidget(member);
    top->addLayout(heads, 1);
    col->addLayout(top);
    col->addWidget(label(content, info.howTo, 14, QFont::Normal, palette.ink));
    if (!examples.isEmpty()) {
        QLabel* header =
            label(content, texts.soundCardExample() + (examples.size() > 1 ? QStringLiteral("S") : QString()),
                  11, QFont::Bold, palette.inkMuted);
        header->setObjectName(QStringLiteral("chart-sound-examples-header"));
        col->addWidget(header);
        for (const ChartSoundExample& e : examples) {
            auto* row = new QWidget(content);
            row->setObjectName(QStringLiteral("chart-sound-example"));
            auto* v = new QVBoxLayout(row);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(2);
            v->addWidget(label(row, e.role + QStringLiteral(" · ") + e.languageName, 11, QFont::Normal,
                               palette.inkMuted));
            v->addWidget(label(row, e.text, 14, QFont::DemiBold, palette.ink));
            auto* ipaLine = new QLabel(QLatin1Char('/') + e.ipa + QLatin1Char('/'), row);
            ipaLine->setFont(soundChartIpaFont(13));
            ipaLine->setStyleSheet(QStringLiteral("color: %1;").arg(libraryCss(palette.inkSoft)));
            v->addWidget(ipaLine);
            col->addWidget(row);
        }
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Held as a plain pointer by the play button, which uses it only while self is alive, because
    // the card owns a share in the player.
    HistoryAudioPlayer* player = player_.get();
    QPointer<SoundCardScreen> self(this);
    if (clip) {
        const QString path = *clip;
        buttons->addWidget(new CallbackHearItButton(
            {.label = texts.soundCardPlaySound(),
             .onPressed = [self, player,
                           path] { return self ? player->playAsset(path) : QtFuture::makeReadyFuture(); },
             .key = QStringLiteral("chart-sound-play")},
            content));
    } else {
        // Without a clip the button is still shown, with a text saying so and no handler.
        buttons->addWidget(new CallbackHearItButton(
            {.label = texts.soundCardNoSoundYet(), .key = QStringLiteral("chart-sound-play")}, content));
    }
    const bool current = point.symbol == config_.phoneme;
    QPointer<TvDialogHost> dialog(host);
    // Shared between the button and the finished handler: it tells closing by way of the open
    // button from plain dismissal.
    auto opened = std::make_shared<bool>(false);
    buttons->addWidget(
        new TvButton({.onPressed =
                          [dialog, opened] {
                              *opened = true;
                              if (dialog) dialog->accept();
                          },
                      .label = current ? texts.soundCardCurrentCard() : texts.soundCardOpenCard(),
                      .kind = TvButtonKind::primary,
                      .size = TvButtonSize::md,
                      .prefixIcon = current ? TvIcon::check : TvIcon::link,
                      .shrinkWrap = true,
                      .key = QStringLiteral("chart-sound-open-card")},
                     content));
    buttons->addStretch(1);
    col->addLayout(buttons);
    card->setChild(content);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The card may be destroyed while the dialog is open, hence the check on self. The new card is
    // pushed before the promise finishes, so whoever waits on the future finds it already open.
    QObject::connect(host, &QDialog::finished, host, [self, point, opened, promise, host] {
        if (self && *opened) self->openChartSound(point);
        promise->finish();
        // The dialog is still sending its signal here, so it must not be deleted directly.
        host->deleteLater();
    });
    // Returns at once instead of blocking, which is why the end is reported through the promise.
    host->open();
    return promise->future();
}

// Makes a card for the vowel and pushes it over this one. For the sound already shown it does
// nothing, so the preview's button just closes the dialog there.
void SoundCardScreen::openChartSound(const IpaVowelChartPoint& point) {
    if (point.symbol == config_.phoneme) return;
    const ChartSoundTarget target = chartSoundTarget(point);
    Config c;
    c.phoneme = point.symbol;
    c.catalog = config_.catalog;
    c.languageCode = target.languageCode;
    c.inventoryEntry = target.entry;
    c.drillPhoneme =
        target.entry && !target.entry->drillTarget.isEmpty() ? target.entry->drillTarget : point.symbol;
    // Handing on source and chart language keeps the chart on the same two languages. If the card
    // is for de-DE, the source en-US and the vowel English only, the new card's language is
    // English while its chart still compares en-US with de-DE.
    c.sourceLanguageCode = sourceLanguage();
    c.chartLanguageCode = chartLanguage();
    c.accentCode = target.accentCode;
    // Passed separately because accentCode is empty for a vowel of the learner's own language, and
    // the chart would otherwise lose the accent it was drawn with.
    c.chartAccentCode = config_.chartAccentCode ? config_.chartAccentCode : config_.accentCode;
    // Once loaded, the bank is passed on and the new card need not load it; if it is not there
    // yet, the new card starts its own load.
    c.soundBank = bank_;
    c.workspaceId = config_.workspaceId;
    c.services = config_.services;
    // Made without a parent, so its chrome is built on its first show event, when it has its place
    // in the tree.
    config_.services->push(this, new SoundCardScreen(std::move(c)));
}

void SoundCardScreen::rebuildBody() {
    if (!built_) return;
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The width left for cards between the side paddings. A column of 940 px with a padding of 24
    // leaves 892 and gives two columns; one of 920 leaves 872 and gives one. resizeEvent has to
    // use the same sum and limit.
    const int available = chrome_->columnWidth() - 2 * chrome_->metrics().sidePadding;
    twoColumns_ = available >= 880;
    auto* body = new QWidget(scroll_);
    body->setObjectName(QStringLiteral("sound-card-body"));
    auto* outer = new QHBoxLayout(body);
    const int side = chrome_->metrics().sidePadding;
    outer->setContentsMargins(side, 4, side, 24);
    bodySide_ = side;
    outer->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    // With one column, right is the same layout as left, so the calls below stack everything in
    // the order they run, without a second code path.
    auto* right = twoColumns_ ? new QVBoxLayout : left;
    right->setSpacing(16);
    const PhonemeFamilyInfo info = familyInfo();
    left->addWidget(new SoundHeroGlyphCard(config_.phoneme, info, body));
    right->addWidget(new SoundSlipsCard(stats_, body));
    right->addWidget(new SoundWordsCard(stats_, body));
    if (const auto pair = voicingPair())
        right->addWidget(new SoundFamilyPairCard(info, pair->first, pair->second, body));
    if (vowelPoint()) {
        QPointer<SoundCardScreen> self(this);
        IpaVowelChart::Config chart;
        chart.selectedVowel = config_.phoneme;
        chart.l1Code = sourceLanguage();
        chart.l2Code = chartLanguage();
        chart.accentCode = chartAccent();
        chart.onVowelTap = [self](const IpaVowelChartPoint& p) {
            if (self) (void)self->previewChartSound(p);
        };
        auto* vowels = new IpaVowelChart(chart, body);
        vowels->setObjectName(QStringLiteral("sound-card-vowel-chart"));
        right->addWidget(vowels);
    }
    // The panel loads once per language and sound; a rebuild moves it into the new body.
    const QString articulationKey = config_.languageCode + QLatin1Char('|') + config_.phoneme;
    if (!articulation_ || articulationKey_ != articulationKey) {
        // The old panel belongs to another language or sound, so it is dropped along with its
        // loaded entry.
        delete articulation_;
        articulation_ = new SoundArticulationPanel(config_.languageCode, config_.phoneme,
                                                   config_.services->assetLoader(), body);
        articulationKey_ = articulationKey;
    }
    // Has to happen before setWidget below, which deletes the old body: a panel still inside it
    // would be deleted too.
    articulation_->setParent(body);
    left->addWidget(articulation_);
    const QList<DrillSentence> starters = starterSentences();
    // Without slips the words card points the learner at the starters below: they are there
    // then, whatever the starter drills switch says.
    const bool pointedAt = stats_.has_value() && stats_->words.empty();
    if ((starterDrillsOn() || pointedAt) && !starters.isEmpty()) {
        left->addSpacing(8);
        QPointer<SoundCardScreen> self(this);
        // The language chooses the score limits that colour the rows. A blank one is replaced by
        // the learner's target language from the settings, or by "en" without settings.
        const std::string language =
            config_.languageCode.trimmed().isEmpty()
                ? (config_.services->settings ? config_.services->settings->l2Language.value().toStdString()
                                              : std::string("en"))
                : config_.languageCode.toStdString();
        const FeedbackTolerance tolerance = config_.services->settings
                                                ? config_.services->settings->feedbackTolerance.value()
                                                : FeedbackTolerance::balanced;
        left->addWidget(new SoundStarterSection(
            starters, lastScores_, FeedbackDisplayPolicy::forLanguage(language, tolerance).thresholds,
            [self](int i) {
                if (self) self->openDrill(i);
            },
            body));
    }
    left->addStretch(1);
    if (twoColumns_) {
        right->addStretch(1);
        // A layout cannot be given a maximum width, so the right column is wrapped in a widget
        // that is limited to 560 px; the left column takes what remains.
        auto* rightBox = new QWidget(body);
        rightBox->setMaximumWidth(560);
        rightBox->setLayout(right);
        right->setContentsMargins(0, 0, 0, 0);
        outer->addLayout(left, 1);
        outer->addWidget(rightBox, 1, Qt::AlignTop);
    } else {
        outer->addLayout(left, 1);
    }
    (void)texts;
    // Read before the body is swapped, so that a rebuild caused by arriving data does not throw
    // the reader back to the top.
    const int scrollY = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    // The scroll area deletes the old body in place, where its children keep their scopes.
    scroll_->setWidget(body);
    // The scroll bar limits the value to its range, so a shorter body ends up at its bottom.
    scroll_->verticalScrollBar()->setValue(scrollY);
}

// Catches cards made without a parent; for the others build returns at once.
void SoundCardScreen::showEvent(QShowEvent* e) {
    build();
    QWidget::showEvent(e);
}

// Within one arrangement the layouts adapt by themselves. A rebuild is needed only when the 880 px
// limit is crossed or the side padding changes, since both are fixed into the body when it is
// made.
void SoundCardScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!built_) return;
    const int available = chrome_->columnWidth() - 2 * chrome_->metrics().sidePadding;
    if ((available >= 880) != twoColumns_ || chrome_->metrics().sidePadding != bodySide_) rebuildBody();
}

// Texts and colours are set into the widgets when they are made, so a new language or palette
// means making the body again. Events that arrive before build have no effect here.
void SoundCardScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) {
        refreshHeader();
        rebuildBody();
    }
}

// Opens a card from elsewhere in the app. The future finishes when the card is closed, and also
// when there is no context or it disappears while the catalogue loads.
QFuture<void> openSoundCard(QWidget* context, const QString& languageCode, const QString& phoneme,
                            OpenSoundCardOptions options) {
    if (!context) return QtFuture::makeReadyFuture();
    SoundsServicesPtr services = options.services ? options.services : std::make_shared<SoundsServices>();
    QPointer<QWidget> guard(context);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<DrillCatalog> catalog = loadSoundsDrillCatalog(languageCode, services->assetLoader());
    // Bound to the application and not to the context, so that it still runs after the context is
    // gone and can finish the promise. It can take the catalogue by value because
    // loadSoundsDrillCatalog turns failures into an empty one.
    thenOn(catalog, QCoreApplication::instance(),
           [guard, promise, services, options, languageCode, phoneme](DrillCatalog c) {
               const auto entry = soundInventoryEntry(languageCode, options.accentCode, phoneme);
               if (!guard) {
                   promise->finish();
                   return;
               }
               SoundCardScreen::Config config;
               config.phoneme = phoneme;
               config.catalog = std::move(c);
               config.languageCode = languageCode;
               config.inventoryEntry = entry;
               if (entry && !entry->drillTarget.isEmpty()) config.drillPhoneme = entry->drillTarget;
               config.returnTo = options.returnTo;
               config.sourceLanguageCode = options.sourceLanguageCode;
               config.accentCode = options.accentCode;
               config.workspaceId = options.workspaceId;
               config.services = services;
               auto* card = new SoundCardScreen(std::move(config));
               // A caller's own way of pushing reports no result, so the destruction of the card
               // stands for its closing.
               if (services->pushPage) {
                   services->pushPage(guard, card);
                   QObject::connect(card, &QObject::destroyed, [promise] { promise->finish(); });
                   return;
               }
               const NavItem item =
                   options.shellActive.value_or(ShellState::instance().activeNavItem.value());
               // A dialog over the shell (the word coach) sits above the navigator, not inside it.
               QWidget* over = guard.data();
               if (!ShellNavigator::of(over) && over->window())
                   if (auto* nav = over->window()->findChild<ShellNavigator*>()) over = nav;
               thenOn(pushShellScreen(over, item, card), QCoreApplication::instance(),
                      [promise](QFuture<PageResult>) { promise->finish(); });
           });
    return promise->future();
}

}  // namespace tarvello::app
