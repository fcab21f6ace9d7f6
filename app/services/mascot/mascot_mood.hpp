#pragma once
// The mascot's moods: a service picks one for a moment of practice, the mascot widget draws it.

#include <array>

namespace tarvello::app {

// The order is the index of the mascot's motion, arm and brow tables.
enum class MascotMood { idle, happy, cheer, proud, curious, determined, worried, sleepy, sad, gentle };
inline constexpr std::array<MascotMood, 10> kMascotMoods{
    MascotMood::idle,       MascotMood::happy,   MascotMood::cheer,  MascotMood::proud, MascotMood::curious,
    MascotMood::determined, MascotMood::worried, MascotMood::sleepy, MascotMood::sad,   MascotMood::gentle};

}  // namespace tarvello::app
