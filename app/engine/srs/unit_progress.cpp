#include "engine/srs/unit_progress.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace tarvello::app {
namespace {

// Members of the wrong type fail the record; absent ones take their defaults.
std::optional<std::string> stageText(const nlohmann::json& value) {
    const auto it = value.find("stage");
    if (it == value.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw FsrsFormatError("\"stage\" is not text");
    return it->get<std::string>();
}

std::optional<int> optionalCount(const nlohmann::json& value, const char* key) {
    const auto it = value.find(key);
    if (it == value.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw FsrsFormatError(std::string("\"") + key + "\" is not a number");
    const double n = std::trunc(it->get<double>());
    if (!std::isfinite(n) || n < INT_MIN || n > INT_MAX)
        throw FsrsFormatError(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(n);
}

int countField(const nlohmann::json& value, const char* key) {
    return optionalCount(value, key).value_or(0);
}

std::optional<FsrsCard> cardOf(const nlohmann::json& value) {
    const auto it = value.find("card");
    if (it == value.end() || !it->is_object()) return std::nullopt;
    try {
        return FsrsCard::fromJson(*it);
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // a card that does not read counts as none
    }
}

void writeTail(nlohmann::ordered_json& j, const std::optional<int>& bestSpoken,
               const std::optional<FsrsCard>& card) {
    if (bestSpoken) j["bestSpoken"] = *bestSpoken;
    if (card) j["card"] = card->toJson();
}

template <class Stage>
bool dueAt(Stage stage, const std::optional<FsrsCard>& card, FsrsTime time) {
    if (stage == Stage::retired) return false;
    return !card || card->isDueAt(time);
}

// The review shared by every kind: the new card, and whether it passes the retirement test.
struct Reviewed {
    FsrsCard card;
    bool retires;
};

Reviewed review(const std::optional<FsrsCard>& card, FsrsRating rating, FsrsTime now) {
    const FsrsCard before = card.value_or(FsrsCard::initial(now));
    const FsrsCard after = FsrsScheduler::shared().reviewCard(before, rating, now).card;
    const bool retires =
        card.has_value() && after.lapses == before.lapses && after.stability >= retirementStabilityDays;
    return {after, retires};
}

std::optional<int> bestAfter(const std::optional<int>& best, const std::optional<int>& score) {
    if (!score) return best;
    if (!best || *score > *best) return std::clamp(*score, 0, 100);
    return best;
}

template <class Stage>
Stage higher(Stage a, Stage b) {
    return std::max(a, b);
}

}  // namespace

double fill(KanaUnitStage stage) {
    constexpr std::array<double, 6> fills{0, 0.25, 0.5, 0.75, 1, 1};
    return fills[static_cast<std::size_t>(stage)];
}
double fill(PinyinUnitStage stage) {
    constexpr std::array<double, 5> fills{0, 1.0 / 3, 2.0 / 3, 1, 1};
    return fills[static_cast<std::size_t>(stage)];
}

nlohmann::ordered_json KanaUnitProgress::toJson() const {
    nlohmann::ordered_json j{{"stage", std::string(wireText(stage))}, {"asked", asked}, {"correct", correct}};
    writeTail(j, bestSpoken, card);
    return j;
}
KanaUnitProgress KanaUnitProgress::fromJson(const QString& unit, const nlohmann::json& value) {
    return {unit,
            kanaUnitStageFromWire(stageText(value)),
            countField(value, "asked"),
            countField(value, "correct"),
            optionalCount(value, "bestSpoken"),
            cardOf(value)};
}
std::optional<double> KanaUnitProgress::fraction() const {
    if (stage == KanaUnitStage::untouched) return std::nullopt;
    return fill(stage);
}
bool KanaUnitProgress::isDueAt(FsrsTime time) const {
    return dueAt(stage, card, time);
}

nlohmann::ordered_json PinyinUnitProgress::toJson() const {
    nlohmann::ordered_json j{{"stage", std::string(wireText(stage))}, {"asked", asked}, {"heard", heard}};
    writeTail(j, bestSpoken, card);
    return j;
}
PinyinUnitProgress PinyinUnitProgress::fromJson(const QString& unit, const nlohmann::json& value) {
    return {unit,
            pinyinUnitStageFromWire(stageText(value)),
            countField(value, "asked"),
            countField(value, "heard"),
            optionalCount(value, "bestSpoken"),
            cardOf(value)};
}
PinyinUnitStage PinyinUnitProgress::ceilingOf(const QString& unit) {
    return unit.startsWith(QStringLiteral("tone_")) ? PinyinUnitStage::heard : PinyinUnitStage::retired;
}
std::optional<double> PinyinUnitProgress::fraction() const {
    if (stage == PinyinUnitStage::untouched) return std::nullopt;
    if (ceiling() == PinyinUnitStage::heard) return 1.0;
    return fill(stage);
}
bool PinyinUnitProgress::isDueAt(FsrsTime time) const {
    return dueAt(stage, card, time);
}

nlohmann::ordered_json LengthContrastProgress::toJson() const {
    nlohmann::ordered_json j{
        {"stage", std::string(wireText(stage))}, {"asked", asked}, {"heard", heard}, {"said", said}};
    writeTail(j, std::nullopt, card);
    return j;
}
LengthContrastProgress LengthContrastProgress::fromJson(const QString& unit, const nlohmann::json& value) {
    return {unit,
            lengthContrastStageFromWire(stageText(value)),
            countField(value, "asked"),
            countField(value, "heard"),
            countField(value, "said"),
            cardOf(value)};
}
bool LengthContrastProgress::isDueAt(FsrsTime time) const {
    return dueAt(stage, card, time);
}

nlohmann::ordered_json StressWordProgress::toJson() const {
    nlohmann::ordered_json j{{"stage", std::string(wireText(stage))},
                             {"asked", asked},
                             {"heard", heard},
                             {"spoken", spoken},
                             {"placed", placed}};
    writeTail(j, std::nullopt, card);
    return j;
}
StressWordProgress StressWordProgress::fromJson(const QString& unit, const nlohmann::json& value) {
    return {unit,
            stressWordStageFromWire(stageText(value)),
            countField(value, "asked"),
            countField(value, "heard"),
            countField(value, "spoken"),
            countField(value, "placed"),
            cardOf(value)};
}
bool StressWordProgress::isDueAt(FsrsTime time) const {
    return dueAt(stage, card, time);
}

KanaUnitProgress applyKanaReview(const KanaUnitProgress& record, FsrsRating rating,
                                 std::optional<KanaUnitStage> stage, const UnitReviewOptions& options,
                                 FsrsTime now) {
    const Reviewed r = review(record.card, rating, now);
    KanaUnitStage target = stage.value_or(record.stage);
    if (target >= KanaUnitStage::solid && r.retires) target = KanaUnitStage::retired;
    KanaUnitProgress next = record;
    next.card = r.card;
    next.bestSpoken = bestAfter(record.bestSpoken, options.spokenScore);
    if (options.countTap) {
        ++next.asked;
        if (options.tapCorrect) ++next.correct;
    }
    next.stage = higher(target, record.stage);
    return next;
}

PinyinUnitProgress applyPinyinReview(const PinyinUnitProgress& record, FsrsRating rating,
                                     std::optional<PinyinUnitStage> stage, const UnitReviewOptions& options,
                                     FsrsTime now) {
    const Reviewed r = review(record.card, rating, now);
    const PinyinUnitStage ceiling = record.ceiling();
    PinyinUnitStage target = stage.value_or(record.stage);
    if (target >= PinyinUnitStage::solid && ceiling == PinyinUnitStage::retired && r.retires)
        target = PinyinUnitStage::retired;
    target = std::min(target, ceiling);
    PinyinUnitProgress next = record;
    next.card = r.card;
    next.bestSpoken = bestAfter(record.bestSpoken, options.spokenScore);
    if (options.countPerception) {
        ++next.asked;
        if (options.perceptionCorrect) ++next.heard;
    }
    next.stage = higher(target, record.stage);
    return next;
}

LengthContrastProgress applyLengthReview(const LengthContrastProgress& record, FsrsRating rating,
                                         std::optional<LengthContrastStage> stage,
                                         const UnitReviewOptions& options, FsrsTime now) {
    const Reviewed r = review(record.card, rating, now);
    LengthContrastStage target = stage.value_or(record.stage);
    if (target >= LengthContrastStage::said && r.retires) target = LengthContrastStage::retired;
    LengthContrastProgress next = record;
    next.card = r.card;
    if (options.countPerception) {
        ++next.asked;
        if (options.perceptionCorrect) ++next.heard;
    }
    if (options.countProduction) ++next.said;
    next.stage = higher(target, record.stage);
    return next;
}

StressWordProgress applyStressReview(const StressWordProgress& record, FsrsRating rating,
                                     std::optional<StressWordStage> stage, const UnitReviewOptions& options,
                                     FsrsTime now) {
    const Reviewed r = review(record.card, rating, now);
    StressWordStage target = stage.value_or(record.stage);
    if (target >= StressWordStage::solid && r.retires) target = StressWordStage::retired;
    StressWordProgress next = record;
    next.card = r.card;
    if (options.countPerception) {
        ++next.asked;
        if (options.perceptionCorrect) ++next.heard;
    }
    if (options.countProduction) {
        ++next.spoken;
        if (options.placedCorrectly) ++next.placed;
    }
    next.stage = higher(target, record.stage);
    return next;
}

}  // namespace tarvello::app
