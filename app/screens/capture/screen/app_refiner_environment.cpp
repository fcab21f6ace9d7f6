#include "screens/capture/screen/app_refiner_environment.hpp"

#include <QPointer>

#include "services/own_texts/take_titles.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/take_history/stored_take_parser.hpp"

namespace tarvello::app {

CaptureRefinerEnvironment appCaptureRefinerEnvironment(const ActiveAccount& account,
                                                       channels::BinaryMessenger& messenger) {
    CaptureRefinerEnvironment env = CaptureRefinerEnvironment::forAccount(account, messenger);
    // The on-device model's title when it gives one in the take's language, else the heuristic one.
    env.summariseTake = [&messenger](const QString& language, const QString& transcript, double seconds) {
        return summariseTakeWithLlm(language, transcript, seconds, defaultTitleInvoker(messenger));
    };
    env.payloadReader = storedTakePayloadReader();
    return env;
}

CaptureWriterEnvironment appCaptureWriterEnvironment(const ActiveAccount& account,
                                                     channels::BinaryMessenger& messenger,
                                                     SettingsStore* settings) {
    CaptureWriterEnvironment env = CaptureWriterEnvironment::forAccount(account, messenger);
    env.payloadReader = storedTakePayloadReader();
    env.reviewTolerance = [store = QPointer<SettingsStore>(settings)] {
        return store ? store->feedbackTolerance.value() : FeedbackTolerance::balanced;
    };
    return env;
}

}  // namespace tarvello::app
