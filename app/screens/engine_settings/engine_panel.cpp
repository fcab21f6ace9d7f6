/*
 * Builds a settings panel that shows the engine's health and lets the user choose, download and
 * remove speech models. The panel listens to health, the active model configuration, the engine's
 * bundle and several settings, and answers a change by rebuilding its status card or model card on
 * a later event-loop turn. Dropdowns and file rows share one download controller for progress, and
 * each keeps its own cached answer on whether files are ready. A choice goes through a composition
 * queue with the settings store, whose listeners bring the new state back. Widgets are mostly
 * replaced rather than updated, so asynchronous callbacks hold guarded pointers. The model
 * configuration must be loaded before the panel is constructed.
 */
#include "screens/engine_settings/engine_panel.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/transport_cache.hpp"
#include "l10n/localization.hpp"
#include "screens/settings/settings_panels.hpp"
#include "screens/settings/settings_screen.hpp"
#include "services/models/download_failure_text.hpp"
#include "services/models/model_catalog.hpp"
#include "services/settings/settings_store.hpp"
#include "services/update/desktop_update.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

constexpr QRgb kReady = 0xFF16D488;
constexpr QRgb kWarming = 0xFFF0B429;
constexpr QRgb kError = 0xFFFF5B5B;
constexpr QRgb kPrimary = 0xFF3B6FE0;

// Throws rather than inventing a configuration. EnginePanel's constructor gets here through
// rebuildModels, so a panel built before the configuration is loaded fails at once.
const ModelConfig& activeConfig() {
    if (!ModelConfigs::loaded()) throw StateError(QStringLiteral("The model configuration is not loaded."));
    return ModelConfig::active();
}

QVBoxLayout* column(QWidget* host, int spacing = 0) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// takeAt hands the item over to the caller, so the item is deleted here. Its widget is hidden at
// once, to keep it from showing beside its replacement, but deleted only later, because a rebuild
// may be running inside a click on that very widget.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// Wrapping is on, so the height of such a text depends on the width it gets, and containers have
// to ask for height by width. An empty key leaves the object name unset.
TvText* label(const QString& s, double size, int weight, QWidget* parent, const QString& key = {},
              ColorRole color = {}, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter,
              const QString& family = tokens::kFamilyInter) {
    auto* t = new TvText(
        {.text = s, .style = {family, size, weight}, .color = color, .wrap = true, .alignment = align},
        parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// Unlike label, this cuts long values with an ellipsis instead of wrapping them, and stops at 320
// pixels so that a long name cannot crowd out the texts beside it. The parent may be null when a
// row takes the widget over.
TvText* monoValue(const QString& s, QWidget* parent, const QString& key = {}) {
    auto* t = new TvText({.text = s,
                          .style = {tokens::kFamilyMono, 12, 400},
                          .color = onSurfaceVariant(),
                          .elide = true,
                          .alignment = Qt::AlignRight | Qt::AlignVCenter},
                         parent);
    t->setMaximumWidth(320);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

TvButton* button(const QString& label, TvButtonKind kind, std::function<void()> onPressed, const QString& key,
                 QWidget* parent) {
    return new TvButton({.onPressed = std::move(onPressed),
                         .label = label,
                         .kind = kind,
                         .size = TvButtonSize::sm,
                         .shrinkWrap = true,
                         .key = key},
                        parent);
}

// An exception_ptr can be examined only by rethrowing it. Rethrowing a null one is undefined, so
// callers check that there is an error before they ask.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ArtifactDownloadCancelledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The notice of a failed download: why, in one sentence of the interface language; what the
// download itself said (an address, a status, a digest) goes to the log.
QString downloadFailedText(const AppLocalizations& t, const std::exception_ptr& error) {
    CaptureLog::instance().log(QStringLiteral("model.download.failed"), {{"error", errorText(error)}});
    // When no specific reason is found for the error, the notice falls back to the "not saved"
    // sentence, so raw error text stays in the log.
    return t.engineRuntimeModelDownloadFailed(
        modelDownloadFailureReason(t, error).value_or(t.engineRuntimeModelDownloadNotSaved()));
}

// A small dot, coloured by state.
class Dot final : public QWidget {
  public:
    Dot(QRgb color, int size, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(size, size); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color_));
        p.drawEllipse(rect());
    }

  private:
    QRgb color_;
};

// An outlined pill with a dot and the health's name.
class StatusPill final : public QWidget {
  public:
    StatusPill(AppHealth health, const AppLocalizations& t, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("engine-status-pill"));
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(10, 4, 10, 4);
        l->setSpacing(6);
        // Anything that is neither ready nor warming is shown as an error, in the colour here and
        // in the label below. A new health value would need its own branch in both.
        const QRgb color = health == AppHealth::ready     ? kReady
                           : health == AppHealth::warming ? kWarming
                                                          : kError;
        const QString label = health == AppHealth::ready     ? t.engineStatusReady()
                              : health == AppHealth::warming ? t.engineStatusWarming()
                                                             : t.engineStatusError();
        l->addWidget(new Dot(color, 7, this));
        auto* name = new TvText({.text = label, .style = {tokens::kFamilyInter, 13, 600}}, this);
        name->setObjectName(QStringLiteral("engine-status-pill-text"));
        l->addWidget(name);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.2);
        p.setPen(QPen(edge, 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen is centred on its path, so the path is moved in by half a pixel to keep
        // the line inside the widget. A 100 by 24 pill gives a 99 by 23 path with radius 11.5,
        // which makes the ends full half circles.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

// The failed warm-up's box: a red left border, what happened and Retry.
class StatusDetail final : public QWidget {
  public:
    StatusDetail(const AppLocalizations& t, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("engine-status-detail"));
        auto* l = new QVBoxLayout(this);
        // The wider left margin leaves room for the three-pixel border that paintEvent draws along
        // that edge.
        l->setContentsMargins(16, 12, 12, 12);
        l->setSpacing(6);
        l->addWidget(label(QStringLiteral("⚠ ") + t.warmupFailedTitle(), 14, 700, this,
                           QStringLiteral("engine-status-detail-title"), fixedColor(kError)));
        l->addWidget(label(t.warmupFailedBodyGeneric(), 13, 400, this, {}, onSurfaceVariant()));
        l->addWidget(button(t.engineStatusRetry(), TvButtonKind::secondary, std::move(retry),
                            QStringLiteral("engine-status-retry"), this),
                     0, Qt::AlignLeft);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = QColor::fromRgba(kError);
        fill.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 8, 8);
        p.setBrush(QColor::fromRgba(kError));
        p.drawRoundedRect(QRect(0, 0, 3, height()), 1.5, 1.5);
    }
};

// The clickable header of the advanced section, announced as a toggle.
class AdvancedHeader final : public QAbstractButton {
  public:
    // The chevron and the checked state are set once, from the expanded argument. The panel makes
    // a new header for each toggle, so nothing here follows a later change.
    AdvancedHeader(const AppLocalizations& t, bool expanded, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("engine-advanced-toggle"));
        setCheckable(true);
        setChecked(expanded);
        setAccessibleName(t.voiceEngineDetails());
        setCursor(Qt::PointingHandCursor);
        // A button keeps its whole one-line size by default; this one wraps its texts instead.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(0, 8, 0, 8);
        auto* texts = new QWidget(this);
        auto* c = column(texts, 2);
        c->addWidget(label(t.voiceEngineDetails(), 15, 700, texts));
        c->addWidget(label(t.engineAdvancedSubtitle(), 12, 400, texts, {}, onSurfaceVariant()));
        l->addWidget(texts, 1);
        auto* chevron = label(expanded ? QStringLiteral("▴") : QStringLiteral("▾"), 16, 600, this,
                              QStringLiteral("engine-advanced-chevron"));
        l->addWidget(chevron);
        // The texts cover most of the button, so they let the mouse through. Otherwise a click on
        // them would reach the label and not the button.
        for (QWidget* w : {texts, static_cast<QWidget*>(chevron)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The size comes from the layout, so the header grows taller when its texts wrap in a narrow
    // panel.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->heightForWidth(w); }

  protected:
    // QAbstractButton leaves painting to its subclasses. The child labels draw everything visible,
    // so there is nothing to paint here.
    void paintEvent(QPaintEvent*) override {}
};

QWidget* groupHeader(const QString& glyph, const QString& title, const QString& subtitle, const QString& key,
                     QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(key);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 12, 0, 4);
    l->setSpacing(10);
    l->addWidget(label(glyph, 16, 400, w), 0, Qt::AlignTop);
    auto* texts = new QWidget(w);
    auto* c = column(texts, 2);
    c->addWidget(label(title, 14, 700, texts));
    c->addWidget(label(subtitle, 12, 400, texts, {}, onSurfaceVariant()));
    l->addWidget(texts, 1);
    return w;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,60);"));
    return line;
}

// Without a detail the value is a single text carrying the key. With one, the key moves to a
// wrapper and the second line gets the key plus "-detail", for example
// "engine-running-asr-detail". Looking up the plain key therefore finds the value in both forms.
QWidget* bundleValue(const std::optional<EngineModelBundle>& bundle, const QString& kind, const QString& name,
                     const QString& key, QWidget* parent) {
    const std::optional<QString> detail = bundleComponentDetail(bundle, kind);
    if (!detail) return monoValue(name, parent, key);
    auto* w = new QWidget(parent);
    w->setObjectName(key);
    w->setMaximumWidth(340);
    auto* c = column(w, 2);
    c->addWidget(monoValue(name, w));
    c->addWidget(
        label(*detail, 11, 400, w, key + QStringLiteral("-detail"), onSurfaceVariant(), Qt::AlignRight));
    return w;
}

// The status roles of a menu entry: its mark and status text, drawn at the right end in
// the state's colour, and its detail under the label.
constexpr int kStatusRole = Qt::UserRole + 1;
constexpr int kStatusColorRole = Qt::UserRole + 2;
constexpr int kDetailRole = Qt::UserRole + 3;

// Lets the style draw the entry without its text, then draws label, detail and status itself.
// RuntimeModelDropdown::rebuild fills the roles that are read here.
class ModelMenuDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Adds the status width and a gap to the normal width, and keeps at least 40 pixels of height
    // so that label and detail fit above each other. A base size of 120 by 22 with a 60-pixel
    // status becomes 204 by 40.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int status = option.fontMetrics.horizontalAdvance(index.data(kStatusRole).toString());
        return {size.width() + status + 24, std::max(size.height(), 40)};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString label = o.text;
        // The style still has to draw the background and the selection. With the text left in, the
        // label would be painted twice, once by the style and once below.
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        const QRect r = o.rect.adjusted(10, 4, -10, -4);
        const QString status = index.data(kStatusRole).toString();
        const QString detail = index.data(kDetailRole).toString();
        // The view paints its other entries with the same painter, so the font and pen set here
        // must not outlast this call.
        p->save();
        QFont bold = o.font;
        bold.setBold(true);
        // One point smaller than the entry's font, but never below 7. A font sized in pixels
        // reports a point size of -1, which also ends up as 7 here.
        bold.setPointSizeF(std::max(7.0, o.font.pointSizeF() - 1));
        const int statusWidth = QFontMetrics(bold).horizontalAdvance(status);
        p->setPen(
            o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        p->setFont(o.font);
        // The label stops 12 pixels before the status, so the two cannot overlap: a 320-pixel row
        // with a 70-pixel status leaves 238 for the label. If there is a detail, the label takes
        // only the upper half.
        const QRect labelBox(r.left(), r.top(), r.width() - statusWidth - 12,
                             detail.isEmpty() ? r.height() : r.height() / 2);
        p->drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
                    TvText::elidedAtWord(QFontMetrics(o.font), label, labelBox.width()));
        if (!detail.isEmpty()) {
            QFont small(QStringLiteral("JetBrains Mono"));
            small.setPointSizeF(std::max(7.0, o.font.pointSizeF() - 2));
            p->setFont(small);
            // Derived from the pen chosen above, so the detail also follows the highlighted text
            // colour when the entry is selected.
            QColor muted = p->pen().color();
            muted.setAlphaF(0.65);
            p->setPen(muted);
            p->drawText(QRect(r.left(), r.top() + r.height() / 2, labelBox.width(), r.height() / 2),
                        Qt::AlignLeft | Qt::AlignVCenter, detail);
        }
        p->setFont(bold);
        // The entry that rebuild adds for a value outside the visible list has no status roles.
        // Its status is empty, so nothing is drawn for it here.
        p->setPen(index.data(kStatusColorRole).value<QColor>());
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, status);
        p->restore();
    }
};

// Keeps the pill at its own width where the row gives its control the whole line.
QWidget* pillHolder(QWidget* pill) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(pill);
    return holder;
}

// Failure wins over readiness, so a model that is on disk but whose latest download failed still
// gets the error colour. The primary colour is left for what is neither failed nor ready,
// including a first download in progress.
QColor stateColor(bool failed, bool ready, const QPalette&) {
    return QColor::fromRgba(failed ? kError : ready ? kReady : kPrimary);
}

}  // namespace

// ---- names ----------------------------------------------------------------------------------

QString phonemeTierLabel(const AppLocalizations& t, const QString& precision) {
    // Only int8 is the standard tier. Any other precision, such as fp16 or fp32, gets the same
    // precision-tier label.
    return precision == QLatin1String("int8") ? t.enginePhonemeTierStandard()
                                              : t.enginePhonemeTierPrecision();
}

// An id that this platform does not list is returned unchanged, so a stored variant that is no
// longer offered still shows as something.
QString asrOfficialName(const QString& variantId) {
    for (const AsrVariantOption& o : ModelConfigs::asrOptionsForPlatform())
        if (o.id == variantId) return o.label;
    return variantId;
}

// A stored choice that is not blank wins over the running configuration. In that case activeConfig
// is not called, so its exception can come only from the fallback.
QString activeAsrOfficialName(const SettingsStore* store) {
    if (store) {
        const QString stored = store->asrVariant.value().trimmed();
        if (!stored.isEmpty()) return asrOfficialName(stored);
    }
    return asrOfficialName(ModelConfigs::asrVariantForConfig(activeConfig()));
}

QString activeEngineTierLabel(const AppLocalizations& t) {
    return phonemeTierLabel(t, activeConfig().phoneme.precision);
}

QString ttsModelLabel(const AppLocalizations& t, const TtsModelOption& option, const QString& locale) {
    // Both conditions are needed: an option with one of these ids that does have an artifact is
    // named by its own label further down.
    if (!option.artifactId &&
        (option.id == QLatin1String("automatic") || option.id == QLatin1String("system")))
        return t.engineTtsSystem();
    // The voice behind this option depends on the language, so its label carries the voice's
    // language in the interface language. When the catalog has no voice for the locale, the plain
    // label is used.
    if (option.id == QLatin1String("piper")) {
        if (const auto voice = TtsModelCatalog::piperVoiceLanguageForLocale(locale))
            return t.engineTtsModelVoice(option.label, l10n::languageDisplayName(t.localeName(), *voice));
    }
    return option.label;
}

QString activeTtsOfficialName(const AppLocalizations& t, const SettingsStore* store,
                              const EnhancedVoiceOnDisk& onDisk) {
    // Without a store both strings are empty, and the catalog's resolution of empty values decides
    // which option is named.
    const QString id = store ? store->ttsModelId.value() : QString();
    const QString locale = store ? store->l2Language.value() : QString();
    const TtsModelOption option = TtsModelCatalog::byId(TtsModelCatalog::resolveModelIdForLocale(id, locale));
    if (!store) return ttsModelLabel(t, option, locale);
    // The settings' model reads only once its voice is on disk; the system voice until then.
    const ReadingVoiceNow now = onDisk.now(store->readingVoiceMode.value(), locale);
    // An option with an artifact is named in the text. One without an artifact gets the wording
    // that needs no name.
    if (now.enhancedReads())
        return option.artifactId ? t.readingVoiceEnhancedNamed(option.label) : t.readingVoiceEnhancedSingle();
    // The "while loading" text needs both the enhanced mode and a download under way. Enhanced
    // mode without a running download is reported as the plain system voice.
    return now.mode == ReadingVoiceMode::enhanced &&
                   now.availability == EnhancedVoiceAvailability::downloading
               ? t.readingVoiceSystemWhileLoading()
               : t.engineTtsSystem();
}

QString ttsModelDescription(const AppLocalizations& t, const QString& modelId) {
    if (modelId == QLatin1String("kokoro")) return t.engineTtsKokoroDesc();
    if (modelId == QLatin1String("piper")) return t.engineTtsPiperDesc();
    return t.engineTtsSystemDesc();
}

// The runtime's name (a product name, as written) and the weights' width in the interface language.
QString phonemeRuntimeLabel(const AppLocalizations& t, const ModelConfig& config) {
    // Known precisions become a bit width and known backends a product name, while unknown values
    // pass through as they are. For example, "onnx" with "int8" gives "ONNX" followed by the text
    // for 8 bits.
    const QString p = config.phoneme.precision;
    const QString precision = p == QLatin1String("int8")   ? t.engineModelPrecisionBits(8)
                              : p == QLatin1String("fp16") ? t.engineModelPrecisionBits(16)
                              : p == QLatin1String("fp32") ? t.engineModelPrecisionBits(32)
                                                           : p;
    const QString backend = config.phoneme.backend == QLatin1String("coreml") ? QStringLiteral("Core ML")
                            : config.phoneme.backend == QLatin1String("onnx") ? QStringLiteral("ONNX")
                                                                              : config.phoneme.backend;
    return backend + u' ' + precision;
}

QString runtimeModelState(const AppLocalizations& t, bool ready, bool downloading, bool failed,
                          const std::optional<RuntimeModelDownloadSnapshot>& snapshot) {
    // The order of the tests is the priority: a running download hides an earlier failure, and a
    // failure hides files that are already there. The fraction is rounded to a whole percentage,
    // so 0.426 shows as 43, and a missing snapshot counts as 0.
    if (downloading)
        return t.engineRuntimeModelDownloading(
            static_cast<int>(std::lround((snapshot ? snapshot->fraction() : 0.0) * 100)));
    if (failed) return t.engineRuntimeModelFailed();
    if (ready) return t.engineStatusReady();
    return t.engineRuntimeModelNotDownloaded();
}

std::optional<QString> bundleComponentDetail(const std::optional<EngineModelBundle>& bundle,
                                             const QString& kind) {
    // No value means that there is no bundle or that it has no model of this kind, and bundleValue
    // then shows the bare name.
    if (!bundle) return std::nullopt;
    // The first model of the kind decides. An inactive one reads "disabled" in place of its
    // runtime, and a source that is not blank follows after a dot, so runtime "onnx" with source
    // "cache" gives "onnx · cache".
    for (const EngineModelInfo& m : bundle->models) {
        if (m.kind != kind) continue;
        QString line = m.status == QLatin1String("inactive") ? QStringLiteral("disabled") : m.runtime;
        if (m.source && !m.source->trimmed().isEmpty()) line += QStringLiteral(" · ") + *m.source;
        return line;
    }
    return std::nullopt;
}

// Wires the panel to the process-wide instances, which it uses but does not own. The settings
// pointer may be null, in which case the panel shows fixed values instead of controls.
EnginePanelServices EnginePanelServices::live(SettingsStore* settings) {
    EnginePanelServices s;
    s.settings = settings;
    s.health = &AppHealthNotifier::instance();
    s.engine = &EngineState::instance();
    s.downloads = &RuntimeSpeechModelDownloadController::instance();
    s.retryWarmup = [] { return TransportCache::instance().warmupAtBoot(); };
    s.openUrl = [](const QString& url) { return openExternalUrl(url); };
    s.compositionHooks = [](SettingsStore& store) { return ModelCompositionHooks::live(store); };
    s.voice = ReadingVoiceServices::live();
    return s;
}

// ---- dropdown -------------------------------------------------------------------------------

RuntimeModelDropdown::RuntimeModelDropdown(QString selected, QList<RuntimeModelOption> options,
                                           std::function<void(QString)> onChanged,
                                           RuntimeSpeechModelDownloadController& downloads,
                                           EngineState& engine, const QString& key, QWidget* parent)
    : QWidget(parent),
      selected_(std::move(selected)),
      options_(std::move(options)),
      onChanged_(std::move(onChanged)),
      downloads_(downloads),
      engine_(engine) {
    // The key names this widget, and its parts take the key plus a suffix such as "-box",
    // "-detail" or "-preview-download". Two dropdowns in one panel therefore need different keys.
    setObjectName(key);
    setMaximumWidth(360);
    auto* l = column(this, 4);
    box_ = new QComboBox(this);
    box_->setObjectName(key + QStringLiteral("-box"));
    // The closed box is sized for 18 characters whatever the longest label is, so long model names
    // do not widen the row. The popup gets its own minimum width below, to leave room for the
    // status text.
    box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box_->setMinimumContentsLength(18);
    box_->setItemDelegate(new ModelMenuDelegate(box_));
    box_->view()->setMinimumWidth(340);
    // The activated signal comes only from a choice by the user, and also when the current entry
    // is chosen again. So rebuild can set the index without triggering pick, and choosing the
    // model in effect again can dismiss a preview.
    QObject::connect(box_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) pick(box_->itemData(index).toString());
    });
    l->addWidget(box_);
    auto* below = new QWidget(this);
    below_ = column(below, 4);
    l->addWidget(below);
    // With nothing to choose, the widget stays hidden inside and subscribes to nothing. rebuild
    // and pick repeat the check, as both fall back to the first option.
    if (options_.isEmpty()) {
        box_->hide();
        return;
    }
    // Progress is shown at once with the readiness known so far. refreshReadiness then asks again,
    // since a download that has just ended may have changed the answer.
    subs_.push_back(downloads_.listen([this] {
        rebuild();
        refreshReadiness();
    }));
    subs_.push_back(engine_.engineWarmupState.listen([this](EngineWarmupState) { rebuild(); }));
    rebuild();
    // Until this runs, readiness_ is empty and options with an artifact count as not ready. The
    // check waits one turn, which keeps it out of construction, and it is dropped if the widget is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { refreshReadiness(); });
}

RuntimeModelDropdown::~RuntimeModelDropdown() = default;

std::optional<RuntimeModelOption> RuntimeModelDropdown::optionOf(const QString& value) const {
    for (const auto& o : options_)
        if (o.value == value) return o;
    return std::nullopt;
}

std::optional<RuntimeModelDownloadSnapshot> RuntimeModelDropdown::snapshotOf(
    const RuntimeModelOption& o) const {
    return o.artifact ? downloads_.snapshotFor(o.artifact->id) : std::nullopt;
}

// An option without an artifact has nothing to fetch and counts as ready. An artifact that
// refreshReadiness has not answered for yet counts as missing.
bool RuntimeModelDropdown::isReady(const RuntimeModelOption& o) const {
    return !o.artifact || readiness_.value(o.artifact->id, false);
}

// The warm-up state belongs to the engine as a whole and not to a model, so only the entry in
// effect is shown as unpacking.
bool RuntimeModelDropdown::warming(const RuntimeModelOption& o) const {
    return o.value == selected_ && engine_.engineWarmupState.value() == EngineWarmupState::running;
}

QString RuntimeModelDropdown::statusLabel(const RuntimeModelOption& o) const {
    const auto& t = AppLocalizations::of(this);
    if (warming(o)) return t.setupModelUnpacking();
    const auto snap = snapshotOf(o);
    if (o.artifact && snap && snap->status == RuntimeModelDownloadStatus::downloading)
        return t.engineRuntimeModelDownloading(static_cast<int>(std::lround(snap->fraction() * 100)));
    if (o.artifact && snap && snap->status == RuntimeModelDownloadStatus::failed)
        return t.modelUpgradeRetry();
    if (o.artifact && !isReady(o)) return t.engineRuntimeModelDownload();
    return t.engineStatusReady();
}

// Blank parts are left out before joining, so no separator stands alone. The parts are the
// option's own detail, the approximate size and, for the model in effect, the unpacking note.
QString RuntimeModelDropdown::optionDetail(const RuntimeModelOption& o) const {
    QStringList parts;
    if (o.detail && !o.detail->trimmed().isEmpty()) parts << o.detail->trimmed();
    const AppLocalizations& t = AppLocalizations::of(this);
    if (o.artifact && !o.artifact->approxSizeLabel(t.localeName()).isEmpty())
        parts << o.artifact->approxSizeLabel(t.localeName());
    if (warming(o)) parts << t.setupModelUnpacking();
    return parts.join(QStringLiteral(" · "));
}

// Where models cannot be downloaded, a missing one is not worth offering, so only the selected
// option and those with files on disk remain. An option without an artifact is dropped too unless
// it is selected, although isReady accepts it.
QList<RuntimeModelOption> RuntimeModelDropdown::visibleOptions() const {
    if (downloads_.manager().runtimeDownloadsSupported()) return options_;
    QList<RuntimeModelOption> shown;
    for (const auto& o : options_)
        if (o.value == selected_ || (o.artifact && isReady(o))) shown << o;
    return shown;
}

// Passes never nest. A request that arrives while one is running only sets again_, and however
// many arrive, they lead to one further pass at the end.
void RuntimeModelDropdown::refreshReadiness() {
    if (refreshing_) {
        again_ = true;
        return;
    }
    refreshing_ = true;
    QHash<QString, bool> next;
    try {
        for (const auto& o : options_) {
            // Options may share an artifact, which is then checked once. An option without an
            // artifact needs no entry, as isReady answers for it directly.
            if (!o.artifact || next.contains(o.artifact->id)) continue;
            const auto snap = downloads_.snapshotFor(o.artifact->id);
            // Counts the artifacts looked at, including those that a completed snapshot settles
            // without asking the manager.
            ++queries_;
            next.insert(o.artifact->id, (snap && snap->status == RuntimeModelDownloadStatus::completed) ||
                                            downloads_.manager().isReady(*o.artifact));
        }
        // The new answers replace the old ones only after the whole loop has succeeded. If a check
        // throws, the previous readiness stays in force and the list is not rebuilt.
        readiness_ = std::move(next);
        rebuild();
    } catch (...) {
    }
    // Stands outside the try block so that a failed pass also releases the flag. Otherwise later
    // requests would only set again_ and readiness would stay frozen.
    refreshing_ = false;
    if (again_) {
        again_ = false;
        refreshReadiness();
    }
}

// A model that is ready is handed to onChanged_, and one that is missing only becomes the preview,
// which leaves the setting alone and offers a download. selected_ is not changed here: when the
// setting changes, the panel builds a new dropdown around the new value.
void RuntimeModelDropdown::pick(const QString& value) {
    if (value.isEmpty() || options_.isEmpty()) return;
    const RuntimeModelOption o = optionOf(value).value_or(options_.first());
    if (value != selected_) {
        if (isReady(o)) {
            preview_.reset();
            rebuild();
            if (onChanged_) onChanged_(value);
        } else {
            preview_ = value;
            rebuild();
        }
    } else if (preview_) {
        // Choosing the model in effect again is the way back from a preview. A download already
        // started for the previewed model goes on.
        preview_.reset();
        rebuild();
    }
}

void RuntimeModelDropdown::downloadPreview() {
    const auto o = preview_ ? optionOf(*preview_) : std::nullopt;
    // Nothing happens without a preview, for a model that needs no download, or for one that is on
    // disk already. The next check keeps a second click from starting the same download again.
    if (!o || !o->artifact || isReady(*o)) return;
    const auto snap = snapshotOf(*o);
    if (snap && snap->status == RuntimeModelDownloadStatus::downloading) return;
    QPointer<RuntimeModelDropdown> self(this);
    // The callback runs in the process-wide context and may come after this widget is gone, so
    // self is tested before use. Only a real failure gets a notice: a cancellation was asked for,
    // and a success shows through the controller's listener.
    whenDone<void>(downloads_.download(*o->artifact), processContext(), [self](QFuture<void> f) {
        const auto error = failureOf(f);
        if (!error || isCancellation(error) || !self) return;
        TvSnackBar::show(self, downloadFailedText(AppLocalizations::of(self), error), 4000);
    });
}

void RuntimeModelDropdown::cancelPreview() {
    const auto o = preview_ ? optionOf(*preview_) : std::nullopt;
    // Cancels by artifact id, so it stops the download for any other widget that follows the same
    // artifact.
    if (o && o->artifact) downloads_.cancel(o->artifact->id);
}

void RuntimeModelDropdown::rebuild() {
    if (options_.isEmpty()) return;
    const auto& t = AppLocalizations::of(this);
    // A preview whose option is not in the list is dropped first, so the lookups below agree on
    // what is being previewed.
    if (preview_ && !optionOf(*preview_)) preview_.reset();
    const QList<RuntimeModelOption> visible = visibleOptions();
    const auto previewOption = preview_ ? optionOf(*preview_) : std::nullopt;
    // What the box shows is the preview if there is one, then the selected option, then the first
    // option. The list is known not to be empty here.
    const RuntimeModelOption shown =
        previewOption ? *previewOption : optionOf(selected_).value_or(options_.first());
    // Clearing and refilling would emit index changes for states that exist only halfway through.
    // The blocker lasts to the end of the function.
    const QSignalBlocker quiet(box_);
    box_->clear();
    for (const auto& o : visible) {
        const QString label =
            o.isDefault ? QStringLiteral("%1 (%2)").arg(o.label, t.engineRuntimeModelDefault()) : o.label;
        const auto snap = snapshotOf(o);
        const bool failed = snap && snap->status == RuntimeModelDownloadStatus::failed;
        const bool downloading = snap && snap->status == RuntimeModelDownloadStatus::downloading;
        // A running download outranks readiness, so a model being fetched again shows the progress
        // mark even if its files are there.
        const QString mark = downloading  ? QStringLiteral("◌")
                             : isReady(o) ? QStringLiteral("✓")
                                          : QStringLiteral("↓");
        const QString detail = optionDetail(o);
        box_->addItem(label, o.value);
        const int i = box_->count() - 1;
        box_->setItemData(i, QStringLiteral("%1 %2").arg(mark, statusLabel(o)), kStatusRole);
        box_->setItemData(i, stateColor(failed, isReady(o), palette()), kStatusColorRole);
        if (!detail.isEmpty()) box_->setItemData(i, detail, kDetailRole);
    }
    // The lookup goes by the value that addItem stored under UserRole, since the label may have
    // the default suffix. The delegate's own roles start one above it and so leave the value
    // intact.
    int index = box_->findData(shown.value);
    if (index < 0) {
        // A selected value the visible list lacks is still what is in effect.
        box_->addItem(shown.label, shown.value);
        index = box_->count() - 1;
    }
    box_->setCurrentIndex(index);
    clear(below_);
    const QString detail = optionDetail(shown);
    if (!detail.trimmed().isEmpty())
        below_->addWidget(label(detail, 11, 400, below_->parentWidget(),
                                objectName() + QStringLiteral("-detail"), onSurfaceVariant(), Qt::AlignRight,
                                tokens::kFamilyMono));
    // A finished download does not switch the model. The preview then has neither Cancel nor
    // Download, only its text, and the user picks the entry once more to make it the selection.
    if (previewOption && previewOption->value != selected_) {
        const auto snap = snapshotOf(*previewOption);
        const bool failed = snap && snap->status == RuntimeModelDownloadStatus::failed;
        const bool downloading = snap && snap->status == RuntimeModelDownloadStatus::downloading;
        const bool ready = isReady(*previewOption);
        QStringList parts;
        const QString& locale = AppLocalizations::of(this).localeName();
        if (previewOption->artifact && !previewOption->artifact->approxSizeLabel(locale).isEmpty())
            parts << previewOption->artifact->approxSizeLabel(locale);
        parts << statusLabel(*previewOption);
        auto* action = new QWidget(below_->parentWidget());
        action->setObjectName(objectName() + QStringLiteral("-preview"));
        auto* row = new QHBoxLayout(action);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(label(parts.join(QStringLiteral(" · ")), 11, 400, action,
                             objectName() + QStringLiteral("-preview-detail"),
                             fixedColor(stateColor(failed, ready, palette()).rgba()), Qt::AlignRight,
                             tokens::kFamilyMono));
        QPointer<RuntimeModelDropdown> self(this);
        if (downloading)
            row->addWidget(button(
                t.engineRuntimeModelCancel(), TvButtonKind::ghost,
                [self] {
                    if (self) self->cancelPreview();
                },
                objectName() + QStringLiteral("-preview-cancel"), action));
        else if (!ready)
            row->addWidget(button(
                failed ? t.modelUpgradeRetry() : t.engineRuntimeModelDownload(), TvButtonKind::secondary,
                [self] {
                    if (self) self->downloadPreview();
                },
                objectName() + QStringLiteral("-preview-download"), action));
        below_->addWidget(action);
    }
}

// ---- file rows ------------------------------------------------------------------------------

RuntimeModelFileRow::RuntimeModelFileRow(Config config, RuntimeSpeechModelDownloadController& downloads,
                                         QWidget* parent)
    : QWidget(parent), config_(std::move(config)), downloads_(downloads) {
    // The key also ties this widget to the row around it: rebuild looks there for a label named
    // with the key plus "-row-hint".
    setObjectName(config_.key);
    column(this);
    sub_ = downloads_.listen([this] { refresh(); });
    rebuild();
    refresh();
}

// Without an artifact this is the configured explanation, otherwise the size, if known, and the
// state. A disk check that has not answered yet counts as not ready, so the text can say "not
// downloaded" for one turn.
QString RuntimeModelFileRow::hintText() const {
    const auto& t = AppLocalizations::of(this);
    if (!config_.artifact) return config_.unavailableHint;
    const auto snap = downloads_.snapshotFor(config_.artifact->id);
    const bool downloading = snap && snap->status == RuntimeModelDownloadStatus::downloading;
    const bool failed = snap && snap->status == RuntimeModelDownloadStatus::failed;
    QStringList parts;
    if (!config_.artifact->approxSizeLabel(t.localeName()).isEmpty())
        parts << config_.artifact->approxSizeLabel(t.localeName());
    parts << runtimeModelState(t, ready_.value_or(false), downloading, failed, snap);
    return parts.join(QStringLiteral(" · "));
}

void RuntimeModelFileRow::refresh() {
    rebuild();
    if (!config_.artifact) return;
    // The disk answers one turn later; the last answer stands meanwhile.
    const int asked = ++asked_;
    QTimer::singleShot(0, this, [this, asked] {
        // Only the latest request asks the disk. If three progress reports arrive in one turn they
        // take numbers 1, 2 and 3, and the first two timers find asked_ at 3 and return.
        if (asked != asked_) return;
        try {
            // If the check throws, ready_ keeps its last answer and the row is still rebuilt
            // below.
            ready_ = downloads_.manager().isReady(*config_.artifact);
        } catch (...) {
        }
        rebuild();
    });
}

void RuntimeModelFileRow::download() {
    if (!config_.artifact) return;
    QPointer<RuntimeModelFileRow> self(this);
    const QString id = config_.artifact->id;
    // The artifact id is copied into the callback and the widget is guarded, because the row may
    // have been replaced by the time the download ends.
    whenDone<void>(downloads_.download(*config_.artifact), processContext(), [self, id](QFuture<void> f) {
        const auto error = failureOf(f);
        if (!self) return;
        if (!error) {
            // Drops the controller's record of the finished download, so that from here on the
            // state comes from the disk check in refresh.
            self->downloads_.clear(id);
            self->refresh();
        } else if (!isCancellation(error)) {
            TvSnackBar::show(self, downloadFailedText(AppLocalizations::of(self), error), 4000);
        }
    });
}

void RuntimeModelFileRow::cancel() {
    if (config_.artifact) downloads_.cancel(config_.artifact->id);
}

// Uses the configured removal if there is one, as the voice row does because its setting may have
// to change too. Otherwise it cancels, clears and removes here. The artifact is copied, since the
// row may be gone before the chain ends.
void RuntimeModelFileRow::removeFiles() {
    if (!config_.artifact) return;
    const RuntimeModelArtifact a = *config_.artifact;
    QFuture<void> removal;
    if (config_.remove) {
        removal = config_.remove(a);
    } else {
        // The chain holds the controller and not this row, so the removal runs to its end even if
        // the panel is closed.
        auto* downloads = &downloads_;
        Completer<void> done;
        // The files may be removed only after the download has stopped, or it could write them
        // back. The next step follows whether the wait succeeded or failed.
        whenDone<void>(downloads->cancelAndWait(a.id), processContext(), [downloads, a, done](QFuture<void>) {
            downloads->clear(a.id);
            whenDone<void>(downloads->manager().remove(a), processContext(), [done](QFuture<void> f) {
                if (const auto e = failureOf(f)) return done.fail(e);
                done.complete();
            });
        });
        removal = done.future();
    }
    QPointer<RuntimeModelFileRow> self(this);
    // Refreshes after a failed removal as well, because the disk check then tells what is really
    // left.
    whenDone<void>(removal, processContext(), [self](QFuture<void>) {
        if (self) self->refresh();
    });
}

void RuntimeModelFileRow::rebuild() {
    const auto& t = AppLocalizations::of(this);
    // The old body may hold the button whose click led here, so it is hidden now and destroyed
    // only after the event has been handled.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* c = column(body_, 4);
    c->setAlignment(Qt::AlignRight);
    QPointer<RuntimeModelFileRow> self(this);
    const QString key = config_.key;
    if (config_.artifact) {
        const auto snap = downloads_.snapshotFor(config_.artifact->id);
        const bool downloading = snap && snap->status == RuntimeModelDownloadStatus::downloading;
        const bool failed = snap && snap->status == RuntimeModelDownloadStatus::failed;
        const bool ready = ready_.value_or(false);
        // The first match decides what is offered: a fixed text where downloads are not possible,
        // Cancel while one runs, Remove for files in place, otherwise Download or Retry. A failed
        // download leads to Retry even if files are on disk. Without an artifact the body stays
        // empty.
        if (!config_.downloadable) {
            c->addWidget(monoValue(ready ? t.engineStatusReady() : t.engineRuntimeModelUnavailable(), body_,
                                   key + QStringLiteral("-fixed")));
        } else if (downloading) {
            auto* line = new QWidget(body_);
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(new Dot(kWarming, 10, line));
            h->addWidget(button(
                t.engineRuntimeModelCancel(), TvButtonKind::ghost,
                [self] {
                    if (self) self->cancel();
                },
                key + QStringLiteral("-cancel"), line));
            c->addWidget(line, 0, Qt::AlignRight);
        } else if (ready && !failed) {
            // A mandatory model gets no button here, so it cannot be removed from this row.
            if (!config_.artifact->mandatory)
                c->addWidget(button(
                                 t.engineRuntimeModelRemove(), TvButtonKind::ghost,
                                 [self] {
                                     if (self) self->removeFiles();
                                 },
                                 key + QStringLiteral("-remove"), body_),
                             0, Qt::AlignRight);
        } else {
            c->addWidget(
                button(
                    failed ? t.modelUpgradeRetry() : t.engineRuntimeModelDownload(), TvButtonKind::secondary,
                    [self] {
                        if (self) self->download();
                    },
                    key + QStringLiteral("-download"), body_),
                0, Qt::AlignRight);
        }
        // Comes in addition to the button above, and only for files on disk that name a licence,
        // in rows that were given a way to open links.
        if (config_.openUrl && ready && config_.artifact->licenseName &&
            !config_.artifact->licenseName->isEmpty()) {
            const RuntimeModelArtifact a = *config_.artifact;
            auto open = config_.openUrl;
            c->addWidget(button(
                             t.voiceEngineDetails(), TvButtonKind::ghost,
                             [self, a, open] {
                                 if (!self) return;
                                 // The dialog belongs to the window and not to the row, because a
                                 // progress report can rebuild the row while the dialog is open.
                                 // It deletes itself on closing.
                                 auto* dialog = new VoiceLegalDialog(a, open, self->window());
                                 dialog->setAttribute(Qt::WA_DeleteOnClose);
                                 dialog->open();
                             },
                             key + QStringLiteral("-licence"), body_),
                         0, Qt::AlignRight);
        }
    }
    layout()->addWidget(body_);
    // A different button can change the control's size. The row around it places its children by
    // hand, so it has to be told to have its height measured again.
    if (auto* row = qobject_cast<QWidget*>(parentWidget())) row->updateGeometry();
    // The hint label lives in the surrounding row and not in this widget. For the key
    // "engine-file-asr" the name sought is "engine-file-asr-row-hint". During construction no such
    // row exists yet, so advancedBox fills in the first text.
    if (auto* hint =
            parentWidget() ? childOfType<TvText>(parentWidget(), key + QStringLiteral("-row-hint")) : nullptr)
        hint->setText(hintText());
}

// Stops the download, removes the files and then, if the settings still point at this artifact,
// returns the voice to "automatic". The store and the controller are held by plain pointer, so
// both must outlive the returned future's work.
QFuture<void> removeTtsModelForSettings(SettingsStore& store, const RuntimeModelArtifact& artifact,
                                        RuntimeSpeechModelDownloadController& downloads) {
    Completer<void> done;
    SettingsStore* s = &store;
    auto* d = &downloads;
    whenDone<void>(d->cancelAndWait(artifact.id), processContext(), [s, d, artifact, done](QFuture<void>) {
        whenDone<void>(
            d->manager().remove(artifact), processContext(), [s, d, artifact, done](QFuture<void> f) {
                // The record is cleared before the error check, so an old download state does not
                // linger after a failed removal either.
                d->clear(artifact.id);
                if (const auto e = failureOf(f)) return done.fail(e);
                // Asks at this moment which artifact the settings lead to, since the user may have
                // changed model or language during the removal. The comparison is by artifact, as
                // both the model id and the language determine it.
                const auto inUse =
                    d->manager().ttsArtifactForModelId(s->ttsModelId.value(), s->l2Language.value());
                if (!inUse || inUse->id != artifact.id) return done.complete();
                // The files are gone by now, so the removal counts as done even if saving the
                // setting fails.
                whenDone<void>(s->setTtsModelId(QStringLiteral("automatic")), processContext(),
                               [done](QFuture<void>) { done.complete(); });
            });
    });
    return done.future();
}

// ---- licence --------------------------------------------------------------------------------

VoiceLegalDialog::VoiceLegalDialog(const RuntimeModelArtifact& a,
                                   std::function<QFuture<bool>(const QString&)> openUrl, QWidget* parent)
    : QDialog(parent) {
    const auto& t = AppLocalizations::of(parent ? parent : this);
    setObjectName(QStringLiteral("voice-legal-dialog"));
    setWindowTitle(t.voiceEngineDetails());
    const QString link = a.licenseUrl ? a.licenseUrl->trimmed() : QString();
    // Only facts that the artifact provides become paragraphs, while the attribution is always
    // added, so the body is never left without text. Blank lines separate the paragraphs.
    QStringList paragraphs;
    if (a.licenseName && !a.licenseName->isEmpty()) paragraphs << *a.licenseName;
    if (a.licenseHasUseRestrictions) paragraphs << t.voiceLicenseRestrictions();
    if (a.hfRevision && !a.hfRevision->isEmpty()) paragraphs << t.voiceLicenseRevision(*a.hfRevision);
    if (const QString size = a.approxSizeLabel(t.localeName()); !size.isEmpty())
        paragraphs << t.voiceLicenseDownloadSize(size);
    paragraphs << t.voiceAudioAttribution();
    body_ = paragraphs.join(QStringLiteral("\n\n"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(24, 20, 24, 16);
    l->setSpacing(12);
    l->addWidget(label(t.voiceEngineDetails(), 17, 700, this));
    auto* body = new QLabel(body_, this);
    body->setObjectName(QStringLiteral("voice-legal-body"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setMinimumWidth(360);
    l->addWidget(body);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // Without a link there is nothing to copy or open, and only Close remains. The buttons keep
    // their own copy of the link, as the artifact is only a reference during construction.
    if (!link.isEmpty()) {
        actions->addWidget(button(
            t.togetherInviteCopyLink(), TvButtonKind::ghost,
            [link] { QApplication::clipboard()->setText(link); }, QStringLiteral("voice-legal-copy"), this));
        actions->addWidget(button(
            t.togetherInviteOpen(), TvButtonKind::secondary,
            [link, openUrl] {
                if (openUrl) (void)openUrl(link);
            },
            QStringLiteral("voice-legal-open"), this));
    }
    QPointer<VoiceLegalDialog> self(this);
    actions->addWidget(button(
        t.commonClose(), TvButtonKind::ghost,
        [self] {
            if (self) self->accept();
        },
        QStringLiteral("voice-legal-close"), this));
    l->addLayout(actions);
}

// ---- advanced rows --------------------------------------------------------------------------

AdvancedModelRow::AdvancedModelRow(const QString& glyph, const QString& name, const QString& hint,
                                   QWidget* control, const QString& key, QWidget* parent)
    : QWidget(parent), control_(control) {
    // There is no layout on the row itself. The texts and the control are positioned by place,
    // which resizeEvent calls, because the row changes between one line and two.
    setObjectName(key);
    texts_ = new QWidget(this);
    auto* h = new QHBoxLayout(texts_);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* icon = label(glyph, 14, 400, texts_);
    // A fixed width keeps the names aligned from row to row, whatever the glyph's own width.
    icon->setFixedWidth(18);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* words = new QWidget(texts_);
    auto* c = column(words, 2);
    c->addWidget(label(name, 16, 500, words));
    // This name is the one RuntimeModelFileRow searches for. advancedBox passes its key plus
    // "-row", and the suffix here completes it.
    c->addWidget(label(hint, 11, 400, words, key + QStringLiteral("-hint"), onSurfaceVariant(), Qt::AlignLeft,
                       tokens::kFamilyMono));
    h->addWidget(words, 1);
    // The control may arrive without a parent or with another one. From here on the row owns it,
    // and a file row's parentWidget then leads to this row.
    control_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Measures and positions with the same arithmetic, so the height promised by heightForWidth is the
// one resizeEvent uses. With apply false nothing moves and only the height is returned.
void AdvancedModelRow::place(int width, bool apply, int* height) const {
    const bool stack = width < kSideBySideWidth;
    constexpr int pad = 10;
    if (stack) {
        // A widget without height-for-width answers zero or less, and its size hint stands in. The
        // same rule applies in the side-by-side case.
        const int th =
            texts_->heightForWidth(width) > 0 ? texts_->heightForWidth(width) : texts_->sizeHint().height();
        const QSize cs = control_->sizeHint();
        const int cw = std::min(width, std::max(cs.width(), 0));
        const int ch = control_->hasHeightForWidth() ? control_->heightForWidth(cw) : cs.height();
        if (apply) {
            texts_->setGeometry(0, pad, width, th);
            // The control sits right-aligned under the texts. At width 300, texts 40 high and a
            // 200 by 30 control put it at x 100 and y 56, for a total height of 96.
            control_->setGeometry(width - cw, pad + th + 6, cw, ch);
        }
        *height = pad + th + 6 + ch + pad;
    } else {
        // The control gets at most 60 percent of the width. At width 500 a control asking for 360
        // gets 300, which leaves 188 for the texts after the 12-pixel gap.
        const int maxControl = width * 6 / 10;
        const QSize cs = control_->sizeHint();
        const int cw = std::min(maxControl, cs.width());
        const int ch = control_->hasHeightForWidth() ? control_->heightForWidth(cw) : cs.height();
        const int tw = width - cw - 12;
        const int th =
            texts_->heightForWidth(tw) > 0 ? texts_->heightForWidth(tw) : texts_->sizeHint().height();
        const int h = std::max(th, ch);
        if (apply) {
            texts_->setGeometry(0, pad, tw, th);
            // The texts stay at the top and a lower control is centred against them. With texts 60
            // high and a control of 30, it starts at 25 and the row is 80 high.
            control_->setGeometry(width - cw, pad + (h - ch) / 2, cw, ch);
        }
        *height = pad + h + pad;
    }
}

int AdvancedModelRow::heightForWidth(int width) const {
    int h = 0;
    place(width, false, &h);
    return h;
}

QSize AdvancedModelRow::sizeHint() const {
    // The width of 480 is only a nominal one, and the height is measured for it. The real height
    // follows from the width the row is given.
    return {480, heightForWidth(480)};
}

void AdvancedModelRow::resizeEvent(QResizeEvent* e) {
    int h = 0;
    stacked_ = e->size().width() < kSideBySideWidth;
    place(e->size().width(), true, &h);
    // Asks for a new layout only when the given height does not fit the new width. Asking on every
    // resize could keep the layout going round.
    if (h != height()) updateGeometry();
}

// ---- the panel ------------------------------------------------------------------------------

EnginePanel::EnginePanel(EnginePanelServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("engine-panel"));
    auto* statusHost = new QWidget;
    statusSlot_ = column(statusHost);
    auto* modelHost = new QWidget;
    modelSlot_ = column(modelHost);
    auto* gapBox = new QWidget;
    gapBox->setFixedHeight(20);
    column(this)->addWidget(new SettingsPanelList({statusHost, gapBox, modelHost}, this));
    // Puts a rebuild off to the next turn, since the change may be announced from a control that
    // the rebuild would take away. The wrapper ignores the listener's arguments because a rebuild
    // reads the current state itself. The timer is tied to the panel, so none fires after its
    // destruction.
    const auto later = [this](std::function<void()> f) {
        return [this, f](auto&&...) { QTimer::singleShot(0, this, f); };
    };
    if (services_.health) subs_.push_back(services_.health->listen(later([this] { rebuildStatus(); })));
    subs_.push_back(ModelConfigs::activeListenable().listen(later([this] { rebuildModels(); })));
    if (services_.engine)
        subs_.push_back(services_.engine->engineModelBundle.listen(later([this] { rebuildModels(); })));
    // Each of these settings affects a row in the model card, so any change rebuilds the whole
    // card. Without a store there is nothing to follow, and the values are fixed.
    if (SettingsStore* s = services_.settings) {
        subs_.push_back(s->phonemePrecision.listen(later([this] { rebuildModels(); })));
        subs_.push_back(s->asrVariant.listen(later([this] { rebuildModels(); })));
        subs_.push_back(s->ttsModelId.listen(later([this] { rebuildModels(); })));
        subs_.push_back(s->l2Language.listen(later([this] { rebuildModels(); })));
        // The running-voice row names the voice in effect: it follows the reading mode and an
        // enhanced voice that arrives (or goes) while the panel is open.
        subs_.push_back(s->readingVoiceMode.listen(later([this] { rebuildModels(); })));
    }
    if (services_.voice.voiceOnDisk.listen)
        subs_.push_back(services_.voice.voiceOnDisk.listen(later([this] { rebuildModels(); })));
    rebuildStatus();
    rebuildModels();
}

EnginePanel::~EnginePanel() = default;

void EnginePanel::setAdvancedExpanded(bool expanded) {
    // Setting the same state again would only throw away the open section and its file rows.
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    rebuildAdvanced();
}

// Only the section itself: opening it leaves the selects and their previews as they are.
void EnginePanel::rebuildAdvanced() {
    // There is no slot until rebuildModels has made one, and it calls this function itself once it
    // has.
    if (!advancedSlot_) return;
    const auto& t = AppLocalizations::of(this);
    clear(advancedSlot_);
    QWidget* host = advancedSlot_->parentWidget();
    QPointer<EnginePanel> self(this);
    auto* header = new AdvancedHeader(t, expanded_, host);
    // The toggle replaces the header being clicked, so it waits until the click has been dealt
    // with. It flips expanded_ as it stands then, not the button's own checked state, and the
    // guard is tested again because the panel may be gone by that time.
    QObject::connect(header, &QAbstractButton::clicked, this, [self] {
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self) self->setAdvancedExpanded(!self->expanded_);
            });
    });
    advancedSlot_->addWidget(header);
    // The box is built only while the section is open, so its file rows and their disk checks do
    // not exist while it is closed.
    if (expanded_) advancedSlot_->addWidget(advancedBox(host));
}

void EnginePanel::rebuildStatus() {
    const auto& t = AppLocalizations::of(this);
    clear(statusSlot_);
    // Without a health source the card shows the default state of AppHealthState.
    const AppHealthState health = services_.health ? services_.health->value() : AppHealthState{};
    std::vector<QWidget*> rows{new SetRow(
        // A ready engine says so in its pill; the detail is the engine's word for what is wrong or
        // under way.
        {.label = t.engineStatusLabel(),
         .hint = health.health == AppHealth::ready ? QString() : health.detail,
         .key = QStringLiteral("engine-status-row")},
        pillHolder(new StatusPill(health.health, t, nullptr)))};
    if (health.health == AppHealth::error) {
        // The function is copied, so the button does not depend on the panel when it is clicked.
        auto retry = services_.retryWarmup;
        rows.push_back(new StatusDetail(
            t,
            [retry] {
                if (!retry) return;
                // Catches a retry that throws before it returns a future, while the empty callback
                // ignores how the future ends. What the user sees is the health, whose changes
                // rebuild this card.
                try {
                    whenDone<void>(retry(), processContext(), [](QFuture<void>) {});
                } catch (...) {
                }
            },
            nullptr));
    }
    statusSlot_->addWidget(new SetCard({.title = t.engineStatusTitle(),
                                        .subtitle = t.engineStatusSubtitle(),
                                        .key = QStringLiteral("engine-status-card")},
                                       rows));
}

// Replaces the whole model card, including both dropdowns, so a preview in one of them is lost.
// The advanced section keeps its state, because expanded_ belongs to the panel.
void EnginePanel::rebuildModels() {
    const auto& t = AppLocalizations::of(this);
    clear(modelSlot_);
    // Controls are made inside the panel, under its scopes, before their rows take them.
    QWidget* host = modelSlot_->parentWidget();
    SettingsStore* store = services_.settings;
    // The store and the engine may be null, but the download controller is required: it is used
    // here without a check and handed to the dropdowns as a reference.
    auto& downloads = *services_.downloads;
    EngineState& engine = services_.engine ? *services_.engine : EngineState::instance();
    const ModelConfig& active = activeConfig();
    const auto hooksFor = services_.compositionHooks;

    // The pronunciation precision.
    QWidget* phoneme;
    QWidget* asr;
    // Without a store a choice could not be saved, so both rows show what the active configuration
    // uses.
    if (!store) {
        phoneme = monoValue(phonemeTierLabel(t, active.phoneme.precision), nullptr,
                            QStringLiteral("engine-phoneme-fixed"));
        asr = monoValue(asrOfficialName(ModelConfigs::asrVariantForConfig(active)), nullptr,
                        QStringLiteral("engine-asr-fixed"));
    } else {
        const QString variant = currentAsrVariant(*store);
        const QString precision = currentPhonemePrecision(*store);
        QList<RuntimeModelOption> phonemeOptions;
        for (const PhonemePrecisionOption& p : ModelConfigs::phonemeOptionsForPlatform()) {
            // Each choice is combined with the recognition variant in use now, so the option
            // carries the artifact that this very combination would need.
            const ModelConfig composed = ModelConfigs::compose(variant, p.precision);
            std::optional<RuntimeModelArtifact> artifact;
            // A lookup that throws leaves the option in the list without an artifact, and the
            // dropdown then treats it as one that needs no download.
            try {
                artifact = RuntimeSpeechModelManager({.activePack = composed})
                               .exactArtifact(RuntimeModelKind::phoneme);
            } catch (...) {
            }
            phonemeOptions << RuntimeModelOption{p.precision, phonemeTierLabel(t, p.precision),
                                                 phonemeRuntimeLabel(t, composed), artifact, false};
        }
        // Starts from the first option and changes to the current precision only if it is offered,
        // so the dropdown is never given a value it does not list. With no options at all, the
        // active precision stands in.
        QString shownPrecision =
            phonemeOptions.isEmpty() ? active.phoneme.precision : phonemeOptions.first().value;
        for (const auto& o : phonemeOptions)
            if (o.value == precision) shownPrecision = precision;
        phoneme = new RuntimeModelDropdown(
            shownPrecision, phonemeOptions,
            [store, hooksFor](const QString& value) {
                (void)queueModelComposition([store, hooksFor, value] {
                    // The hooks are made inside the queued step and not at the click. The result
                    // is dropped, as a changed setting reaches the panel through its listeners.
                    // The store is held by pointer and must outlive the queued step.
                    return selectPhonemeModelForSettings(*store, value, hooksFor(*store));
                });
            },
            downloads, engine, QStringLiteral("engine-phoneme-select"), host);

        QList<RuntimeModelOption> asrOptions;
        const QString defaultVariant = ModelConfigs::defaultAsrVariantForPlatform();
        // The mirror image of the loop above: here the precision stays fixed and the recognition
        // variant changes. These options have no detail of their own, and the platform's default
        // is flagged so that the dropdown adds its suffix.
        for (const AsrVariantOption& v : ModelConfigs::asrOptionsForPlatform()) {
            std::optional<RuntimeModelArtifact> artifact;
            try {
                artifact = RuntimeSpeechModelManager({.activePack = ModelConfigs::compose(v.id, precision)})
                               .exactArtifact(RuntimeModelKind::asr);
            } catch (...) {
            }
            asrOptions << RuntimeModelOption{v.id, v.label, std::nullopt, artifact, v.id == defaultVariant};
        }
        // A dropdown without options would hide its box and leave the row empty, so the current
        // name is shown as text instead.
        if (asrOptions.isEmpty()) {
            asr = monoValue(asrOfficialName(variant), nullptr, QStringLiteral("engine-asr-fixed"));
        } else {
            QString shownVariant = asrOptions.first().value;
            for (const auto& o : asrOptions)
                if (o.value == variant) shownVariant = variant;
            asr = new RuntimeModelDropdown(
                shownVariant, asrOptions,
                [store, hooksFor](const QString& value) {
                    (void)queueModelComposition([store, hooksFor, value] {
                        return selectAsrModelForSettings(*store, value, hooksFor(*store));
                    });
                },
                downloads, engine, QStringLiteral("engine-asr-select"), host);
        }
    }

    auto* advanced = new QWidget;
    // The old slot went with the cleared card, so this must be set before rebuildAdvanced, which
    // writes into it. The host has no parent until the card below takes it.
    advancedSlot_ = column(advanced);
    rebuildAdvanced();

    modelSlot_->addWidget(new SetCard({.title = t.engineModelTitle(),
                                       .subtitle = t.engineModelSubtitle(),
                                       .key = QStringLiteral("engine-model-card")},
                                      {new SetRow({.label = t.enginePhonemeSelectLabel(),
                                                   .hint = t.enginePhonemeSelectHint(),
                                                   .key = QStringLiteral("engine-phoneme-row")},
                                                  phoneme),
                                       new SetRow({.label = t.engineAsrSelectLabel(),
                                                   .hint = t.engineAsrSelectHint(),
                                                   .key = QStringLiteral("engine-asr-row")},
                                                  asr),
                                       new SetRow({.label = t.engineVoice(),
                                                   .hint = t.engineVoiceHint(),
                                                   .key = QStringLiteral("engine-voice-row")},
                                                  makeReadingVoiceValue(store, services_.voice, host)),
                                       advanced}));
}

// Has three groups: diagnostics, the files on disk and what is running. The file rows follow
// downloads on their own, while the rest is a picture of the moment, renewed when the panel
// rebuilds the section.
QWidget* EnginePanel::advancedBox(QWidget* parent) {
    const auto& t = AppLocalizations::of(this);
    SettingsStore* store = services_.settings;
    auto& downloads = *services_.downloads;
    auto& manager = downloads.manager();
    const ModelConfig& active = activeConfig();
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("engine-advanced-box"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(16, 4, 16, 12);
    l->setSpacing(0);
    const auto row = [&](const QString& glyph, const QString& label, const QString& hint, QWidget* control,
                         const QString& key) {
        l->addWidget(new AdvancedModelRow(glyph, label, hint, control, key, box));
    };

    l->addWidget(groupHeader(QStringLiteral("⚙"), t.engineAdvancedDiagnosticsTitle(),
                             t.engineAdvancedDiagnosticsSubtitle(),
                             QStringLiteral("engine-group-diagnostics"), box));
    row(QStringLiteral("⚙"), t.engineRuntimeLabel(), t.engineRuntimeHint(),
        monoValue(EngineProfile::runtime, nullptr), QStringLiteral("engine-runtime-row"));
    // The switch writes to the settings store, so the row is left out when there is none.
    if (store)
        row(QStringLiteral("🐞"), t.engineDebugMetricsLabel(), t.engineDebugMetricsHint(),
            makeSettingSwitch(
                store->debugEngineMetrics, [store](bool on) { (void)store->setDebugEngineMetrics(on); },
                QStringLiteral("engine-debug-metrics"), nullptr),
            QStringLiteral("engine-debug-row"));
    l->addWidget(divider(box));

    l->addWidget(groupHeader(QStringLiteral("▤"), t.engineAdvancedDownloadedTitle(),
                             t.engineAdvancedDownloadedSubtitle(), QStringLiteral("engine-group-downloaded"),
                             box));
    const auto fileRow = [&](const QString& glyph, const QString& label, RuntimeModelFileRow::Config c) {
        c.label = label;
        auto* control = new RuntimeModelFileRow(c, downloads, box);
        // The hint starts empty because its text comes from the control. The row's constructor
        // also becomes the control's parent, which is how later rebuilds of the control find the
        // hint.
        auto* r = new AdvancedModelRow(glyph, label, QString(), control, c.key + QStringLiteral("-row"), box);
        l->addWidget(r);
        // The control was built before this row existed and could not reach the label then, so the
        // first text is set here.
        if (auto* hint = childOfType<TvText>(r, c.key + QStringLiteral("-row-hint")))
            hint->setText(control->hintText());
    };
    for (RuntimeModelKind kind : {RuntimeModelKind::phoneme, RuntimeModelKind::asr}) {
        // These rows follow the manager's default artifact for the kind. They configure no removal
        // of their own, so RuntimeModelFileRow uses its built-in chain.
        const auto artifact = manager.defaultArtifact(kind);
        const bool isPhoneme = kind == RuntimeModelKind::phoneme;
        const QString label = isPhoneme ? t.enginePhonemeDownloadLabel() + QStringLiteral(": ") +
                                              phonemeTierLabel(t, active.phoneme.precision)
                                        : t.engineAsrDownloadLabel() + QStringLiteral(": ") +
                                              asrOfficialName(ModelConfigs::asrVariantForConfig(active));
        fileRow(
            isPhoneme ? QStringLiteral("◉") : QStringLiteral("◎"), label,
            {.artifact = artifact,
             .unavailableHint = t.engineRuntimeModelUnavailable(),
             .downloadable = manager.runtimeDownloadsSupported(),
             .key = isPhoneme ? QStringLiteral("engine-file-phoneme") : QStringLiteral("engine-file-asr")});
    }
    if (store) {
        const QString locale = store->l2Language.value();
        // The stored id is first resolved for the learner's language setting, so the label, the
        // artifact and the description all speak of the same option.
        const TtsModelOption option = TtsModelCatalog::byId(
            TtsModelCatalog::resolveModelIdForLocale(store->ttsModelId.value(), locale));
        const auto artifact = manager.ttsArtifactForModelId(option.id, locale);
        // If the option has no artifact, its description serves as the hint and the row offers no
        // buttons. The check for an artifact comes first in the downloadable test because
        // canDownload needs the value.
        fileRow(QStringLiteral("♪"),
                t.engineTtsDownloadLabel() + QStringLiteral(": ") + ttsModelLabel(t, option, locale),
                {.artifact = artifact,
                 .unavailableHint = ttsModelDescription(t, option.id),
                 .downloadable = artifact && manager.canDownload(*artifact),
                 .remove =
                     [store, &downloads](const RuntimeModelArtifact& a) {
                         // Goes through the function that also resets the voice setting, so the
                         // settings do not keep pointing at files that were just removed.
                         return removeTtsModelForSettings(*store, a, downloads);
                     },
                 .openUrl = services_.openUrl ? services_.openUrl
                                              : [](const QString& url) { return openExternalUrl(url); },
                 .key = QStringLiteral("engine-file-voice")});
    }
    l->addWidget(divider(box));

    l->addWidget(groupHeader(QStringLiteral("▣"), t.engineAdvancedRunningTitle(),
                             t.engineAdvancedRunningSubtitle(), QStringLiteral("engine-group-running"), box));
    // Without an engine, or before it reports a bundle, the rows below show only their fixed
    // names, with no second line.
    const std::optional<EngineModelBundle> bundle =
        services_.engine ? services_.engine->engineModelBundle.value() : std::nullopt;
    row(QStringLiteral("◉"), t.enginePron(), t.enginePronHint(),
        bundleValue(bundle, QStringLiteral("pronun"), EngineProfile::pronunciation,
                    QStringLiteral("engine-running-pronun"), nullptr),
        QStringLiteral("engine-running-pronun-row"));
    row(QStringLiteral("◎"), t.engineAsr(), t.engineAsrHint(),
        bundleValue(bundle, QStringLiteral("asr"), EngineProfile::listen,
                    QStringLiteral("engine-running-asr"), nullptr),
        QStringLiteral("engine-running-asr-row"));
    // Unlike the two rows above, this one does not read the bundle. It works out the voice from
    // the settings and from what is on disk, and without a store it shows the fixed name.
    row(QStringLiteral("♪"), t.engineVoice(), t.engineVoiceHint(),
        monoValue(store ? activeTtsOfficialName(t, store, services_.voice.voiceOnDisk) : EngineProfile::voice,
                  nullptr, QStringLiteral("engine-running-voice")),
        QStringLiteral("engine-running-voice-row"));
    return box;
}

}  // namespace tarvello::app
