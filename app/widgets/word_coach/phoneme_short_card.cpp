#include "widgets/word_coach/phoneme_short_card.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "data/ipa_marks.hpp"
#include "data/ipa_transliteration.hpp"
#include "data/phoneme_description_names.hpp"
#include "engine/coaching/phoneme_coaching_content.hpp"
#include "l10n/localization.hpp"
#include "tone/pinyin_annotation.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/phoneme_chip_rules.hpp"

namespace tarvello::app {
namespace {

constexpr int kCardTopSpace = 8;
constexpr int kPointerHeight = 9;
constexpr double kPointerWidth = 18;
constexpr int kCardWideFrom = 560;

QColor cardAlpha(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(opacity));
    return c;
}

// A rounded box with a fill and an outline around a layout.
class ShortCardBox final : public QWidget {
  public:
    ShortCardBox(std::function<QColor(const QWidget*)> fill, std::function<QColor(const QWidget*)> outline,
                 double radius, QMargins margins, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), outline_(std::move(outline)), radius_(radius) {
        column = new QVBoxLayout(this);
        column->setContentsMargins(margins);
        column->setSpacing(2);
    }
    QVBoxLayout* column;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(outline_ ? QPen(outline_(this), 1) : Qt::NoPen);
        p.setBrush(fill_ ? QBrush(fill_(this)) : Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

  private:
    std::function<QColor(const QWidget*)> fill_, outline_;
    double radius_;
};

QColor schemeColor(const QWidget* w, QRgb tokens::TvColorScheme::*role) {
    return QColor::fromRgba(tokens::schemeOf(w).*role);
}

TvText* cardText(QWidget* parent, const QString& text, double size, int weight, ColorRole color = {},
                 bool wrap = true, const QString& family = tokens::kFamilyInter, bool italic = false) {
    // The type scale has no italic face; the native-language note reads as a note by its label.
    (void)italic;
    const tokens::TvTextStyle style{family, size, weight};
    return new TvText({.text = text, .style = style, .color = std::move(color), .wrap = wrap, .elide = !wrap},
                      parent);
}

TvText* cardLabel(QWidget* parent, const QString& text, ColorRole color = onSurfaceVariant()) {
    return new TvText({.text = text,
                       .style = {tokens::kFamilyInter, 9, 700},
                       .color = std::move(color),
                       .elide = true,
                       .upperCase = true},
                      parent);
}

}  // namespace

PhonemeShortCard::PhonemeShortCard(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("phoneme-short-card"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    build();
}

void PhonemeShortCard::setConfig(Config config) {
    config_ = std::move(config);
    build();
}

QString PhonemeShortCard::_localizedL1Label(const PhonemeSoundCard& card) const {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (card.firstLanguage == u"en") return t.wordCoachRoughLanguage(t.l1English());
    if (card.firstLanguage == u"fr") return t.l1French();
    if (card.firstLanguage == u"ru") return t.l1Russian();
    if (card.firstLanguage == u"es") return t.l1Spanish();
    return card.firstLanguageLabel;
}

void PhonemeShortCard::build() {
    const WordCoachPhonemePresentation pres = wordCoachPhonemePresentation(config_.phoneme, config_.profile);
    strong_ = pres.color;
    soft_ = pres.background;
    wide_ = width() >= kCardWideFrom;
    delete surface_;
    surface_ = buildContent(wide_);
    surface_->show();
    built_ = true;
    resizeEvent(nullptr);
    updateGeometry();
    update();
}

QWidget* PhonemeShortCard::buildContent(bool wide) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const PhonemeViewLanguage& lang = config_.language;
    const QString L = lang.displayLanguage();
    const WordCoachPhoneme& p = config_.phoneme;
    const WordCoachPhonemePresentation pres = wordCoachPhonemePresentation(p, config_.profile);
    // A sound the learner added has no expected sound: the card is about the sound heard, and
    // its comparison shows nothing on the target side, as a missed sound shows nothing heard.
    const bool inserted = p.expected.trimmed().isEmpty() && !p.heard.trimmed().isEmpty();
    const QString about = inserted ? p.heard : p.expected;
    const std::optional<PhonemeSoundCard> card =
        soundCardFor(about, lang.nativeLanguage, lang.languageCode, t.localeName());
    const QString symbol =
        ipaForLearnerDisplay(card ? card->symbol : representativeIpaFor(about).value_or(about), L);
    const QString expected = ipaForLearnerDisplay(about, L);
    const QString heard = ipaForLearnerDisplay(p.heard, L);
    // The card's name is the table's English: other readers get it in their language's phonetic
    // terms (or the symbol). The tip is the card's own in the reader's language, else the coaching
    // hint written in that language.
    const QString name = (card ? localizedPhoneDescription(card->name, t.localeName()) : std::nullopt)
                             .value_or(QStringLiteral("/") + expected + QStringLiteral("/"));
    const bool stressed = !isMandarinTargetLanguage(std::optional<QString>(lang.languageCode)) && p.stressed;
    QString cardHint = card && card->tip ? card->tip->trimmed() : QString();
    if (cardHint.isEmpty())
        if (const auto coached = articulationHintForOrNull((card ? card->symbol : about).toStdString(),
                                                           t.localeName().toStdString()))
            cardHint = QString::fromStdString(*coached);
    const QString hint = cardHint.isEmpty() ? t.wordCoachGenericHint(expected) : cardHint;
    std::optional<QString> transcript;
    if (config_.showSounds && config_.useTranscript) {
        const QString s =
            transliterateIpa(symbol, lang.nativeLanguage, lang.languageCode, QStringLiteral(" "));
        transcript = s.trimmed().isEmpty() ? symbol : s;
    }
    std::optional<QString> errorText;
    if (card && pres.evidence == PhonemeEvidence::absent) errorText = card->omissionNote;
    if (card && pres.evidence == PhonemeEvidence::differs)
        for (const auto& [h, note] : card->substitutionNotes)
            if (h == p.heard) errorText = note;
    const QList<IpaMarkNote> marks = ipaMarkNotesIn({symbol, expected, heard}, t.localeName());
    const QRgb strong = strong_, soft = soft_;
    const ColorRole strongRole = fixedColor(strong);

    auto* surface = new ShortCardBox(
        [](const QWidget* w) { return schemeColor(w, &tokens::TvColorScheme::surfaceContainerLow); },
        [](const QWidget* w) { return schemeColor(w, &tokens::TvColorScheme::outlineVariant); }, 16,
        QMargins(4 + (wide ? 16 : 8), wide ? 16 : 8, wide ? 16 : 8, wide ? 16 : 8), this);
    surface->setObjectName(QStringLiteral("phoneme-detail-card-surface"));
    surface->column->setSpacing(0);
    // The band bar on the left edge.
    auto* bar = new QWidget(surface);
    bar->setObjectName(QStringLiteral("phoneme-card-band"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor::fromRgba(strong));
    bar->setPalette(barPalette);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);

    const auto hearPressed = [onHear = config_.onHear]() -> HearItRun::Callback {
        if (!onHear) return {};
        return [onHear] {
            onHear();
            return QtFuture::makeReadyFuture();
        };
    };
    // The glyph: the symbol between slashes, the transcript, and (wide) its own hear button.
    auto* glyph = new QWidget(surface);
    auto* gcol = new QVBoxLayout(glyph);
    gcol->setContentsMargins(0, 0, 0, 0);
    gcol->setSpacing(2);
    gcol->addWidget(cardText(glyph, QStringLiteral("/") + symbol + QStringLiteral("/"), wide ? 44 : 28, 800,
                             strongRole, false, tokens::kFamilyIpa));
    if (transcript && !transcript->trimmed().isEmpty())
        gcol->addWidget(cardText(glyph, *transcript, wide ? 15 : 12, 800,
                                 fixedColor(wordCoachVisualColor(PhonemeVisual::good)), false,
                                 tokens::kFamilyMono));
    if (wide) {
        gcol->addSpacing(12);
        auto* hear = new CallbackHearItButton({.label = t.wordCoachHear(),
                                               .onPressed = hearPressed(),
                                               .emphasis = HearItEmphasis::modifier,
                                               .key = QStringLiteral("phoneme-card-hear-button")},
                                              glyph);
        gcol->addWidget(hear, 0, Qt::AlignLeft);
    }
    if (!wide) glyph->setMaximumWidth(72);

    // The name row, with the stress badge.
    auto* nameRow = new QWidget(surface);
    QBoxLayout* nl = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(nameRow)) : new QVBoxLayout(nameRow);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(wide ? 8 : 4);
    QWidget* nameText = cardText(nameRow, name, wide ? 17 : 15, 800);
    nameText->setObjectName(QStringLiteral("phoneme-card-name"));
    nl->addWidget(nameText);
    if (stressed) {
        auto* badge = cardLabel(nameRow, (wide ? QStringLiteral("· ") : QString()) + t.wordCoachStressed());
        nl->addWidget(badge);
    }
    if (wide) nl->addStretch(1);

    // The teaching sections.
    auto* sections = new QWidget(surface);
    sections->setObjectName(QStringLiteral("phoneme-card-sections"));
    auto* sc = new QVBoxLayout(sections);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(0);
    const int gapAfter = wide ? 12 : 8;
    if (pres.evidence == PhonemeEvidence::uncertain || inserted) {
        auto* note = cardText(sections,
                              inserted ? phonemeEvidenceTooltip(t, PhonemeEvidence::extra)
                                       : AppLocalizations::of(this).wordCoachEvidenceUncertain(),
                              13, 600, onSurfaceVariant());
        note->setObjectName(inserted ? QStringLiteral("phoneme-evidence-extra")
                                     : QStringLiteral("phoneme-evidence-uncertain"));
        sc->addWidget(note);
        sc->addSpacing(8);
    }
    if (!wide && pres.evidence != PhonemeEvidence::recognized) {
        const bool missed = pres.evidence == PhonemeEvidence::absent;
        auto* box = new ShortCardBox(
            [](const QWidget* w) { return schemeColor(w, &tokens::TvColorScheme::surfaceContainerHigh); },
            [](const QWidget* w) { return schemeColor(w, &tokens::TvColorScheme::outlineVariant); }, 12,
            QMargins(8, 6, 8, 6), sections);
        box->setObjectName(QStringLiteral("phoneme-sound-comparison"));
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        const auto value = [&](const QString& label, const QString& text, bool heardSide) {
            auto* v = heardSide
                          ? new ShortCardBox([strong](const QWidget*) { return cardAlpha(strong, 0.10); },
                                             [strong](const QWidget*) { return cardAlpha(strong, 0.45); }, 8,
                                             QMargins(8, 4, 8, 4), box)
                          : new ShortCardBox({}, {}, 8, QMargins(8, 4, 8, 4), box);
            v->setObjectName(heardSide ? QStringLiteral("phoneme-comparison-heard")
                                       : QStringLiteral("phoneme-comparison-target"));
            v->column->addWidget(cardLabel(v, label));
            v->column->addWidget(
                cardText(v, text, 17, 800, heardSide ? strongRole : onSurface(), false, tokens::kFamilyIpa));
            return v;
        };
        row->addWidget(
            value(t.wordCoachNative(),
                  inserted ? QStringLiteral("—") : QStringLiteral("/") + symbol + QStringLiteral("/"), false),
            1);
        row->addWidget(cardText(box, QStringLiteral("→"), 16, 700, onSurfaceVariant(), false));
        const QString heardValue =
            missed ? QStringLiteral("—")
                   : QStringLiteral("/%1/").arg(
                         pres.evidence == PhonemeEvidence::uncertain ? QStringLiteral("?") : heard);
        row->addWidget(
            value(missed ? t.wordCoachMissed() : t.wordCoachYours(),
                  pres.evidence == PhonemeEvidence::uncertain ? QStringLiteral("?") : heardValue, true),
            1);
        box->column->addLayout(row);
        sc->addWidget(box);
        sc->addSpacing(8);
    }
    if (!marks.isEmpty()) {
        auto* m = new QWidget(sections);
        m->setObjectName(QStringLiteral("phoneme-marks"));
        auto* mrow = new QHBoxLayout(m);
        mrow->setContentsMargins(0, 0, 0, 0);
        mrow->setSpacing(8);
        if (wide) {
            auto* l = cardLabel(m, t.wordCoachMarks());
            l->setFixedWidth(52);
            mrow->addWidget(l, 0, Qt::AlignTop);
        }
        auto* lines = new QVBoxLayout;
        lines->setSpacing(4);
        for (const IpaMarkNote& n : marks) {
            auto* line = new QHBoxLayout;
            line->setSpacing(wide ? 8 : 4);
            auto* sym = cardText(m, n.mark, wide ? 13 : 11, 800, onSurface(), false, tokens::kFamilyIpa);
            sym->setMinimumWidth(wide ? 24 : 20);
            line->addWidget(sym);
            // The painted text has no markup: the name stands in bold over its tip.
            auto* note = new QVBoxLayout;
            note->setSpacing(0);
            note->addWidget(cardText(m, n.name, wide ? 13 : 12, 700, onSurfaceVariant()));
            note->addWidget(cardText(m, n.tip, wide ? 13 : 12, 400, onSurfaceVariant()));
            line->addLayout(note, 1);
            lines->addLayout(line);
        }
        mrow->addLayout(lines, 1);
        sc->addWidget(m);
        sc->addSpacing(gapAfter);
    }
    if (config_.showSounds && card && card->transliteration) {
        const QRgb good = wordCoachVisualColor(PhonemeVisual::good);
        auto* pill = new ShortCardBox(
            [good](const QWidget* w) {
                return tokens::schemeOf(w).brightness == tokens::Brightness::dark
                           ? cardAlpha(good, 0.12)
                           : QColor::fromRgba(wordCoachVisualBackground(PhonemeVisual::good));
            },
            [good](const QWidget* w) {
                return tokens::schemeOf(w).brightness == tokens::Brightness::dark ? cardAlpha(good, 0.72)
                                                                                  : QColor::fromRgba(good);
            },
            16, wide ? QMargins(12, 8, 12, 8) : QMargins(8, 6, 8, 6), sections);
        pill->setObjectName(QStringLiteral("phoneme-sounds-like"));
        pill->column->addWidget(
            cardLabel(pill, t.wordCoachSoundsLike(localeUpperCase(t.localeName(), _localizedL1Label(*card))),
                      fixedColor(good)));
        pill->column->addWidget(cardText(pill, *card->transliteration, 14, 700));
        sc->addWidget(pill);
        sc->addSpacing(gapAfter);
    }
    const auto labelled = [&](const QString& label, const QString& text, bool italic,
                              ColorRole color = onSurface()) {
        auto* w = new QWidget(sections);
        QBoxLayout* l = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(wide ? 8 : 2);
        auto* lab = cardLabel(w, label, color ? color : onSurfaceVariant());
        if (wide) lab->setFixedWidth(52);
        l->addWidget(lab, 0, Qt::AlignTop);
        l->addWidget(cardText(w, text, 14, 400, color, true, tokens::kFamilyInter, italic), 1);
        return w;
    };
    sc->addWidget(labelled(t.wordCoachHow(), hint, false));
    if (errorText) {
        sc->addSpacing(8);
        auto* box = new ShortCardBox([soft](const QWidget*) { return QColor::fromRgba(soft); },
                                     [strong](const QWidget*) { return QColor::fromRgba(strong); }, 8,
                                     QMargins(8, 8, 8, 8), sections);
        box->setObjectName(QStringLiteral("phoneme-error-note"));
        auto* inner =
            labelled(pres.evidence == PhonemeEvidence::absent ? t.wordCoachMissed() : t.wordCoachYours(),
                     *errorText, false, strongRole);
        inner->setParent(box);
        box->column->addWidget(inner);
        sc->addWidget(box);
    }
    if (wide && card && card->firstLanguageNote) {
        sc->addSpacing(8);
        sc->addWidget(labelled(card->firstLanguageLabel, *card->firstLanguageNote, true));
    }
    if (wide && card && !card->minimalPairs.isEmpty()) {
        sc->addSpacing(12);
        auto* pairs = new QWidget(sections);
        pairs->setObjectName(QStringLiteral("phoneme-pairs"));
        auto* pr = new QHBoxLayout(pairs);
        pr->setContentsMargins(0, 0, 0, 0);
        pr->setSpacing(8);
        pr->addWidget(cardLabel(pairs, t.wordCoachPairs()));
        for (qsizetype i = 0; i < std::min<qsizetype>(3, card->minimalPairs.size()); ++i) {
            const auto& [a, b] = card->minimalPairs[i];
            const QString text = b.isEmpty() ? a : a + QStringLiteral(" · ") + b;
            auto* chip = new ShortCardBox(
                [](const QWidget* w) { return schemeColor(w, &tokens::TvColorScheme::surfaceContainerHigh); },
                [](const QWidget* w) { return schemeColor(w, &tokens::TvColorScheme::outlineVariant); }, 8,
                QMargins(8, 3, 8, 3), pairs);
            chip->setObjectName(QStringLiteral("phoneme-pair"));
            chip->column->addWidget(cardText(chip, text, 13, 700, onSurface(), false));
            pr->addWidget(chip);
        }
        pr->addStretch(1);
        sc->addWidget(pairs);
    }

    // The close button.
    auto* close = new HearItIconButton({.label = t.ipaClose(),
                                        .onPressed =
                                            [onClose = config_.onClose] {
                                                if (onClose) onClose();
                                                return QtFuture::makeReadyFuture();
                                            },
                                        .icon = TvIcon::close,
                                        .key = QStringLiteral("phoneme-detail-close")},
                                       surface);
    close->setFixedSize(36, 36);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    surface->column->addLayout(top);
    if (!wide) {
        top->addWidget(glyph, 0, Qt::AlignTop);
        top->addSpacing(8);
        top->addWidget(nameRow, 1, Qt::AlignTop);
        auto* hear = new HearItIconButton({.label = t.wordCoachHear(),
                                           .onPressed = hearPressed(),
                                           .key = QStringLiteral("phoneme-card-hear-button")},
                                          surface);
        hear->setFixedSize(36, 36);
        hear->setEnabled(bool(config_.onHear));
        top->addWidget(hear, 0, Qt::AlignTop);
        top->addSpacing(4);
        top->addWidget(close, 0, Qt::AlignTop);
        surface->column->addSpacing(8);
        surface->column->addWidget(sections);
    } else {
        top->addWidget(glyph, 0, Qt::AlignTop);
        top->addSpacing(16);
        auto* col = new QVBoxLayout;
        col->setSpacing(0);
        col->addWidget(nameRow);
        col->addSpacing(8);
        col->addWidget(sections);
        top->addLayout(col, 1);
        top->addSpacing(8);
        top->addWidget(close, 0, Qt::AlignTop);
    }
    bar->lower();
    surface->installEventFilter(this);
    return surface;
}

QStringList PhonemeShortCard::sectionTexts() const {
    QStringList out;
    if (!surface_) return out;
    // TvText has no meta-object of its own: findChildren<TvText*> would match every widget.
    for (const QWidget* w : surface_->findChildren<QWidget*>())
        if (const auto* t = dynamic_cast<const TvText*>(w)) out << t->shownText();
    return out;
}

double PhonemeShortCard::pointerX() const {
    const double a = std::clamp(config_.anchorAlignment, -1.0, 1.0);
    const double half = kPointerWidth / 2;
    return half + (width() - kPointerWidth) * (a + 1) / 2;
}

int PhonemeShortCard::heightForWidth(int width) const {
    if (!surface_) return kCardTopSpace + kPointerHeight;
    const int h =
        surface_->hasHeightForWidth() ? surface_->heightForWidth(width) : surface_->sizeHint().height();
    return kCardTopSpace + kPointerHeight + std::max(h, surface_->layout()->heightForWidth(width));
}

QSize PhonemeShortCard::sizeHint() const {
    return {560, heightForWidth(std::max(width(), 320))};
}

void PhonemeShortCard::resizeEvent(QResizeEvent*) {
    if (!surface_) return;
    // Crossing 560 swaps the layout.
    if (built_ && (width() >= kCardWideFrom) != wide_) {
        built_ = false;
        build();
        return;
    }
    const int top = kCardTopSpace + kPointerHeight - 1;
    // Wrapped lines grow with a narrower width: ask for the height the surface needs at this one.
    const int needed = top + surface_->layout()->totalHeightForWidth(width());
    if (needed > 0 && minimumHeight() != needed) setMinimumHeight(needed);
    surface_->setGeometry(0, top, width(), std::max(0, height() - top));
    if (auto* bar = surface_->findChild<QWidget*>(QStringLiteral("phoneme-card-band")))
        bar->setGeometry(0, 8, 4, std::max(0, surface_->height() - 16));
}

void PhonemeShortCard::paintEvent(QPaintEvent*) {
    // The pointer: an 18 × 9 triangle, apex up, filled with the surface and outlined.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double x = pointerX();
    const double base = kCardTopSpace + kPointerHeight;
    QPainterPath tri;
    tri.moveTo(x - kPointerWidth / 2, base);
    tri.lineTo(x, kCardTopSpace);
    tri.lineTo(x + kPointerWidth / 2, base);
    p.fillPath(tri, schemeColor(this, &tokens::TvColorScheme::surfaceContainerLow));
    p.setPen(QPen(schemeColor(this, &tokens::TvColorScheme::outlineVariant), 1));
    p.drawPolyline(QPolygonF({QPointF(x - kPointerWidth / 2, base), QPointF(x, kCardTopSpace),
                              QPointF(x + kPointerWidth / 2, base)}));
}

void PhonemeShortCard::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) build();
    QWidget::changeEvent(e);
}

// ---- chips with detail ----

PhonemeChipsWithDetail::PhonemeChipsWithDetail(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phoneme-chips-with-detail"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    config_ = std::move(config);
    sync();
}

void PhonemeChipsWithDetail::setConfig(Config config) {
    if (!config.selectedIndex && uncontrolled_) {
        // Same sounds and still in range: the selection stays; otherwise the first rule again.
        const bool keep =
            _sameTargets(config_.phonemes, config.phonemes) && *uncontrolled_ < config.phonemes.size();
        if (!keep) uncontrolled_.reset();
    }
    config_ = std::move(config);
    sync();
}

int PhonemeChipsWithDetail::selected() const {
    if (config_.selectedIndex) return *config_.selectedIndex;
    if (!uncontrolled_)
        const_cast<PhonemeChipsWithDetail*>(this)->uncontrolled_ =
            config_.startCollapsed ? -1 : firstFlaggedPhoneme(config_.phonemes);
    return *uncontrolled_;
}

void PhonemeChipsWithDetail::_select(int index) {
    if (config_.selectedIndex) {
        if (config_.onSelectedChanged) config_.onSelectedChanged(index);
        return;
    }
    uncontrolled_ = index;
    sync();
}

void PhonemeChipsWithDetail::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The pointer's aim depends on the width the column gives the card.
    if (card_ && e->oldSize().width() != width()) sync();
}

std::function<void()> PhonemeChipsWithDetail::hearAction(int s) const {
    if (!config_.onPlayPhoneme || (config_.canPlayPhoneme && !config_.canPlayPhoneme(s))) return {};
    // Plays the selection current when the learner presses, not the one the card was built for.
    return [this] {
        const int now = selected();
        if (config_.onPlayPhoneme && now >= 0) config_.onPlayPhoneme(now);
    };
}

void PhonemeChipsWithDetail::sync() {
    const int s = selected();
    PhonemeChipRow::Config rc{.phonemes = config_.phonemes,
                              .selectedIndex = s,
                              .onSelect = [this](int i) { _select(i); },
                              .onPlayPhoneme = config_.onPlayPhoneme,
                              .canPlayPhoneme = config_.canPlayPhoneme,
                              .playInCompact = config_.playInCompact,
                              .showSounds = config_.showSounds,
                              .useTranscript = config_.useTranscript,
                              .showHelp = config_.showHelp,
                              .helpMentionsDetailCard = config_.helpMentionsDetailCard,
                              .compact = config_.compact,
                              .language = config_.language,
                              .profile = config_.profile,
                              .clock = config_.clock};
    if (!row_) {
        if (config_.utilityActions) rc.utilityActions = config_.utilityActions();
        row_ = new PhonemeChipRow(std::move(rc), this);
        if (config_.rowBuilder) {
            column_->addWidget(config_.rowBuilder(this, row_));
        } else if (config_.rowTrailing) {
            auto* line = new QWidget(this);
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            row_->setParent(line);
            h->addWidget(row_, 1);
            h->addWidget(config_.rowTrailing(line), 0, Qt::AlignVCenter);
            column_->addWidget(line);
        } else {
            column_->addWidget(row_);
        }
    } else {
        // The caller's controls are made afresh only when the row is rebuilt for other sounds.
        if (config_.utilityActions && !_sameTargets(row_->config().phonemes, config_.phonemes))
            rc.utilityActions = config_.utilityActions();
        row_->setConfig(std::move(rc));
    }
    const bool open = !config_.phonemes.isEmpty() && s >= 0 && s < config_.phonemes.size();
    if (!open) {
        if (card_) {
            column_->removeWidget(card_);
            card_->deleteLater();
            card_ = nullptr;
        }
        return;
    }
    std::optional<WordCoachPhoneme> learner;
    if (config_.learnerPhonemeAt) learner = config_.learnerPhonemeAt(s);
    PhonemeShortCard::Config cc{
        .phoneme = learner.value_or(config_.phonemes[s]),
        .anchorAlignment = anchorAlignmentFor(int(config_.phonemes.size()), s, width()),
        .language = config_.language,
        .showSounds = config_.showSounds,
        .useTranscript = config_.useTranscript,
        .profile = config_.profile,
        .onHear = hearAction(s),
        .onClose = [this] { _select(-1); }};
    if (!card_) {
        card_ = new PhonemeShortCard(std::move(cc), this);
        column_->addSpacing(8);
        column_->addWidget(card_);
    } else {
        card_->setConfig(std::move(cc));
    }
}

}  // namespace tarvello::app
