/*
 * Turns a language's sound entries and the learner's slip counts into what a sounds list and a
 * sound card display: lenses, sections, titles, tile sizes and trend shapes. Data runs from
 * groupBySoundLens, which sorts entries into keyed sections, through visibleSoundSections, which
 * narrows and reorders them, to localizedLensSectionTitle, which turns each key into a title.
 * Those keys tie the steps together, so a key changed in the grouping must change in the title
 * lookup too. The functions hold no state between calls except lookup tables that are built on
 * first use and only read afterwards.
 */
#include "screens/sounds/sounds_model.hpp"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "data/language_registry.hpp"
#include "data/phoneme_family_rows.hpp"
#include "data/pinyin_chart.hpp"
#include "engine/takes/tone_analysis_json.hpp"
#include "l10n/app_localizations.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "widgets/drill/target_card.hpp"
#include "widgets/library/library_look.hpp"

namespace tarvello::app {
namespace {

// Matching is by the whole symbol, so "˥" and "˥˩" are separate members and neither is found as a
// part of the other.
const QSet<QString>& toneSymbols() {
    static const QSet<QString> s{QStringLiteral("˥"), QStringLiteral("˧˥"), QStringLiteral("˨˩˦"),
                                 QStringLiteral("˥˩"), QStringLiteral("·")};
    return s;
}

// These are the same 21 symbols as the initials rows of pinyinRoleLabel; a symbol added to one
// belongs in the other, or it would carry an initial's label while being grouped under Finals.
const QSet<QString>& initialSymbols() {
    static const QSet<QString> s{QStringLiteral("p"),   QStringLiteral("pʰ"),  QStringLiteral("m"),
                                 QStringLiteral("f"),   QStringLiteral("t"),   QStringLiteral("tʰ"),
                                 QStringLiteral("n"),   QStringLiteral("l"),   QStringLiteral("k"),
                                 QStringLiteral("kʰ"),  QStringLiteral("x"),   QStringLiteral("tɕ"),
                                 QStringLiteral("tɕʰ"), QStringLiteral("ɕ"),   QStringLiteral("ʈʂ"),
                                 QStringLiteral("ʈʂʰ"), QStringLiteral("ʂ"),   QStringLiteral("ʐ"),
                                 QStringLiteral("ts"),  QStringLiteral("tsʰ"), QStringLiteral("s")};
    return s;
}

// Sections in the order of their first entry.
QList<SoundLensSection> bySection(const QList<PhonemeInventoryEntry>& entries,
                                  const std::function<QString(const PhonemeInventoryEntry&)>& keyOf,
                                  const QStringList& fixedOrder) {
    QList<SoundLensSection> out;
    // Maps a key to its position in out, not to a pointer, because out may reallocate as sections
    // are appended.
    QHash<QString, int> index;
    // Seeding the fixed keys first gives them their places whatever the order of the entries. With
    // Tones, Initials, Finals and the entries "a" then "p", the result is Initials, Finals: "a"
    // does not pull Finals forward, and the empty Tones is dropped below.
    for (const QString& key : fixedOrder) {
        index.insert(key, static_cast<int>(out.size()));
        out.push_back({key, {}});
    }
    for (const PhonemeInventoryEntry& e : entries) {
        const QString key = keyOf(e);
        auto it = index.find(key);
        // A key outside the fixed order gets a new section at the end, so no entry is lost.
        if (it == index.end()) {
            it = index.insert(key, static_cast<int>(out.size()));
            out.push_back({key, {}});
        }
        out[*it].entries.push_back(e);
    }
    // Removal shifts the positions stored in index, so it has to come after the last entry is
    // placed.
    out.erase(
        std::remove_if(out.begin(), out.end(), [](const SoundLensSection& s) { return s.entries.isEmpty(); }),
        out.end());
    return out;
}

// A symbol without a record counts as 0 slips. The lookup uses find because the map is const and
// must not gain entries from being read.
qint64 slipsOf(const SlipCounts& slips, const QString& symbol) {
    const auto it = slips.find(symbol);
    return it == slips.end() ? 0 : it->second;
}

// The errors review's family names ("dentalFricatives" → "Dental fricatives"); empty for others.
QString localizedFamilyTitle(const AppLocalizations& texts, const QString& key) {
    // Keys are matched exactly and case matters. The empty result for any other key is the signal
    // on which soundFamilyDisplay moves to its next fallback.
    if (key == u"sibilants") return texts.errorsFamilySibilants();
    if (key == u"rRhoticVowels") return texts.errorsFamilyRRhoticVowels();
    if (key == u"vowelLength") return texts.errorsFamilyVowelLength();
    if (key == u"paceFiller") return texts.errorsFamilyPaceFiller();
    if (key == u"general" || key == u"other") return texts.errorsFamilyOther();
    return {};
}

}  // namespace

// Keeps absent and empty apart: nullopt stays nullopt, while an empty QString becomes a present,
// empty std::string. The text is converted to UTF-8.
std::optional<std::string> optionalStdString(const std::optional<QString>& s) {
    return s ? std::optional<std::string>(s->toStdString()) : std::nullopt;
}

// The order of the list is the order in which the lenses are offered. Every language gets
// articulation, progress and mouthPosition; the pinyin lenses go before articulation, and the kana
// chart and pitch accent right after it. A language with only the kana chart yields articulation,
// kanaChart, pitchAccent, progress, mouthPosition.
QList<SoundLensId> soundLensesFor(const QString& languageCode) {
    QList<SoundLensId> out;
    if (isMandarinTargetLanguage(std::optional<std::string>(languageCode.toStdString())))
        out << SoundLensId::pinyinRole << SoundLensId::pinyinChart;
    out << SoundLensId::articulation;
    if (languageHasKanaChart(languageCode)) out << SoundLensId::kanaChart << SoundLensId::pitchAccent;
    out << SoundLensId::progress << SoundLensId::mouthPosition;
    return out;
}

// Leaves out mouthPosition and keeps the order of the rest, so a lens can be offered for a
// language without appearing in this list.
QList<SoundLensId> lensControlLenses(const QList<SoundLensId>& offered) {
    QList<SoundLensId> out;
    for (SoundLensId l : offered)
        if (l != SoundLensId::mouthPosition) out << l;
    return out;
}

QString localizedLensTitle(const AppLocalizations& texts, SoundLensId lens) {
    switch (lens) {
        case SoundLensId::articulation:
            return texts.libraryLensArticulation();
        case SoundLensId::pinyinRole:
            return texts.libraryLensPinyin();
        case SoundLensId::pinyinChart:
            return texts.libraryLensPinyinChart();
        case SoundLensId::pitchAccent:
            return texts.libraryLensPitchAccent();
        case SoundLensId::kanaChart:
            return texts.libraryLensKanaChart();
        case SoundLensId::progress:
            return texts.libraryLensProgress();
        case SoundLensId::mouthPosition:
            return texts.libraryLensMouth();
    }
    // Reached only by a value that has no case above; the title is then empty.
    return {};
}

// pinyinRole is not among them: it shows as sections, although groupBySoundLens groups it exactly
// like pinyinChart.
bool isChartLens(SoundLensId lens) {
    return lens == SoundLensId::pinyinChart || lens == SoundLensId::kanaChart ||
           lens == SoundLensId::pitchAccent;
}

// The tests run from the highest bound down, so each needs only its lower limit: 20 and up needs
// work, 6 to 19 is close, 1 to 5 is solid, and 0 has no slips. Swapping the order would let the
// lower bounds swallow the higher ones.
QString progressSectionFor(qint64 slips) {
    if (slips >= 20) return kSectionNeedsWork;
    if (slips >= 6) return kSectionClose;
    if (slips >= 1) return kSectionSolid;
    return kSectionNoSlips;
}

// Each entry lands in exactly one section and keeps its relative order there. The sections hold
// copies, so later sorting leaves the given entries alone.
QList<SoundLensSection> groupBySoundLens(SoundLensId lens, const QList<PhonemeInventoryEntry>& entries,
                                         const SlipCounts& slips) {
    switch (lens) {
        case SoundLensId::pinyinRole:
        case SoundLensId::pinyinChart:
            return bySection(entries,
                             [](const PhonemeInventoryEntry& e) {
                                 if (toneSymbols().contains(e.symbol)) return QStringLiteral("Tones");
                                 if (initialSymbols().contains(e.symbol)) return QStringLiteral("Initials");
                                 // Whatever is neither a tone nor an initial falls here, which
                                 // takes in the glides "j", "w" and "ɥ" and the ending "ŋ" along
                                 // with the vowels.
                                 return QStringLiteral("Finals");
                             },
                             {QStringLiteral("Tones"), QStringLiteral("Initials"), QStringLiteral("Finals")});
        case SoundLensId::progress:
            return bySection(entries,
                             [&slips](const PhonemeInventoryEntry& e) {
                                 // The section follows from the count alone, so an entry moves
                                 // between sections as soon as new counts are passed in.
                                 return progressSectionFor(slipsOf(slips, e.symbol));
                             },
                             {kSectionNeedsWork, kSectionClose, kSectionSolid, kSectionNoSlips});
        default:
            // The remaining lenses use the entry's own section. With no fixed order, sections
            // appear as their first entries do.
            return bySection(entries, [](const PhonemeInventoryEntry& e) { return e.section; }, {});
    }
}

QList<SoundLensSection> visibleSoundSections(const QList<SoundLensSection>& sections,
                                             const std::optional<QString>& filter, bool sortBySlips,
                                             const SlipCounts& slips) {
    QList<SoundLensSection> out;
    // A filter whose key is not among the sections is ignored instead of emptying the list. If
    // "Tones" is still set when the sections are grouped by progress, all of them stay visible.
    const bool filterMatches =
        filter && std::any_of(sections.begin(), sections.end(),
                              [&](const SoundLensSection& s) { return s.key == *filter; });
    for (const SoundLensSection& s : sections)
        if (!filterMatches || s.key == *filter) out << s;
    // Sorting works inside each section and never changes the order of the sections. It acts on
    // the copies in out, so turning it off brings the former order back on the next call.
    if (sortBySlips)
        for (SoundLensSection& s : out)
            std::stable_sort(s.entries.begin(), s.entries.end(),
                             [&](const PhonemeInventoryEntry& a, const PhonemeInventoryEntry& b) {
                                 // Strictly greater, as a sort comparison must be false for equal
                                 // counts. The stable sort then leaves ties in place: p with 3
                                 // slips, m with 7 and f with 3 become m, p, f.
                                 return slipsOf(slips, a.symbol) > slipsOf(slips, b.symbol);
                             });
    return out;
}

QString localizedLensSectionTitle(const AppLocalizations& texts, const QString& key) {
    if (key == kSectionNeedsWork) return texts.libraryProgressNeedsWork();
    if (key == kSectionClose) return texts.libraryProgressClose();
    if (key == kSectionSolid) return texts.libraryProgressSolid();
    if (key == kSectionNoSlips) return texts.libraryProgressNoSlips();
    // Tones, Initials and Finals are keys made by groupBySoundLens; they take their titles from
    // the chart texts, while keys that match nothing here are looked up as inventory sections.
    static const QSet<QString> chartIds{QStringLiteral("KanaGojuon"), QStringLiteral("KanaDakuten"),
                                        QStringLiteral("KanaYoon"),   QStringLiteral("Tones"),
                                        QStringLiteral("Initials"),   QStringLiteral("Finals")};
    if (chartIds.contains(key)) return localizedChartSectionTitle(texts.interfaceTexts(), key);
    return localizedSectionTitle(texts.interfaceTexts(), key);
}

// Takes an IPA symbol and gives its pinyin spelling, or nullopt when no row matches it exactly.
// The result must not be passed in again, since many spellings are also symbols: "pʰ" gives "p",
// but "p" gives "b".
std::optional<QString> pinyinRoleLabel(const QString& symbol) {
    static const QList<QPair<QString, QString>> rows = [] {
        const char* pairs[][2] = {// initials
                                  {"p", "b"},
                                  {"pʰ", "p"},
                                  {"m", "m"},
                                  {"f", "f"},
                                  {"t", "d"},
                                  {"tʰ", "t"},
                                  {"n", "n"},
                                  {"l", "l"},
                                  {"k", "g"},
                                  {"kʰ", "k"},
                                  {"x", "h"},
                                  {"tɕ", "j"},
                                  {"tɕʰ", "q"},
                                  {"ɕ", "x"},
                                  {"ʈʂ", "zh"},
                                  {"ʈʂʰ", "ch"},
                                  {"ʂ", "sh"},
                                  {"ʐ", "r"},
                                  {"ts", "z"},
                                  {"tsʰ", "c"},
                                  {"s", "s"},
                                  // finals
                                  {"a", "a"},
                                  {"o", "o"},
                                  {"ɤ", "e"},
                                  {"ɛ", "ê"},
                                  {"ə", "en"},
                                  {"ɚ", "er"},
                                  {"i", "i"},
                                  {"u", "u"},
                                  {"y", "ü"},
                                  {"ɔ", "o"},
                                  {"ʊ", "ong"},
                                  {"ɹ̩", "i after z/c/s"},
                                  {"ɻ̩", "i after zh/ch/sh/r"},
                                  {"ai̯", "ai"},
                                  {"ei̯", "ei"},
                                  {"au̯", "ao"},
                                  {"ou̯", "ou"},
                                  {"j", "y-"},
                                  {"w", "w-"},
                                  {"ɥ", "ü-"},
                                  {"ŋ", "-ng"},
                                  // tones
                                  {"˥", "mā"},
                                  {"˧˥", "má"},
                                  {"˨˩˦", "mǎ"},
                                  {"˥˩", "mà"},
                                  {"·", "ma"}};
        QList<QPair<QString, QString>> out;
        // The literals are decoded as UTF-8 because most symbols and some labels lie outside
        // ASCII.
        for (const auto& p : pairs) out.push_back({QString::fromUtf8(p[0]), QString::fromUtf8(p[1])});
        return out;
    }();
    for (const auto& [from, to] : rows)
        if (from == symbol) return to;
    return std::nullopt;
}

// Picks the most columns whose tiles stay wide enough, then lets the tiles fill the whole width.
// At 800 the gap is 12: four columns would give 191 each, too narrow, and three give about 258.7,
// so the grid has 3 columns and tiles 100 high.
SoundTileGrid soundTileGridFor(double width) {
    SoundTileGrid g;
    g.gap = width >= 440 ? 12 : 8;
    g.columns = 0;
    // Tried from the most columns down, so the first that fits wins; 0 afterwards means that not
    // even two tiles of 250 fit.
    for (int n : {4, 3, 2})
        if ((width - (n - 1) * g.gap) / n >= 250) {
            g.columns = n;
            break;
        }
    // Narrow widths accept two tiles of at least 150 before falling to one. A width of 400 gives
    // two of 196, while 300 would give 146 each and so gets a single tile of 300.
    if (g.columns == 0) g.columns = (width - g.gap) / 2 >= 150 ? 2 : 1;
    g.tileWidth = g.columns == 1 ? width : (width - (g.columns - 1) * g.gap) / g.columns;
    // The limits 220 and 340 are also those of soundTileFormFor; change them together, or a tile's
    // height will no longer suit its form.
    g.tileHeight = g.tileWidth < 220 ? 68 : g.tileWidth < 340 ? 100 : 124;
    return g;
}

// Takes the width of one tile, as in SoundTileGrid::tileWidth, not that of the whole grid.
SoundTileForm soundTileFormFor(double tileWidth) {
    if (tileWidth < 220) return SoundTileForm::compact;
    return tileWidth < 340 ? SoundTileForm::medium : SoundTileForm::large;
}

// Spreads the values evenly over the width and scales them to their own peak, so two sounds with
// different counts can draw the same line. In a size of 60 by 24, the values 0, 1, 2 become (0,
// 22), (30, 12), (60, 2).
QList<QPointF> soundTrendPoints(const std::vector<qint64>* values, QSizeF size) {
    // Null and empty both become two zeros, which makes a flat line across the full width and
    // keeps max_element from being read on an empty range.
    const std::vector<qint64> v = values && !values->empty() ? *values : std::vector<qint64>{0, 0};
    const qint64 peak = *std::max_element(v.begin(), v.end());
    const auto n = static_cast<double>(v.size());
    QList<QPointF> out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A single value sits at x = 0; the general formula would divide 0 by 0.
        const double x = v.size() == 1 ? 0 : static_cast<double>(i) / (n - 1) * size.width();
        // y grows downward, so the peak is drawn at 2 and a zero at height minus 2, leaving a
        // margin of 2 at both edges. Without a positive peak the line runs through the middle,
        // which also avoids dividing by zero.
        const double y = peak > 0 ? size.height() - static_cast<double>(v[i]) / peak * (size.height() - 4) - 2
                                  : size.height() / 2;
        out << QPointF(x, y);
    }
    return out;
}

// Returns one bar per day in the given order, and none for no days. Heights run from 2 for a day
// without slips to 54 for the peak, and at most one bar is marked. The days 0, 3, 1, 3 give 2, 54,
// about 19.3 and 54, with only the last marked.
std::vector<SlipBar> slipBarsFor(const std::vector<qint64>& days) {
    std::vector<SlipBar> out;
    const qint64 peak = days.empty() ? 0 : *std::max_element(days.begin(), days.end());
    int lastPeak = -1;
    // Later equal days overwrite earlier ones, so the most recent peak is marked. With all days at
    // zero lastPeak stays -1, which matches no bar.
    for (int i = 0; i < static_cast<int>(days.size()); ++i)
        if (peak > 0 && days[i] == peak) lastPeak = i;
    for (int i = 0; i < static_cast<int>(days.size()); ++i)
        out.push_back({peak > 0 ? 2 + static_cast<double>(days[i]) / peak * 52 : 2, i == lastPeak});
    return out;
}

// Indexes out of range are clamped to the nearest kind: -1 is read as 0 and 9 as 4. Index 4 has no
// case and takes the return after the switch.
QString starterKindLabel(const AppLocalizations& texts, int index) {
    switch (std::clamp(index, 0, 4)) {
        case 0:
            return texts.soundCardStarterKindPair();
        case 1:
            return texts.soundCardStarterKindTwister();
        case 2:
            return texts.soundCardStarterKindStory();
        case 3:
            return texts.soundCardStarterKindDialogue();
    }
    return texts.soundCardStarterKindReview();
}

QString starterDurationLabel(const AppLocalizations& texts, int index) {
    // Half a minute, a minute twice, then two and three.
    static constexpr int kSeconds[] = {30, 60, 60, 120, 180};
    // The clamp keeps the array access in bounds, and its limits must follow the length of
    // kSeconds. Index 0 is worded in seconds; index 3 has 120 and is worded as 2 minutes.
    const int seconds = kSeconds[std::clamp(index, 0, 4)];
    return seconds < 60 ? texts.soundCardStarterSeconds(seconds) : texts.durationMinutes(seconds / 60);
}

// Tries the sources in turn: the display family, the entry's section, the errors review's family
// names, and last a title built from the key itself.
QString soundFamilyDisplay(const AppLocalizations& texts, const QString& familyKey, const QString& section) {
    const QString shown = localizedDisplayFamily(texts, familyKey);
    // Getting the key back unchanged is taken to mean that there is no display name for it.
    if (shown != familyKey) return shown;
    if (!section.isEmpty()) return localizedSectionTitle(texts.interfaceTexts(), section);
    const QString fromFamilies = localizedFamilyTitle(texts, familyKey);
    if (!fromFamilies.isEmpty()) return fromFamilies;
    // An inventory key names its section in lower camel case ("roundedVowels": "Rounded vowels").
    QString title;
    // Each capital after the first letter starts a new word, so a key with two capitals in a row
    // would be split between them.
    for (const QChar c : familyKey) {
        if (title.isEmpty())
            title += c.toUpper();
        else if (c.isUpper())
            title += QLatin1Char(' ') + c.toLower();
        else
            title += c;
    }
    // The built title has the form of a section name, so it goes through the same lookup as a real
    // section.
    return localizedSectionTitle(texts.interfaceTexts(), title);
}

// The set is collected from the family rows on the first call, which spares later calls a scan of
// the rows.
bool hasCuratedFamily(const QString& symbol) {
    static const QSet<QString> curated = [] {
        QSet<QString> s;
        for (const auto& row : phonemeFamilyInfoRows()) s.insert(row.first);
        return s;
    }();
    return curated.contains(symbol);
}

PhonemeFamilyInfo soundCardFamilyInfo(const AppLocalizations& texts, const QString& phoneme,
                                      const std::optional<PhonemeInventoryEntry>& entry) {
    // The inventory text is used only for a symbol without a curated row. A curated symbol, or a
    // call without an entry, goes to the drill's wording below.
    if (entry && !hasCuratedFamily(phoneme)) {
        PhonemeFamilyInfo info;
        info.familyId = entry->familyKey;
        info.title = localizedSectionTitle(texts.interfaceTexts(), entry->section) + QStringLiteral(" /") +
                     phoneme + QLatin1Char('/');
        // The inventory names the voicing in English; the card says it in the learner's language.
        const QString voicing = entry->voicing == u"voiceless" ? texts.soundCardVoiceless()
                                : entry->voicing == u"voiced"  ? texts.soundCardVoiced()
                                                               : QString();
        // A voicing other than "voiced" or "voiceless" leaves the word empty, and the sentence
        // without voicing is chosen so that no gap appears in the text.
        info.howTo =
            voicing.isEmpty()
                ? texts.soundCardPracticeDescriptionNoVoicing(localizedDisplayFamily(texts, entry->familyKey))
                : texts.soundCardPracticeDescription(voicing,
                                                     localizedDisplayFamily(texts, entry->familyKey));
        info.avoid = texts.soundCardDoNotSubstitute();
        return info;
    }
    // The same words the drill of this sound shows, in the interface language.
    return localizedFamily(texts, phoneme, familyForPhoneme(phoneme, texts.wordCoachGenericHint(phoneme)));
}

// Lists the examples to show for a vowel, the learner's own language before the target. The list
// can be empty: an l1Only vowel has no target example, and when both canonical codes are equal it
// has no l1 example either.
QList<ChartExampleRole> chartExampleRoles(IpaVowelChartMembership membership, const QString& sourceCanonical,
                                          const QString& chartCanonical) {
    QList<ChartExampleRole> out;
    // With equal codes the l1 example would come from the same language as the target one, so it
    // is left out.
    if (sourceCanonical != chartCanonical && membership != IpaVowelChartMembership::l2Only)
        out << ChartExampleRole::l1;
    if (membership != IpaVowelChartMembership::l1Only) out << ChartExampleRole::target;
    return out;
}

}  // namespace tarvello::app
