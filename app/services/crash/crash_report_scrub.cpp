#include "services/crash/crash_report_scrub.hpp"

#include <QRegularExpression>

namespace tarvello::app::CrashReportScrub {
namespace {

// The product folder is "tarvello" here; "quindle" is the folder of the same data on the
// other desktop build, whose paths can reach us in forwarded texts.
const QRegularExpression& capturesPath() {
    static const QRegularExpression re(
        QStringLiteral(R"((?:quindle|tarvello)[\\/](users[\\/][^\\/]+[\\/])?captures[\\/])"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& capturesPathInline() {
    static const QRegularExpression re(
        QStringLiteral(R"(\S*(?:quindle|tarvello)[\\/](?:users[\\/][^\\/\s]+[\\/])?captures[\\/]\S*)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
// The account key is the folder name after users/ in the data folder.
const QRegularExpression& accountSegment() {
    static const QRegularExpression re(QStringLiteral(R"(((?:quindle|tarvello)[\\/]users[\\/])[^\\/\s]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& email() {
    static const QRegularExpression re(QStringLiteral(R"([\w.+-]+@[\w-]+\.[\w.-]+)"));
    return re;
}
const QRegularExpression& audioKey() {
    static const QRegularExpression re(QStringLiteral("audio|pcm|samples|recording_path"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool isAudioKey(const std::string& key) {
    return audioKey().match(QString::fromStdString(key)).hasMatch();
}

void redactText(nlohmann::json& value) {
    if (value.is_string()) value = redact(value.get<std::string>());
}

// Redacts every text at any depth; below maps, drops audio-keyed entries when asked.
void scrubTree(nlohmann::json& value, bool dropAudioKeys) {
    if (value.is_string()) {
        redactText(value);
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (dropAudioKeys && isAudioKey(it.key())) {
                it = value.erase(it);
            } else {
                scrubTree(it.value(), dropAudioKeys);
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (nlohmann::json& element : value) scrubTree(element, dropAudioKeys);
    }
}

bool treeHasCapturesPath(const nlohmann::json& value) {
    if (value.is_string()) return hasCapturesPath(value);
    if (value.is_object() || value.is_array()) {
        for (const nlohmann::json& element : value)
            if (treeHasCapturesPath(element)) return true;
    }
    return false;
}

bool breadcrumbNamesATake(const nlohmann::json& crumb) {
    if (!crumb.is_object()) return false;
    if (const auto m = crumb.find("message"); m != crumb.end() && hasCapturesPath(*m)) return true;
    const auto data = crumb.find("data");
    return data != crumb.end() && data->is_object() && treeHasCapturesPath(*data);
}

}  // namespace

QString redact(const QString& text) {
    QString out = text;
    out.replace(capturesPathInline(), QStringLiteral("[captures-path]"));
    out.replace(accountSegment(), QStringLiteral("\\1[account]"));
    out.replace(email(), QStringLiteral("[email]"));
    return out;
}

std::string redact(const std::string& text) {
    return redact(QString::fromStdString(text)).toStdString();
}

bool hasCapturesPath(const nlohmann::json& value) {
    return value.is_string() &&
           capturesPath().match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

nlohmann::json& scrub(nlohmann::json& event) {
    if (!event.is_object()) return event;
    for (const char* part : {"extra", "tags"}) {
        if (auto it = event.find(part); it != event.end() && it->is_object()) scrubTree(*it, true);
    }
    if (auto it = event.find("message"); it != event.end()) {
        if (it->is_string()) {
            redactText(*it);
        } else if (it->is_object()) {
            for (const char* key : {"formatted", "message"})
                if (auto inner = it->find(key); inner != it->end()) redactText(*inner);
        }
    }
    if (auto it = event.find("exception"); it != event.end() && it->is_object()) {
        if (auto values = it->find("values"); values != it->end() && values->is_array()) {
            for (nlohmann::json& entry : *values)
                if (entry.is_object())
                    if (auto v = entry.find("value"); v != entry.end()) redactText(*v);
        }
    }
    if (auto it = event.find("breadcrumbs"); it != event.end()) {
        nlohmann::json* list = it->is_array() ? &*it : nullptr;
        if (it->is_object())
            if (auto values = it->find("values"); values != it->end() && values->is_array()) list = &*values;
        if (list) {
            for (auto crumb = list->begin(); crumb != list->end();) {
                if (breadcrumbNamesATake(*crumb)) {
                    crumb = list->erase(crumb);
                } else {
                    if (crumb->is_object()) scrubTree(*crumb, false);
                    ++crumb;
                }
            }
        }
    }
    return event;
}

}  // namespace tarvello::app::CrashReportScrub
