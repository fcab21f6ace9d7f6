/*
 * Renders one locale's texts and messages, and writes numbers, amounts and lists as that locale
 * does. CatalogueBase looks up a message's shape and template; for a counted message chooseForm
 * picks the plural form, then render fills the slots and sets the form into its surrounding text.
 * Plural rules and compact numbers go through a per-thread ICU cache, while the other number
 * functions build a formatter on each call. Where ICU cannot format, plain Qt text is the answer
 * and no error is reported. Callables handed out carry table indexes, so they can outlive their
 * catalogue.
 */
#include "l10n/app_localizations_base.hpp"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/numberrangeformatter.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "l10n/catalogue_data.hpp"

namespace tarvello::app::l10n {

namespace {

// ICU objects are costly to build and immutable once built, so each thread keeps one
// per locale; the result of every call is still computed afresh.
struct IcuLocale {
    // Null when ICU could not load rules for the locale; pluralCategory then answers Other for
    // every count.
    std::unique_ptr<icu::PluralRules> rules;
    // Filled before the entry enters the cache, so compactNumber dereferences it without a check.
    std::optional<icu::number::LocalizedNumberFormatter> compact;
};

// The reference stays valid while the thread lives, since map nodes do not move when others are
// added. It belongs to the calling thread and must not be passed to another, as nothing here
// locks.
IcuLocale& icuLocale(const QString& localeName) {
    thread_local std::map<QString, IcuLocale> cache;
    auto it = cache.find(localeName);
    if (it != cache.end()) return it->second;
    IcuLocale entry;
    const icu::Locale locale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    entry.rules.reset(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status)) entry.rules.reset();
    // At most three significant digits are kept, so in English 1234 becomes "1.23K" while 999
    // stays "999".
    entry.compact = icu::number::NumberFormatter::withLocale(locale)
                        .notation(icu::number::Notation::compactShort())
                        .precision(icu::number::Precision::maxSignificantDigits(3))
                        .grouping(UNUM_GROUPING_OFF);
    return cache.emplace(localeName, std::move(entry)).first->second;
}

// Any keyword not listed, "other" included, counts as Other.
PluralCategory categoryFromKeyword(const icu::UnicodeString& keyword) {
    if (keyword == UNICODE_STRING_SIMPLE("zero")) return PluralCategory::Zero;
    if (keyword == UNICODE_STRING_SIMPLE("one")) return PluralCategory::One;
    if (keyword == UNICODE_STRING_SIMPLE("two")) return PluralCategory::Two;
    if (keyword == UNICODE_STRING_SIMPLE("few")) return PluralCategory::Few;
    if (keyword == UNICODE_STRING_SIMPLE("many")) return PluralCategory::Many;
    return PluralCategory::Other;
}

// Both types hold UTF-16 units, so the buffer is copied as it is. The length is passed because ICU
// does not promise a terminator after the text.
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Reading p[1] stays inside the string: *p is not the terminator here, so p[1] is at worst the
// terminator itself. An index is one digit, so it must lie between 0 and 9.
bool holdsArgument(const char* form, int argIndex, char slot) {
    for (const char* p = form; *p; ++p) {
        if (*p == slot && p[1] == char('0' + argIndex)) return true;
    }
    return false;
}

bool holdsArgument(const char* form, int argIndex) {
    return holdsArgument(form, argIndex, kArgSlot) || holdsArgument(form, argIndex, kCompactSlot);
}

// The offset of the one digit "1" standing alone in a literal form ("Остался 1 день"), or -1
// where there is none, more than one, or the form inserts an argument.
int loneDigitOne(const char* form) {
    // A byte offset, not a character count: in "Остался 1 день" it is 15, for seven two-byte
    // letters and a space.
    int found = -1;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (const char* p = form; *p; ++p) {
        if (*p == kArgSlot || *p == kCompactSlot || *p == kFormSlot) return -1;
        // A 1 that touches another digit belongs to a longer number, such as 10 or 21, and is
        // passed over.
        if (*p != '1' || (p > form && isDigit(p[-1])) || isDigit(p[1])) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(p - form);
    }
    return found;
}

// The form points into the catalogue tables and is not owned.
struct ChosenForm {
    const char* form = nullptr;
    int digitAt = -1;  // where the count replaces the digit "1" of a literal one form, or -1
};

// A counted message's form: exact 0 and 1 first, then the locale's category. A form that
// does not show the count (its text names the one number it is for, "1 crystal") stands
// only for that exact count; other counts of its category take the other form. Russian and
// Lithuanian also count 21, 31, 101, ... as one: a one form that writes the digit 1 serves
// them with the count in its place ("Остался 21 день"), unless the message writes the count
// in compact form and the count needs it ("1,2 тыс." is followed by the other form).
ChosenForm chooseForm(const MessageData& data, const QString& localeName, qint64 count, int argIndex) {
    // The category's enum value is the index into forms, so PluralCategory must keep the tables'
    // order: zero, one, two, few, many, other.
    const auto form = [&](PluralCategory c) { return data.forms[static_cast<int>(c)]; };
    // A zero form serves the count 0 even in a locale whose plural rules have no zero category.
    if (count == 0 && form(PluralCategory::Zero)) return {form(PluralCategory::Zero)};
    if (count == 1 && form(PluralCategory::One)) return {form(PluralCategory::One)};
    const PluralCategory category = pluralCategory(localeName, count);
    const char* chosen = form(category);
    const char* other = form(PluralCategory::Other);
    // Where not even the other form shows the count, the forms are the unit word beside a
    // number drawn elsewhere ("день" under a large 21): each serves its whole category.
    if (other && !holdsArgument(other, argIndex)) return {chosen ? chosen : other};
    // From here the other form shows the count or is missing. A category's form without the count
    // would name the wrong number, so it is kept only if the count can be written into it.
    if (chosen && category != PluralCategory::Other && !holdsArgument(chosen, argIndex)) {
        // The last digit matters because some locales put other counts in one: French puts 0
        // there, and 0 % 10 is not 1, so it takes the other form. Russian 21 passes, and "Остался
        // 1 день" gives offset 15.
        const int digitAt = category == PluralCategory::One && count % 10 == 1 ? loneDigitOne(chosen) : -1;
        // Compact form is needed only where it changes the text: 21 stays "21" and keeps the one
        // form, while 21001 is shortened in Russian and goes to the other form.
        const bool compact = other && holdsArgument(other, argIndex, kCompactSlot) &&
                             compactNumber(localeName, count) != QString::number(count);
        if (digitAt >= 0 && !compact) return {chosen, digitAt};
        chosen = nullptr;
    }
    return {chosen ? chosen : other};
}

// Appends to out and never clears it. Slot marks are single control bytes, which cannot occur
// inside a multi-byte UTF-8 character, so cutting the template at them leaves whole characters in
// each run.
void render(QString& out, const char* tmpl, const QString& localeName, std::initializer_list<MessageArg> args,
            const QString* form) {
    const char* run = tmpl;
    const auto flush = [&](const char* end) {
        if (end > run) out += QString::fromUtf8(run, end - run);
    };
    const char* p = tmpl;
    for (; *p; ++p) {
        if (*p != kArgSlot && *p != kCompactSlot && *p != kFormSlot) continue;
        flush(p);
        if (*p == kFormSlot) {
            // The form arrives already rendered and is appended without another scan. Without a
            // form the slot writes nothing.
            if (form) out += *form;
            run = p + 1;
            continue;
        }
        const bool compact = *p == kCompactSlot;
        // A byte below '0' turns into a huge unsigned index, so the range check further down drops
        // it too.
        const auto index = static_cast<size_t>(p[1] - '0');
        // Steps onto the index digit; the loop's own increment then passes it, and the next run
        // starts after it. This relies on the tables putting a digit after each argument mark.
        ++p;
        run = p + 1;
        // A slot without a matching argument leaves no trace in the output.
        if (index >= args.size()) continue;
        const MessageArg& arg = *(args.begin() + index);
        if (!arg.isNumber) {
            out += arg.text;
        } else {
            // Plain counts are ASCII digits without grouping in every locale; only compact slots
            // follow the locale's number style.
            out += compact ? compactNumber(localeName, arg.number) : QString::number(arg.number);
        }
    }
    flush(p);
}

}  // namespace

PluralCategory pluralCategory(const QString& localeName, qint64 count) {
    IcuLocale& locale = icuLocale(localeName);
    if (!locale.rules) return PluralCategory::Other;
    // The cast picks select's double overload, which also takes counts beyond 32 bits.
    return categoryFromKeyword(locale.rules->select(static_cast<double>(count)));
}

QString compactNumber(const QString& localeName, qint64 count) {
    IcuLocale& locale = icuLocale(localeName);
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once status holds a failure, so a single check after the whole chain is
    // enough.
    const icu::UnicodeString text = locale.compact->formatInt(count, status).toString(status);
    if (U_FAILURE(status)) return QString::number(count);
    return fromIcu(text);
}

// Pads or rounds to exactly fractionDigits decimals, a negative number of them counting as none:
// 1234.5 with 2 is "1234,50" in German.
QString decimalNumber(const QString& localeName, double value, int fractionDigits) {
    const icu::Locale locale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(locale)
            .precision(icu::number::Precision::fixedFraction(std::max(fractionDigits, 0)))
            .grouping(UNUM_GROUPING_OFF)
            .formatDouble(value, status)
            .toString(status);
    if (U_FAILURE(status)) return QString::number(value, 'f', fractionDigits);
    return fromIcu(text);
}

// The percent unit does not scale the value: 45 is written as 45 percent, so callers pass whole
// percents and not fractions.
QString percentNumber(const QString& localeName, qint64 percent) {
    const icu::Locale locale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(locale)
                                        .unit(icu::MeasureUnit::getPercent())
                                        .grouping(UNUM_GROUPING_OFF)
                                        .formatInt(percent, status)
                                        .toString(status);
    if (U_FAILURE(status)) return QString::number(percent) + QLatin1Char('%');
    return fromIcu(text);
}

namespace {

// An amount in one unit with exactly `fractionDigits` decimals, as the locale writes it.
QString measureAmount(const QString& localeName, double amount, const icu::MeasureUnit& measure,
                      UNumberUnitWidth width, int fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(icu::Locale(localeName.toUtf8().constData()))
            .unit(measure)
            .unitWidth(width)
            .precision(icu::number::Precision::fixedFraction(std::max(fractionDigits, 0)))
            .grouping(UNUM_GROUPING_OFF)
            .formatDouble(amount, status)
            .toString(status);
    // The fallback keeps the number in the locale's style but loses its unit.
    if (U_FAILURE(status)) return decimalNumber(localeName, amount, fractionDigits);
    return fromIcu(text);
}

}  // namespace

// The unit only labels the amount and nothing is converted, so the caller scales first: 1.5 with
// megabyte reads "1.5 MB" in English.
QString byteAmount(const QString& localeName, double amount, ByteUnit unit, int fractionDigits) {
    const icu::MeasureUnit measure = unit == ByteUnit::kilobyte   ? icu::MeasureUnit::getKilobyte()
                                     : unit == ByteUnit::megabyte ? icu::MeasureUnit::getMegabyte()
                                                                  : icu::MeasureUnit::getGigabyte();
    return measureAmount(localeName, amount, measure, UNUM_UNIT_WIDTH_SHORT, fractionDigits);
}

// As in byteAmount, the amount must already be in the unit: 90 seconds stay 90 and do not become a
// minute and a half.
QString timeAmount(const QString& localeName, double amount, TimeUnit unit, int fractionDigits,
                   UnitWidth width) {
    const icu::MeasureUnit measure = unit == TimeUnit::millisecond ? icu::MeasureUnit::getMillisecond()
                                     : unit == TimeUnit::second    ? icu::MeasureUnit::getSecond()
                                     : unit == TimeUnit::minute    ? icu::MeasureUnit::getMinute()
                                     : unit == TimeUnit::hour      ? icu::MeasureUnit::getHour()
                                     : unit == TimeUnit::day       ? icu::MeasureUnit::getDay()
                                     : unit == TimeUnit::week      ? icu::MeasureUnit::getWeek()
                                     : unit == TimeUnit::month     ? icu::MeasureUnit::getMonth()
                                                                   : icu::MeasureUnit::getYear();
    return measureAmount(localeName, amount, measure,
                         width == UnitWidth::narrow ? UNUM_UNIT_WIDTH_NARROW : UNUM_UNIT_WIDTH_SHORT,
                         fractionDigits);
}

QString secondsRange(const QString& localeName, double from, int fromDecimals, double to, int toDecimals) {
    // One formatter for both ends, so the unit is written once ("0.0–1.2s"); each end keeps its
    // own decimals through the fraction range.
    const int fewest = std::max(std::min(fromDecimals, toDecimals), 0);
    // For 0 with no decimals and 1.25 with two, the fraction range is 0 to 2, which writes
    // "0–1.25s".
    const int most = std::max(std::max(fromDecimals, toDecimals), 0);
    // The identity fallback below keeps equal ends written as a range; ICU would otherwise shorten
    // them to one approximate value.
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberRangeFormatter::withLocale(icu::Locale(localeName.toUtf8().constData()))
            .numberFormatterBoth(icu::number::NumberFormatter::with()
                                     .unit(icu::MeasureUnit::getSecond())
                                     .unitWidth(UNUM_UNIT_WIDTH_NARROW)
                                     .precision(icu::number::Precision::minMaxFraction(fewest, most))
                                     .grouping(UNUM_GROUPING_OFF))
            .collapse(UNUM_RANGE_COLLAPSE_UNIT)
            .identityFallback(UNUM_IDENTITY_FALLBACK_RANGE)
            .formatFormattableRange(icu::Formattable(from), icu::Formattable(to), status)
            .toString(status);
    // Builds the same layout by hand: a bare lower end, an en dash, and the unit on the upper end
    // only.
    if (U_FAILURE(status))
        return decimalNumber(localeName, from, fromDecimals) + QChar(0x2013) +
               timeAmount(localeName, to, TimeUnit::second, toDecimals, UnitWidth::narrow);
    return fromIcu(text);
}

// Joins amounts that are already formatted, such as hours and minutes, with the locale's
// separators for units. If ICU fails they are joined by spaces.
QString amountList(const QString& localeName, const QStringList& amounts) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> format(icu::ListFormatter::createInstance(
        icu::Locale(localeName.toUtf8().constData()), ULISTFMT_TYPE_UNITS, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !format) return amounts.join(QLatin1Char(' '));
    std::vector<icu::UnicodeString> items;
    items.reserve(amounts.size());
    for (const QString& a : amounts)
        items.emplace_back(reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()));
    icu::UnicodeString out;
    format->format(items.data(), int32_t(items.size()), out, status);
    return U_FAILURE(status) ? amounts.join(QLatin1Char(' ')) : fromIcu(out);
}

// The index is not checked: it must be at least 0 and below kLocaleCount.
CatalogueBase::CatalogueBase(int localeIndex)
    : localeIndex_(localeIndex), localeName_(QString::fromLatin1(kLocales[localeIndex].name)) {}

QString CatalogueBase::text_(int index) const {
    return QString::fromUtf8(kLocales[localeIndex_].texts[index]);
}

// Covers three layouts: an uncounted template, a counted message that is all form, and a form set
// into surrounding text. The same index reads the shape, shared by all locales, and this locale's
// data.
QString CatalogueBase::message_(int index, std::initializer_list<MessageArg> arguments) const {
    const MessageShape& shape = kMessageShapes[index];
    const MessageData& data = kLocales[localeIndex_].messages[index];
    QString out;
    if (shape.pluralArg < 0) {
        render(out, data.text, localeName_, arguments, nullptr);
        return out;
    }
    // The argument at pluralArg must be present and be a number, as this read checks neither.
    const qint64 count = (arguments.begin() + shape.pluralArg)->number;
    const ChosenForm chosen = chooseForm(data, localeName_, count, shape.pluralArg);
    QString form;
    if (chosen.digitAt >= 0) {
        // The form is literal text, so its bytes before the digit are whole characters.
        form = QString::fromUtf8(chosen.form, chosen.digitAt) + QString::number(count) +
               QString::fromUtf8(chosen.form + chosen.digitAt + 1);
    } else {
        render(form, chosen.form, localeName_, arguments, nullptr);
    }
    // Without surrounding text the form is the whole message.
    if (!data.text) return form;
    render(out, data.text, localeName_, arguments, &form);
    return out;
}

std::function<QString(qint64)> CatalogueBase::intFunction_(int index) const {
    // The callable needs no catalogue: a fresh one of the same locale renders alike.
    return [locale = localeIndex_, index](qint64 value) {
        // The local subclass makes the constructor and message_ reachable from the lambda.
        struct Bound final : CatalogueBase {
            explicit Bound(int i) : CatalogueBase(i) {}
            using CatalogueBase::message_;
        };
        return Bound(locale).message_(index, {MessageArg(value)});
    };
}

// Works as intFunction_ does, for a message with one text parameter. Slot bytes inside the value
// would not be expanded, since render does not scan arguments.
std::function<QString(const QString&)> CatalogueBase::textFunction_(int index) const {
    return [locale = localeIndex_, index](const QString& value) {
        struct Bound final : CatalogueBase {
            explicit Bound(int i) : CatalogueBase(i) {}
            using CatalogueBase::message_;
        };
        return Bound(locale).message_(index, {MessageArg(value)});
    };
}

// Gives nullopt for an unknown key, a wrong number of arguments, or an integer argument that does
// not parse. Arguments given for a plain text are ignored.
std::optional<QString> CatalogueBase::textByName(QStringView key, const QStringList& arguments) const {
    const QByteArray name = key.toUtf8();
    const KeyName* begin = kKeyNames;
    const KeyName* end = kKeyNames + kKeyNameCount;
    // Compares bytes as strcmp does, so kKeyNames must be sorted in that same order or the search
    // misses keys.
    const KeyName* it = std::lower_bound(begin, end, name, [](const KeyName& k, const QByteArray& n) {
        return std::strcmp(k.name, n.constData()) < 0;
    });
    // lower_bound only finds the first name not below the key, so equality is still to be tested,
    // and the end must be ruled out before it is read.
    if (it == end || name != it->name) return std::nullopt;
    if (it->kind == KeyKind::Text) return text_(it->index);
    const MessageShape& shape = kMessageShapes[it->index];
    const auto count = static_cast<qsizetype>(std::strlen(shape.types));
    if (arguments.size() != count) return std::nullopt;
    // At most four parameters per message; spell the list out for the initializer_list.
    std::vector<MessageArg> args;
    for (qsizetype i = 0; i < count; ++i) {
        // One bad integer refuses the whole message: "12a" or an empty string gives nullopt, not a
        // 0.
        if (shape.types[i] == 'i') {
            bool ok = false;
            const qint64 n = arguments[i].toLongLong(&ok);
            if (!ok) return std::nullopt;
            args.emplace_back(n);
        } else {
            args.emplace_back(arguments[i]);
        }
    }
    const MessageArg none(QString{});
    const auto at = [&](size_t i) -> const MessageArg& { return i < args.size() ? args[i] : none; };
    // An initializer_list cannot be built from a vector at run time, so each length has its own
    // call.
    switch (args.size()) {
        case 0:
            return message_(it->index, {});
        case 1:
            return message_(it->index, {at(0)});
        case 2:
            return message_(it->index, {at(0), at(1)});
        case 3:
            return message_(it->index, {at(0), at(1), at(2)});
        default:
            return message_(it->index, {at(0), at(1), at(2), at(3)});
    }
}

// The callable turns textByName's nullopt into an empty string, so its caller cannot tell an
// unknown key from an empty text.
InterfaceTexts CatalogueBase::interfaceTexts() const {
    return InterfaceTexts{
        localeName_, [locale = localeIndex_](TextKey key, const QStringList& arguments) {
            struct Bound final : CatalogueBase {
                explicit Bound(int i) : CatalogueBase(i) {}
            };
            return Bound(locale).textByName(textKeyName(key), arguments).value_or(QString());
        }};
}

}  // namespace tarvello::app::l10n
