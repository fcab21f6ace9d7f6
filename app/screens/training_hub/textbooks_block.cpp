#include "screens/training_hub/textbooks_block.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "l10n/localization.hpp"
#include "screens/training_hub/hub_look.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/tv_icons.hpp"

namespace tarvello::app {
namespace {

QColor mixed(QRgb base, QRgb toward, double share) {
    const QColor a = QColor::fromRgba(base), b = QColor::fromRgba(toward);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * share,
                            a.greenF() + (b.greenF() - a.greenF()) * share,
                            a.blueF() + (b.blueF() - a.blueF()) * share, a.alphaF());
}

QColor withAlpha(QRgb c, double alpha) {
    QColor out = QColor::fromRgba(c);
    out.setAlphaF(alpha);
    return out;
}

// Draws `text` in at most `lines` lines of `rect`, the last cut with an ellipsis; answers the height used.
int drawWrapped(QPainter& p, const QRect& rect, const QString& text, int lines) {
    const QFontMetrics m(p.font());
    QStringList out;
    QString rest = text;
    while (!rest.isEmpty() && out.size() < lines) {
        if (out.size() == lines - 1 || m.horizontalAdvance(rest) <= rect.width()) {
            out.append(TvText::elidedAtWord(m, rest, rect.width()));
            break;
        }
        int cut = rest.size();
        while (cut > 0 && m.horizontalAdvance(rest.left(cut)) > rect.width())
            cut = rest.lastIndexOf(' ', cut - 1);
        if (cut <= 0) cut = std::max<int>(1, m.elidedText(rest, Qt::ElideNone, rect.width()).size());
        out.append(rest.left(cut));
        rest = rest.mid(cut).trimmed();
    }
    for (int i = 0; i < out.size(); ++i)
        p.drawText(QRect(rect.left(), rect.top() + i * m.lineSpacing(), rect.width(), m.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter, out[i]);
    return static_cast<int>(out.size()) * m.lineSpacing();
}

}  // namespace

TextbookCard::TextbookCard(Config config, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("textbook-card-") + config_.textbook.id);
    if (config_.onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { config_.onTap(); });
    } else {
        setEnabled(false);
    }
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LocalizedTextbook t = localizedTextbook(texts, config_.textbook);
    const QString action = !config_.footerLabel.isEmpty() ? config_.footerLabel
                           : config_.textbook.opensFinder ? texts.bookActionFindTexts()
                           : config_.textbook.opensGenerator
                               ? texts.bookActionGenerate()
                               : texts.bookLessonCount(config_.textbook.lessonCount);
    const QString level =
        t.levelLabel.isEmpty() ? QString() : QStringLiteral(", ") + texts.bookLevelLabel(t.levelLabel);
    setAccessibleName(t.title + QStringLiteral(". ") + subtitleLine() + QStringLiteral(". ") + action +
                      level + QStringLiteral("."));
    setCardWidth(kBookCardWidth);
}

void TextbookCard::setCardWidth(int width) {
    const int w = std::min(width, kBookCardWidth);
    setFixedSize(w, static_cast<int>(std::lround(w * double(kBookCardHeight) / kBookCardWidth)));
}

QString TextbookCard::subtitleLine() const {
    return bookSubtitleLine(config_.prefix,
                            localizedTextbook(AppLocalizations::of(this), config_.textbook).subtitle);
}

QString TextbookCard::footerText() const {
    return !config_.footerLabel.isEmpty() ? config_.footerLabel
                                          : bookFooterLabel(AppLocalizations::of(this), config_.textbook);
}

void TextbookCard::paintEvent(QPaintEvent*) {
    const Textbook& book = config_.textbook;
    const TextbookColors colors = textbookColors(book.accent);
    const LocalizedTextbook t = localizedTextbook(AppLocalizations::of(this), book);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Drawn at its natural size and scaled as a whole.
    p.scale(width() / double(kBookCardWidth), height() / double(kBookCardHeight));
    const QRectF cover(0, 0, kBookCardWidth, kBookCardHeight);
    QPainterPath shape;
    const double l = 5, r = 16;
    shape.moveTo(l, 0);
    shape.lineTo(cover.right() - r, 0);
    shape.quadTo(cover.right(), 0, cover.right(), r);
    shape.lineTo(cover.right(), cover.bottom() - r);
    shape.quadTo(cover.right(), cover.bottom(), cover.right() - r, cover.bottom());
    shape.lineTo(l, cover.bottom());
    shape.quadTo(0, cover.bottom(), 0, cover.bottom() - l);
    shape.lineTo(0, l);
    shape.quadTo(0, 0, l, 0);
    QLinearGradient fill(cover.topLeft(), cover.topRight());
    fill.setColorAt(0, mixed(colors.base, 0xFF000000, 0.30));
    fill.setColorAt(0.07, mixed(colors.base, 0xFF000000, 0.08));
    fill.setColorAt(0.55, QColor::fromRgba(colors.base));
    fill.setColorAt(1, mixed(colors.base, 0xFFFFFFFF, 0.10));
    p.fillPath(shape, fill);
    QColor spine = mixed(colors.base, 0xFFFFFFFF, 0.40);
    spine.setAlphaF(0.35);
    p.setPen(QPen(spine, 1.5));
    p.drawLine(QPointF(16, 12), QPointF(16, cover.bottom() - 12));

    const int left = 28, inner = kBookCardWidth - left - 16;
    if (book.opensGenerator || book.opensFinder || book.isCatalog) {
        const TvIcon icon = book.opensGenerator ? TvIcon::autoAwesome
                            : book.opensFinder  ? TvIcon::search
                                                : TvIcon::menuBook;
        paintIcon(p, icon, QRectF(left, 18, 56, 56), withAlpha(colors.ink, 0.38));
    } else {
        const ColoredTextStyle style = textbookChipTextStyle(QColor::fromRgba(colors.ink));
        QFont chip(style.style.family);
        chip.setPixelSize(static_cast<int>(style.style.size));
        chip.setWeight(static_cast<QFont::Weight>(style.style.weight));
        p.setFont(chip);
        int x = left;
        if (book.icon) {
            QPainterPath box;
            box.addRoundedRect(QRectF(x, 18, 36, 36), 8, 8);
            p.fillPath(box, QColor::fromRgba(colors.chip));
            paintIcon(p, *book.icon, QRectF(x + 7, 25, 22, 22), style.color);
        }
        for (const QString& s : book.sounds) {
            QPainterPath box;
            box.addRoundedRect(QRectF(x, 18, 36, 36), 8, 8);
            p.fillPath(box, QColor::fromRgba(colors.chip));
            p.setPen(style.color);
            p.drawText(QRectF(x, 18, 36, 36), Qt::AlignCenter, s);
            x += 44;
        }
    }
    QFont footerFont(QStringLiteral("JetBrains Mono"));
    footerFont.setPixelSize(11);
    QFont subtitleFont(QStringLiteral("Inter"));
    subtitleFont.setPixelSize(13);
    QFont titleFont(QStringLiteral("Inter"));
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::ExtraBold);
    // Footer at the bottom, subtitle and title stacked above it.
    const int footerTop = kBookCardHeight - 18 - QFontMetrics(footerFont).height();
    p.setFont(footerFont);
    p.setPen(QColor::fromRgba(colors.ink));
    p.drawText(QRect(left, footerTop, inner, QFontMetrics(footerFont).height()),
               Qt::AlignLeft | Qt::AlignVCenter, footerText());
    if (!t.levelLabel.isEmpty())
        p.drawText(QRect(left, footerTop, inner, QFontMetrics(footerFont).height()),
                   Qt::AlignRight | Qt::AlignVCenter, t.levelLabel);
    const QFontMetrics sm(subtitleFont), tm(titleFont);
    const QString sub = subtitleLine();
    const int subLines = sm.horizontalAdvance(sub) > inner ? 2 : 1;
    const int subTop = footerTop - 12 - subLines * sm.lineSpacing();
    p.setFont(subtitleFont);
    p.setPen(withAlpha(colors.ink, 0.85));
    drawWrapped(p, QRect(left, subTop, inner, subLines * sm.lineSpacing()), sub, 2);
    const int titleLines = tm.horizontalAdvance(t.title) > inner ? 2 : 1;
    p.setFont(titleFont);
    p.setPen(QColor::fromRgba(colors.ink));
    drawWrapped(p,
                QRect(left, subTop - 6 - titleLines * tm.lineSpacing(), inner, titleLines * tm.lineSpacing()),
                t.title, 2);
}

TextbooksBlock::TextbooksBlock(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("textbooks-block"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const LibraryPalette& palette = LibraryPalette::of(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* title = new QLabel(texts.libraryTextbooksTitle(), this);
    title->setFont(hubHeadingFont(parent));
    tintLabel(title, palette.ink);
    layout->addWidget(title);
    const QList<Textbook> adaptive = adaptiveBooks(config_.textbooks, config_.generationOffered);
    if (!adaptive.isEmpty())
        addRow(QStringLiteral("textbooks-row-adaptive"), texts.libraryAdaptivePractice(), adaptive);
    QList<Textbook> curated = curatedBooks(config_.textbooks);
    if (!curated.isEmpty()) {
        curated.prepend(catalogTextbook());
        addRow(QStringLiteral("textbooks-row-curated"), texts.libraryCuratedTexts(), curated);
    }
    relayoutRows();
}

QScrollArea* TextbooksBlock::addRow(const QString& name, const QString& label, const QList<Textbook>& books) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* caption = new QLabel(label, this);
    tintLabel(caption, palette.inkSoft);
    QFont captionFont = caption->font();
    captionFont.setWeight(QFont::DemiBold);
    caption->setFont(captionFont);
    layout()->addWidget(caption);
    auto* area = new QScrollArea(this);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With one book nothing scrolls: no bar; with more the bar always shows.
    area->setHorizontalScrollBarPolicy(books.size() > 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Only the bar is styled: a sheet on the area would restyle every card under it.
    area->horizontalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:horizontal { height: 6px; background: %1; border-radius: 3px; }"
            "QScrollBar::handle:horizontal { background: %2; border-radius: 3px; min-width: 24px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }")
            .arg(libraryCss(palette.track), libraryCss(palette.inkMuted)));
    auto* strip = new QWidget(area);
    strip->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(16);
    for (const Textbook& book : books) {
        std::function<void()> tap;
        if (book.isCatalog)
            tap = [this] {
                if (config_.onOpenCatalog) config_.onOpenCatalog();
            };
        else
            tap = [this, book] {
                if (config_.onOpen) config_.onOpen(book);
            };
        row->addWidget(new TextbookCard({.textbook = book,
                                         .onTap = tap,
                                         .footerLabel = book.isCatalog ? texts.bookActionOpen() : QString()},
                                        strip));
    }
    area->setWidget(strip);
    area->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    layout()->addWidget(area);
    rows_.append(area);
    return area;
}

QScrollArea* TextbooksBlock::row(const QString& name) const {
    for (QScrollArea* a : rows_)
        if (a->objectName() == name) return a;
    return nullptr;
}

QList<TextbookCard*> TextbooksBlock::cards(const QString& rowName) const {
    QList<TextbookCard*> out;
    if (QScrollArea* a = row(rowName))
        for (QObject* o : a->widget()->children())
            if (auto* c = dynamic_cast<TextbookCard*>(o)) out.append(c);
    return out;
}

void TextbooksBlock::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayoutRows();
}

void TextbooksBlock::relayoutRows() {
    const int available = width();
    const int cardWidth = bookCardWidthFor(available);
    const int rowHeight = bookRowHeightFor(available);
    for (QScrollArea* area : rows_) {
        for (TextbookCard* c : cards(area->objectName())) c->setCardWidth(cardWidth);
        area->widget()->adjustSize();
        area->setFixedHeight(rowHeight + 14);
    }
}

ProgramPathSchematic::ProgramPathSchematic(int done, int total, QWidget* parent)
    : QWidget(parent), done_(done), total_(total) {
    setObjectName(QStringLiteral("program-path-schematic"));
    setMinimumHeight(150);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int ProgramPathSchematic::percent() const {
    const double share = total_ > 0 ? std::clamp(double(done_) / total_, 0.0, 1.0) : 0.0;
    return static_cast<int>(std::lround(share * 100));
}

void ProgramPathSchematic::paintEvent(QPaintEvent*) {
    const LibraryPalette& palette = LibraryPalette::of(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(panel, palette.surface);
    p.setPen(QPen(palette.line, 1));
    p.drawPath(panel);
    QFont eyebrow(QStringLiteral("Inter"));
    eyebrow.setPixelSize(11);
    eyebrow.setBold(true);
    eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    p.setFont(eyebrow);
    p.setPen(QColor::fromRgba(0xFF0E8A5A));
    const QString eb = texts.programEyebrow();
    p.drawText(QPoint(20, 32), eb);
    QFont tag(QStringLiteral("JetBrains Mono"));
    tag.setPixelSize(9);
    const int tagX = 20 + QFontMetrics(eyebrow).horizontalAdvance(eb) + 12;
    const QString tagText = texts.programSchematicTag();
    const QRect tagBox(tagX, 20, QFontMetrics(tag).horizontalAdvance(tagText) + 12, 16);
    p.setPen(QPen(palette.line, 1));
    p.drawRoundedRect(tagBox, 4, 4);
    p.setFont(tag);
    p.setPen(palette.inkMuted);
    p.drawText(tagBox, Qt::AlignCenter, tagText);
    // The ring.
    const QRectF ring(22, 54, 40, 40);
    p.setPen(QPen(palette.line, 4));
    p.drawEllipse(ring);
    p.setPen(QPen(QColor::fromRgba(0xFF16D488), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -static_cast<int>(360 * 16 * percent() / 100.0));
    QFont small(QStringLiteral("Inter"));
    small.setPixelSize(12);
    small.setBold(true);
    p.setFont(small);
    p.setPen(palette.ink);
    p.drawText(ring, Qt::AlignCenter, QString::number(percent()));
    // The step dots, the count and the note.
    const int x = 80;
    for (int i = 0; i < total_; ++i) {
        const QRectF dot(x + i * 20, 56, 12, 12);
        p.setPen(QPen(i < done_ ? QColor::fromRgba(0xFF16D488) : palette.line, 1.5));
        p.setBrush(i < done_ ? QColor::fromRgba(0xFF16D488) : Qt::transparent);
        p.drawEllipse(dot);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(palette.ink);
    p.drawText(QRect(x, 74, width() - x - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
               texts.programLessonsProgress());
    QFont body(QStringLiteral("Inter"));
    body.setPixelSize(13);
    p.setFont(body);
    p.setPen(palette.inkSoft);
    p.drawText(QRect(x, 96, width() - x - 20, height() - 104),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, texts.programDescription());
}

}  // namespace tarvello::app
