#include "screens/capture/screen/capture_view_logic.hpp"

#include "l10n/localization.hpp"
#include "screens/home/nav_items.hpp"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

CaptureLayout captureLayoutFor(QSize content, int windowWidth, CaptureStage stage) {
    const bool live = stage == CaptureStage::recording || stage == CaptureStage::paused;
    CaptureLayout out;
    out.focus = usesFocusLayout(content);
    out.railCollapsed = content.width() < 980;
    out.headerStackedBelow = live ? 1450 : 880;
    out.scriptControlsInline = windowWidth >= 2200;
    out.compactBottomActions = content.width() < 600;
    return out;
}

QString captureEyebrow(const AppLocalizations& l10n, CaptureScreenMode mode, CaptureStage stage) {
    const QString modeWord =
        mode == CaptureScreenMode::script ? l10n.captureScriptStage() : l10n.captureFreeStage();
    QString stageWord;
    switch (stage) {
        case CaptureStage::ready:
            stageWord = l10n.captureReadyStage();
            break;
        case CaptureStage::countIn:
            stageWord = l10n.captureCountInStage();
            break;
        case CaptureStage::recording:
            stageWord = l10n.captureRecStage();
            break;
        case CaptureStage::paused:
            stageWord = l10n.capturePausedStage();
            break;
        case CaptureStage::analyzing:
            stageWord = l10n.captureAnalyzingStage();
            break;
    }
    const QString dot = QStringLiteral(" · ");
    return l10n.captureHeaderPrefix(1) + dot + modeWord + dot + stageWord;
}

QString captureTitle(const AppLocalizations& l10n, CaptureScreenMode mode, CaptureStage stage,
                     const std::optional<Script>& script) {
    if (stage == CaptureStage::analyzing) return l10n.captureAnalyzingTitle();
    if (stage == CaptureStage::paused) return l10n.capturePausedTitle();
    if (mode == CaptureScreenMode::script && script) return script->title;
    return l10n.captureFreeSpeechTitle();
}

QString formatCaptureElapsed(std::int64_t elapsedMs) {
    const std::int64_t ms = std::max<std::int64_t>(0, elapsedMs);
    const std::int64_t minutes = (ms / 60000) % 60;
    const std::int64_t seconds = (ms / 1000) % 60;
    const std::int64_t tenths = (ms / 100) % 10;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(tenths);
}

QString sampleRateLabel(int hz) {
    return QString::number(hz / 1000.0, 'f', 1) + QStringLiteral(" kHz");
}

QList<AnalyzingProgressStep> composeAnalyzingSteps(const AppLocalizations& l10n,
                                                   const EngineAnalyzeProgress& progress) {
    if (!progress.stage) return {};
    const QStringList labels{l10n.captureStepDecoding(), l10n.captureStepAligning(),
                             l10n.captureStepScoring(), l10n.captureStepCrossRef(),
                             l10n.captureStepSuggestions()};
    const int p = static_cast<int>(*progress.stage);
    QList<AnalyzingProgressStep> steps;
    for (int i = 0; i < labels.size(); ++i) steps.push_back({labels[i], i < p, i == p});
    return steps;
}

QString recordingPlaceholderText(const AppLocalizations& l10n, bool paused, bool previewReady, bool starting,
                                 AppHealth health, bool voiceDetected) {
    if (paused && previewReady) return l10n.captureAudioRecordedWaitingLabels();
    if (starting) return l10n.captureEngineWarming();
    switch (health) {
        case AppHealth::error:
            return l10n.captureEngineNotResponding();
        case AppHealth::warming:
            return l10n.captureEngineWarmingTextSoon();
        case AppHealth::ready:
            break;
    }
    return voiceDetected ? l10n.captureAnalyzingTextSoon() : l10n.captureNowSpeak();
}

QString recordingHeadline(const AppLocalizations& l10n, bool compact, bool paused) {
    if (compact) return paused ? l10n.capturePausedStage() : l10n.captureHeadlineLive();
    return paused ? l10n.captureHeadlinePausedScrub() : l10n.captureHeadlineLiveStreaming();
}

std::optional<QString> recordingQualityText(const AppLocalizations& l10n,
                                            const std::optional<nlohmann::json>& quality) {
    if (!quality || !quality->is_object()) return std::nullopt;
    const auto it = quality->find("quality");
    if (it == quality->end() || !it->is_string()) return std::nullopt;
    const QString level = QString::fromStdString(it->get<std::string>()).trimmed().toLower();
    QString text;
    if (level == u"fair")
        text = l10n.captureRecordingQualityFair();
    else if (level == u"poor")
        text = l10n.captureRecordingQualityPoor();
    else
        return std::nullopt;
    const auto reason = quality->find("reason");
    if (reason != quality->end() && reason->is_string() && !reason->get<std::string>().empty()) {
        const QString why = QString::fromStdString(reason->get<std::string>());
        text += QStringLiteral(" · ") + (why == u"clipped"           ? l10n.captureQualityClipping()
                                         : why == u"too_quiet"       ? l10n.captureQualityTooQuiet()
                                         : why == u"low_level"       ? l10n.captureQualityLowLevel()
                                         : why == u"snr_unavailable" ? l10n.captureQualityBackgroundUnknown()
                                                                     : l10n.captureQualityNeedsReview());
    }
    return text;
}

namespace {

std::pair<double, int> rangeEnd(int ms) {
    const double seconds = ms / 1000.0;
    // Tenths under ten seconds, half away from zero; whole seconds above.
    if (std::abs(seconds) < 10) return {std::round(seconds * 10.0) / 10.0, 1};
    return {std::round(seconds), 0};
}

}  // namespace

QString formatRangeSeconds(int ms) {
    const auto [value, decimals] = rangeEnd(ms);
    return QString::number(value, 'f', decimals);
}

QString silentRangesHint(const AppLocalizations& texts, const QList<SilentRange>& ranges) {
    const int count = static_cast<int>(ranges.size());
    QStringList shown;
    for (int i = 0; i < std::min(count, 3); ++i) {
        const auto [from, fromDecimals] = rangeEnd(ranges[i].startMs);
        const auto [to, toDecimals] = rangeEnd(ranges[i].endMs);
        shown << l10n::secondsRange(texts.localeName(), from, fromDecimals, to, toDecimals);
    }
    QString listed = l10n::amountList(texts.localeName(), shown);
    if (count >= 4) listed += QLatin1Char(' ') + texts.captureSilentRangesMore(count - 3);
    QString hint = texts.captureSilentRangesHint(count, listed);
    // A unit's abbreviation that ends the list ends the sentence with its own point ("Sek.", not "Sek..").
    if (listed.endsWith(u'.')) hint.replace(listed + u'.', listed);
    return hint;
}

double ReadingScrollGeometry::smoothHeadTop() const {
    return headTop + std::clamp(lineProgress, 0.0, 1.0) * lineAdvance;
}

double planReadingScroll(const ReadingScrollGeometry& g) {
    const double h = g.smoothHeadTop();
    double target = std::max(h - 0.4 * g.viewportHeight, g.sentenceEndBottom - g.viewportHeight);
    const double margin = std::min(g.headHeight, 0.2 * g.viewportHeight);
    target = std::min(target, h - margin);
    return std::clamp(target, 0.0, std::max(g.maxScrollExtent, 0.0));
}

bool endsSentence(const QString& word) {
    static const QString closing = QStringLiteral("\"'\u00BB\u201D\u2019\uFF09)]}");
    static const QString enders = QStringLiteral(".!?\u2026\u3002\uFF01\uFF1F\u203D");
    int i = static_cast<int>(word.size()) - 1;
    while (i >= 0 && closing.contains(word[i])) --i;
    return i >= 0 && enders.contains(word[i]);
}

int sentenceEndIndexFor(const QStringList& words, int index) {
    if (words.isEmpty()) return 0;
    const int last = static_cast<int>(words.size()) - 1;
    for (int i = std::clamp(index, 0, last); i <= last; ++i)
        if (endsSentence(words[i])) return i;
    return last;
}

QList<TranscriptKaraokeState> karaokeStates(int n, int c, int f, bool karaokeOn) {
    if (!karaokeOn) return {};
    const int lo = std::clamp(c - 8, 0, n), hi = std::clamp(c + 8, 0, n);
    QList<TranscriptKaraokeState> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (i < c - 1)
            out << (i < f ? TranscriptKaraokeState::spoken : TranscriptKaraokeState::upcoming);
        else if (i == c - 1 || i == c)
            out << TranscriptKaraokeState::current;
        else
            out << (i >= lo && i < hi ? TranscriptKaraokeState::window : TranscriptKaraokeState::upcoming);
    }
    return out;
}

bool BusyHysteresis::update(std::int64_t lagMs, bool recent) {
    if (busy_)
        busy_ = !(lagMs < kOffBelowMs || !recent);
    else
        busy_ = lagMs > kOnAboveMs && recent;
    return busy_;
}

QStringList drillIpaTokens(const QString& ipa) {
    QStringList singles, groups;
    QString group;
    bool sawSpace = false;
    for (const char32_t cp : ipa.toUcs4()) {
        if (cp == 0x02C8 || cp == 0x02CC) continue;
        const QString ch = QString::fromUcs4(&cp, 1);
        if (ch.trimmed().isEmpty()) {
            if (!group.isEmpty()) groups << group;
            group.clear();
            sawSpace = true;
            continue;
        }
        singles << ch;
        group += ch;
    }
    if (!group.isEmpty()) groups << group;
    return sawSpace ? groups : singles;
}

std::optional<QString> drillTargetForMarker(const AccentMarker& marker) {
    const QStringList expected = drillIpaTokens(QString::fromStdString(marker.expectedIpa));
    if (expected.isEmpty()) return std::nullopt;
    const QStringList heard = drillIpaTokens(QString::fromStdString(marker.actualIpa));
    if (!heard.isEmpty()) {
        const qsizetype n = std::min(expected.size(), heard.size());
        for (qsizetype i = 0; i < n; ++i)
            if (expected[i] != heard[i]) return expected[i];
        if (heard.size() < expected.size()) return expected[heard.size()];
    }
    return expected.front();
}

std::optional<QString> pickDrillTargetFromMarkers(const QList<AccentMarker>& markers) {
    struct Candidate {
        std::int64_t distance;
        QString target;
    };
    std::vector<Candidate> candidates;
    QHash<QString, int> frequency;
    for (const auto& marker : markers)
        if (auto target = drillTargetForMarker(marker)) {
            candidates.push_back({marker.editDistance, *target});
            ++frequency[*target];
        }
    if (candidates.empty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance) return a.distance > b.distance;
        return frequency.value(a.target) > frequency.value(b.target);
    });
    return candidates.front().target;
}

QString drillStubMessage(const AppLocalizations& l10n, int count) {
    return l10n.captureDrillStub(count);
}

bool captureReviewDocksWaveforms(int phonemeSegments, std::optional<double> availableHeight) {
    return phonemeSegments >= 2 && availableHeight && std::isfinite(*availableHeight) &&
           *availableHeight >= 360;
}

std::optional<LanguageEntry> entryForAsrCode(const QList<LanguageEntry>& entries, const QString& asrCode) {
    const QString code = asrCode.trimmed().toLower();
    if (code.isEmpty()) return std::nullopt;
    for (const auto& entry : entries)
        if (entry.asr.trimmed().toLower() == code) return entry;
    return std::nullopt;
}

LanguageMismatchTexts languageMismatchTexts(const AppLocalizations& l10n,
                                            const QList<LanguageEntry>& registry, const QString& detectedCode,
                                            const QString& practiceTag) {
    const std::optional<LanguageEntry> detected = entryForAsrCode(registry, detectedCode);
    std::optional<LanguageEntry> practice;
    const QString tag = LanguageRegistry::normalize(practiceTag);
    for (const auto& entry : registry)
        if (entry.canonical.toLower() == tag || entry.aliases.contains(tag)) {
            practice = entry;
            break;
        }
    LanguageMismatchTexts out;
    out.detectedName = detected ? detected->displayName : detectedCode.trimmed().toUpper();
    const QString practiceName = practice ? practice->displayName : practiceTag;
    out.eyebrow = l10n.captureLanguageMismatchEyebrow();
    out.body = l10n.captureLanguageMismatchBody(out.detectedName, practiceName);
    out.keepLabel = l10n.captureLanguageMismatchKeep(practiceName);
    if (detected) {
        out.switchLabel = l10n.captureLanguageMismatchSwitch(out.detectedName);
        out.switchTarget = detected->canonical;
    }
    return out;
}

}  // namespace tarvello::app
