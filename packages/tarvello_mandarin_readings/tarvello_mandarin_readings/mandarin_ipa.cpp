/*
 * Turns a toneless pinyin syllable and a tone number into IPA. A syllable is first looked up
 * whole; failing that, it is split into an initial and a final, whose IPA parts are joined and
 * followed by the tone letters. Spelling is normalised before either lookup, because the tables
 * hold only lower-case keys with "ü". The tables are built on first use and not changed
 * afterwards.
 */
#include "tarvello_mandarin_readings/mandarin_ipa.hpp"

#include <QHash>

namespace tarvello::mandarin {
namespace {

using Table = QHash<QString, QString>;

Table tableOf(std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows) {
    Table table;
    for (const auto& [pinyin, ipa] : rows) table.insert(QString::fromUtf16(pinyin), QString::fromUtf16(ipa));
    return table;
}

// Holds syllables that the split cannot handle: y and w are not among the initials, and "m", "n"
// or "ng" would leave no known final.
const Table& wholeSyllables() {
    static const Table table = tableOf({
        {u"ri", u"ɻ̩"},     {u"yi", u"i"},    {u"ya", u"ja"},    {u"yo", u"jɔ"},   {u"ye", u"jɛ"},
        {u"yai", u"jai̯"},  {u"yao", u"jau̯"}, {u"you", u"jou̯"},  {u"yan", u"jɛn"}, {u"yin", u"in"},
        {u"yang", u"jɑŋ"}, {u"ying", u"iŋ"}, {u"yong", u"jʊŋ"}, {u"yu", u"y"},    {u"yue", u"ɥɛ"},
        {u"yuan", u"ɥɛn"}, {u"yun", u"yn"},  {u"wu", u"u"},     {u"wa", u"wa"},   {u"wo", u"wɔ"},
        {u"wai", u"wai̯"},  {u"wei", u"wei̯"}, {u"wan", u"wan"},  {u"wen", u"wən"}, {u"wang", u"wɑŋ"},
        {u"weng", u"wɤŋ"}, {u"m", u"m̩"},     {u"n", u"n̩"},      {u"ng", u"ŋ̍"},    {u"hm", u"hm̩"},
        {u"hng", u"hŋ̍"},
    });
    return table;
}

// Longest initials first where one begins another (zh before z).
constexpr std::pair<const char16_t*, const char16_t*> kInitials[] = {
    {u"zh", u"ʈʂ"}, {u"ch", u"ʈʂʰ"}, {u"sh", u"ʂ"}, {u"b", u"p"}, {u"p", u"pʰ"}, {u"m", u"m"},   {u"f", u"f"},
    {u"d", u"t"},   {u"t", u"tʰ"},   {u"n", u"n"},  {u"l", u"l"}, {u"g", u"k"},  {u"k", u"kʰ"},  {u"h", u"x"},
    {u"j", u"tɕ"},  {u"q", u"tɕʰ"},  {u"x", u"ɕ"},  {u"r", u"ɻ"}, {u"z", u"ts"}, {u"c", u"tsʰ"}, {u"s", u"s"},
};

// Keys are finals as they read once "ü" is restored, so "un" (wən) and "ün" (yn) must stay
// separate rows.
const Table& finals() {
    static const Table table = tableOf({
        {u"a", u"a"},    {u"o", u"wɔ"},     {u"e", u"ɤ"},     {u"ê", u"ɛ"},      {u"ai", u"ai̯"},
        {u"ei", u"ei̯"},  {u"ao", u"au̯"},    {u"ou", u"ou̯"},   {u"an", u"an"},    {u"en", u"ən"},
        {u"ang", u"ɑŋ"}, {u"eng", u"ɤŋ"},   {u"ong", u"ʊŋ"},  {u"er", u"ɚ"},     {u"i", u"i"},
        {u"ia", u"ja"},  {u"ie", u"jɛ"},    {u"iao", u"jau̯"}, {u"iu", u"jou̯"},   {u"ian", u"jɛn"},
        {u"in", u"in"},  {u"iang", u"jɑŋ"}, {u"ing", u"iŋ"},  {u"iong", u"jʊŋ"}, {u"u", u"u"},
        {u"ua", u"wa"},  {u"uo", u"wɔ"},    {u"uai", u"wai̯"}, {u"ui", u"wei̯"},   {u"uan", u"wan"},
        {u"un", u"wən"}, {u"uang", u"wɑŋ"}, {u"ü", u"y"},     {u"üe", u"ɥɛ"},    {u"üan", u"ɥɛn"},
        {u"ün", u"yn"},
    });
    return table;
}

}  // namespace

QString mandarinToneLetters(int tone) {
    switch (tone) {
        case 1:
            return QStringLiteral("˥");
        case 2:
            return QStringLiteral("˧˥");
        case 3:
            return QStringLiteral("˨˩˦");
        case 4:
            return QStringLiteral("˥˩");
        default:
            return {};
    }
}

QString mandarinSyllableIpa(const QString& syllable, int tone) {
    QString text = syllable.trimmed().toLower();
    text.replace(QLatin1Char('v'), QChar(u'ü'));
    if (text.isEmpty()) return {};
    const QString letters = mandarinToneLetters(tone);
    // Must come before the split: "n" would otherwise be taken as an initial with an empty final
    // and give no result.
    if (const auto whole = wholeSyllables().constFind(text); whole != wholeSyllables().cend()) {
        return *whole + letters;
    }
    QString initial;
    QString initialIpa;
    // The first match wins. With z tried before zh, "zhang" would split into z and "hang", which
    // is no final. Without a match the initial stays empty and the whole text, such as "ai" or
    // "er", is looked up as a final.
    for (const auto& [pinyin, ipa] : kInitials) {
        if (text.startsWith(QString::fromUtf16(pinyin))) {
            initial = QString::fromUtf16(pinyin);
            initialIpa = QString::fromUtf16(ipa);
            break;
        }
    }
    QString final = text.mid(initial.size());
    // j, q and x only ever precede ü, which pinyin writes as u after them.
    if ((initial == u"j" || initial == u"q" || initial == u"x") && final.startsWith(QLatin1Char('u'))) {
        final[0] = QChar(u'ü');
    }
    QString finalIpa;
    // The letter i stands for a different sound after these initials, so the finals table, which
    // maps it to plain i, must be bypassed: "si" with tone 4 gives sɹ̩˥˩.
    if (final == u"i" && (initial == u"z" || initial == u"c" || initial == u"s")) {
        finalIpa = QStringLiteral("ɹ̩");
    } else if (final == u"i" &&
               (initial == u"zh" || initial == u"ch" || initial == u"sh" || initial == u"r")) {
        finalIpa = QStringLiteral("ɻ̩");
    } else {
        finalIpa = finals().value(final);
    }
    // An unknown or missing final voids the whole syllable, so callers never get an initial or
    // tone letters alone.
    if (finalIpa.isEmpty()) return {};
    return initialIpa + finalIpa + letters;
}

}  // namespace tarvello::mandarin
