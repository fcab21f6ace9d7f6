// Compiled-in table data, one row per entry, in table order.
#include "data/language_display_rows.hpp"
namespace tarvello::app {
// Builds a fresh list on each call and keeps the row order. The keys are bare family codes, so a
// full tag such as "pt-br" has to be reduced to its family before it can match.
QList<QPair<QString, QString>> russianShortLabelRows() {
    // The two-letter labels are all distinct, which keeps near neighbours apart: "sk" gives "СК"
    // but "sl" gives "СН", and "es" gives "ИС" but "et" gives "ЭС". A new row should not reuse a
    // label already taken.
    return {
        {QStringLiteral("en"), QStringLiteral("АН")}, {QStringLiteral("ja"), QStringLiteral("ЯП")},
        {QStringLiteral("sk"), QStringLiteral("СК")}, {QStringLiteral("fr"), QStringLiteral("ФР")},
        {QStringLiteral("ko"), QStringLiteral("КО")}, {QStringLiteral("sl"), QStringLiteral("СН")},
        {QStringLiteral("ru"), QStringLiteral("РУ")}, {QStringLiteral("zh"), QStringLiteral("КИ")},
        {QStringLiteral("et"), QStringLiteral("ЭС")}, {QStringLiteral("es"), QStringLiteral("ИС")},
        {QStringLiteral("pl"), QStringLiteral("ПЛ")}, {QStringLiteral("da"), QStringLiteral("ДА")},
        {QStringLiteral("de"), QStringLiteral("НЕ")}, {QStringLiteral("ro"), QStringLiteral("РО")},
        {QStringLiteral("el"), QStringLiteral("ГР")}, {QStringLiteral("lt"), QStringLiteral("ЛИ")},
        {QStringLiteral("hu"), QStringLiteral("ВГ")}, {QStringLiteral("lv"), QStringLiteral("ЛА")},
        {QStringLiteral("nl"), QStringLiteral("НИ")}, {QStringLiteral("cs"), QStringLiteral("ЧЕ")},
        {QStringLiteral("nb"), QStringLiteral("НО")}, {QStringLiteral("it"), QStringLiteral("ИТ")},
        {QStringLiteral("fi"), QStringLiteral("ФИ")}, {QStringLiteral("sv"), QStringLiteral("ШВ")},
        {QStringLiteral("pt"), QStringLiteral("ПО")}, {QStringLiteral("hr"), QStringLiteral("ХР")},
        {QStringLiteral("uk"), QStringLiteral("УК")}, {QStringLiteral("tr"), QStringLiteral("ТУ")},
        {QStringLiteral("ar"), QStringLiteral("АР")},
    };
}

// Covers twelve codes and has no "en" row, so a lookup of "en" here finds nothing and the caller
// needs its own name for English.
QList<QPair<QString, QString>> uiLanguageNativeNameRows() {
    // Each name is written in its own language and script, not in the current interface language.
    // The rows are in neither code nor name order, so a caller that wants a sorted list must sort
    // it.
    return {
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("lt"), QStringLiteral("Lietuvių")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("zh"), QStringLiteral("中文")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("es"), QStringLiteral("Español")},
    };
}

// Keys are lower-case region segments, not languages: "gb" is the region part of a tag like
// "en-gb".
QList<QPair<QString, QString>> regionLabelRows() {
    // Seven of the eight labels are the key in upper case; "gb" is the exception and shows "UK".
    // Upper-casing the segment in code instead of using the table would turn that label into "GB".
    return {
        {QStringLiteral("us"), QStringLiteral("US")}, {QStringLiteral("gb"), QStringLiteral("UK")},
        {QStringLiteral("au"), QStringLiteral("AU")}, {QStringLiteral("fr"), QStringLiteral("FR")},
        {QStringLiteral("es"), QStringLiteral("ES")}, {QStringLiteral("lt"), QStringLiteral("LT")},
        {QStringLiteral("nl"), QStringLiteral("NL")}, {QStringLiteral("at"), QStringLiteral("AT")},
    };
}

// Has one row for each of the 29 families that also have a Russian short label, so a family added
// to one table needs a row in the other.
QList<QPair<QString, QString>> flagRegionRows() {
    // Sixteen rows map a code to itself and thirteen do not, for example "en" to "us", "cs" to
    // "cz" and "sl" to "si". Language "uk" is Ukrainian and maps to "ua", unrelated to the "UK"
    // label of region "gb".
    return {
        {QStringLiteral("en"), QStringLiteral("us")}, {QStringLiteral("fr"), QStringLiteral("fr")},
        {QStringLiteral("ru"), QStringLiteral("ru")}, {QStringLiteral("es"), QStringLiteral("es")},
        {QStringLiteral("de"), QStringLiteral("de")}, {QStringLiteral("lt"), QStringLiteral("lt")},
        {QStringLiteral("nl"), QStringLiteral("nl")}, {QStringLiteral("it"), QStringLiteral("it")},
        {QStringLiteral("pt"), QStringLiteral("pt")}, {QStringLiteral("tr"), QStringLiteral("tr")},
        {QStringLiteral("ar"), QStringLiteral("sa")}, {QStringLiteral("ja"), QStringLiteral("jp")},
        {QStringLiteral("ko"), QStringLiteral("kr")}, {QStringLiteral("zh"), QStringLiteral("cn")},
        {QStringLiteral("pl"), QStringLiteral("pl")}, {QStringLiteral("ro"), QStringLiteral("ro")},
        {QStringLiteral("hu"), QStringLiteral("hu")}, {QStringLiteral("cs"), QStringLiteral("cz")},
        {QStringLiteral("fi"), QStringLiteral("fi")}, {QStringLiteral("hr"), QStringLiteral("hr")},
        {QStringLiteral("sk"), QStringLiteral("sk")}, {QStringLiteral("sl"), QStringLiteral("si")},
        {QStringLiteral("et"), QStringLiteral("ee")}, {QStringLiteral("da"), QStringLiteral("dk")},
        {QStringLiteral("el"), QStringLiteral("gr")}, {QStringLiteral("lv"), QStringLiteral("lv")},
        {QStringLiteral("nb"), QStringLiteral("no")}, {QStringLiteral("sv"), QStringLiteral("se")},
        {QStringLiteral("uk"), QStringLiteral("ua")},
    };
}

}  // namespace tarvello::app
