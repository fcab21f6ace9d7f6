/*
 * Lets the learner choose between the system voice and the enhanced voice, and shows the choice
 * that is in effect. ReadingVoiceControl redraws itself from the settings store: a pick goes
 * through choose to selectReadingVoice, which asks the service hooks, writes the mode and then the
 * model id, and the control is rebuilt from what was stored. The support check is asynchronous, so
 * the first build shows the system voice and the answer triggers another build. EnhancedVoiceCast
 * adds the faces of the voices when the enhanced one is shown.
 */
#include "screens/engine_settings/reading_voice_control.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "screens/gates/enhanced_voice_prompt.hpp"
#include "services/models/tts_model_catalog.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/voice_avatars.hpp"

namespace tarvello::app {

namespace {

// These strings are the dropdown's item data as well as the values selectReadingVoice compares
// with, so both sides must use the same ones.
const QString kSystem = QStringLiteral("system");
const QString kEnhanced = QStringLiteral("enhanced");

TvText* note(const QString& text, QWidget* parent, const QString& key = {}) {
    auto* t = new TvText({.text = text,
                          .style = {tokens::kFamilyInter, 11, 400},
                          .color = onSurfaceVariant(),
                          .wrap = true,
                          .alignment = Qt::AlignRight},
                         parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

}  // namespace

ReadingVoiceServices ReadingVoiceServices::live() {
    ReadingVoiceServices s;
    s.supportsEnhancedVoice = [](const QString& locale) {
        // The coordinator is looked up on each call rather than captured, so the hook follows
        // whichever instance exists at that moment.
        if (auto* c = EnhancedVoiceAcquisitionCoordinator::instance())
            return QtFuture::makeReadyFuture(c->artifactForLocale(locale).has_value());
        // Without a coordinator the device capability alone decides, whatever the language; a
        // throw while asking counts as unsupported.
        try {
            return QtFuture::makeReadyFuture(RuntimeSpeechModelManager().enhancedVoiceCapability() ==
                                             EnhancedVoiceCapability::supported);
        } catch (...) {
            return QtFuture::makeReadyFuture(false);
        }
    };
    s.chooseDownloadPolicy = [](QWidget* context, const QString& locale) {
        return chooseEnhancedVoiceDownloadPolicy(context, locale);
    };
    s.reconcile = [](EnhancedVoiceNetworkPolicy policy) -> QFuture<void> {
        auto* c = EnhancedVoiceAcquisitionCoordinator::instance();
        if (!c) return doneFuture();
        return c->reconcile(EnhancedVoiceAcquisitionReason::settings, policy).then([](auto) {});
    };
    s.voiceOnDisk = EnhancedVoiceOnDisk::process();
    return s;
}

QString enhancedReadingVoiceModelId(const QString& locale) {
    const QString backend =
        TtsModelCatalog::readingVoiceRouteForLocale(locale, ReadingVoiceMode::enhanced).profile.backend;
    static const QStringList neural{QStringLiteral("supertonic"), QStringLiteral("piper"),
                                    QStringLiteral("kokoro")};
    // Only the listed backends are stored by name: a route on "piper" gives "piper", while a
    // backend outside the list gives "automatic".
    return neural.contains(backend) ? backend : QStringLiteral("automatic");
}

QFuture<void> selectReadingVoice(SettingsStore& store, const ReadingVoiceServices& services, QWidget* context,
                                 const QString& value) {
    QPointer<QWidget> guard(context);
    // The callbacks below capture by value, so they take a pointer to the store instead of a copy
    // of it. The store must outlive the whole chain; the services are copied into it.
    SettingsStore* s = &store;
    const QString locale = store.l2Language.value();
    Completer<void> done;
    // Writes the mode first, then puts the model id back to "automatic" so that no enhanced
    // backend stays selected. `done` completes whether or not the writes succeed.
    const auto system = [s, done] {
        whenDone<void>(s->setReadingVoiceMode(ReadingVoiceMode::system), processContext(),
                       [s, done](QFuture<void>) {
                           whenDone<void>(s->setTtsModelId(QStringLiteral("automatic")), processContext(),
                                          [done](QFuture<void>) { done.complete(); });
                       });
    };
    // The system voice needs no question, and without both hooks the enhanced one cannot be
    // offered. Any value other than "system" that gets past this line is treated as the enhanced
    // choice.
    if (value == kSystem || !services.supportsEnhancedVoice || !services.chooseDownloadPolicy) {
        system();
        return done.future();
    }
    whenDone<bool>(services.supportsEnhancedVoice(locale), processContext(), [=](QFuture<bool> supported) {
        if (!guard) return done.complete();
        // The failure check must come first, because result() on a failed future rethrows its
        // exception.
        if (failureOf(supported) || !supported.result()) return system();
        whenDone<std::optional<EnhancedVoiceNetworkPolicy>>(
            services.chooseDownloadPolicy(guard, locale), processContext(),
            [=](QFuture<std::optional<EnhancedVoiceNetworkPolicy>> chosen) {
                // The widget may have been closed while the prompt was open; the future still
                // completes, but nothing is written.
                if (!guard) return done.complete();
                // Declining writes the system voice rather than leaving the settings alone, so it
                // also switches away from an enhanced voice that was stored before.
                if (failureOf(chosen) || !chosen.result()) return system();
                const EnhancedVoiceNetworkPolicy policy = *chosen.result();
                whenDone<void>(
                    s->setReadingVoiceMode(ReadingVoiceMode::enhanced), processContext(), [=](QFuture<void>) {
                        // Acquisition is handed over only after both writes have ended, so it runs
                        // with the new settings in place. From here on the chain no longer depends
                        // on the widget. The locale is the one read at the start, even if the
                        // language changes meanwhile.
                        whenDone<void>(s->setTtsModelId(enhancedReadingVoiceModelId(locale)),
                                       processContext(), [=](QFuture<void>) {
                                           if (!services.reconcile) return done.complete();
                                           whenDone<void>(services.reconcile(policy), processContext(),
                                                          [done](QFuture<void>) { done.complete(); });
                                       });
                    });
            });
    });
    return done.future();
}

ReadingVoiceControl::ReadingVoiceControl(SettingsStore& store, ReadingVoiceServices services, QWidget* parent)
    : QWidget(parent), store_(store), services_(std::move(services)) {
    setObjectName(QStringLiteral("reading-voice-control"));
    setMaximumWidth(kMaxWidth);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    // The rebuild waits for the event loop instead of running inside the store's notification, and
    // the timer is dropped if the control is destroyed first. Clearing supported_ makes the
    // rebuild ask again, since the answer depends on the language.
    const auto again = [this](auto) {
        QTimer::singleShot(0, this, [this] {
            supported_.reset();
            rebuild();
        });
    };
    subs_.push_back(store_.readingVoiceMode.listen(again));
    subs_.push_back(store_.l2Language.listen(again));
    // A change on disk alters only the note, so the support answer is kept.
    if (services_.voiceOnDisk.listen)
        subs_.push_back(
            services_.voiceOnDisk.listen([this] { QTimer::singleShot(0, this, [this] { rebuild(); }); }));
    rebuild();
}

void ReadingVoiceControl::rebuild() {
    const auto& t = AppLocalizations::of(this);
    // takeAt hands over the layout item, which is deleted here, but the widget may still be on the
    // call stack, so it goes through deleteLater. It is hidden first because it would otherwise
    // stay visible until then.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QString locale = store_.l2Language.value();
    // An unanswered check counts as not offered. With the enhanced mode stored, the first build
    // shows "system", and the one after a positive answer shows "enhanced".
    const bool enhancedOffered = supported_.value_or(false);
    shown_ =
        store_.readingVoiceMode.value() != ReadingVoiceMode::system && enhancedOffered ? kEnhanced : kSystem;

    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("reading-voice-dropdown"));
    box->setAccessibleName(t.engineVoice());
    box->addItem(t.engineTtsSystem(), kSystem);
    if (enhancedOffered) box->addItem(t.readingVoiceEnhancedSingle(), kEnhanced);
    box->setCurrentIndex(box->findData(shown_));
    // The box shows what is stored: a choice shows once it is stored (after the question, when
    // it asks one), and a declined one never.
    QObject::connect(box, &QComboBox::activated, this, [this, box](int index) {
        if (index < 0) return;
        const QString value = box->itemData(index).toString();
        box->setCurrentIndex(box->findData(shown_));
        choose(value);
    });
    layout()->addWidget(box);
    // While the enhanced voice is not on disk the system voice reads, and the note says so.
    const EnhancedVoiceAvailability voice = services_.voiceOnDisk.availability
                                                ? services_.voiceOnDisk.availability(locale)
                                                : EnhancedVoiceAvailability::ready;
    const QString enhancedNote =
        voice == EnhancedVoiceAvailability::downloading ? t.exampleVoiceLoading()
        : voice == EnhancedVoiceAvailability::ready     ? t.readingVoiceEnhancedDescription()
        : voice == EnhancedVoiceAvailability::failed    ? t.readingVoiceDownloadFailed()
                                                        : t.exampleVoiceFallbackNotDownloaded();
    layout()->addWidget(note(shown_ == kSystem ? t.engineTtsSystemDesc() : enhancedNote, this,
                             QStringLiteral("reading-voice-note")));
    if (shown_ == kEnhanced) {
        auto* cast = new EnhancedVoiceCast(locale, this);
        // A cast without faces is hidden so that it takes no space in the layout.
        if (cast->faceNames().isEmpty()) cast->hide();
        layout()->addWidget(cast);
    }
    // Asked last: an answer that is already there rebuilds at once, over what was built here.
    if (!supported_) {
        // Numbers the questions so that a late answer is dropped. If question 1 is open when the
        // language changes, the rebuild asks question 2, and the answer to 1 no longer matches
        // generation_.
        const int asked = ++generation_;
        if (!services_.supportsEnhancedVoice) {
            // Setting a value before the recursive call ends the recursion, because the next build
            // skips this block.
            supported_ = false;
            return rebuild();
        }
        thenOn(services_.supportsEnhancedVoice(locale), this, [this, asked](QFuture<bool> f) {
            if (asked != generation_) return;
            // A failed check is stored as false, so it counts as answered and the rebuild does not
            // ask again.
            supported_ = !failureOf(f) && f.result();
            rebuild();
        });
    }
}

void ReadingVoiceControl::choose(const QString& value) {
    if (value.isEmpty()) return;
    // A choice that stores what was there already changes no setting: shown again all the same.
    thenOn(selectReadingVoice(store_, services_, this, value), this, [this](QFuture<void>) { rebuild(); });
}

EnhancedVoiceCast::EnhancedVoiceCast(const QString& locale, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("enhanced-voice-cast"));
    const TtsVoiceProfile profile =
        TtsModelCatalog::readingVoiceRouteForLocale(locale, ReadingVoiceMode::enhanced).profile;
    // Returning before a layout exists leaves names_ empty, which is how the owner knows to hide
    // the cast.
    if (profile.isSystem()) return;
    QList<EffectiveVoice> voices;
    // A persona-capable backend gets one voice for each registered persona; any other backend has
    // a single voice of its own.
    if (profile.personaCapable) {
        for (const ReadingPersona& p : ReadingPersonaRegistry::all()) voices << EffectiveVoice::forPersona(p);
    } else {
        voices << EffectiveVoice::forBackend(profile.backend);
    }
    voices.removeIf([](const EffectiveVoice& v) { return !v.hasFace(); });
    if (voices.isEmpty()) return;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    for (const EffectiveVoice& v : voices) {
        auto* face = new VoiceCharacterAvatar({.voice = v, .size = 20, .mood = MascotMood::idle}, this);
        const QString name = v.semanticLabel(AppLocalizations::of(this));
        face->setToolTip(name);
        names_ << name;
        row->addWidget(face);
    }
    row->addWidget(note(QStringLiteral("(%1)").arg(TtsModelCatalog::byId(profile.backend).label), this,
                        QStringLiteral("enhanced-voice-cast-model")));
}

// Without a store there is nothing to choose, so a plain label stands in for the control and the
// services go unused.
QWidget* makeReadingVoiceValue(SettingsStore* store, ReadingVoiceServices services, QWidget* parent) {
    if (!store) {
        auto* t = new TvText({.text = QStringLiteral("Tarvello Voice v1"),
                              .style = {tokens::kFamilyMono, 12, 400},
                              .color = onSurfaceVariant()},
                             parent);
        t->setObjectName(QStringLiteral("reading-voice-fixed"));
        return t;
    }
    return new ReadingVoiceControl(*store, std::move(services), parent);
}

}  // namespace tarvello::app
