#include "widgets/review/reading_aid_views.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "data/prosody/japanese/japanese_readings.hpp"
#include "services/settings/settings_store.hpp"
#include "tone/mandarin_lexicon.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/review/reading_aid_ruby.hpp"
#include "widgets/review/review_texts.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

using tokens::TvTextStyle;

namespace {

// Swaps a container's single child; the old one goes on the next turn of the loop, since a
// rebuild can start inside one of its own handlers.
void replaceChild(QWidget* container, QPointer<QWidget>& slot, QWidget* next) {
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = next;
    if (next) {
        container->layout()->addWidget(next);
        next->show();
    }
    container->updateGeometry();
}

bool isPinyin(const ReadingAidProvider* p) {
    return p && p->id() == QStringLiteral("mandarin.pinyin");
}

// A rounded box in the low surface-container colour with a 1-wide outline-variant border.
class AidCard final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.setBrush(QColor::fromRgba(s.surfaceContainerLow ? s.surfaceContainerLow : s.surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}  // namespace

// ---- gate -------------------------------------------------------------------------------

ReadingAidGate::ReadingAidGate(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    reviewColumn(this);
    if (!config_.force && config_.store)
        subscriptions_.push_back(config_.store->readingAidEnabled.listen([this](bool) { rebuild(); }));
    rebuild();
}

void ReadingAidGate::rebuild() {
    const ReadingAidProvider* provider = ReadingAid::providerFor(config_.languageCode);
    const bool on =
        config_.force ? *config_.force : (config_.store ? config_.store->readingAidEnabled.value() : true);
    if (!on) provider = nullptr;
    followData(provider);
    provider_ = provider;
    replaceChild(this, content_, config_.builder ? config_.builder(provider) : nullptr);
}

void ReadingAidGate::followData(const ReadingAidProvider* provider) {
    // The builder runs at once with what the provider has, and again when its data arrive.
    if (!provider) {
        data_ = {};
        followsLexicon_ = false;
        return;
    }
    if (isPinyin(provider)) {
        if (!followsLexicon_) {
            PinyinLexicon::ensureLoaded();
            data_ = PinyinLexicon::value().listen([this](const auto&) { rebuild(); });
            followsLexicon_ = true;
        }
        return;
    }
    data_ = {};
    followsLexicon_ = false;
    if (!JapaneseReadings::value() && !furiganaAwaited_) {
        furiganaAwaited_ = true;
        thenOn(JapaneseReadings::ensureLoadedAsync(), this, [this](QFuture<void>) { rebuild(); });
    }
}

// ---- text -------------------------------------------------------------------------------

ReadingAidGate* makeReadingAidText(ReadingAidTextConfig c, QWidget* parent) {
    ReadingAidGate::Config g;
    g.languageCode = c.languageCode;
    g.force = c.force;
    g.store = c.store;
    g.builder = [c](const ReadingAidProvider* provider) -> QWidget* {
        if (provider) {
            ReadingAidTokens tokens = provider->segment(c.text);
            if (hasGloss(tokens)) {
                ReadingAidRuby::Config r;
                r.tokens = std::move(tokens);
                r.style = c.style;
                r.accessibleLabel = c.text;
                r.readingScale = c.readingScale;
                r.maxReadingSize = c.maxReadingSize;
                return new ReadingAidRuby(std::move(r));
            }
        }
        return new TvText(
            {c.text, c.style, onSurface(), 1.0, c.softWrap, c.maxLines, c.maxLines > 0, false, c.alignment});
    };
    return new ReadingAidGate(std::move(g), parent);
}

// ---- toggle -----------------------------------------------------------------------------

ReadingAidToggle::ReadingAidToggle(SettingsStore* store, bool preview, QWidget* parent)
    : QWidget(parent), store_(store), preview_(preview) {
    setObjectName(QStringLiteral("reading-aid-toggle"));
    reviewColumn(this);
    if (store_) {
        subscriptions_.push_back(store_->l2Language.listen([this](const QString&) { rebuild(); }));
        subscriptions_.push_back(store_->readingAidEnabled.listen([this](bool) { rebuild(); }));
    }
    rebuild();
}

void ReadingAidToggle::rebuild() {
    const ReadingAidProvider* provider =
        store_ ? ReadingAid::providerFor(store_->l2Language.value()) : nullptr;
    if (!provider) {
        replaceChild(this, body_, nullptr);
        return;
    }
    const auto t = reviewTextsOf(this);
    SettingsStore* s = store_;
    auto* toggle =
        new LabeledToggle({s->readingAidEnabled.value(), [s](bool on) { s->setReadingAidEnabled(on); },
                           provider->label(t->interfaceTexts()), t->readingAidTooltipOn(),
                           t->readingAidTooltipOff(), QStringLiteral("reading-aid-switch")});
    QWidget* body = toggle;
    if (preview_ && isPinyin(provider)) {
        auto* card = new AidCard;
        card->setObjectName(QStringLiteral("pinyin-reading-aid-card"));
        auto* v = reviewColumn(card);
        v->setContentsMargins(12, 12, 12, 12);
        v->addWidget(toggle, 0, Qt::AlignLeft);
        v->addSpacing(10);
        auto* sample = new AidCard;
        sample->setObjectName(QStringLiteral("pinyin-reading-aid-preview"));
        auto* sv = reviewColumn(sample);
        sv->setContentsMargins(12, 10, 12, 10);
        // The sample's colours are left to the ruby, which reads the theme when it paints.
        ReadingAidRuby::Config r;
        r.tokens = {ReadingAidToken{QStringLiteral("你"), QStringLiteral("nǐ")},
                    ReadingAidToken{QStringLiteral("好"), QStringLiteral("hǎo")}};
        r.style = TvTextStyle{}.withSize(26).withHeight(1.0);
        sv->addWidget(new ReadingAidRuby(std::move(r)), 0, Qt::AlignLeft);
        v->addWidget(sample);
        body = card;
    }
    replaceChild(this, body_, body);
}

QSize ReadingAidToggle::sizeHint() const {
    return body_ ? body_->sizeHint() : QSize(0, 0);
}

QSize ReadingAidToggle::minimumSizeHint() const {
    return body_ ? body_->minimumSizeHint() : QSize(0, 0);
}

}  // namespace tarvello::app
