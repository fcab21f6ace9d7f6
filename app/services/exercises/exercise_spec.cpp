/*
 * Cuts an exercise kind into sessions and resolves a short preview of what a session holds.
 * planSessions gives each session an id, and contentSeedFor turns that id into the content seed,
 * so a spec read back from JSON gets its seed again from the id alone. The resolver picks a text
 * source by kind id, passes a spec with a usable item count to it, and shapes the texts it answers
 * into an ExercisePreview. A source that is unset, throws, fails or is cancelled ends in the empty
 * preview, so callers need no error path of their own.
 */
#include "services/exercises/exercise_spec.hpp"

#include "services/exercises/future_fallback.hpp"

namespace tarvello::app {

ExerciseSpec ExerciseSpec::standalone(const ExerciseKind& kind) {
    ExerciseSpec spec;
    spec.id = QStringLiteral("standalone-") + kind.id;
    spec.kindId = kind.id;
    return spec;
}

// Judged by the fields and not by the id's prefix, so any spec without items, band and phonemes
// qualifies.
bool ExerciseSpec::isStandalone() const {
    return itemCount == 0 && !levelBand && targetPhonemes.isEmpty();
}

// The stored index is zero-based but shown from one: index 0 of 3 reads "session 1/3".
QString ExerciseSpec::toString() const {
    return QStringLiteral("ExerciseSpec(%1, %2 items, session %3/%4)")
        .arg(id)
        .arg(itemCount)
        .arg(sessionIndex + 1)
        .arg(sessionCount);
}

// Kind, phonemes, band and seed are left out: exerciseSpecFromJson takes the first three from its
// caller and derives the seed from the id.
nlohmann::ordered_json exerciseSpecToJson(const ExerciseSpec& spec) {
    return {{"id", spec.id.toStdString()},
            {"itemCount", spec.itemCount},
            {"itemOffset", spec.itemOffset},
            {"sessionIndex", spec.sessionIndex},
            {"sessionCount", spec.sessionCount}};
}

ExerciseSpec exerciseSpecFromJson(const nlohmann::json& json, const QString& kindId,
                                  const QStringList& targetPhonemes,
                                  const std::optional<QString>& levelBand) {
    ExerciseSpec spec;
    // The id is the one required key: at() throws when it is absent, while the counts below fall
    // back to defaults.
    spec.id = QString::fromStdString(json.at("id").get<std::string>());
    spec.kindId = kindId;
    spec.targetPhonemes = targetPhonemes;
    spec.levelBand = levelBand;
    spec.itemCount = json.value("itemCount", 0);
    spec.itemOffset = json.value("itemOffset", 0);
    spec.sessionIndex = json.value("sessionIndex", 0);
    // Clamped so that a stored zero or negative count still reads as one session.
    spec.sessionCount = std::max(1, json.value("sessionCount", 1));
    spec.contentSeed = contentSeedFor(spec.id);
    return spec;
}

// Mixes in whole UTF-16 units, not bytes. Changing any step here changes the seed of every
// existing id, and with it the content chosen from that seed.
qint64 contentSeedFor(const QString& text) {
    if (text.isEmpty()) return 2166136261LL;
    quint32 hash = 2166136261U;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619U;  // modulo 2^32 by unsigned wrap-around
    }
    // Dropping the top bit keeps the result within 0 to 2147483647. The value returned for empty
    // text lies above that range, so no other text can share it.
    return static_cast<qint64>(hash & 0x7FFFFFFFU);
}

// Rounds the session count up and gives the last session the remainder. With 20 items at 8 per
// session, count is (20 + 7) / 8 = 3, the item counts are 8, 8 and 4, and the offsets 0, 8 and 16.
QList<ExerciseSpec> planSessions(const ExerciseKind& kind, const std::optional<QString>& levelBand,
                                 const QString& baseId, const QStringList& targetPhonemes) {
    const auto make = [&](int index) {
        ExerciseSpec spec;
        spec.id = baseId + QStringLiteral("-s") + QString::number(index + 1);
        spec.kindId = kind.id;
        spec.targetPhonemes = targetPhonemes;
        spec.levelBand = levelBand;
        spec.sessionIndex = index;
        spec.contentSeed = contentSeedFor(spec.id);
        return spec;
    };
    const int total = kind.itemsTotal;
    const int per = kind.itemsPerSession;
    // Also guards the division below. A kind without usable totals gets one session, whose count
    // and offset stay at the spec's defaults.
    if (total <= 0 || per <= 0) return {make(0)};
    const int count = (total + per - 1) / per;
    QList<ExerciseSpec> specs;
    for (int i = 0; i < count; ++i) {
        ExerciseSpec spec = make(i);
        spec.itemCount = i == count - 1 ? total - per * (count - 1) : per;
        spec.itemOffset = per * i;
        spec.sessionCount = count;
        specs.append(spec);
    }
    return specs;
}

QList<ExerciseSpec> planSessionsForKindId(const QString& kindId, const std::optional<QString>& levelBand,
                                          const QString& baseId, const QStringList& targetPhonemes) {
    if (const auto kind = exerciseKindById(kindId))
        return planSessions(*kind, levelBand, baseId, targetPhonemes);
    // A kind id that is not found still yields a list of one, under the same "-s1" id that
    // planSessions gives a first session.
    ExerciseSpec spec;
    spec.id = baseId + QStringLiteral("-s1");
    spec.kindId = kindId;
    return {spec};
}

ExercisePreview ExercisePreview::fromTexts(const QStringList& texts) {
    if (texts.isEmpty()) return empty();
    const QStringList kept = texts.mid(0, 3);
    // The last field is how many texts were left out: five texts keep three and report 2.
    return {ExercisePreviewShape::items, kept, static_cast<int>(texts.size() - kept.size())};
}

// Trimming serves only the blank test. Texts are compared and kept as they came, so two that
// differ in spacing both stay.
QString perceptionPreviewText(const QStringList& choices) {
    QStringList kept;
    for (const QString& choice : choices)
        if (!choice.trimmed().isEmpty() && !kept.contains(choice)) kept.append(choice);
    return kept.join(QStringLiteral(" · "));
}

namespace {

QFuture<ExercisePreview> previewOf(QFuture<QStringList> texts) {
    // The fallback is attached after the conversion, so it covers a failure of the source as well
    // as one in fromTexts.
    return orFallback(texts.then(QtFuture::Launch::Sync,
                                 [](const QStringList& list) { return ExercisePreview::fromTexts(list); }),
                      ExercisePreview::empty());
}

// The spec's count when it has one, else the kind's preview default.
ExerciseSpec withCount(ExerciseSpec spec, int fallback) {
    if (spec.itemCount < 1) spec.itemCount = fallback;
    return spec;
}

}  // namespace

QFuture<ExercisePreview> ExercisePreviewResolver::resolve(const ExerciseSpec& spec,
                                                          const QString& language) const {
    const auto none = [] { return QtFuture::makeReadyFuture(ExercisePreview::empty()); };
    // Catches what a source throws before it has returned a future; failures inside the future are
    // handled by previewOf.
    try {
        const QString& kind = spec.kindId;
        if (kind == QLatin1String("sound.drill"))
            return QtFuture::makeReadyFuture(ExercisePreview{ExercisePreviewShape::sounds, {}, 0});
        if (kind == QLatin1String("phrase.chunk") && sources_.phraseSet)
            return previewOf(sources_.phraseSet(withCount(spec, 8), language));
        if (kind == QLatin1String("sound.starter") && sources_.starterSet)
            return previewOf(sources_.starterSet(withCount(spec, 9), language));
        if (kind == QLatin1String("syllable.grid") && sources_.syllableSet)
            return previewOf(sources_.syllableSet(withCount(spec, 8), language));
        if (kind == QLatin1String("sound.perception") && sources_.perceptionSet) {
            QFuture<QStringList> lines =
                sources_.perceptionSet(withCount(spec, 10), language)
                    .then(QtFuture::Launch::Sync, [](const QList<QStringList>& items) {
                        QStringList texts;
                        for (const QStringList& choices : items) {
                            const QString line = perceptionPreviewText(choices);
                            // Blank lines are dropped here so that they take none of the three
                            // preview places and don't add to the left-out count.
                            if (!line.isEmpty()) texts.append(line);
                        }
                        return texts;
                    });
            return previewOf(lines);
        }
        return none();
    } catch (...) {
        return none();
    }
}

}  // namespace tarvello::app
