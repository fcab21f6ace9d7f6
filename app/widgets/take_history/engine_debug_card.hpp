#pragma once

// The engine's debug data of one take as a small monospaced card headed "ENGINE DEBUG":
// preprocessing, recording quality, calibration and the phoneme margins most worth a look.

#include <QStringList>
#include <QWidget>
#include <nlohmann/json.hpp>

namespace tarvello::app {

// The card's lines below its heading; an empty string stands for the gap before the margins.
QStringList engineDebugLines(const nlohmann::json& debug);

class EngineDebugCard final : public QWidget {
  public:
    explicit EngineDebugCard(const nlohmann::json& debug, QWidget* parent = nullptr);
};

}  // namespace tarvello::app
