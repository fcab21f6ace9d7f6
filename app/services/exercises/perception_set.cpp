#include "services/exercises/perception_set.hpp"

#include <utility>

#include "data/content/minimal_pairs.hpp"
#include "data/content/pitch_accent.hpp"
#include "util/core/lcg.hpp"

namespace tarvello::app {
namespace {

PerceptionItem identifyItem(int i, const PerceptionGroup& g, Lcg& lcg) {
    const int n = static_cast<int>(g.words.size());
    const int b = lcg.next(n);
    PerceptionItem item;
    item.id = g.id + "-" + QString::number(i) + "-id";
    item.task = PerceptionTask::identify;
    item.prompt = {g.words[b]};
    item.choices = g.words;
    item.answerIndex = b;
    item.label = g.words.join(" / ");
    item.contrast = g.contrast;
    item.glosses = g.glosses;
    item.kind = g.kind;
    return item;
}

PerceptionItem sameDifferentItem(int i, const PerceptionGroup& g, Lcg& lcg) {
    const int n = static_cast<int>(g.words.size());
    const int b = lcg.next(n);
    const bool same = lcg.next(2) == 0;
    const int c = same ? b : (b + 1 + lcg.next(n - 1)) % n;
    PerceptionItem item;
    item.id = g.id + "-" + QString::number(i) + "-sd";
    item.task = PerceptionTask::sameDifferent;
    item.prompt = {g.words[b], g.words[c]};
    item.answerIndex = same ? 0 : 1;
    item.label = g.words[b] + " / " + g.words[c];
    item.contrast = g.contrast;
    item.kind = g.kind;
    return item;
}

}  // namespace

QString perceptionTaskName(PerceptionTask task) {
    return task == PerceptionTask::identify ? QStringLiteral("identify") : QStringLiteral("sameDifferent");
}

QString PerceptionItem::contrastLabel(const QString& separator) const {
    if (kind == PerceptionContrast::pitchPattern) return contrast.join(separator);
    QStringList symbols;
    for (const QString& symbol : contrast) symbols.append("/" + symbol + "/");
    return symbols.join(separator);
}

PerceptionSet buildPerceptionSet(const MinimalPairCatalog& catalog, int itemCount,
                                 const QStringList& focusSounds, std::int64_t seed,
                                 const QList<PerceptionGroup>& extraGroups) {
    QList<PerceptionGroup> groups;
    for (const MinimalPairSet& set : catalog.setsForFocusSounds(focusSounds)) {
        for (const MinimalPairGroup& group : set.contrastGroups()) {
            if (group.members.size() < 2) continue;
            PerceptionGroup g{set.id, set.contrast, {}, {}, PerceptionContrast::phoneme};
            for (const MinimalPairMember& member : group.members) g.words.append(member.text);
            groups.append(std::move(g));
        }
    }
    if (focusSounds.isEmpty()) groups.append(extraGroups);
    if (groups.isEmpty()) return {};
    Lcg lcg(seed);
    for (qsizetype i = groups.size() - 1; i >= 1; --i) {
        const int j = lcg.next(static_cast<int>(i + 1));
        if (j != i) std::swap(groups[i], groups[j]);
    }
    PerceptionSet set;
    for (int i = 0; i < itemCount; ++i) {
        const PerceptionGroup& g = groups[i % groups.size()];
        set.items.append(i % 2 == 1 ? identifyItem(i, g, lcg) : sameDifferentItem(i, g, lcg));
    }
    return set;
}

QList<PerceptionGroup> pitchAccentPerceptionGroups(const PitchAccentCatalog& catalog) {
    QList<PerceptionGroup> out;
    for (const PitchAccentGroup& group : catalog.trainableGroups()) {
        PerceptionGroup g{"pitch-" + group.id, {}, {}, {}, PerceptionContrast::pitchPattern};
        for (const PitchAccentEntry& entry : group.entries) {
            g.contrast.append(entry.pattern);
            g.words.append(entry.word + entry.particle);
            g.glosses.append(entry.gloss);
        }
        out.append(std::move(g));
    }
    return out;
}

}  // namespace tarvello::app
