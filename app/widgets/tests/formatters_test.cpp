#include "widgets/error_formatters.hpp"

#include "l10n/localization.hpp"
#include "widgets/legend_items.hpp"
#include "widgets/score_tooltip.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

ScoreTooltipTexts englishScoreTexts() {
    return {.scoreChipScore = [](int s) { return QStringLiteral("Pronunciation score: %1 / 100.").arg(s); },
            .scoreChipNoScore = [](const QString& r) { return QStringLiteral("No score yet — %1").arg(r); },
            .scoreReasonClipped = QStringLiteral("clipped."),
            .scoreReasonNoisy = QStringLiteral("noisy."),
            .scoreReasonUnstable = QStringLiteral("unstable."),
            .scoreReasonEdge = QStringLiteral("edge."),
            .scoreReasonTooShort = QStringLiteral("too short."),
            .scoreReasonUnclear = QStringLiteral("unclear."),
            .scoreReasonGeneric = QStringLiteral("generic.")};
}

PhonemeAlignment phone(bool scoreable, std::optional<QString> reason) {
    PhonemeAlignment a;
    a.scoreable = scoreable;
    a.reason = std::move(reason);
    return a;
}

TEST(ScoreTooltip, ScoreOrReason) {
    const auto t = englishScoreTexts();
    EXPECT_EQ(scoreChipTooltip(t, 0), QStringLiteral("Pronunciation score: 0 / 100."));
    EXPECT_EQ(scoreChipTooltip(t, 87, QStringLiteral("noisy")),
              QStringLiteral("Pronunciation score: 87 / 100."));
    struct Row {
        std::optional<QString> reason;
        const char* text;
    };
    const Row rows[] = {{QStringLiteral("clipped"), "clipped."},
                        {QStringLiteral("noisy"), "noisy."},
                        {QStringLiteral("unstable"), "unstable."},
                        {QStringLiteral("edge"), "edge."},
                        {QStringLiteral("too_short"), "too short."},
                        {QStringLiteral("unclear"), "unclear."},
                        {QStringLiteral("breath"), "generic."},
                        {QStringLiteral("Noisy"), "generic."},
                        {std::nullopt, "generic."}};
    for (const Row& r : rows) {
        EXPECT_EQ(scoreChipTooltip(t, std::nullopt, r.reason), QStringLiteral("No score yet — ") + r.text)
            << r.reason.value_or("none").toStdString();
    }
}

TEST(ScoreTooltip, DominantReasonByPriorityThenFirstSeen) {
    struct Row {
        std::vector<PhonemeAlignment> phones;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {{phone(false, "unclear"), phone(false, "noisy")}, QStringLiteral("noisy")},
        {{phone(false, "breath")}, QStringLiteral("breath")},
        {{phone(false, "breath"), phone(false, "cough"), phone(false, "edge")}, QStringLiteral("edge")},
        {{phone(false, "cough"), phone(false, "breath")}, QStringLiteral("cough")},
        {{phone(true, "clipped"), phone(false, "edge")},
         QStringLiteral("edge")},  // scoreable reasons ignored
        {{phone(true, "clipped"), phone(true, std::nullopt)}, std::nullopt},
        {{phone(false, std::nullopt)}, std::nullopt},
        {{}, std::nullopt},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(dominantScoreReason(rows[i].phones), rows[i].expected) << i;
    EXPECT_EQ(notScoredReason(englishScoreTexts(), QStringLiteral("breath")), QStringLiteral("generic."));
}

TEST(RelativeAge, UnitsByTruncationInTheCataloguesLanguage) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    struct Row {
        qint64 secondsAgo;
        const char* text;
    };
    const Row rows[] = {{0, "0m ago"},          {59 * 60 + 59, "59m ago"},
                        {60 * 60, "1h ago"},    {23 * 3600 + 59 * 60, "23h ago"},
                        {24 * 3600, "1d ago"},  {6 * 86400 + 23 * 3600, "6d ago"},
                        {7 * 86400, "1w ago"},  {13 * 86400, "1w ago"},
                        {14 * 86400, "2w ago"}, {-90, "-1m ago"}};
    for (const Row& r : rows)
        EXPECT_EQ(localizedRelativeAgeLabel(*en, now.addSecs(-r.secondsAgo), now), r.text) << r.secondsAgo;
    // Time zones do not shift the age.
    EXPECT_EQ(localizedRelativeAgeLabel(*en, now.addSecs(-7200).toOffsetFromUtc(5 * 3600), now),
              QStringLiteral("2h ago"));
    // Each unit in the learner's language, none of them English.
    struct Shown {
        const char* locale;
        qint64 secondsAgo;
        const char* text;
    };
    const Shown shown[] = {
        {"de", 0, "vor 0 Min."},    {"de", 3 * 86400, "vor 3 Tg."}, {"tr", 14 * 86400, "2 hafta önce"},
        {"ja", 2 * 86400, "2日前"}, {"ko", 7200, "2시간 전"},       {"zh", 21 * 86400, "3 周前"}};
    for (const Shown& s : shown)
        EXPECT_EQ(localizedRelativeAgeLabel(
                      *lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(s.locale))),
                      now.addSecs(-s.secondsAgo), now),
                  QString::fromUtf8(s.text))
            << s.locale << s.secondsAgo;
}

TEST(SlipMarks, CountsColoursAndLabels) {
    struct Row {
        std::optional<int> count;
        SlipMark mark;
    };
    const Row rows[] = {
        {std::nullopt, {0, 0xFF16D488}}, {0, {0, 0xFF16D488}},  {5, {5, 0xFF16D488}}, {6, {6, 0xFFF0B429}},
        {19, {19, 0xFFF0B429}},          {20, {20, 0xFFFF5B5B}}};
    for (const Row& r : rows) EXPECT_EQ(slipMark(r.count), r.mark) << r.count.value_or(-1);

    const SlipLabelTexts texts{[](int n) { return QStringLiteral("×%1 SLIPS").arg(n); },
                               QStringLiteral("NO SLIPS YET")};
    EXPECT_EQ(soundCatalogueSlipLabel(texts, 0), QStringLiteral("NO SLIPS YET"));
    EXPECT_EQ(soundCatalogueSlipLabel(texts, 20), QStringLiteral("×20 SLIPS"));

    SoundCardSlipLine line({.slipCount = 6, .texts = texts});
    EXPECT_EQ(line.text()->config().text, QStringLiteral("×6 SLIPS"));
    EXPECT_EQ(line.text()->currentColor().rgba(), 0xFFF0B429u);
    SoundCardSlipLine unknown({.slipCount = std::nullopt, .texts = texts});
    EXPECT_EQ(unknown.text()->config().text, QStringLiteral("NO SLIPS YET"));
    EXPECT_EQ(unknown.mark().color, 0xFF16D488u);
    SoundCardSlipLine wide({.slipCount = 20, .texts = texts, .cardWidth = 340});
    EXPECT_EQ(wide.layoutKind(), SoundCardLayout::wide);
    EXPECT_EQ(wide.text()->config().style.size, 10);
    EXPECT_EQ(wide.text()->currentColor().rgba(), 0xFFFF5B5Bu);
}

TEST(SlipMarks, LineStyleByCardWidth) {
    struct Row {
        int width;
        double size, spacing;
    };
    for (const Row& r : {Row{219, 9, 0.8}, Row{220, 9, 1.2}, Row{339, 9, 1.2}, Row{340, 10, 1.2}}) {
        const auto style = slipLineStyle(soundCardLayoutForWidth(r.width));
        EXPECT_EQ(style.size, r.size) << r.width;
        EXPECT_EQ(style.letterSpacing, r.spacing) << r.width;
        EXPECT_EQ(style.weight, 700);
    }
}

TEST(ProgressPill, FractionIsClampedToThePill) {
    for (const auto& [fraction, fill] :
         {std::pair{-0.5, 0.0}, {0.0, 0.0}, {0.5, 28.0}, {1.0, 56.0}, {1.7, 56.0}}) {
        ProgressPill p({.fraction = fraction, .trackColor = 0xFFEBE8DF, .width = 56});
        EXPECT_DOUBLE_EQ(p.fillWidth(), fill) << fraction;
        EXPECT_EQ(p.height(), 16);
    }
}

TEST(LegendItem, MarkersOfDifferentSizesAlignTheLabels) {
    LegendItem small({.label = QStringLiteral("Correct"), .color = 0xFF5E5A4F},
                     new LegendDot(8, 0xFF16D488, false));
    LegendItem big({.label = QStringLiteral("Target"), .color = 0xFF5E5A4F, .bold = true},
                   new LegendDot(10, 0xFFFF5B5B, true));
    small.show();
    big.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(small.label()->x(), big.label()->x());
    EXPECT_EQ(small.label()->x(), LegendItem::kMarkerBox + LegendItem::kGap);
    EXPECT_EQ(small.label()->config().style.weight, 500);
    EXPECT_EQ(big.label()->config().style.weight, 700);
    EXPECT_EQ(big.label()->config().style.size, 10);
}

}  // namespace
}  // namespace tarvello::app
