#pragma once
// One practice text as a card: its title, an optional summary, where it comes from, its level,
// how long it reads and how many words it has, the sounds it trains most and an optional view
// of the host's below. Tappable only when the host gives it a tap action.

#include <QMap>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "data/prosody/scripts/bundled_script.hpp"

namespace tarvello::app {

class AppLocalizations;
class SettingsStore;
class TvText;

// "0.7 min · 120 words": the seconds as minutes with one decimal in the interface language's
// notation, then the word count in its plural form.
QString scriptCardMetaText(const AppLocalizations& texts, int readAloudSeconds, int wordCount);
// "Generated" and "Public domain" for generated and curated texts; none for the others.
std::optional<QString> scriptProvenanceLabel(const AppLocalizations& texts, const QString& provenance);
// The chips' labels: the first three hits in map order, "/ʁ/×4".
QStringList scriptHitChipLabels(const QMap<QString, int>& hits);

class ScriptPracticeCard final : public QWidget {
  public:
    struct Config {
        QString title;
        QString summary;
        QString languageCode;
        QString levelLabel;
        int readAloudSeconds = 60;
        int wordCount = 0;
        QMap<QString, int> phonemeHits;
        QString provenance;
        std::function<void()> onTap;
        std::optional<QRgb> background;     // the theme's surface when none
        QWidget* child = nullptr;           // taken over
        SettingsStore* settings = nullptr;  // the reading aid's setting
    };
    explicit ScriptPracticeCard(Config config, QWidget* parent = nullptr);
    // From a built-in or stored script.
    static ScriptPracticeCard* bundled(const BundledScript& script, std::function<void()> onTap = {},
                                       std::optional<QRgb> background = std::nullopt,
                                       QWidget* child = nullptr, QWidget* parent = nullptr);

    // The level badge's text ("PAUSED" or "REC" on the capture screen's reader).
    void setLevelLabel(const QString& label);
    QString levelLabel() const;
    bool tappable() const { return static_cast<bool>(config_.onTap); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Config config_;
    TvText* level_ = nullptr;
};

}  // namespace tarvello::app
