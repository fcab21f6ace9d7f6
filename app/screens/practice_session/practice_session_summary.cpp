/*
 * Turns reward amounts into display entries and lays out the closing view of an exercise.
 * practiceRewardsFromLedger adds up ledger lines and passes the totals to practiceRewardsFor,
 * which leaves out amounts that are not above zero. A list of such entries goes into the summary's
 * config, and the summary builds the strip from it unless the list is empty.
 */
#include "screens/practice_session/practice_session_summary.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "engine/dao/reward_dao.hpp"
#include "l10n/localization.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

// The reward's icon in its colour.
class PracticeRewardIcon final : public QWidget {
  public:
    PracticeRewardIcon(TvIcon icon, QRgb colour, QWidget* parent)
        : QWidget(parent), icon_(icon), colour_(colour) {
        setFixedSize(28, 28);
        // Mouse events pass through the icon to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // fromRgba keeps the alpha byte, which the plain QColor constructor ignores. A reward left
        // at the default colour 0 is therefore drawn fully transparent.
        paintIcon(p, icon_, rect(), QColor::fromRgba(colour_));
    }

  private:
    TvIcon icon_;
    QRgb colour_;
};

TvText* summaryText(const QString& text, const tokens::TvTextStyle& style, ColorRole color,
                    const QString& key, bool wrap) {
    TvText::Config c;
    c.text = text;
    c.style = style;
    c.color = std::move(color);
    c.wrap = wrap;
    c.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    // Created without a parent; the layout that receives the text adopts it.
    auto* t = new TvText(std::move(c));
    if (!key.isEmpty()) t->setObjectName(key);
    t->setAccessibleName(text);
    return t;
}

}  // namespace

std::vector<PracticeReward> practiceRewardsFor(const AppLocalizations& texts, std::int64_t crystals,
                                               std::int64_t points) {
    // Zero and negative amounts add no entry, so the result can be empty. 30 points and 0 crystals
    // give a single entry with the value "+30".
    std::vector<PracticeReward> out;
    if (points > 0)
        out.push_back(
            {TvIcon::bolt, QStringLiteral("XP"), QStringLiteral("+") + QString::number(points), 0xFFFFD166});
    if (crystals > 0)
        out.push_back({TvIcon::diamond, texts.homeCrystalBalance(),
                       QStringLiteral("+") + QString::number(crystals), 0xFF65DCE8});
    return out;
}

std::vector<PracticeReward> practiceRewardsFromLedger(const AppLocalizations& texts,
                                                      const std::vector<SessionRewardLine>& lines) {
    // Amounts are added up before the sign is tested: XP lines of 10 and -4 show as +6, and 5 and
    // -5 show nothing. Lines of other assets are ignored.
    std::int64_t xp = 0, crystals = 0;
    for (const SessionRewardLine& line : lines) {
        if (line.asset == kPathXpAsset) xp += line.amount;
        if (line.asset == kCrystalAsset) crystals += line.amount;
    }
    // Crystals come before points in this call. Both are 64-bit integers, so swapping them would
    // still compile.
    return practiceRewardsFor(texts, crystals, xp);
}

PracticeRewardStrip::PracticeRewardStrip(std::vector<PracticeReward> rewards, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("practice-summary-rewards"));
    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    for (const PracticeReward& r : rewards) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(new PracticeRewardIcon(r.icon, r.colour, row), 0, Qt::AlignHCenter);
        tokens::TvTextStyle value;
        value.size = 26;
        value.weight = 700;
        column->addWidget(summaryText(r.value, value, onSurface(), {}, false));
        tokens::TvTextStyle label;
        label.size = 12;
        label.weight = 500;
        column->addWidget(summaryText(r.label, label, onSurfaceVariant(), {}, false));
        // One stretch goes before each column and one after the last, so two rewards have three
        // equal gaps around them.
        columns->addStretch(1);
        columns->addLayout(column);
    }
    columns->addStretch(1);
    QStringList names;
    // Value and label are separate texts on screen, so the strip also gets one accessible name
    // built from pairs such as "+30 XP".
    for (const PracticeReward& r : rewards) names.append(r.value + QStringLiteral(" ") + r.label);
    setAccessibleName(l10n::amountList(AppLocalizations::of(parent ? parent : this).localeName(), names));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TvCard({}, row, this));
}

PracticeSessionSummary::PracticeSessionSummary(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("practice-summary"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    tokens::TvTextStyle headline;
    headline.size = 28;
    headline.weight = 700;
    headline.height = 1.2;
    layout->addWidget(summaryText(config.headline, headline, onSurface(),
                                  QStringLiteral("practice-summary-headline"), true));
    if (config.subhead) {
        tokens::TvTextStyle sub;
        sub.size = 15;
        layout->addWidget(summaryText(*config.subhead, sub, onSurfaceVariant(),
                                      QStringLiteral("practice-summary-subhead"), true));
    }
    // strip_ stays null for an empty list. The test comes before the move, which leaves
    // config.rewards in an unspecified state.
    if (!config.rewards.empty()) {
        strip_ = new PracticeRewardStrip(std::move(config.rewards), this);
        layout->addWidget(strip_);
    }
    // addWidget makes the summary the parent of each row, so the rows are destroyed with it.
    for (QWidget* row : config.rows) layout->addWidget(row);
    if (config.onDone) {
        TvButton::Config done;
        done.label = AppLocalizations::of(parent ? parent : this).commonDone();
        done.onPressed = std::move(config.onDone);
        done.kind = TvButtonKind::primary;
        done.key = QStringLiteral("practice-summary-done");
        layout->addWidget(new TvButton(std::move(done), this));
    }
}

}  // namespace tarvello::app
