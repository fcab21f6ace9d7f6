#include "widgets/library/library_look.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/flow_layout.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

namespace {

QColor libraryAlpha(QRgb rgb, int alpha) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlpha(alpha);
    return c;
}

}  // namespace

QString libraryCss(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

const LibraryPalette& LibraryPalette::light() {
    static const LibraryPalette p{QColor::fromRgba(0xFFFBFAF6), QColor::fromRgba(0xFFFFFFFF),
                                  QColor::fromRgba(0xFFFBFAF6), QColor::fromRgba(0xFFEBE8DF),
                                  QColor::fromRgba(0xFF14130F), QColor::fromRgba(0xFF5E5A4F),
                                  QColor::fromRgba(0xFF8A8678), QColor::fromRgba(0xFFF4F2EC),
                                  libraryAlpha(0xFF141310, 18), QColor::fromRgba(0xFFFBFAF6)};
    return p;
}

const LibraryPalette& LibraryPalette::dark() {
    static const LibraryPalette p{QColor::fromRgba(0xFF0C1410),  QColor::fromRgba(0xFF14130F),
                                  QColor::fromRgba(0xFF14130F),  libraryAlpha(0xFFFBFAF6, 20),
                                  QColor::fromRgba(0xFFFBFAF6),  libraryAlpha(0xFFFBFAF6, 179),
                                  libraryAlpha(0xFFFBFAF6, 128), QColor::fromRgba(0xFF14130F),
                                  libraryAlpha(0xFFFBFAF6, 15),  QColor::fromRgba(0xFF0C1410)};
    return p;
}

const LibraryPalette& LibraryPalette::of(const QWidget* widget) {
    return tokens::tvThemeOf(widget).scheme.isDark() ? dark() : light();
}

QString localizedDisplayFamily(const AppLocalizations& t, const QString& key) {
    if (key == u"dentalFricatives" || key == u"voicedDentalFricatives")
        return t.errorsFamilyDentalFricatives();
    if (key == u"nearCloseVowels") return t.libraryCategoryRoundedVowels();
    if (key == u"frontVowels" || key == u"backVowels") return t.libraryCategoryVowels();
    if (key == u"labiodentals" || key == u"postalveolars") return t.libraryCategoryFricatives();
    if (key == u"liquids") return t.libraryCategoryLaterals();
    if (key == u"rhoticVowels") return t.libraryCategoryRhoticVowels();
    if (key == u"finalVoicing") return t.libraryCategoryFinalConsonants();
    // The families the phoneme inventory sorts every other sound into.
    if (key == u"tones") return t.libraryCategoryTones();
    if (key == u"diphthongs") return t.libraryCategoryDiphthongs();
    if (key == u"roundedVowels") return t.libraryCategoryRoundedVowels();
    if (key == u"vowels") return t.libraryCategoryVowels();
    if (key == u"affricates") return t.libraryCategoryAffricates();
    if (key == u"fricatives") return t.libraryCategoryFricatives();
    if (key == u"plosives") return t.libraryCategoryPlosives();
    if (key == u"nasals") return t.libraryCategoryNasals();
    if (key == u"trills") return t.libraryCategoryTrills();
    if (key == u"laterals") return t.libraryCategoryLaterals();
    if (key == u"approximants") return t.libraryCategoryApproximants();
    if (key == u"other") return t.errorsFamilyOther();
    return key;
}

LibraryChromeMetrics LibraryChromeMetrics::forWidths(double available, double window) {
    LibraryChromeMetrics m;
    m.wide = available >= 980;
    m.sidePadding = available >= 760 ? 40 : 24;
    m.topPadding = m.wide ? 24 : 12;
    m.bottomPadding = m.wide ? 16 : 8;
    m.titleSize = window >= 760 ? 32 : 28;
    return m;
}

LibraryChrome::LibraryChrome(Config config, QWidget* body, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), body_(body) {
    setObjectName(QStringLiteral("library-chrome"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(this);
    column_->setMaximumWidth(LibraryChromeMetrics::kMaxColumnWidth);
    outer->addWidget(column_);
    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    header_ = new QWidget(column_);
    header_->setObjectName(QStringLiteral("library-chrome-header"));
    headerColumn_ = new QVBoxLayout(header_);
    headerColumn_->setSpacing(0);
    headerRow_ = new QHBoxLayout;
    headerRow_->setSpacing(0);
    headerColumn_->addLayout(headerRow_);
    if (config_.onBack) {
        back_ = new QToolButton(header_);
        back_->setObjectName(QStringLiteral("library-chrome-back"));
        back_->setText(QStringLiteral("←"));
        back_->setMinimumSize(36, 36);
        back_->setAutoRaise(true);
        connect(back_, &QToolButton::clicked, this, [this] {
            if (config_.onBack) config_.onBack();
        });
    }
    auto* titleBlock = new QWidget(header_);
    auto* titleColumn = new QVBoxLayout(titleBlock);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(6);
    eyebrow_ =
        new QLabel(upperCaseKeepingIpa(config_.eyebrow, AppLocalizations::of(this).localeName()), titleBlock);
    eyebrow_->setObjectName(QStringLiteral("library-chrome-eyebrow"));
    // A long eyebrow (a sound's family and name) wraps in a narrow window rather than losing letters.
    eyebrow_->setWordWrap(true);
    eyebrow_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_ = new QLabel(titleBlock);
    title_->setObjectName(QStringLiteral("library-chrome-title"));
    title_->setWordWrap(true);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleColumn->addWidget(eyebrow_);
    titleColumn->addWidget(title_);
    titleBlock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (back_) {
        headerRow_->addWidget(back_, 0, Qt::AlignBottom);
        headerRow_->addSpacing(12);
    }
    headerRow_->addWidget(titleBlock, 1);
    if (!config_.actions.isEmpty()) {
        actionBox_ = new QWidget(header_);
        actionBox_->setObjectName(QStringLiteral("library-chrome-actions"));
        actionFlow_ = new FlowLayout(actionBox_, 8, 8, true);
        actionFlow_->setContentsMargins(0, 0, 0, 0);
        for (QWidget* action : config_.actions) {
            action->setParent(actionBox_);
            actionFlow_->addWidget(action);
        }
    }
    stack->addWidget(header_);
    if (body_) {
        body_->setParent(column_);
        stack->addWidget(body_, 1);
    }
    restyle();
    relayout();
}

int LibraryChrome::columnWidth() const {
    return std::min(width(), LibraryChromeMetrics::kMaxColumnWidth);
}

void LibraryChrome::setTitle(const QString& title) {
    config_.title = title;
    title_->setText(elidedTitle());
}

QString LibraryChrome::elidedTitle() const {
    // At most two lines at the width the title block gets, the rest cut with an ellipsis.
    int room = columnWidth() - 2 * metrics_.sidePadding - (back_ ? 48 : 0);
    if (actionBox_ && metrics_.wide) room -= actionBox_->sizeHint().width() + 12;
    const int w = std::max(1, room);
    QTextLayout layout(config_.title, title_->font());
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(w);
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed >= config_.title.size()) return config_.title;
    // Keep the first line whole and elide the rest into the second.
    QTextLayout first(config_.title, title_->font());
    first.beginLayout();
    QTextLine l1 = first.createLine();
    l1.setLineWidth(w);
    first.endLayout();
    const int cut = l1.textLength();
    const QFontMetrics fm(title_->font());
    return config_.title.left(cut).trimmed() + QLatin1Char('\n') +
           TvText::elidedAtWord(fm, config_.title.mid(cut).trimmed(), w);
}

void LibraryChrome::relayout() {
    const LibraryChromeMetrics m = LibraryChromeMetrics::forWidths(columnWidth(), window()->width());
    const bool first = !header_->property("laidOut").toBool();
    header_->setProperty("laidOut", true);
    headerColumn_->setContentsMargins(m.sidePadding, m.topPadding, m.sidePadding, m.bottomPadding);
    if (first || m.titleSize != metrics_.titleSize) {
        QFont f(QStringLiteral("Geist"));
        f.setPixelSize(m.titleSize);
        f.setWeight(QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -1);
        title_->setFont(f);
    }
    if (actionBox_ && (first || m.wide != metrics_.wide)) {
        headerRow_->removeWidget(actionBox_);
        headerColumn_->removeWidget(actionBox_);
        for (int i = headerColumn_->count() - 1; i >= 1; --i) delete headerColumn_->takeAt(i);
        if (m.wide) {
            headerRow_->addSpacing(12);
            headerRow_->addWidget(actionBox_, 0, Qt::AlignBottom | Qt::AlignRight);
            actionBox_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        } else {
            headerColumn_->addSpacing(8);
            headerColumn_->addWidget(actionBox_);
            actionBox_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        }
    }
    metrics_ = m;
    title_->setText(elidedTitle());
}

void LibraryChrome::restyle() {
    const LibraryPalette& p = LibraryPalette::of(this);
    eyebrow_->setStyleSheet(
        QStringLiteral("color:%1;font-family:Inter;font-size:12px;font-weight:600;letter-spacing:1.4px;")
            .arg(libraryCss(p.inkMuted)));
    title_->setStyleSheet(QStringLiteral("color:%1;").arg(libraryCss(p.ink)));
    if (back_) back_->setStyleSheet(QStringLiteral("color:%1;font-size:20px;").arg(libraryCss(p.ink)));
}

void LibraryChrome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void LibraryChrome::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void LibraryChrome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), LibraryPalette::of(this).background);
}

LibraryPanel::LibraryPanel(Config config, QWidget* child, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), child_(child) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(config_.padding);
    column->setSpacing(0);
    if (config_.header) column->addWidget(config_.header(this));
    column->addSpacing(qRound(config_.gap));
    if (child_) {
        child_->setParent(this);
        column->addWidget(child_);
    }
}

void LibraryPanel::paintEvent(QPaintEvent*) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), config_.borderRadius,
                        config_.borderRadius);
    p.fillPath(path, palette.surface);
    p.setPen(QPen(palette.line, 1));
    p.drawPath(path);
}

}  // namespace tarvello::app
