/*
 * Turns the planner's input into what the workbench shows, without touching a widget. Rows and
 * target both prefer the error sounds and fall back to the drill catalogue, so with nothing picked
 * the target is the symbol of the first row. The functions keep no state between calls, which lets
 * the screen ask again whenever it rebuilds.
 */
#include "screens/training_hub/workbench_data.hpp"

#include <algorithm>

#include "l10n/localization.hpp"

namespace tarvello::app {
namespace {

QString familyLabel(PhonemeFamily family) {
    switch (family) {
        case PhonemeFamily::dentalFricatives:
            return QStringLiteral("Dental fricatives");
        case PhonemeFamily::sibilants:
            return QStringLiteral("Sibilants");
        case PhonemeFamily::rRhoticVowels:
            return QStringLiteral("R & rhotic vowels");
        case PhonemeFamily::vowelLength:
            return QStringLiteral("Vowel length");
        case PhonemeFamily::finalConsonants:
            return QStringLiteral("Final consonants");
        case PhonemeFamily::paceFiller:
            return QStringLiteral("Pace & filler");
        case PhonemeFamily::other:
            break;
    }
    return QStringLiteral("Other");
}

// Each family's name in the interface language, as the errors screen names it.
QString localizedLabel(const QString& label, const AppLocalizations& texts) {
    // The English name serves as the key because a drill sound carries its family as text, while a
    // slip carries the enum and passes through familyLabel first. Changing a text in familyLabel
    // therefore also changes which catalogue names get translated.
    const std::pair<QString, QString> names[] = {
        {familyLabel(PhonemeFamily::dentalFricatives), texts.errorsFamilyDentalFricatives()},
        {familyLabel(PhonemeFamily::sibilants), texts.errorsFamilySibilants()},
        {familyLabel(PhonemeFamily::rRhoticVowels), texts.errorsFamilyRRhoticVowels()},
        {familyLabel(PhonemeFamily::vowelLength), texts.errorsFamilyVowelLength()},
        {familyLabel(PhonemeFamily::finalConsonants), texts.libraryCategoryFinalConsonants()},
        {familyLabel(PhonemeFamily::paceFiller), texts.errorsFamilyPaceFiller()},
        {familyLabel(PhonemeFamily::other), texts.errorsFamilyOther()}};
    for (const auto& [english, shown] : names)
        if (label == english) return shown;
    // A family name outside the table is shown unchanged, not dropped.
    return label;
}

}  // namespace

int WorkbenchErrorRows::total() const {
    int sum = 0;
    for (const WorkbenchSoundRow& r : rows) sum += r.count;
    return sum;
}

WorkbenchErrorRows workbenchErrorRows(const TrainingSetPlannerInput& input, const AppLocalizations& texts) {
    WorkbenchErrorRows out;
    if (!input.topErrorSounds.empty()) {
        out.fromSlips = true;
        for (std::size_t i = 0; i < input.topErrorSounds.size() && i < 5; ++i) {
            const PhonemeAggregate& s = input.topErrorSounds[i];
            out.rows.append({QString::fromStdString(s.phoneme), localizedLabel(familyLabel(s.family), texts),
                             static_cast<int>(s.count)});
        }
        return out;
    }
    for (int i = 0; i < input.drills.phonemes.size() && i < 5; ++i) {
        const DrillPhoneme& p = input.drills.phonemes[i];
        out.rows.append({p.symbol, localizedLabel(p.family, texts), static_cast<int>(p.sentences.size())});
    }
    return out;
}

std::optional<QString> workbenchTargetSound(const TrainingSetPlannerInput* input,
                                            const std::optional<QString>& selected) {
    // The pick wins without being looked up in the input, so it holds even while input is null.
    if (selected) return selected;
    if (!input) return std::nullopt;
    if (!input->topErrorSounds.empty()) return QString::fromStdString(input->topErrorSounds.front().phoneme);
    if (!input->drills.phonemes.isEmpty()) return input->drills.phonemes.front().symbol;
    return std::nullopt;
}

TrainingSet workbenchBasketSet(const TrainingSetPlanner* planner, const QStringList& basket,
                               const QString& title) {
    TrainingSet set;
    set.title = title;
    set.language = planner ? planner->input().languageCode : QStringLiteral("en-US");
    set.targetSounds = basket;
    // Without a planner the set still has its title and sounds but no items, and callers that
    // check the items treat it as nothing to start.
    if (!planner) return set;
    for (const QString& sound : basket) {
        // Each sound adds at most three items, so a basket of two sounds yields up to six, the
        // first sound's before the second's.
        const TrainingSet matches = planner->forSelectedSound(sound);
        for (int i = 0; i < matches.items.size() && i < 3; ++i) set.items.append(matches.items[i]);
    }
    return set;
}

int workbenchMinutes(int seconds) {
    // Adding 59 before the division rounds up: 60 gives 119 / 60 = 1, 61 gives 120 / 60 = 2, and 0
    // stays 0. A negative duration counts as 0.
    return std::clamp((std::max(seconds, 0) + 59) / 60, 0, 99);
}

}  // namespace tarvello::app
