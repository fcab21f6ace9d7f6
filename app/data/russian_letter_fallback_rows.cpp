// Compiled-in table data, one row per entry, in table order.
#include "data/ipa_transliteration.hpp"
namespace tarvello::app {
QList<QPair<QString, QString>> russianLetterFallbackRows() {
    return {
        {QStringLiteral("p"), QStringLiteral("п")}, {QStringLiteral("b"), QStringLiteral("б")},
        {QStringLiteral("t"), QStringLiteral("т")}, {QStringLiteral("d"), QStringLiteral("д")},
        {QStringLiteral("k"), QStringLiteral("к")}, {QStringLiteral("g"), QStringLiteral("г")},
        {QStringLiteral("f"), QStringLiteral("ф")}, {QStringLiteral("v"), QStringLiteral("в")},
        {QStringLiteral("s"), QStringLiteral("с")}, {QStringLiteral("z"), QStringLiteral("з")},
        {QStringLiteral("h"), QStringLiteral("х")}, {QStringLiteral("m"), QStringLiteral("м")},
        {QStringLiteral("n"), QStringLiteral("н")}, {QStringLiteral("l"), QStringLiteral("ль")},
        {QStringLiteral("r"), QStringLiteral("р")}, {QStringLiteral("ɹ"), QStringLiteral("р")},
        {QStringLiteral("w"), QStringLiteral("у")}, {QStringLiteral("j"), QStringLiteral("й")},
        {QStringLiteral("i"), QStringLiteral("и")}, {QStringLiteral("ɪ"), QStringLiteral("и")},
        {QStringLiteral("e"), QStringLiteral("э")}, {QStringLiteral("ɛ"), QStringLiteral("э")},
        {QStringLiteral("æ"), QStringLiteral("э")}, {QStringLiteral("a"), QStringLiteral("а")},
        {QStringLiteral("ɑ"), QStringLiteral("а")}, {QStringLiteral("o"), QStringLiteral("о")},
        {QStringLiteral("ɔ"), QStringLiteral("о")}, {QStringLiteral("u"), QStringLiteral("у")},
        {QStringLiteral("ʊ"), QStringLiteral("у")}, {QStringLiteral("ə"), QStringLiteral("э")},
        {QStringLiteral("ː"), QStringLiteral("")},  {QStringLiteral("ˈ"), QStringLiteral("")},
        {QStringLiteral("ˌ"), QStringLiteral("")},
    };
}

}  // namespace tarvello::app
