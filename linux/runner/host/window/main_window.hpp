#pragma once
// The main window: minimum size, saved or default frame, the host's plug-ins,
// and the content area the App library draws into.
#include "channels/binary_messenger.hpp"
#include "channels/plugin_registrar.hpp"

#include <QMainWindow>
#include <QSettings>

namespace tarvello::host {

class MainWindow final : public QMainWindow {
  public:
    static constexpr const char* mainWindowFrameAutosaveName = "TarvelloMainWindowFrame";
    static constexpr double defaultInitialFrameFraction = 0.94;
    static constexpr double defaultInitialFrameMargin = 32.0;
    static constexpr double defaultInitialFrameMinWidth = 1560.0;
    static constexpr double defaultInitialFrameMinHeight = 960.0;
    static constexpr int minimumWidth = 390;
    static constexpr int minimumHeight = 720;

    // Sets the window up and registers the host's plug-ins on the registry.
    MainWindow(QSettings& settings, channels::PluginRegistry& registry);

    QWidget* contentArea() const { return content_; }

    // Sizes and centres the window on its screen's available area.
    void applyDefaultInitialFrame();
    // The default frame on a visible area: per dimension
    // max(min, min(max(min, visible - margin), max(default minimum, visible * fraction))), centred.
    static QRectF defaultInitialFrame(const QRectF& visible, const QSizeF& minimum);

    // Loads the App library at the path and runs its entry with the messenger and
    // the content area. False (and an empty window) when it cannot.
    bool loadApp(const QString& libraryPath, channels::BinaryMessenger& appMessenger);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void saveFrame();

    QSettings& settings_;
    QWidget* content_;
};

}  // namespace tarvello::host
