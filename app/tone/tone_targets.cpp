#include "tone/tone_targets.hpp"

#include "tarvello_mandarin_readings/han_script.hpp"

namespace tarvello::app {
namespace {

enum class Source { curated, package, packagePolyphone };

double confidenceOf(Source source) {
    switch (source) {
        case Source::curated:
            return kCuratedConfidence;
        case Source::package:
            return kPackageConfidence;
        case Source::packagePolyphone:
            return kPackagePolyphoneConfidence;
    }
    return 0;
}

struct Resolved {
    std::optional<MandarinReading> reading;
    Source source = Source::curated;
    std::optional<ToneTargetGap> gap;
};

template <typename Map>
auto findFirstVariant(const Map& map, const QStringList& variants) {
    for (const QString& variant : variants) {
        if (const auto found = map.constFind(variant); found != map.cend()) return found;
    }
    return map.cend();
}

// The next syllable's tone as the 一 and 不 rules read it.
enum class NextKind { value, unknown, none };
struct NextTone {
    NextKind kind = NextKind::none;
    int tone = 0;
};

}  // namespace

QString toWire(ToneTargetGap gap) {
    switch (gap) {
        case ToneTargetGap::unknownCharacter:
            return QStringLiteral("unknown_character");
        case ToneTargetGap::ambiguousPolyphone:
            return QStringLiteral("ambiguous_polyphone");
        case ToneTargetGap::ambiguousSandhi:
            return QStringLiteral("ambiguous_sandhi");
        case ToneTargetGap::foreignRun:
            return QStringLiteral("foreign_run");
    }
    return {};
}

bool ToneTargetResult::complete() const {
    return std::all_of(items.begin(), items.end(), [](const ToneTargetItem& item) {
        return item.target || item.gap == ToneTargetGap::foreignRun;
    });
}

QList<ToneTarget> ToneTargetResult::targets() const {
    QList<ToneTarget> out;
    out.reserve(items.size());
    for (const ToneTargetItem& item : items) {
        if (item.target) out.append(*item.target);
    }
    return out;
}

bool contextMatches(const QString& text, const MandarinToken& token, const QString& context) {
    // Only occurrences that start between (token end − length) and the token's start can
    // cover it; looking there alone keeps long texts linear.
    const qsizetype length = context.size();
    if (length == 0 || length < token.end - token.start) return false;
    const qsizetype from = std::max<qsizetype>(0, token.end - length);
    for (qsizetype start = from; start <= token.start && start + length <= text.size(); ++start) {
        if (QStringView(text).sliced(start, length) == context) return true;
    }
    return false;
}

QList<std::optional<int>> applyMandarinSandhi(const QList<SandhiInput>& in,
                                              const QSet<QString>& reduplicationNeutral) {
    const qsizetype n = in.size();
    QList<std::optional<int>> out(n);
    for (qsizetype i = 0; i < n; ++i) out[i] = in[i].tone;
    for (qsizetype i = 1; i < n; ++i) {
        if (in[i].text == in[i - 1].text && reduplicationNeutral.contains(in[i].text)) out[i] = 0;
    }
    const auto next = [&](qsizetype i) -> NextTone {
        if (i + 1 >= n || in[i + 1].isBoundary) return {NextKind::none};
        if (out[i + 1] == 0) return {NextKind::value, 0};
        if (!in[i + 1].tone) return {NextKind::unknown};
        return {NextKind::value, *in[i + 1].tone};
    };
    static const QString kYi = QStringLiteral("一");
    static const QString kBu = QStringLiteral("不");
    static const QSet<QString> kBeforeOrdinal = {"第", "零", "一", "二", "三", "四",
                                                 "五", "六", "七", "八", "九", "十"};
    static const QSet<QString> kBeforeNumber = {"零", "一", "二", "三", "四", "五", "六",
                                                "七", "八", "九", "月", "日", "号"};
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i].text == kYi) {
            const QString previous = i > 0 ? in[i - 1].text : QString();
            const QString following = i + 1 < n ? in[i + 1].text : QString();
            if (kBeforeOrdinal.contains(previous) || kBeforeNumber.contains(following)) {
                out[i] = 1;  // counting and dates keep the citation tone
                continue;
            }
            const NextTone t = next(i);
            if (t.kind == NextKind::unknown) {
                out[i] = std::nullopt;
            } else if (t.kind == NextKind::none || t.tone == 0) {
                out[i] = 1;
            } else {
                out[i] = t.tone == 4 ? 2 : 4;
            }
        } else if (in[i].text == kBu) {
            const NextTone t = next(i);
            if (t.kind == NextKind::unknown) {
                out[i] = std::nullopt;
            } else {
                out[i] = t.kind == NextKind::value && t.tone == 4 ? 2 : 4;
            }
        }
    }
    // Reads the next syllable's underlying tone: 3 3 3 gives 2 2 3.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (in[i].tone != 3 || out[i] == 0 || in[i + 1].isBoundary) continue;
        if (!in[i + 1].tone) {
            out[i] = std::nullopt;
        } else if (in[i + 1].tone == 3 && out[i + 1] != 0) {
            out[i] = 2;
        }
    }
    return out;
}

ToneTargetResult toneTargetsFor(const QString& text, const MandarinLexicon& lexicon) {
    const QList<MandarinToken> tokens = mandarin::tokenizeMandarin(text);
    QList<std::optional<MandarinReading>> dictionaryReadings(tokens.size());
    if (lexicon.dictionary != nullptr) dictionaryReadings = lexicon.dictionary->readingsFor(text, tokens);
    QStringList textVariants;  // computed once, on the first polyphone rule

    QList<Resolved> resolved(tokens.size());
    QStringList folded(tokens.size());  // the first lookup variant of each syllable
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const MandarinToken& token = tokens[i];
        if (token.kind == MandarinTokenKind::foreign) {
            resolved[i].gap = ToneTargetGap::foreignRun;
            continue;
        }
        if (token.kind != MandarinTokenKind::syllable) continue;
        const auto fromDictionary = [&](Resolved& r) {
            if (!dictionaryReadings[i]) return false;
            r.reading = dictionaryReadings[i];
            r.source =
                lexicon.dictionary->isPolyphone(token.text) ? Source::packagePolyphone : Source::package;
            return true;
        };
        const QStringList variants = mandarin::hanFoldVariants(token.text);
        folded[i] = variants.front();
        Resolved& r = resolved[i];
        const auto rule = findFirstVariant(lexicon.polyphones, variants);
        if (rule == lexicon.polyphones.cend()) {
            if (const auto entry = findFirstVariant(lexicon.entries, variants);
                entry != lexicon.entries.cend()) {
                r.reading = *entry;
                r.source = Source::curated;
            } else if (!fromDictionary(r)) {
                r.gap = ToneTargetGap::unknownCharacter;
            }
            continue;
        }
        if (textVariants.isEmpty()) textVariants = mandarin::hanFoldVariants(text);
        for (const auto& [context, reading] : rule->contexts) {
            const bool matches =
                std::any_of(textVariants.begin(), textVariants.end(),
                            [&](const QString& variant) { return contextMatches(variant, token, context); });
            if (matches) {
                r.reading = reading;
                r.source = Source::curated;
                break;
            }
        }
        if (r.reading || fromDictionary(r)) continue;
        if (rule->defaultReading) {
            r.reading = rule->defaultReading;
            r.source = Source::curated;
        } else {
            r.gap = ToneTargetGap::ambiguousPolyphone;
        }
    }

    QList<SandhiInput> inputs;
    inputs.reserve(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const MandarinToken& token = tokens[i];
        if (token.kind == MandarinTokenKind::boundary) {
            inputs.append({QString(), std::nullopt, true});
            continue;
        }
        std::optional<int> tone;
        if (resolved[i].reading) tone = resolved[i].reading->tone;
        inputs.append({folded[i], tone, false});
    }
    const QList<std::optional<int>> surface = applyMandarinSandhi(inputs, lexicon.reduplicationNeutral);

    const QString packageProvider =
        lexicon.dictionary ? lexicon.dictionary->facility().providerId() : QString();
    const QString packageVersion =
        lexicon.dictionary ? lexicon.dictionary->facility().providerVersion() : QString();
    ToneTargetResult result;
    result.items.reserve(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const MandarinToken& token = tokens[i];
        if (token.kind == MandarinTokenKind::boundary) continue;
        const Resolved& r = resolved[i];
        if (r.gap) {
            result.items.append({std::nullopt, r.gap, token});
        } else if (!surface[i]) {
            result.items.append({std::nullopt, ToneTargetGap::ambiguousSandhi, token});
        } else {
            const bool curated = r.source == Source::curated;
            ToneTarget target{token.text,
                              r.reading->pinyin,
                              r.reading->tone,
                              *surface[i],
                              token.start,
                              token.end,
                              curated ? lexicon.provider : packageProvider,
                              curated ? lexicon.providerVersion : packageVersion,
                              confidenceOf(r.source)};
            result.items.append({std::move(target), std::nullopt, token});
        }
    }
    return result;
}

}  // namespace tarvello::app
