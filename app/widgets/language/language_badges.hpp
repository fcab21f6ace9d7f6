#pragma once

// Badges beside language names: the support stage of a language, the code badge
// (flag and short code) and the language card's header tile with the name under it.

#include "l10n/app_localizations.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"
#include "widgets/tv_text.hpp"

#include <QWidget>

#include <optional>

namespace tarvello::app {

class LanguageFlagIcon;

// The localised label of a support stage ("supported", "early", "limited", "planned",
// compared trimmed and in lower case); none for any other text.
std::optional<QString> languageStageLabel(const AppLocalizations& texts, const QString& stage);

// The colours of a stage: base, and the text colour for each brightness.
struct StageTone {
    QRgb base;
    QRgb textLight;
    QRgb textDark;
};
std::optional<StageTone> stageTone(const QString& stage);

// The short label of a language on a badge: "EN", "Other", "Andere", Cyrillic under a Russian
// catalogue; the code's family upper-cased when the registry cannot say.
QString languageShortLabel(const AppLocalizations& texts, const QString& code);

// The language's name in the interface language, for a pill that names a language: "English",
// "Английский", "Other" for a first language the App does not list; capitals for a pill in
// capitals ("L1: ENGLISCH"), as the interface language writes them.
QString languagePillName(const AppLocalizations& texts, const QString& code, bool capitals = false);

// A small rounded tag naming the stage; shows nothing for an unknown stage.
class LanguageStageBadge final : public QWidget {
  public:
    struct Config {
        QString stage;
        bool operator==(const Config&) const = default;
    };
    explicit LanguageStageBadge(Config config, QWidget* parent = nullptr);
    // Whether a known stage gives this badge anything to show.
    bool hasLabel() const { return tone_.has_value(); }
    TvText* text() const { return text_; }
    QRgb fillColor() const;
    QRgb borderColor() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void retranslate();
    Config config_;
    std::optional<StageTone> tone_;
    TvText* text_;
};

// The learner's CEFR practice level for a language, in a small outlined box.
class PracticeLevelBadge final : public QWidget {
  public:
    struct Config {
        QString languageCode;
        // The settings store's level of the active practice language; nothing is shown
        // without it.
        Notifier<QString>* targetProficiencyLevel = nullptr;
        // The store's level for a language (its stored level, or the live one for the
        // active practice language).
        std::function<QString(const QString&)> practiceLevelForL2;
    };
    explicit PracticeLevelBadge(Config config, QWidget* parent = nullptr);
    bool isShowing() const { return text_ != nullptr; }
    QString shownLevel() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refresh();
    Config config_;
    TvText* text_ = nullptr;
    Subscription sub_;
};

// The flag of `code` at 18 × 12, 5 of space and `label` in bold monospace.
class LanguageCodeBadge final : public QWidget {
  public:
    struct Config {
        QString code;
        QString label;
        QRgb color = 0xFF0A3A2A;
    };
    explicit LanguageCodeBadge(Config config, QWidget* parent = nullptr);
    LanguageFlagIcon* flag() const { return flag_; }
    TvText* text() const { return text_; }

  private:
    LanguageFlagIcon* flag_;
    TvText* text_;
};

// A coloured tile holding the code badge (with an optional trailing control at the
// row's end), and under it the language name on at most two lines.
class LanguageCardNameHeader final : public QWidget {
  public:
    struct Config {
        QString code;
        QString codeLabel;
        QString name;
        QString tileKey;
        double tileWidth = 54;
        double tileHeight = 22;
        std::optional<QRgb> tileColor;  // the brand accent when absent
        double tileRadius = 4;
        std::optional<tokens::TvTextStyle> nameStyle;
    };
    explicit LanguageCardNameHeader(Config config, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QWidget* tile() const { return tile_; }
    LanguageCodeBadge* badge() const { return badge_; }
    TvText* name() const { return name_; }

  private:
    QWidget* tile_;
    LanguageCodeBadge* badge_;
    TvText* name_;
};

}  // namespace tarvello::app
