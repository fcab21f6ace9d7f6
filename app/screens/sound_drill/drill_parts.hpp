#pragma once

// Small pieces the drill's screens share: the take player and colours as style-sheet values.

#include "widgets/take_review/history_audio_player.hpp"

#include <QColor>
#include <QString>

#include <memory>

namespace tarvello::app::drill_parts {

inline std::shared_ptr<HistoryAudioPlayer> makeTakePlayer() {
    return std::shared_ptr<HistoryAudioPlayer>(new TapedeckHistoryPlayer(), [](HistoryAudioPlayer* p) {
        p->dispose();
        delete p;
    });
}

inline QString css(QRgb c) {
    return QColor::fromRgba(c).name();
}

inline QString cssAlpha(QRgb c, double alpha) {
    const QColor q = QColor::fromRgba(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha);
}

}  // namespace tarvello::app::drill_parts
