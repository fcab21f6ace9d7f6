#pragma once

// One line of the reward ledger as a row (its reason's icon and label, its local date and its
// signed amount), and the path XP of one language with its way to the next milestone.

#include "engine/db/db_row_types.hpp"
#include "widgets/tv_icons.hpp"

#include <QDateTime>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace tarvello::app {

class AppLocalizations;

QString rewardHistoryReasonLabel(const AppLocalizations& texts, const std::string& reason);
TvIcon rewardHistoryIcon(const std::string& reason);
// "+25 XP", "-3 crystals", "+1 streak_shield".
QString rewardHistoryAmountText(const AppLocalizations& texts, const RewardTransactionRow& line);
// The line's local calendar day in the catalogue's locale, month and day ("Dec 14").
QString rewardHistoryDate(const QString& localeName, const QDateTime& createdAt);

class RewardHistoryRow final : public QWidget {
    Q_OBJECT
  public:
    RewardHistoryRow(const RewardTransactionRow& line, bool compact, QWidget* parent = nullptr);
    const RewardTransactionRow& line() const { return line_; }
    bool positive() const { return line_.amount >= 0; }
    // The icon's and the box's colour: green for a grant, amber for a spend.
    QRgb accent() const;
    QString label() const { return label_; }
    QString date() const { return date_; }
    QString amountText() const { return amount_; }
    TvIcon icon() const { return rewardHistoryIcon(line_.reason); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    RewardTransactionRow line_;
    QString label_, date_, amount_;
};

// The XP total of a language, a bar to the next milestone and the milestone line. With a tap
// callback it is one tap target keyed "language-xp-<workspace id>"; without one it has no key.
class LanguageXpProgress final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        std::int64_t xp = 0;
        QString workspaceId;
        QString languageCode;
        std::function<void()> onTap;  // none: not tappable
    };
    explicit LanguageXpProgress(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QString text() const;
    QString caption() const;
    double fraction() const;

  protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    void retranslate();
    Config config_;
    class TvText* caption_;
    class XpProgressBar* bar_;
};

// A 4-high bar with fully rounded ends, filled to a fraction, named "Path XP" for assistive
// technology. The language chip, the XP sheet and the XP progress share it.
class XpProgressBar final : public QWidget {
    Q_OBJECT
  public:
    XpProgressBar(double fraction, const QString& accessibleName, int height = 4, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    double fraction_;
};

}  // namespace tarvello::app
