#include "screens/capture/screen/drill_routing.hpp"

#include "l10n/localization.hpp"
#include "screens/capture/screen/capture_view_logic.hpp"
#include "util/core/then_on.hpp"

#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <memory>

namespace tarvello::app {

QFuture<DrillCatalog> loadBundledDrillCatalog(const QString& language) {
    return DrillContentRepository(language).load();
}

QString drillContentLanguage(const QString& practiceLanguage) {
    const QString trimmed = practiceLanguage.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("en-US") : trimmed;
}

QFuture<void> routeCaughtErrorsToDrill(const QList<AccentMarker>& markers, const QString& practiceLanguage,
                                       DrillRouting routing, QObject* context) {
    const int count = int(markers.size());
    auto fallback = [routing, count, context] {
        if (routing.showMessage)
            routing.showMessage(
                drillStubMessage(AppLocalizations::of(qobject_cast<QWidget*>(context)), count));
    };
    const std::optional<QString> target = pickDrillTargetFromMarkers(markers);
    if (!target || !routing.openDrill || !routing.loadCatalog) {
        fallback();
        return QtFuture::makeReadyFuture();
    }
    const QString language = drillContentLanguage(practiceLanguage);
    QFuture<DrillCatalog> loading;
    try {
        loading = routing.loadCatalog(language);
    } catch (const std::exception& e) {
        loading = QtFuture::makeExceptionalFuture<DrillCatalog>(std::current_exception());
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QPointer<QObject> alive(context);
    const QString sound = *target;
    auto finish = [promise] { promise->finish(); };
    onFailedOn(
        onFailedOn(
            thenOn(loading, context,
                   [alive, routing, sound, language, fallback, finish](const DrillCatalog& catalog) {
                       if (!alive) return finish();
                       const QList<DrillSentence> sentences = catalog.drillSentencesFor(sound);
                       if (!sentences.isEmpty()) {
                           qInfo("drill.route.opened target=%s sentences=%d language=%s",
                                 qUtf8Printable(sound), int(sentences.size()), qUtf8Printable(language));
                           routing.openDrill(sound, catalog);
                           return finish();
                       }
                       qInfo("drill.catalog.no-content target=%s language=%s", qUtf8Printable(sound),
                             qUtf8Printable(language));
                       fallback();
                       finish();
                   }),
            context,
            [alive, sound, fallback, finish](const std::exception& e) {
                if (alive) {
                    qWarning("drill.catalog.load.failed err=%s target=%s", e.what(), qUtf8Printable(sound));
                    fallback();
                }
                finish();
            }),
        context, [alive, sound, fallback, finish] {
            if (alive) {
                qWarning("drill.catalog.load.failed err=unknown target=%s", qUtf8Printable(sound));
                fallback();
            }
            finish();
        });
    return done;
}

}  // namespace tarvello::app
