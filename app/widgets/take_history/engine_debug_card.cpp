#include "widgets/take_history/engine_debug_card.hpp"

#include "l10n/localization.hpp"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

namespace {

using nlohmann::json;

constexpr int kShownMargins = 24;

const json* debugMember(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A value's plain text form; an absent one reads "null".
QString plain(const json* value) {
    if (!value || value->is_null()) return QStringLiteral("null");
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

double marginOf(const json& entry) {
    const json* m = debugMember(entry, "m");
    return m && m->is_number() ? m->get<double>() : 0.0;
}

bool hasReason(const json& entry) {
    const json* r = debugMember(entry, "r");
    return r && !r->is_null();
}

}  // namespace

QStringList engineDebugLines(const json& debug) {
    QStringList lines;
    if (!debug.is_object()) return lines;
    if (const json* v = debugMember(debug, "preprocessing_version"))
        lines << QStringLiteral("preprocessing: ") + plain(v);
    if (const json* q = debugMember(debug, "recording_quality"); q && q->is_object()) {
        QString line = QStringLiteral("recording: ") + plain(debugMember(*q, "quality"));
        if (const json* snr = debugMember(*q, "snr_db"); snr && snr->is_number()) {
            line += QStringLiteral(" · snr ") + fixed(snr->get<double>(), 1) + QStringLiteral(" dB");
        }
        if (const json* clipped = debugMember(*q, "clipped");
            clipped && clipped->is_boolean() && clipped->get<bool>()) {
            line += QStringLiteral(" · CLIPPED");
        }
        lines << line;
    }
    if (const json* gop = debugMember(debug, "gop"); gop && gop->is_object()) {
        lines << QStringLiteral("calibration: ") + plain(debugMember(*gop, "gop_calibration_model"));
        if (const json* v = debugMember(*gop, "gop_calibration_source"))
            lines << QStringLiteral("cal source: ") + plain(v);
        if (const json* v = debugMember(*gop, "non_blank_coverage_ratio")) {
            lines << QStringLiteral("alignment coverage: ") +
                         (v->is_number() ? fixed(v->get<double>(), 2) : plain(v));
        }
        const json* reasons = debugMember(*gop, "gop_unscoreable_reason_counts");
        lines << QStringLiteral("phones: ") + plain(debugMember(*gop, "gop_scoreable_phone_count")) +
                     QStringLiteral(" scored / ") + plain(debugMember(*gop, "gop_unscoreable_phone_count")) +
                     QStringLiteral(" gated ") + (reasons ? plain(reasons) : QString());
        if (const json* v = debugMember(*gop, "calibration_preprocessing_note"))
            lines << QStringLiteral("note: ") + plain(v);
    }
    if (const json* margins = debugMember(debug, "phoneme_margins");
        margins && margins->is_array() && !margins->empty()) {
        std::vector<const json*> entries;
        for (const json& e : *margins) {
            if (e.is_object()) entries.push_back(&e);
        }
        // Phones that were gated for a reason first, then the least certain.
        std::stable_sort(entries.begin(), entries.end(), [](const json* a, const json* b) {
            if (hasReason(*a) != hasReason(*b)) return hasReason(*a);
            return marginOf(*a) < marginOf(*b);
        });
        lines << QString() << QStringLiteral("phone · margin · score · reason");
        const auto shown = std::min<std::size_t>(entries.size(), kShownMargins);
        for (std::size_t i = 0; i < shown; ++i) {
            const json& e = *entries[i];
            const json* m = debugMember(e, "m");
            const json* s = debugMember(e, "s");
            const json* r = debugMember(e, "r");
            lines << plain(debugMember(e, "ipa")) + QStringLiteral("  ") +
                         (m && m->is_number() ? fixed(m->get<double>(), 2) : QStringLiteral("—")) +
                         QStringLiteral("  ") + (s ? plain(s) : QStringLiteral("—")) + QStringLiteral("  ") +
                         (r ? plain(r) : QString());
        }
        if (entries.size() > kShownMargins) {
            lines << QStringLiteral("… +%1 more").arg(entries.size() - kShownMargins);
        }
    }
    return lines;
}

EngineDebugCard::EngineDebugCard(const json& debug, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("history-engine-debug"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* heading = new QLabel(AppLocalizations::of(parent ? parent : this).engineDebugCardTitle(), this);
    heading->setFont(mono);
    layout->addWidget(heading);
    const QStringList lines = engineDebugLines(debug);
    if (!lines.isEmpty()) {
        auto* body = new QLabel(lines.join(QLatin1Char('\n')), this);
        body->setObjectName(QStringLiteral("history-engine-debug-lines"));
        body->setFont(mono);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(body);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace tarvello::app
