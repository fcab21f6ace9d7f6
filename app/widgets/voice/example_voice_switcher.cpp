#include "widgets/voice/example_voice_switcher.hpp"

#include "data/language_display.hpp"
#include "l10n/localization.hpp"
#include "services/models/tts_model_catalog.hpp"
#include "util/core/then_on.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/voice_avatars.hpp"

#include <algorithm>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QVBoxLayout>

#include <memory>

namespace tarvello::app {

namespace {

std::shared_ptr<const AppLocalizations> textsFor(const QWidget* widget) {
    return sharedAppLocalizationsOf(widget);
}

using Step = std::function<QFuture<void>()>;

// Runs each step once the one before has completed (failed or not).
void runFrom(std::shared_ptr<std::vector<Step>> steps, size_t index, std::shared_ptr<QPromise<void>> done,
             QPointer<QObject> context) {
    if (index >= steps->size() || !context) {
        done->finish();
        return;
    }
    QFuture<void> f = (*steps)[index]();
    onFailedOn(thenOn(f, context.data(),
                      [steps, index, done, context] { runFrom(steps, index + 1, done, context); }),
               context.data(), [steps, index, done, context] { runFrom(steps, index + 1, done, context); });
}

class VoiceRadioTile final : public QWidget {
  public:
    VoiceRadioTile(const QString& key, const std::optional<QString>& avatar, const QString& label,
                   bool selected, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), selected_(selected), onTap_(std::move(onTap)) {
        setObjectName(key);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(8);
        row->addSpacing(18);  // the radio glyph, painted
        if (avatar) row->addWidget(new VoiceAssetAvatar({.avatarAsset = *avatar, .size = 28}, this));
        row->addWidget(new TvText({.text = label,
                                   .style = tokens::TvTextStyle{}.withWeight(selected ? 700 : 500),
                                   .color = onSurface(),
                                   .elide = true},
                                  this),
                       1);
    }
    bool isSelected() const { return selected_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        const QRectF radio(8 + 1, height() / 2.0 - 8, 16, 16);
        p.setPen(QPen(QColor::fromRgba(selected_ ? scheme.primary : scheme.onSurfaceVariant), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(radio);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(scheme.primary));
            p.drawEllipse(radio.center(), 4, 4);
        }
    }

  private:
    bool selected_;
    std::function<void()> onTap_;
};

}  // namespace

QString exampleVoiceCurrentChoice(ReadingVoiceMode mode, const ExampleVoiceProfile& enhanced,
                                  const std::optional<QString>& storedPersonaId) {
    if (mode == ReadingVoiceMode::system) return QStringLiteral("system");
    if (enhanced.supportsPersonas) {
        const std::optional<ReadingPersona> p =
            ReadingPersonaRegistry::byId(storedPersonaId.value_or(QString()));
        return p ? p->id : QStringLiteral("female-1");
    }
    return QStringLiteral("enhanced");
}

EnhancedVoiceFollowUp& EnhancedVoiceFollowUp::process() {
    static EnhancedVoiceFollowUp followUp;
    return followUp;
}

namespace {

// Asks for the policy, then waits for the reconcile it allows; finishes in every case.
QFuture<void> followEnhancedChoice(const EnhancedVoiceFollowUp& followUp, const QString& locale,
                                   QWidget* context) {
    if (!followUp.choosePolicy) return QtFuture::makeReadyFuture();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> out = done->future();
    const auto reconcile = followUp.reconcile;
    thenOn(followUp.choosePolicy(context, locale), context,
           [done, reconcile](QFuture<std::optional<EnhancedVoiceNetworkPolicy>> chosen) {
               std::optional<EnhancedVoiceNetworkPolicy> policy;
               try {
                   chosen.waitForFinished();
                   if (!chosen.isCanceled() && chosen.resultCount() > 0) policy = chosen.result();
               } catch (...) {
                   // a prompt that failed counts as declined
               }
               if (!policy || !reconcile) {
                   done->finish();
                   return;
               }
               thenOn(reconcile(*policy), QCoreApplication::instance(),
                      [done](QFuture<void>) { done->finish(); });
           });
    return out;
}

}  // namespace

QFuture<void> selectExampleVoice(ExampleVoiceSettings& settings, const QString& option,
                                 const ExampleVoiceProfile& enhanced, const QString& locale, QWidget* context,
                                 const EnhancedVoiceFollowUp& followUp) {
    auto steps = std::make_shared<std::vector<Step>>();
    ExampleVoiceSettings* s = &settings;
    if (option == QLatin1String("system")) {
        steps->push_back([s] { return s->setReadingVoiceMode(ReadingVoiceMode::system); });
        steps->push_back([s] { return s->setTtsModelId(QStringLiteral("automatic")); });
    } else {
        if (option != QLatin1String("enhanced")) {
            const std::optional<ReadingPersona> persona = ReadingPersonaRegistry::byId(option);
            const std::optional<QString> id = persona ? std::optional(persona->id) : std::nullopt;
            steps->push_back([s, id] { return s->setReadingPersonaId(id); });
        }
        steps->push_back([s] { return s->setReadingVoiceMode(ReadingVoiceMode::enhanced); });
        const QString& b = enhanced.backend;
        const QString model =
            b == QLatin1String("supertonic") || b == QLatin1String("piper") || b == QLatin1String("kokoro")
                ? b
                : QStringLiteral("automatic");
        steps->push_back([s, model] { return s->setTtsModelId(model); });
        QPointer<QWidget> guard(context);
        steps->push_back([followUp, locale, guard] {
            return guard ? followEnhancedChoice(followUp, locale, guard.data()) : QtFuture::makeReadyFuture();
        });
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    runFrom(steps, 0, done, context);
    return future;
}

ExampleVoiceChipVisual::ExampleVoiceChipVisual(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    if (config_.avatarAsset) {
        row->addWidget(new VoiceAssetAvatar({.avatarAsset = *config_.avatarAsset, .size = 24}, this));
    } else {
        row->addSpacing(12);  // the voice glyph, painted
    }
    auto* label = new TvText({.text = config_.label,
                              .style = tokens::tvMonoStyle().withSize(10).withWeight(600),
                              .color = [this](const tokens::TvTheme&) { return chipColor(); },
                              .elide = true},
                             this);
    // The whole name where there is room; elided only when the chip is squeezed.
    const int natural = QFontMetrics(label->config().style.font()).horizontalAdvance(config_.label) + 8;
    label->setMinimumWidth(std::min(natural, 200));
    row->addWidget(label, 1);
    auto* mark = new QWidget(this);
    mark->setFixedSize(config_.loading || config_.fellBack ? 11 : 0, 11);
    mark->setObjectName(config_.loading    ? QStringLiteral("example-voice-chip-loading")
                        : config_.fellBack ? QStringLiteral("example-voice-chip-fallback")
                                           : QString());
    row->addWidget(mark);
    row->addSpacing(14);  // the chevron, painted
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QRgb ExampleVoiceChipVisual::chipColor() const {
    const tokens::TvBrand brand = tokens::TvBrand::of(this);
    return tokens::schemeOf(this).isDark() ? brand.accent : brand.accentStrong;
}

void ExampleVoiceChipVisual::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    QColor border = QColor::fromRgba(chipColor());
    border.setAlphaF(0.5f);
    p.setPen(QPen(border, 1));
    p.setBrush(QColor::fromRgba(scheme.surfaceContainerHigh ? scheme.surfaceContainerHigh : scheme.surface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QColor ink = QColor::fromRgba(chipColor());
    const double cy = height() / 2.0;
    if (!config_.avatarAsset) paintIcon(p, TvIcon::volume, QRectF(6, cy - 6, 12, 12), ink);
    paintIcon(p, TvIcon::expandMore, QRectF(width() - 20, cy - 7, 14, 14), ink);
    if (QWidget* mark = findChild<QWidget*>(QStringLiteral("example-voice-chip-loading"))) {
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(mark->geometry()).adjusted(0.75, 0.75, -0.75, -0.75), 90 * 16, -270 * 16);
    } else if (QWidget* info = findChild<QWidget*>(QStringLiteral("example-voice-chip-fallback"))) {
        const QRectF r(info->geometry());
        p.setPen(QPen(ink, 1.2));
        p.drawEllipse(r.adjusted(0.6, 0.6, -0.6, -0.6));
        p.drawLine(QPointF(r.center().x(), r.center().y() - 0.5), QPointF(r.center().x(), r.bottom() - 3));
        p.drawPoint(QPointF(r.center().x(), r.top() + 3));
    }
}

ExampleVoiceChip::ExampleVoiceChip(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (config_.store) {
        setObjectName(QStringLiteral("example-voice-chip"));
        setMinimumSize(48, 48);
        setCursor(Qt::PointingHandCursor);
        modeSub_ = config_.store->readingVoiceMode().listen([this](auto) { rebuildTrigger(); });
        personaSub_ = config_.store->readingPersonaId().listen([this](const auto&) { rebuildTrigger(); });
        if (config_.downloading) {
            downloadSub_ = config_.downloading->listen([this](const auto&) { rebuildTrigger(); });
        }
        // A voice that arrives (or fails) renames the chip.
        if (config_.voiceOnDisk.listen) queueSub_ = config_.voiceOnDisk.listen([this] { rebuildTrigger(); });
    }
    rebuildTrigger();
}

ExampleVoiceChip::~ExampleVoiceChip() {
    delete menu_.data();
}

ExampleVoiceProfile catalogueVoiceProfile(const QString& locale) {
    const TtsVoiceProfile p =
        TtsModelCatalog::readingVoiceRouteForLocale(locale, ReadingVoiceMode::enhanced).profile;
    return {.id = p.id, .backend = p.backend, .modelId = p.artifactId, .supportsPersonas = p.personaCapable};
}

ExampleVoiceProfile ExampleVoiceChip::enhancedProfile() const {
    return config_.profileFor ? config_.profileFor(config_.locale) : catalogueVoiceProfile(config_.locale);
}

EnhancedVoiceAvailability ExampleVoiceChip::availability() const {
    return config_.voiceOnDisk.availability ? config_.voiceOnDisk.availability(config_.locale)
                                            : EnhancedVoiceAvailability::ready;
}

EffectiveVoice voiceReadingNow(const ReadingVoiceNow& now, const ExampleVoiceProfile& enhanced,
                               const std::optional<ReadingPersona>& persona) {
    if (now.mode == ReadingVoiceMode::system) return EffectiveVoice::system();
    const EnhancedVoiceAvailability availability =
        enhanced.isSystem() ? EnhancedVoiceAvailability::none : now.availability;
    switch (availability) {
        case EnhancedVoiceAvailability::ready: {
            if (persona) return EffectiveVoice::forPersona(*persona);
            const EffectiveVoice backend = EffectiveVoice::forBackend(enhanced.backend);
            return backend.enhanced ? backend : EffectiveVoice::plainEnhanced();
        }
        case EnhancedVoiceAvailability::downloading:
            return EffectiveVoice::system();
        case EnhancedVoiceAvailability::missing:
        case EnhancedVoiceAvailability::failed:
            return EffectiveVoice{.fellBack = true, .fallbackReason = QStringLiteral("model_not_downloaded")};
        case EnhancedVoiceAvailability::none:
            break;
    }
    return EffectiveVoice{.fellBack = true};
}

std::optional<EffectiveVoice> ExampleVoiceChip::shownVoice() const {
    if (config_.voice) return config_.voice;
    if (!config_.voiceOnDisk.availability || !config_.store ||
        config_.store->readingVoiceMode().value() == ReadingVoiceMode::system)
        return selectedVoice();
    const std::optional<EffectiveVoice> persona = selectedVoice();
    return voiceReadingNow({ReadingVoiceMode::enhanced, availability()}, enhancedProfile(),
                           persona ? persona->persona : std::nullopt);
}

bool ExampleVoiceChip::loadingNow() const {
    if (!config_.store) return false;
    const ReadingVoiceMode mode = config_.store->readingVoiceMode().value();
    // While the voice downloads, the system voice that reads meanwhile is marked as loading.
    if (config_.voiceOnDisk.availability && !(config_.voice && config_.voice->enhanced) &&
        mode == ReadingVoiceMode::enhanced && availability() == EnhancedVoiceAvailability::downloading)
        return true;
    const std::optional<QString> downloading =
        config_.downloading ? config_.downloading->value() : std::optional<QString>();
    return exampleVoiceIsLoading(downloading, config_.voice, mode);
}

std::optional<EffectiveVoice> ExampleVoiceChip::selectedVoice() const {
    if (!config_.store || config_.store->readingVoiceMode().value() == ReadingVoiceMode::system)
        return std::nullopt;
    if (!enhancedProfile().supportsPersonas) return std::nullopt;
    const std::optional<ReadingPersona> p =
        ReadingPersonaRegistry::byId(config_.store->readingPersonaId().value().value_or(QString()));
    return EffectiveVoice::forPersona(p.value_or(*ReadingPersonaRegistry::byId(QStringLiteral("male-1"))));
}

QString ExampleVoiceChip::derivedLabel() const {
    const auto texts = textsFor(this);
    const ReadingVoiceMode mode =
        config_.store ? config_.store->readingVoiceMode().value() : ReadingVoiceMode::system;
    const std::optional<EffectiveVoice> v = shownVoice();
    QString name = v                                  ? v->label(*texts)
                   : mode == ReadingVoiceMode::system ? texts->engineTtsSystem()
                                                      : texts->readingVoiceEnhancedSingle();
    const QString locale = config_.locale.trimmed();
    // The language by its name in the interface language, never its tag ("fr-FR"), with its
    // country named as the voice question names it ("French (France)").
    if (!locale.isEmpty())
        name += QStringLiteral(" · ") + (locale.contains(u'-')
                                             ? l10n::languageDisplayName(texts->localeName(), locale)
                                             : localizedLanguageName(texts->interfaceTexts(), locale));
    return name;
}

void ExampleVoiceChip::rebuildTrigger() {
    delete visual_;
    const auto texts = textsFor(this);
    const bool loading = loadingNow();
    const std::optional<EffectiveVoice> v = shownVoice();
    std::optional<QString> avatar = config_.store
                                        ? (v ? v->faceAsset() : std::nullopt)
                                        : (config_.voice ? config_.voice->faceAsset() : std::nullopt);
    visual_ = new ExampleVoiceChipVisual({.label = config_.label.value_or(derivedLabel()),
                                          .loading = loading,
                                          .avatarAsset = avatar,
                                          .fellBack = !loading && v && v->fellBack},
                                         this);
    layout()->addWidget(visual_);
    if (config_.store) {
        setAccessibleName(loading ? texts->exampleVoiceTitle() + QStringLiteral(". ") +
                                        texts->exampleVoiceLoading()
                                  : texts->exampleVoiceTitle());
    }
}

void ExampleVoiceChip::mousePressEvent(QMouseEvent* e) {
    if (config_.store && e->button() == Qt::LeftButton) toggleMenu();
}

QFrame* ExampleVoiceChip::menu() const {
    return menu_.data();
}

void ExampleVoiceChip::toggleMenu() {
    if (menu_) {
        menu_->close();
        menu_->deleteLater();
        menu_ = nullptr;
        return;
    }
    openMenu();
}

void ExampleVoiceChip::openMenu() {
    const auto texts = textsFor(this);
    ExampleVoiceSettings& store = *config_.store;
    const ExampleVoiceProfile profile = enhancedProfile();
    const QString choice = exampleVoiceCurrentChoice(store.readingVoiceMode().value(), profile,
                                                     store.readingPersonaId().value());
    const bool fixedPersona = !config_.allowPersonaChoice;
    auto* menu = new QFrame(this, Qt::Popup);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("example-voice-menu"));
    menu->setMaximumWidth(280);
    const auto& scheme = tokens::schemeOf(this);
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window,
                 QColor::fromRgba(scheme.isDark() ? scheme.surfaceContainerHigh : 0xFFE8E4D8));
    menu->setPalette(pal);
    menu->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(menu);
    column->setContentsMargins(8, 10, 8, 8);
    column->setSpacing(4);
    column->addWidget(new TvText(
        {.text = texts->exampleVoiceTitle(), .style = tokens::TvTextStyle{}.withWeight(700)}, menu));
    const std::optional<QString> downloading =
        config_.downloading ? config_.downloading->value() : std::optional<QString>();
    const std::optional<EffectiveVoice> shown = shownVoice();
    const std::optional<QString> reason =
        shown && shown->fallbackReason ? shown->fallbackReason : config_.fallbackReason;
    const std::optional<QString> quality = config_.voice && config_.voice->systemVoiceQuality
                                               ? config_.voice->systemVoiceQuality
                                               : config_.systemVoiceQuality;
    const bool enhancedRoute = !profile.isSystem();
    const std::optional<QString> note =
        loadingNow() ? std::optional(texts->exampleVoiceLoading())
                     : fallbackVoiceExplanation(*texts, reason, downloading.has_value(), enhancedRoute,
                                                shown && shown->fellBack, quality);
    if (note) {
        auto* n = new TvText({.text = *note,
                              .style = tokens::TvTextStyle{}.withSize(12),
                              .color = onSurfaceVariant(),
                              .wrap = true},
                             menu);
        n->setObjectName(QStringLiteral("example-voice-fallback-note"));
        column->addWidget(n);
    }
    const auto tile = [&](const QString& key, const std::optional<QString>& avatar, const QString& label,
                          bool selected, const QString& option) {
        column->addWidget(new VoiceRadioTile(
            QStringLiteral("example-voice-option-") + key, avatar, label, selected,
            [this, option] { select(option); }, menu));
    };
    tile(QStringLiteral("system"), std::nullopt, texts->engineTtsSystem(), choice == QLatin1String("system"),
         QStringLiteral("system"));
    if (!profile.supportsPersonas || fixedPersona) {
        const bool named = fixedPersona && config_.voice && config_.voice->persona;
        const std::optional<QString> avatar =
            fixedPersona && config_.voice ? config_.voice->faceAsset() : std::optional<QString>();
        tile(QStringLiteral("enhanced"), avatar,
             named ? config_.voice->persona->displayName : texts->readingVoiceEnhancedSingle(),
             choice != QLatin1String("system"),
             fixedPersona ? QStringLiteral("enhanced") : QStringLiteral("female-1"));
    } else {
        auto* header = new TvText({.text = texts->readingVoiceEnhancedSingle(),
                                   .style = tokens::TvTextStyle{}.withSize(12).withWeight(700),
                                   .color = onSurfaceVariant()},
                                  menu);
        header->setObjectName(QStringLiteral("example-voice-enhanced-header"));
        column->addWidget(header);
        for (const ReadingPersona& p : ReadingPersonaRegistry::all()) {
            tile(p.id, p.avatarAsset, p.displayName, choice == p.id, p.id);
        }
    }
    auto* more = new TvButton({.onPressed =
                                   [this] {
                                       toggleMenu();
                                       if (config_.onOpenVoiceSettings) config_.onOpenVoiceSettings();
                                   },
                               .label = texts->exampleVoiceGetMore(),
                               .kind = TvButtonKind::ghost,
                               .size = TvButtonSize::sm,
                               .key = QStringLiteral("example-voice-get-more")},
                              menu);
    column->addWidget(more);
    menu_ = menu;
    // As tall as its wrapped notes are at the width it is held to, not at their one-line width.
    const int width = std::min(menu->sizeHint().width(), menu->maximumWidth());
    menu->resize(width, column->totalHeightForWidth(width));
    menu->move(mapToGlobal(QPoint(0, height())));
    menu->show();
}

void ExampleVoiceChip::select(const QString& option) {
    if (menu_) toggleMenu();
    selectExampleVoice(*config_.store, option, enhancedProfile(), config_.locale, this);
}

}  // namespace tarvello::app
