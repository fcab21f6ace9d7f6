#pragma once

// The untyped core of the interface catalogue that the generated AppLocalizations builds
// on: the locale name, text and message rendering, lookup by key name, and the number
// rules (CLDR plural categories and compact counts through ICU). A catalogue holds only
// its locale and never changes, so it may be read from any thread.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <initializer_list>
#include <optional>

#include "data/language_display.hpp"
#include "data/text_keys.hpp"

class QWidget;

namespace tarvello::app::l10n {

// One argument of a message: a whole number or a text.
struct MessageArg {
    MessageArg(qint64 value) : isNumber(true), number(value) {}
    MessageArg(int value) : isNumber(true), number(value) {}
    MessageArg(const QString& value) : isNumber(false), text(value) {}
    bool isNumber;
    qint64 number = 0;
    QString text;
};

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The CLDR cardinal category of a whole count in `localeName` ("ru", "fr", ...).
PluralCategory pluralCategory(const QString& localeName, qint64 count);

// The count in the locale's CLDR short compact decimal form ("1.5K", "1,2 тыс."), three
// significant digits and no grouping; counts below the first pattern stay plain digits.
QString compactNumber(const QString& localeName, qint64 count);

// A number with exactly `fractionDigits` decimals in the locale's own form, without grouping:
// "1.5" in English, "1,5" in German.
QString decimalNumber(const QString& localeName, double value, int fractionDigits);

// A whole percentage as the locale writes it: "67%" in English, "67 %" in German, "%67" in
// Turkish.
QString percentNumber(const QString& localeName, qint64 percent);

// An amount of data in one unit with exactly `fractionDigits` decimals, as the locale writes it:
// "1.5 GB" in English, "1,5 GB" in German, "1,5 Go" in French, "1,5 ГБ" in Russian.
enum class ByteUnit { kilobyte, megabyte, gigabyte };
QString byteAmount(const QString& localeName, double amount, ByteUnit unit, int fractionDigits);

// An amount of time in one unit with exactly `fractionDigits` decimals, as the locale writes it
// in its short or narrow form: 7 days are "7 days" in English and "7 дн." in Russian, 2 months
// "2 mths" and "2 мес."; 5 seconds narrow are "5s" in English, "5 s" in German, "5秒" in Japanese.
enum class TimeUnit { millisecond, second, minute, hour, day, week, month, year };
enum class UnitWidth { shortForm, narrow };
QString timeAmount(const QString& localeName, double amount, TimeUnit unit, int fractionDigits,
                   UnitWidth width);

// A stretch of seconds in the locale's narrow form, each end with its own decimals: "0.0–1.2s" in
// English, "0,0–1,2 s" in German.
QString secondsRange(const QString& localeName, double from, int fromDecimals, double to, int toDecimals);

// Counted amounts side by side, as the locale lists measures (ICU's list patterns for units):
// "4 landed, 6 building" in English, "4 成功 6 練習中" in Japanese, never a Latin comma there.
QString amountList(const QString& localeName, const QStringList& amounts);

// A language's name in the interface language, by ICU (data/language_display.hpp).
using ::tarvello::app::languageDisplayName;

class CatalogueBase {
  public:
    virtual ~CatalogueBase() = default;
    CatalogueBase(const CatalogueBase&) = delete;
    CatalogueBase& operator=(const CatalogueBase&) = delete;

    // The canonical code of the catalogue's language ("de", "en", ...).
    const QString& localeName() const { return localeName_; }

    // A key by its name with its arguments as texts (numbers in decimal digits); none
    // when no key has that name or an argument does not fit. For callers that hold key
    // names as data.
    std::optional<QString> textByName(QStringView key, const QStringList& arguments = {}) const;

    // The reference data's view of this catalogue (its typed text keys).
    InterfaceTexts interfaceTexts() const;

  protected:
    explicit CatalogueBase(int localeIndex);

    QString text_(int index) const;
    QString message_(int index, std::initializer_list<MessageArg> arguments) const;
    std::function<QString(qint64)> intFunction_(int index) const;
    std::function<QString(const QString&)> textFunction_(int index) const;

  private:
    int localeIndex_;
    QString localeName_;
};

}  // namespace tarvello::app::l10n
