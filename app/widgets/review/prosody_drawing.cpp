#include "widgets/review/prosody_drawing.hpp"

#include <algorithm>
#include <cmath>

#include "tone/pinyin_annotation.hpp"

namespace tarvello::app {

namespace {
constexpr QRgb kGreen = 0xFF16D488;
constexpr QRgb kAmber = 0xFFF0B429;
constexpr QRgb kRed = 0xFFFF5B5B;
constexpr QRgb kGrey = 0xFFB5B1A8;
}  // namespace

std::optional<QRgb> prosodyResultColor(std::optional<ProsodyResultStatus> result) {
    if (!result) return std::nullopt;
    switch (*result) {
        case ProsodyResultStatus::match:
            return kGreen;
        case ProsodyResultStatus::partialMatch:
            return kAmber;
        case ProsodyResultStatus::needsWork:
            return kRed;
        case ProsodyResultStatus::observeOnly:
        case ProsodyResultStatus::unavailable:
            break;
    }
    return kGrey;
}

std::optional<ProsodyResultStatus> cueResult(const std::optional<TranscriptProsodyCue>& cue) {
    if (!cue || !cue->review) return std::nullopt;
    return cue->review->status;
}

QRgb cueResultColorOrGrey(const std::optional<TranscriptProsodyCue>& cue) {
    return prosodyResultColor(cueResult(cue)).value_or(kGrey);
}

std::optional<QString> prosodyTargetArrow(const std::optional<TranscriptProsodyCue>& cue,
                                          bool arrowsEnabled) {
    if (!cue || !arrowsEnabled) return std::nullopt;
    const bool atEnd = cue->position ? (*cue->position == ProsodyRibbonPosition::end ||
                                        *cue->position == ProsodyRibbonPosition::single)
                                     : !cue->punctuation.isEmpty();
    if (!atEnd || !cue->review) return std::nullopt;
    const SentenceProsodyTarget& target = cue->review->target;
    if (target.verdictMode != ProsodyVerdictMode::compare || target.anchor != ProsodyEventAnchor::sentenceEnd)
        return std::nullopt;
    if (target.expectedEvent == ExpectedPitchEvent::boundaryRise) return QStringLiteral("↗");
    if (target.expectedEvent == ExpectedPitchEvent::boundaryFall) return QStringLiteral("↘");
    return std::nullopt;
}

double intonationLevelY(double level, double bandHeight) {
    const double l = std::clamp(level, -7.0, 7.0);
    return bandHeight / 2 - (l / 7.0) * (bandHeight - 2) / 2;
}

bool drawsIntonationBridges(IntonationDisplayMode mode) {
    return mode == IntonationDisplayMode::pattern7 || mode == IntonationDisplayMode::continuous ||
           mode == IntonationDisplayMode::hat;
}

QPainterPath IntonationBridge::path() const {
    const double dx = end.x() - start.x();
    QPainterPath p(start);
    p.cubicTo(QPointF(start.x() + 0.35 * dx, start.y()), QPointF(start.x() + 0.65 * dx, end.y()), end);
    return p;
}

namespace {
bool sameLine(const WordColumn& a, const WordColumn& b) {
    return std::abs(a.top - b.top) < 0.5;
}
}  // namespace

std::optional<IntonationBridge> intonationBridge(IntonationDisplayMode mode, const WordColumn& a,
                                                 const WordColumn& b,
                                                 const std::optional<viz::IntonationWordMark>& ma,
                                                 const std::optional<viz::IntonationWordMark>& mb,
                                                 double bandHeight, double toneBandOffset) {
    if (!drawsIntonationBridges(mode) || !sameLine(a, b)) return std::nullopt;
    if (!ma || !mb || !ma->endSemitones || !mb->startSemitones) return std::nullopt;
    if (ma->sentenceIndex != mb->sentenceIndex || ma->endsSentence) return std::nullopt;
    const bool hat = mode == IntonationDisplayMode::hat;
    std::optional<double> la = ma->endSemitones;
    std::optional<double> lb = mb->startSemitones;
    if (hat) {
        la = ma->medianSemitones;
        lb = mb->medianSemitones;
        if (!la || !lb) return std::nullopt;
    }
    const double share = hat ? 0.14 : 0.22;
    const double cap = hat ? 8 : 14;
    const double na = std::min(share * a.lexicalWidth, cap);
    const double nb = std::min(share * b.lexicalWidth, cap);
    IntonationBridge bridge;
    bridge.start = QPointF(a.left + (a.width + a.lexicalWidth) / 2 - na,
                           a.top + toneBandOffset + intonationLevelY(*la, bandHeight));
    bridge.end = QPointF(b.left + (b.width - b.lexicalWidth) / 2 + nb,
                         b.top + toneBandOffset + intonationLevelY(*lb, bandHeight));
    return bridge;
}

std::optional<LinkArc> linkArc(const TranscriptWordLink& link, const WordColumn& a, const WordColumn& b,
                               double linkBandHeight) {
    if (linkBandHeight <= 0 || !sameLine(a, b)) return std::nullopt;
    const double x0 = a.left + (a.width + a.lexicalWidth) / 2 - 0.12 * a.lexicalWidth;
    const double x1 = b.left + (b.width - b.lexicalWidth) / 2 + 0.12 * b.lexicalWidth;
    const double y = a.top + std::min(a.height, b.height) - linkBandHeight;
    const double e = 0.4 * linkBandHeight;
    LinkArc out;
    out.arc.moveTo(x0, y);
    out.arc.quadTo(QPointF((x0 + x1) / 2, y + 2 * e), QPointF(x1, y));
    switch (link.tone) {
        case TranscriptLinkTone::good:
            out.color = kGreen;
            break;
        case TranscriptLinkTone::bad:
            out.color = kRed;
            break;
        case TranscriptLinkTone::neutral:
            out.color = kGrey;
            break;
    }
    out.dashed = link.verdict == TranscriptLinkVerdict::optional;
    if (link.verdict == TranscriptLinkVerdict::blocked) {
        const double mx = (x0 + x1) / 2;
        out.blockStroke = std::pair{QPointF(mx - 0.7 * e, y + 1.5 * e), QPointF(mx + 0.7 * e, y - 0.2 * e)};
        out.blockColor = link.tone == TranscriptLinkTone::good ? kGreen : kRed;
    }
    return out;
}

RibbonSegmentSpec ribbonSegmentSpec(ProsodyRibbonPosition position, std::optional<ProsodyResultStatus> result,
                                    double width) {
    RibbonSegmentSpec s;
    s.dashed =
        !result || *result == ProsodyResultStatus::unavailable || *result == ProsodyResultStatus::observeOnly;
    s.color = QColor::fromRgba(prosodyResultColor(result).value_or(kGrey));
    s.color.setAlphaF(s.dashed ? 0.48f : 1.0f);
    s.width = std::max(width, 8.0);
    s.height = s.dashed ? 3 : 4;
    static const char* names[] = {"single", "start", "middle", "end"};
    s.key = QStringLiteral("prosody-ribbon-") + QLatin1String(names[static_cast<int>(position)]);
    return s;
}

QString prosodyExpectedEventText(const AppLocalizations& t, ExpectedPitchEvent event) {
    switch (event) {
        case ExpectedPitchEvent::boundaryFall:
            return t.sentenceProsodyEventBoundaryFall();
        case ExpectedPitchEvent::boundaryRise:
            return t.sentenceProsodyEventBoundaryRise();
        case ExpectedPitchEvent::nuclearRiseFall:
            return t.sentenceProsodyEventRiseFall();
        case ExpectedPitchEvent::salientDelivery:
            return t.sentenceProsodyEventSalient();
        case ExpectedPitchEvent::unknown:
            break;
    }
    return t.sentenceProsodyEventUnknown();
}

QString prosodyObservedEventText(const AppLocalizations& t, const SentenceProsodyReview& review) {
    const ExpectedPitchEvent expected = review.target.expectedEvent;
    const bool boundary =
        expected == ExpectedPitchEvent::boundaryFall || expected == ExpectedPitchEvent::boundaryRise;
    switch (boundary ? review.observation.terminalEvent : review.observation.observedEvent) {
        case ObservedPitchEvent::boundaryFall:
            return t.sentenceProsodyObservedFalling();
        case ObservedPitchEvent::boundaryRise:
            return t.sentenceProsodyObservedRising();
        case ObservedPitchEvent::boundaryLevel:
            return t.sentenceProsodyObservedLevel();
        case ObservedPitchEvent::nuclearRiseFall:
            return t.sentenceProsodyObservedRiseFall();
        case ObservedPitchEvent::unavailable:
            break;
    }
    return t.sentenceProsodyObservedUnavailable();
}

QString prosodyResultText(const AppLocalizations& t, const SentenceProsodyReview& review) {
    switch (review.status) {
        case ProsodyResultStatus::match:
            return t.sentenceProsodyMatch();
        case ProsodyResultStatus::partialMatch:
            return t.sentenceProsodyPartialMatch();
        case ProsodyResultStatus::needsWork:
            switch (review.target.expectedEvent) {
                case ExpectedPitchEvent::boundaryRise:
                    return t.sentenceProsodyRetryRise();
                case ExpectedPitchEvent::boundaryFall:
                    return t.sentenceProsodyRetryFall();
                case ExpectedPitchEvent::nuclearRiseFall:
                    return t.sentenceProsodyRetryRiseFall();
                default:
                    return t.sentenceProsodyRetryGeneric();
            }
        case ProsodyResultStatus::observeOnly:
            return t.sentenceProsodyObserveOnly();
        case ProsodyResultStatus::unavailable:
            break;
    }
    return t.sentenceProsodyUnavailable();
}

QString pauseLengthText(const QString& localeName, std::optional<int> pauseMs) {
    return pauseMs ? l10n::timeAmount(localeName, *pauseMs, l10n::TimeUnit::millisecond, 0,
                                      l10n::UnitWidth::shortForm)
                   : QStringLiteral("—");
}

QString prosodyCueTooltip(const std::optional<TranscriptProsodyCue>& cue, const AppLocalizations& t) {
    if (!cue) return {};
    const QString sep = QStringLiteral(": ");
    if (!cue->review) {
        return t.sentenceProsodyExpected() + sep + t.capturePause() + u'\n' + t.sentenceProsodyObserved() +
               sep + pauseLengthText(t.localeName(), cue->pauseMs);
    }
    const SentenceProsodyReview& r = *cue->review;
    return QStringList{
        t.sentenceProsodySentence() + u' ' + QString::number(r.target.sentenceIndex + 1),
        t.sentenceProsodyExpected() + sep + prosodyExpectedEventText(t, r.target.expectedEvent),
        t.sentenceProsodyObserved() + sep + prosodyObservedEventText(t, r),
        t.sentenceProsodyResult() + sep + prosodyResultText(t, r)}
        .join(u'\n');
}

namespace {
const char16_t* toneLetters(int tone) {
    switch (tone) {
        case 1:
            return u"˥˥";
        case 2:
            return u"˧˥";
        case 3:
            return u"˨˩˦";
        case 4:
            return u"˥˩";
        default:
            return nullptr;
    }
}
}  // namespace

ToneSyllableTexts toneSyllableTexts(const AppLocalizations& t, const ToneTarget& target) {
    ToneSyllableTexts out;
    out.pinyin = pinyinWithToneMark(target.pinyin, target.surfaceTone);
    const InterfaceTexts texts = t.interfaceTexts();
    if (const char16_t* letters = toneLetters(target.surfaceTone))
        out.reference = t.curriculumMandarinToneLabel(target.surfaceTone, out.pinyin) +
                        QStringLiteral(" · ") + QString::fromUtf16(letters);
    else
        out.reference = toneShapeLabel(texts, target.surfaceTone);
    if (target.underlyingTone != target.surfaceTone)
        out.sandhiNote = toneSandhiNote(texts, target.surfaceTone, target.underlyingTone);
    return out;
}

}  // namespace tarvello::app
