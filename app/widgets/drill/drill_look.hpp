#pragma once

// The few colours and helpers the drill cards share: the meaning colours, a colour at an
// opacity and the sentence split into words.

#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "tv_viz/atoms/score_chip.hpp"
#include "tv_viz/viz/waveform_source.hpp"

namespace tarvello::app::drill_look {

inline const QColor kGood = QColor::fromRgba(0xFF16D488);
inline const QColor kGoodDark = QColor::fromRgba(0xFF0E8A5A);
inline const QColor kNear = QColor::fromRgba(0xFFF0B429);
inline const QColor kOff = QColor::fromRgba(0xFFFF5B5B);
inline const QColor kMuted = QColor::fromRgba(0xFFB5B1A8);
inline const QColor kOffWhite = QColor::fromRgba(0xFFFBFAF6);
inline const QColor kLivePanel = QColor::fromRgba(0xFF14130F);

inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// The text split on runs of white space, empty pieces dropped.
inline QStringList whitespaceWords(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// The phoneme tile of a segment kind.
inline viz::PhonemeKind tileKind(viz::PhoSegKind kind) {
    switch (kind) {
        case viz::PhoSegKind::ok:
            return viz::PhonemeKind::ok;
        case viz::PhoSegKind::near:
            return viz::PhonemeKind::near;
        case viz::PhoSegKind::off:
            return viz::PhonemeKind::off;
        case viz::PhoSegKind::muted:
            break;
    }
    return viz::PhonemeKind::muted;
}

}  // namespace tarvello::app::drill_look
