#include "widgets/together/social_avatar.hpp"

#include "widgets/tv_text.hpp"

#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvello::app {

QColor socialAvatarColor(const QString& key) {
    static const QHash<QString, QRgb> table{
        {"indigo", 0xFF5B5BD6}, {"teal", 0xFF0E9888}, {"amber", 0xFFB2740B}, {"rose", 0xFFC33D6B},
        {"violet", 0xFF8A4FD8}, {"lime", 0xFF5E8B12}, {"sky", 0xFF0B7FBF},   {"slate", 0xFF5A6472},
    };
    return QColor::fromRgba(table.value(key, 0xFF5B5BD6));
}

SocialAvatar::SocialAvatar(SocialPerson person, int diameter, QWidget* parent)
    : QWidget(parent), person_(std::move(person)), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    setAccessibleName(glyph());
}

QString SocialAvatar::glyph() const {
    if (person_.avatarEmoji && !person_.avatarEmoji->isEmpty()) return *person_.avatarEmoji;
    return person_.initial();
}

void SocialAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = socialAvatarColor(person_.avatarColor);
    QColor fill = color;
    fill.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0, 0, diameter_, diameter_));
    QFont font = tokens::TvTextStyle{tokens::kFamilyInter, 0.44 * diameter_, 700}.font();
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect(), Qt::AlignCenter, glyph());
}

SocialIdentityLine::SocialIdentityLine(const SocialPerson& person, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString handle = person.handle.value_or(QString());
    name_ = new TvText({.text = person.displayName.isEmpty() ? handle : person.displayName,
                        .style = {tokens::kFamilyInter, 16, 600},
                        .elide = true},
                       this);
    column->addWidget(name_);
    if (!handle.isEmpty()) {
        handle_ = new TvText({.text = QStringLiteral("@") + handle,
                              .style = {tokens::kFamilyInter, 13, 400},
                              .color = onSurfaceVariant(),
                              .elide = true},
                             this);
        column->addWidget(handle_);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

}  // namespace tarvello::app
