/*
 * Splits a kind's item total into sessions, stores and reloads them, and builds short previews of
 * their content. The session id is the anchor: the content seed is hashed from it both when
 * planning and when reading back, so the two agree as long as the id is unchanged. Previews go
 * from a spec through a content source's future to a few display texts, with the empty preview
 * standing in for errors.
 */
#include "services/exercises/exercise_plan.hpp"

#include "util/core/fnv1a.hpp"

#include "services/exercises/future_fallback.hpp"

namespace tarvello::app {

ExerciseSpec ExerciseSpec::standalone(const ExerciseKind& kind) {
    ExerciseSpec exercise;
    exercise.id = QStringLiteral("standalone-") + kind.id;
    exercise.kindId = kind.id;
    return exercise;
}

bool ExerciseSpec::isStandalone() const {
    // Judged by the fields, not by the "standalone-" id: a single target or a level band makes it
    // false.
    return itemCount == 0 && !levelBand && targetPhonemes.isEmpty();
}

QString ExerciseSpec::toString() const {
    return QStringLiteral("ExerciseSpec(%1, %2 items, session %3/%4)")
        .arg(id)
        .arg(itemCount)
        .arg(sessionIndex + 1)
        .arg(sessionCount);
}

nlohmann::ordered_json exerciseSpecToJson(const ExerciseSpec& exercise) {
    return {{"id", exercise.id.toStdString()},
            {"itemCount", exercise.itemCount},
            {"itemOffset", exercise.itemOffset},
            {"sessionIndex", exercise.sessionIndex},
            {"sessionCount", exercise.sessionCount}};
}

ExerciseSpec exerciseSpecFromJson(const nlohmann::json& json, const QString& kindId,
                                  const QStringList& targetPhonemes,
                                  const std::optional<QString>& levelBand) {
    ExerciseSpec exercise;
    // `at` throws when "id" is missing. The `value` calls below use their default only for a
    // missing key, so a stored null or string still throws.
    exercise.id = QString::fromStdString(json.at("id").get<std::string>());
    exercise.kindId = kindId;
    exercise.targetPhonemes = targetPhonemes;
    exercise.levelBand = levelBand;
    exercise.itemCount = json.value("itemCount", 0);
    exercise.itemOffset = json.value("itemOffset", 0);
    exercise.sessionIndex = json.value("sessionIndex", 0);
    exercise.sessionCount = std::max(1, json.value("sessionCount", 1));
    exercise.contentSeed = contentSeedFor(exercise.id);
    return exercise;
}

qint64 contentSeedFor(const QString& text) {
    // For other texts the mask keeps the seed within 0 to 2147483647; this value lies above that
    // range, so a seed needs the full `qint64`. Changing the hash would also change the seeds of
    // sessions already stored.
    if (text.isEmpty()) return 2166136261LL;
    return static_cast<qint64>(fnv1a32(text) & 0x7FFFFFFFU);
}

QList<ExerciseSpec> planSessions(const ExerciseKind& kind, const std::optional<QString>& levelBand,
                                 const QString& baseId, const QStringList& targetPhonemes) {
    const auto make = [&](int index) {
        ExerciseSpec exercise;
        exercise.id = baseId + QStringLiteral("-s") + QString::number(index + 1);
        exercise.kindId = kind.id;
        exercise.targetPhonemes = targetPhonemes;
        exercise.levelBand = levelBand;
        exercise.sessionIndex = index;
        exercise.contentSeed = contentSeedFor(exercise.id);
        return exercise;
    };
    const int total = kind.itemsTotal;
    const int per = kind.itemsPerSession;
    // Also keeps the division below from dividing by zero. The single session keeps an item count
    // of 0, leaving the number to the launch.
    if (total <= 0 || per <= 0) return {make(0)};
    // Rounds up, so a remainder gets its own shorter session: 20 items at 8 per session give 27 /
    // 8 = 3 sessions, with counts 8, 8 and 4 (20 - 8 * 2) at offsets 0, 8 and 16.
    const int count = (total + per - 1) / per;
    QList<ExerciseSpec> exercises;
    for (int i = 0; i < count; ++i) {
        ExerciseSpec exercise = make(i);
        exercise.itemCount = i == count - 1 ? total - per * (count - 1) : per;
        exercise.itemOffset = per * i;
        exercise.sessionCount = count;
        exercises.append(exercise);
    }
    return exercises;
}

QList<ExerciseSpec> planSessionsForKindId(const QString& kindId, const std::optional<QString>& levelBand,
                                          const QString& baseId, const QStringList& targetPhonemes) {
    // The lookup accepts legacy ids, and the planned sessions then carry the table's current id,
    // which the dispatcher needs. An unknown id is kept as given.
    if (const auto kind = exerciseKindById(kindId))
        return planSessions(*kind, levelBand, baseId, targetPhonemes);
    ExerciseSpec exercise;
    exercise.id = baseId + QStringLiteral("-s1");
    exercise.kindId = kindId;
    return {exercise};
}

ExercisePreview ExercisePreview::fromTexts(const QStringList& texts) {
    if (texts.isEmpty()) return empty();
    // Five texts give three items and a `moreCount` of 2; two texts give both and 0.
    const QStringList kept = texts.mid(0, 3);
    return {ExercisePreviewShape::items, kept, static_cast<int>(texts.size() - kept.size())};
}

QString perceptionPreviewText(const QStringList& choices) {
    QStringList kept;
    // Trimming serves only the blank test, and repeats are compared untrimmed: "ship", " ",
    // "sheep", "ship" gives "ship · sheep", but "ship " would count as a further choice.
    for (const QString& choice : choices)
        if (!choice.trimmed().isEmpty() && !kept.contains(choice)) kept.append(choice);
    return kept.join(QStringLiteral(" · "));
}

namespace {

QFuture<ExercisePreview> previewOf(QFuture<QStringList> texts) {
    return orFallback(texts.then(QtFuture::Launch::Sync,
                                 [](const QStringList& list) { return ExercisePreview::fromTexts(list); }),
                      ExercisePreview::empty());
}

// The exercise's count when it has one, else the kind's preview default.
ExerciseSpec withCount(ExerciseSpec exercise, int fallback) {
    if (exercise.itemCount < 1) exercise.itemCount = fallback;
    return exercise;
}

}  // namespace

QFuture<ExercisePreview> ExercisePreviewResolver::resolve(const ExerciseSpec& exercise,
                                                          const QString& language) const {
    const auto none = [] { return QtFuture::makeReadyFuture(ExercisePreview::empty()); };
    // Catches what a source throws while it is being called; a later error travels in the future
    // and is left to `previewOf`. A kind whose source is not set passes the remaining tests and
    // gets the empty preview.
    try {
        const QString& kind = exercise.kindId;
        if (kind == QLatin1String("sound.drill"))
            return QtFuture::makeReadyFuture(ExercisePreview{ExercisePreviewShape::sounds, {}, 0});
        if (kind == QLatin1String("phrase.chunk") && sources_.phraseSet)
            return previewOf(sources_.phraseSet(withCount(exercise, 8), language));
        if (kind == QLatin1String("sound.starter") && sources_.starterSet)
            return previewOf(sources_.starterSet(withCount(exercise, 9), language));
        if (kind == QLatin1String("syllable.grid") && sources_.syllableSet)
            return previewOf(sources_.syllableSet(withCount(exercise, 8), language));
        if (kind == QLatin1String("sound.perception") && sources_.perceptionSet) {
            QFuture<QStringList> lines =
                sources_.perceptionSet(withCount(exercise, 10), language)
                    .then(QtFuture::Launch::Sync, [](const QList<QStringList>& items) {
                        QStringList texts;
                        for (const QStringList& choices : items) {
                            const QString line = perceptionPreviewText(choices);
                            // Items without a usable choice drop out here, so `moreCount` does not
                            // include them.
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
