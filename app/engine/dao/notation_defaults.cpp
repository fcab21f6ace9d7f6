#include "engine/dao/notation_defaults.hpp"

#include "engine/client/sidecar_client.hpp"
#include "engine/scoring/target_notation_stamp.hpp"

namespace tarvello::app {

NotationServices defaultNotationServices(channels::BinaryMessenger& messenger) {
    NotationServices services;
    services.currentStamp = [](const std::string& languageCode) {
        return currentTargetNotationStamp(languageCode);
    };
    services.phonemize = [&messenger](const std::string& token, const std::string& languageCode) {
        return SidecarClient::phonemizeTarget(messenger, QString::fromStdString(languageCode),
                                              QString::fromStdString(token))
            .then([](const QStringList& texts) {
                std::vector<std::string> out;
                out.reserve(static_cast<std::size_t>(texts.size()));
                for (const QString& text : texts) out.push_back(text.toStdString());
                return out;
            });
    };
    return services;
}

bool complete(const NotationServices& services) {
    return services.currentStamp && services.phonemize;
}

}  // namespace tarvello::app
