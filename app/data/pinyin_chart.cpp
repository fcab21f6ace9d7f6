/*
 * Answers questions about pinyin spellings and about the cells of the chart. Tone marks are read
 * from a table of marked vowels, which serves both to strip a mark and to find its tone. The cell
 * methods combine those helpers with the initials table and a syllable function passed in by the
 * caller. The sections are built once, and the flat cell list and the search by unit derive from
 * them.
 */
#include "data/pinyin_chart.hpp"

#include <QHash>

#include "data/chart_grid.hpp"

namespace tarvello::app {

namespace {

struct ToneMark {
    char32_t marked;
    char32_t plain;
    int tone;
};

// Six vowels with four marks each. Entries are single precomposed code points, so a vowel followed
// by a combining mark is not recognised. A marked ü maps to ü, not u, which keeps the two vowels
// apart after stripping.
constexpr ToneMark kToneMarks[] = {
    {U'ā', U'a', 1}, {U'á', U'a', 2}, {U'ǎ', U'a', 3}, {U'à', U'a', 4}, {U'ē', U'e', 1}, {U'é', U'e', 2},
    {U'ě', U'e', 3}, {U'è', U'e', 4}, {U'ī', U'i', 1}, {U'í', U'i', 2}, {U'ǐ', U'i', 3}, {U'ì', U'i', 4},
    {U'ō', U'o', 1}, {U'ó', U'o', 2}, {U'ǒ', U'o', 3}, {U'ò', U'o', 4}, {U'ū', U'u', 1}, {U'ú', U'u', 2},
    {U'ǔ', U'u', 3}, {U'ù', U'u', 4}, {U'ǖ', U'ü', 1}, {U'ǘ', U'ü', 2}, {U'ǚ', U'ü', 3}, {U'ǜ', U'ü', 4},
};

const ToneMark* toneMarkOf(char32_t codePoint) {
    for (const ToneMark& mark : kToneMarks) {
        if (mark.marked == codePoint) {
            return &mark;
        }
    }
    return nullptr;
}

}  // namespace

// Code points without an entry pass through unchanged: "hēi" gives "hei", and a plain "ü" stays
// "ü".
QString tonelessPinyin(const QString& text) {
    QList<char32_t> out;
    for (char32_t codePoint : text.toUcs4()) {
        const ToneMark* mark = toneMarkOf(codePoint);
        out.append(mark ? mark->plain : codePoint);
    }
    return QString::fromUcs4(out.constData(), out.size());
}

// The first marked vowel decides and the rest of the text is not read: "hǎo" gives 3.
int toneOfPinyin(const QString& text) {
    for (char32_t codePoint : text.toUcs4()) {
        if (const ToneMark* mark = toneMarkOf(codePoint)) {
            return mark->tone;
        }
    }
    return 0;
}

// The match is exact and case-sensitive. A label that is no initial, such as "ei", gives none, and
// PinyinChartCell::ipa relies on that to tell initials from other cells.
std::optional<QString> phonemeForPinyinInitial(const QString& initial) {
    static const QHash<QString, QString> kInitials{
        {QStringLiteral("b"), QStringLiteral("p")},   {QStringLiteral("p"), QStringLiteral("pʰ")},
        {QStringLiteral("m"), QStringLiteral("m")},   {QStringLiteral("f"), QStringLiteral("f")},
        {QStringLiteral("d"), QStringLiteral("t")},   {QStringLiteral("t"), QStringLiteral("tʰ")},
        {QStringLiteral("n"), QStringLiteral("n")},   {QStringLiteral("l"), QStringLiteral("l")},
        {QStringLiteral("g"), QStringLiteral("k")},   {QStringLiteral("k"), QStringLiteral("kʰ")},
        {QStringLiteral("h"), QStringLiteral("x")},   {QStringLiteral("j"), QStringLiteral("tɕ")},
        {QStringLiteral("q"), QStringLiteral("tɕʰ")}, {QStringLiteral("x"), QStringLiteral("ɕ")},
        {QStringLiteral("zh"), QStringLiteral("ʈʂ")}, {QStringLiteral("ch"), QStringLiteral("ʈʂʰ")},
        {QStringLiteral("sh"), QStringLiteral("ʂ")},  {QStringLiteral("r"), QStringLiteral("ʐ")},
        {QStringLiteral("z"), QStringLiteral("ts")},  {QStringLiteral("c"), QStringLiteral("tsʰ")},
        {QStringLiteral("s"), QStringLiteral("s")}};
    if (auto it = kInitials.constFind(initial); it != kInitials.cend()) {
        return *it;
    }
    return std::nullopt;
}

// The initials table is asked first, so the function is called just for labels outside it. It must
// then hold a target, as calling an empty std::function throws.
QString PinyinChartCell::ipa(const PinyinSyllableIpa& syllableIpa) const {
    if (auto initial = phonemeForPinyinInitial(pinyin)) {
        return *initial;
    }
    return syllableIpa(standalone.value_or(pinyin), 0);
}

// A tone cell takes its tone from the mark in its example, not from the number in its unit id:
// "mā" gives tone 1 and "˥˥". An example without a mark reaches the default branch and gives none.
// The syllable function is not used for tone cells.
std::optional<QString> PinyinChartCell::learnerIpa(const PinyinSyllableIpa& syllableIpa) const {
    if (!unitId.startsWith(QStringLiteral("tone_"))) {
        return ipa(syllableIpa);
    }
    switch (toneOfPinyin(example)) {
        case 1:
            return QStringLiteral("˥˥");
        case 2:
            return QStringLiteral("˧˥");
        case 3:
            return QStringLiteral("˨˩˦");
        case 4:
            return QStringLiteral("˥˩");
        default:
            return std::nullopt;
    }
}

QString PinyinChartCell::demoIpa(const PinyinSyllableIpa& syllableIpa) const {
    return syllableIpa(tonelessPinyin(example), 0);
}

// The comparison uses the toneless example, but the example is returned with its mark. With label
// "ei" and example "hēi", "hei" differs from "ei", so "hēi" comes back. With standalone "yi" and
// example "yī" the spellings agree and nothing is returned.
std::optional<QString> PinyinChartCell::asIn() const {
    if (!unitId.startsWith(QStringLiteral("final_"))) {
        return std::nullopt;
    }
    if (tonelessPinyin(example) != standalone.value_or(pinyin)) {
        return example;
    }
    return std::nullopt;
}

// Built on the first call and kept for the life of the process, so returned references stay valid.
const QList<PinyinChartSection>& pinyinChartSections() {
    static const QList<PinyinChartSection> sections = buildPinyinChartSections();
    return sections;
}

// The first call also builds the sections if nothing has asked for them yet.
const QList<PinyinChartCell>& allPinyinChartCells() {
    static const QList<PinyinChartCell> cells = chartCellsInOrder(pinyinChartSections());
    return cells;
}

std::optional<QString> pinyinChartSectionForUnit(const QString& unitId) {
    return chartSectionWhere(pinyinChartSections(),
                             [&](const PinyinChartCell& cell) { return cell.unitId == unitId; });
}

QString localizedChartSectionTitle(const InterfaceTexts& texts, const QString& sectionId) {
    // The map holds text keys, not finished texts, so one static copy serves whichever interface
    // language is passed in.
    static const QHash<QString, TextKey> kKeys{
        {QStringLiteral("KanaGojuon"), TextKey::libraryCategoryGojuon},
        {QStringLiteral("KanaDakuten"), TextKey::libraryCategoryDakuten},
        {QStringLiteral("KanaYoon"), TextKey::libraryCategoryYoon},
        {QStringLiteral("Tones"), TextKey::libraryCategoryTones},
        {QStringLiteral("Initials"), TextKey::libraryCategoryInitials},
        {QStringLiteral("Finals"), TextKey::libraryCategoryFinals}};
    if (auto key = kKeys.constFind(sectionId); key != kKeys.cend()) {
        return texts.text(*key);
    }
    return sectionId;
}

}  // namespace tarvello::app
