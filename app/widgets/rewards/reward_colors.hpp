#pragma once

// The fixed colours of the rewards views (the brand's accents, not roles of the scheme).

#include <QRgb>

namespace tarvello::app {

inline constexpr QRgb kRewardGreen = 0xFF0E8A5A;    // grants, reached rungs, protection
inline constexpr QRgb kRewardAmber = 0xFFA06400;    // spends and notices
inline constexpr QRgb kRewardMint = 0xFF16D488;     // equipped, sparkles, language badges
inline constexpr QRgb kRewardCrystal = 0xFF087B8C;  // the crystal icon
inline constexpr QRgb kRewardFlame = 0xFFEF476F;    // the streak

}  // namespace tarvello::app
