#include "screens/library/pitch_cards.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/tv_button.hpp"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>

#include <cmath>

namespace tarvello::app {

namespace {

constexpr QRgb kCardPaper = 0xFFFBFAF6;
constexpr QRgb kCardPinnedFill = 0xFF06150F;

QFont monoFont(int px, int weight = 500) {
    return pitchFont(QStringLiteral("JetBrains Mono"), px, weight);
}

QFont chipFont(PitchChipKind kind) {
    if (kind == PitchChipKind::folder) return monoFont(11, 800);
    if (kind == PitchChipKind::sound) return pitchFont(QStringLiteral("CharisSIL"), 13, 500);
    return pitchFont(QStringLiteral("Inter"), 12, 600);
}

QString attemptsWordsLine(const AppLocalizations& t, int attempts, int words, const QString& between) {
    return t.myPitchAttemptCount(attempts) + between + t.libraryRecommendedWordCount(words);
}

void styleIconButton(QToolButton* b, const QColor& ink, int px) {
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    QPalette colours = b->palette();
    colours.setColor(QPalette::ButtonText, ink);
    b->setPalette(colours);
    QFont glyph = b->font();
    glyph.setPixelSize(px);
    b->setFont(glyph);
}

}  // namespace

QFont pitchFont(const QString& family, int px, int weight) {
    // One font per face: a kept QFont keeps its resolved font engine, so painting does not
    // match the family again for every card.
    static QHash<QString, QFont> fonts;
    const QString key = QStringLiteral("%1/%2/%3").arg(family).arg(px).arg(weight);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        QFont f(family);
        f.setPixelSize(px);
        f.setWeight(static_cast<QFont::Weight>(weight));
        it = fonts.insert(key, f);
    }
    return *it;
}

PronunciationScoreThresholds pitchRingThresholds(const SettingsStore* settings) {
    if (!settings) return FeedbackDisplayProfile::forLanguage("en", FeedbackTolerance::balanced).thresholds;
    return FeedbackDisplayProfile::forLanguage(settings->l2Language.value().toStdString(),
                                               settings->feedbackTolerance.value())
        .thresholds;
}

QColor pitchRingColor(std::optional<int> score, const PronunciationScoreThresholds& thresholds) {
    if (!score) return QColor::fromRgba(0xFFD9D5C9);
    switch (phonemeVisualForScore(score, thresholds)) {
        case PhonemeVisual::good:
            return QColor::fromRgba(0xFF16D488);
        case PhonemeVisual::near:
            return QColor::fromRgba(0xFFF0B429);
        case PhonemeVisual::off:
            return QColor::fromRgba(0xFFFF5B5B);
        case PhonemeVisual::unscored:
            break;
    }
    return QColor::fromRgba(0xFFB5B1A8);
}

PitchScoreRing::PitchScoreRing(std::optional<int> score, bool dark, PronunciationScoreThresholds thresholds,
                               QWidget* parent)
    : QWidget(parent), score_(score), dark_(dark), thresholds_(thresholds) {
    setFixedSize(48, 48);
}

void PitchScoreRing::paintRing(QPainter& painter, const QRectF& box, std::optional<int> score, bool dark,
                               const PronunciationScoreThresholds& thresholds, const QColor& ink) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = box.adjusted(2, 2, -2, -2);
    // On the dark palette the light track would glare: it takes the dark card's.
    const bool darkTrack = dark || ink.rgba() == kCardPaper;
    QColor track = darkTrack ? QColor::fromRgba(kCardPaper) : QColor::fromRgba(0xFFEBE8DF);
    if (darkTrack) track.setAlpha(51);
    painter.setPen(QPen(track, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    const double value = score ? std::clamp(*score, 0, 100) / 100.0 : 0.0;
    if (value > 0) {
        painter.setPen(QPen(pitchRingColor(score, thresholds), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(value * 360 * 16)));
    }
    painter.setFont(pitchFont(QStringLiteral("Inter"), 14, 900));
    painter.setPen(dark ? QColor::fromRgba(kCardPaper) : ink);
    painter.drawText(box, Qt::AlignCenter, score ? QString::number(*score) : QStringLiteral("-"));
    painter.restore();
}

void PitchScoreRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRing(painter, QRectF(rect()), score_, dark_, thresholds_, LibraryPalette::of(this).ink);
}

QString PitchChip::chipText(PitchChipKind kind, const QString& value) {
    switch (kind) {
        case PitchChipKind::folder:
            return value.isEmpty() ? QStringLiteral("Pitch") : value;
        case PitchChipKind::tag:
        case PitchChipKind::lightTag:
            return QStringLiteral("#") + value;
        case PitchChipKind::sound:
            return QStringLiteral("/") + value + QStringLiteral("/");
    }
    return value;
}

QSize PitchChip::chipSize(PitchChipKind kind, const QString& text) {
    const QFontMetrics m(chipFont(kind));
    return {m.horizontalAdvance(text) + 20, 24};
}

void PitchChip::paintChip(QPainter& painter, const QRectF& box, PitchChipKind kind, const QString& text,
                          const QString& value, bool onDark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill, ink, border = Qt::transparent;
    double radius = box.height() / 2;
    switch (kind) {
        case PitchChipKind::folder:
            fill = QColor::fromRgba(0xFFFFF1C9);
            ink = QColor::fromRgba(0xFF6B4E00);
            break;
        case PitchChipKind::tag:
            fill = QColor::fromRgba(onDark ? 0x1FFBFAF6 : 0xFFEFF3EC);
            ink = QColor::fromRgba(onDark ? 0xFFE4E1D8 : 0xFF3F4A40);
            break;
        case PitchChipKind::lightTag:
            fill = QColor::fromRgba(0x29FBFAF6);
            ink = QColor::fromRgba(kCardPaper);
            break;
        case PitchChipKind::sound:
            fill = QColor::fromRgba(value == u"b" ? 0xFFFFDAD5 : 0xFFFFEEC2);
            ink = QColor::fromRgba(0xFF14130F);
            border = QColor::fromRgba(0xFFE9C971);
            radius = 6;
            break;
    }
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, fill);
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }
    painter.setFont(chipFont(kind));
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

PitchChip::PitchChip(PitchChipKind kind, const QString& value, QWidget* parent)
    : QWidget(parent), kind_(kind), value_(value), text_(chipText(kind, value)) {
    setAccessibleName(text_);
    setFixedSize(sizeHint());
}

QSize PitchChip::sizeHint() const {
    return chipSize(kind_, text_);
}

void PitchChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChip(painter, QRectF(rect()), kind_, text_, value_, LibraryPalette::of(this).isDark());
}

QString pitchMimeType() {
    return QStringLiteral("application/x-tarvello-pitch");
}

QMimeData* pitchMimeData(const PastedPassage& pitch) {
    auto* mime = new QMimeData;
    mime->setData(pitchMimeType(), pitch.id.toUtf8());
    return mime;
}

std::optional<QString> pitchIdFromMime(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(pitchMimeType())) return std::nullopt;
    return QString::fromUtf8(mime->data(pitchMimeType()));
}

int drawElidedLines(QPainter& painter, const QRect& box, const QString& text, int lines) {
    const QFontMetrics m(painter.font());
    QTextLayout layout(text, painter.font());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    // Each shown line: drawn from this layout (its index), or its text drawn anew.
    QList<std::pair<int, QString>> shown;
    while (shown.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        const QString piece = text.mid(line.textStart(), line.textLength());
        const bool last = shown.size() == lines - 1 && line.textStart() + line.textLength() < text.size();
        if (last)
            shown.append({-1, TvText::elidedAtWord(m, text.mid(line.textStart()).simplified(), box.width())});
        else if (piece.isEmpty() || piece.front().isSpace())
            shown.append({-1, piece.trimmed()});
        else
            shown.append({line.lineNumber(), QString()});
    }
    layout.endLayout();
    int y = box.top();
    for (const auto& [index, piece] : shown) {
        if (index >= 0) {
            // The line as laid out, not shaped again: placed as a one-line text centred in the
            // box's height is (its trailing space is not drawn).
            QTextLine line = layout.lineAt(index);
            line.setPosition(QPointF(box.left(), y + (m.height() - line.height()) / 2));
            line.draw(&painter, QPointF());
        } else {
            painter.drawText(QRect(box.left(), y, box.width(), m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             piece);
        }
        y += m.lineSpacing();
    }
    return y - box.top();
}

void paintPitchFilterIcon(QPainter& painter, PitchFilterIcon icon, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QRectF b = box.adjusted(2, 2, -2, -2);
    switch (icon) {
        case PitchFilterIcon::books:
            for (int i = 0; i < 3; ++i)
                painter.drawRoundedRect(QRectF(b.left() + i * b.width() / 3 + 0.5, b.top() + (i == 2 ? 2 : 0),
                                               b.width() / 3 - 2, b.height() - (i == 2 ? 2 : 0)),
                                        1, 1);
            break;
        case PitchFilterIcon::star: {
            QPolygonF star;
            const QPointF c = b.center();
            const double r = b.width() / 2, inner = r * 0.45;
            for (int i = 0; i < 10; ++i) {
                const double a = -M_PI / 2 + i * M_PI / 5;
                const double rr = i % 2 ? inner : r;
                star << QPointF(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
            }
            painter.drawPolygon(star);
            break;
        }
        case PitchFilterIcon::history:
            painter.drawEllipse(b);
            painter.drawLine(b.center(), QPointF(b.center().x(), b.top() + b.height() * 0.25));
            painter.drawLine(b.center(), QPointF(b.right() - b.width() * 0.25, b.center().y()));
            break;
        case PitchFilterIcon::folder: {
            QPainterPath path;
            path.moveTo(b.left(), b.bottom());
            path.lineTo(b.left(), b.top() + 1);
            path.lineTo(b.left() + b.width() * 0.4, b.top() + 1);
            path.lineTo(b.left() + b.width() * 0.5, b.top() + b.height() * 0.22);
            path.lineTo(b.right(), b.top() + b.height() * 0.22);
            path.lineTo(b.right(), b.bottom());
            path.closeSubpath();
            painter.drawPath(path);
            break;
        }
        case PitchFilterIcon::archive:
            painter.drawRect(QRectF(b.left(), b.top(), b.width(), b.height() * 0.3));
            painter.drawRect(
                QRectF(b.left() + 1.5, b.top() + b.height() * 0.3, b.width() - 3, b.height() * 0.7));
            painter.drawLine(QPointF(b.center().x() - 2.5, b.top() + b.height() * 0.55),
                             QPointF(b.center().x() + 2.5, b.top() + b.height() * 0.55));
            break;
    }
    painter.restore();
}

PitchCard::PitchCard(const PastedPassage& pitch, const QList<Capture>& takes,
                     PronunciationScoreThresholds thresholds, PitchCardActions actions, QWidget* parent)
    : QWidget(parent),
      pitch_(pitch),
      attempts_(static_cast<int>(takes.size())),
      best_(bestScore(takes)),
      tags_(pitch.tags.mid(0, 3)),
      sounds_(topSounds(pitch).mid(0, 3)),
      preview_(pitchPreview(pitch)),
      words_(pitchWordCount(pitch)),
      thresholds_(thresholds),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("my-pitch-card-") + pitch.id);
    setAccessibleName(pitch.title);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    const LibraryPalette& p = LibraryPalette::of(parent);
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    pin_ = new QToolButton(this);
    pin_->setObjectName(QStringLiteral("my-pitch-pin-") + pitch.id);
    pin_->setText(pitch.pinned ? QStringLiteral("★") : QStringLiteral("☆"));
    pin_->setToolTip(pitch.pinned ? t.myPitchUnpin() : t.myPitchPin());
    pin_->setAccessibleName(pin_->toolTip());
    styleIconButton(pin_, pitch.pinned ? QColor::fromRgba(0xFF16D488) : p.inkMuted, 18);
    connect(pin_, &QToolButton::clicked, this, [this] {
        if (actions_.togglePin) actions_.togglePin();
    });
    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("my-pitch-menu-") + pitch.id);
    menuButton_->setText(QStringLiteral("⋯"));
    styleIconButton(menuButton_, p.inkSoft, 18);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
    menu_ = new QMenu(menuButton_);
    menu_->setObjectName(QStringLiteral("my-pitch-menu-list-") + pitch.id);
    QAction* move = menu_->addAction(t.myPitchMoveToFolder());
    move->setObjectName(QStringLiteral("moveToFolder"));
    connect(move, &QAction::triggered, this, [this] {
        if (actions_.move) actions_.move();
    });
    QAction* archive = menu_->addAction(pitch.archived ? t.myPitchRestore() : t.myPitchArchiveAction());
    archive->setObjectName(QStringLiteral("archive"));
    connect(archive, &QAction::triggered, this, [this] {
        if (actions_.archive) actions_.archive();
    });
    menuButton_->setMenu(menu_);
    practice_ = new TvButton({.onPressed =
                                  [this] {
                                      if (actions_.practise) actions_.practise();
                                  },
                              .label = t.commonPractice(),
                              .kind = TvButtonKind::outline,
                              .size = TvButtonSize::sm,
                              .prefixIcon = TvIcon::mic,
                              .key = QStringLiteral("my-pitch-practice-") + pitch.id},
                             this);
}

void PitchCard::resizeEvent(QResizeEvent*) {
    menuButton_->setGeometry(width() - 44, 10, 32, 32);
    pin_->setGeometry(width() - 78, 10, 32, 32);
    const QSize hint = practice_->sizeHint();
    practice_->setGeometry(width() - 16 - hint.width(), height() - 16 - hint.height(), hint.width(),
                           hint.height());
}

void paintPitchSurface(QPainter& painter, const QRect& area, const QColor& fill, const QColor& border) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, fill);
    if (border.alpha() == 0) return;
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

void PitchCard::paintEvent(QPaintEvent*) {
    const LibraryPalette& p = LibraryPalette::of(this);
    QPainter painter(this);
    paintPitchSurface(painter, rect(), p.surface, p.line);
    const int w = width() - 32;
    // Top row: the folder pill.
    const QString folder = PitchChip::chipText(PitchChipKind::folder, pitch_.folder.value_or(QString()));
    const QSize pill = PitchChip::chipSize(PitchChipKind::folder, folder);
    const int pillWidth = std::min(pill.width(), w - 80);
    PitchChip::paintChip(
        painter, QRectF(16, 14, pillWidth, pill.height()), PitchChipKind::folder,
        pillWidth < pill.width()
            ? TvText::elidedAtWord(QFontMetrics(chipFont(PitchChipKind::folder)), folder, pillWidth - 16)
            : folder,
        folder);
    // Title, at most two lines, and the preview under it.
    painter.setFont(pitchFont(QStringLiteral("Inter"), 19, 800));
    painter.setPen(p.ink);
    int y = 50;
    y += drawElidedLines(painter, QRect(16, y, w, 60), pitch_.title, 2) + 6;
    painter.setFont(pitchFont(QStringLiteral("Inter"), 14, 400));
    painter.setPen(p.inkSoft);
    y += drawElidedLines(painter, QRect(16, y, w, 44), preview_, 2) + 10;
    // Chips: three tags, then three sounds, wrapped.
    int x = 16;
    int rowY = y;
    const int chipsBottom = height() - 80;
    const auto place = [&](PitchChipKind kind, const QString& value) {
        const QString text = PitchChip::chipText(kind, value);
        const QSize size = PitchChip::chipSize(kind, text);
        if (x > 16 && x + size.width() > 16 + w) {
            x = 16;
            rowY += size.height() + 6;
        }
        if (rowY + size.height() > chipsBottom) return;
        PitchChip::paintChip(painter, QRectF(x, rowY, std::min(size.width(), w), size.height()), kind, text,
                             value, p.isDark());
        x += size.width() + 6;
    };
    for (const QString& tag : tags_) place(PitchChipKind::tag, tag);
    for (const QString& sound : sounds_) place(PitchChipKind::sound, sound);
    // Bottom row: the ring, attempts and words.
    const int bottom = height() - 16 - 48;
    PitchScoreRing::paintRing(painter, QRectF(16, bottom, 48, 48), best_, false, thresholds_, p.ink);
    painter.setFont(monoFont(12));
    painter.setPen(p.inkSoft);
    painter.drawText(QRect(76, bottom, w - 76 - practice_->width(), 48), Qt::AlignLeft | Qt::AlignVCenter,
                     attemptsWordsLine(AppLocalizations::of(this), attempts_, words_, QStringLiteral("\n")));
}

void PitchCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressAt_ = event->position().toPoint();
}

void PitchCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    pressed_ = false;
    startDrag();
}

void PitchCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tap && actions_.open) actions_.open();
}

void PitchCard::startDrag() {
    // The copy under the pointer: the card at 320 by 180, 92 % opaque, held where it was grabbed.
    const QPixmap shot = grab().scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap ghost(shot.size());
    ghost.fill(Qt::transparent);
    {
        QPainter painter(&ghost);
        painter.setOpacity(0.92);
        painter.drawPixmap(0, 0, shot);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(pitchMimeData(pitch_));
    drag->setPixmap(ghost);
    drag->setHotSpot(
        QPoint(pressAt_.x() * 320 / std::max(1, width()), pressAt_.y() * 180 / std::max(1, height())));
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.42);
    setGraphicsEffect(fade);
    dragging_ = true;
    QPointer<PitchCard> self(this);
    drag->exec(Qt::MoveAction);
    if (!self) return;
    dragging_ = false;
    setGraphicsEffect(nullptr);
}

PinnedPitchCard::PinnedPitchCard(const PastedPassage& pitch, const QList<Capture>& takes,
                                 PronunciationScoreThresholds thresholds, PitchCardActions actions,
                                 QWidget* parent)
    : QWidget(parent),
      pitch_(pitch),
      attempts_(static_cast<int>(takes.size())),
      words_(pitchWordCount(pitch)),
      best_(bestScore(takes)),
      thresholds_(thresholds),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("my-pitch-pinned-") + pitch.id);
    setAccessibleName(pitch.title);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    practice_ = new TvButton({.onPressed =
                                  [this] {
                                      if (actions_.practise) actions_.practise();
                                  },
                              .label = t.commonPractice(),
                              .kind = TvButtonKind::primary,
                              .size = TvButtonSize::sm,
                              .prefixIcon = TvIcon::mic,
                              .key = QStringLiteral("my-pitch-pinned-practice-") + pitch.id},
                             this);
    const QSize hint = practice_->sizeHint();
    practice_->setGeometry(kWidth - 16 - hint.width(), (kHeight - hint.height()) / 2, hint.width(),
                           hint.height());
}

void PinnedPitchCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // On the dark palette the card's fill is close to the page: a hairline keeps its edge.
    const LibraryPalette& p = LibraryPalette::of(this);
    paintPitchSurface(painter, rect(), QColor::fromRgba(kCardPinnedFill),
                      p.isDark() ? p.line : QColor(Qt::transparent));
    PitchScoreRing::paintRing(painter, QRectF(16, (kHeight - 48) / 2.0, 48, 48), best_, true, thresholds_,
                              QColor::fromRgba(kCardPaper));
    const int left = 80;
    const int right = practice_->x() - 12;
    int x = left;
    const auto pill = [&](PitchChipKind kind, const QString& value) {
        const QString text = PitchChip::chipText(kind, value);
        const QSize size = PitchChip::chipSize(kind, text);
        if (x + size.width() > right) return;
        PitchChip::paintChip(painter, QRectF(x, 14, size.width(), 22), kind, text, value);
        x += size.width() + 6;
    };
    pill(PitchChipKind::folder, pitch_.folder.value_or(QString()));
    for (const QString& tag : pitch_.tags.mid(0, 2)) pill(PitchChipKind::lightTag, tag);
    QFont title = pitchFont(QStringLiteral("Inter"), 16, 800);
    painter.setFont(title);
    painter.setPen(QColor::fromRgba(kCardPaper));
    painter.drawText(QRect(left, 42, right - left, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     TvText::elidedAtWord(QFontMetrics(title), pitch_.title, right - left));
    QColor soft = QColor::fromRgba(kCardPaper);
    soft.setAlpha(170);
    painter.setPen(soft);
    painter.setFont(monoFont(11));
    painter.drawText(QRect(left, 70, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     attemptsWordsLine(AppLocalizations::of(this), attempts_, words_, QStringLiteral(" · ")));
}

void PinnedPitchCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && actions_.open)
        actions_.open();
}

}  // namespace tarvello::app
