#pragma once

// What a learner of another language would call out on a running window: English or a raw key
// where the interface language belongs, a control a screen reader cannot name, a language's code
// where its name belongs, a word broken inside itself. Shared by the whole-app walks that judge
// screens in several interface languages. Test-only code.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTextLayout>

#include "l10n/local_dates.hpp"
#include "startup/tests/layout_faults.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/tv_text.hpp"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

namespace tarvello::app::wholeapp {

inline QJsonObject catalogue(const QString& locale) {
    QFile f(tarvello::app::e2e::sourcePath(QStringLiteral("/app/l10n/catalogue/")) + locale +
            QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Whether `w` stands inside the widget named `name`.
inline bool underNamed(const QWidget* w, QStringView name) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p->objectName() == name) return true;
    return false;
}

// Texts that show in a window of another language only by mistake: the English catalogue's texts
// that language's catalogue translates (none that is also one of its texts), the catalogue's keys,
// and English written in code: a text of two or more words, most of them English words that no
// text of that language uses.
struct StrayTexts {
    QSet<QString> english;  // lower-cased
    QSet<QString> keys;
    QSet<QString> englishWords;  // lower-cased
    QSet<QString> upper;         // every text of the language in capitals, not to be taken for a key
    explicit StrayTexts(const QString& locale) {
        const QJsonObject en = catalogue("en"), de = catalogue(locale);
        QSet<QString> german, germanWords;
        for (auto it = de.begin(); it != de.end(); ++it) {
            german.insert(it.value().toString().toLower());
            upper.insert(it.value().toString().toUpper());
            for (const QString& text : textsOf(it.value()))
                for (const QString& word : words(text)) germanWords.insert(word);
        }
        static const QRegularExpression letters(QStringLiteral("[A-Za-z]{3}"));
        for (auto it = en.begin(); it != en.end(); ++it) {
            if (it.key().startsWith(QLatin1Char('@'))) continue;
            keys.insert(it.key());
            for (const QString& text : textsOf(it.value()))
                for (const QString& word : words(text))
                    if (!germanWords.contains(word)) englishWords.insert(word);
            const QString text = it.value().toString();
            if (text.contains(QLatin1Char('{')) || !text.contains(letters)) continue;
            if (de.value(it.key()).toString() == text || german.contains(text.toLower())) continue;
            english.insert(text.toLower());
        }
    }
    // A catalogue entry's texts: the text, or a counted message's text and forms, without their
    // placeholders.
    static QStringList textsOf(const QJsonValue& value) {
        static const QRegularExpression placeholder(QStringLiteral("\\{[^{}]*\\}"));
        QStringList out;
        if (value.isString()) out << value.toString();
        for (const char* field : {"text", "zero", "one", "two", "few", "many", "other"})
            if (value.isObject() && value.toObject().value(field).isString())
                out << value.toObject().value(field).toString();
        for (QString& text : out) text.replace(placeholder, QStringLiteral(" "));
        return out;
    }
    static QStringList words(const QString& text) {
        static const QRegularExpression nonLetters(QStringLiteral("[^\\p{L}']+"));
        QStringList out;
        for (const QString& w : text.toLower().split(nonLetters, Qt::SkipEmptyParts))
            if (w.size() >= 2) out << w;
        return out;
    }
    bool writtenInCode(const QString& text) const {
        // A locale tag ("fr-FR") names the practice language in any language.
        static const QRegularExpression tag(QStringLiteral("\\b[a-z]{2,3}-[A-Z]{2,3}\\b"));
        const QStringList all = words(QString(text).remove(tag));
        qsizetype found = 0;
        for (const QString& w : all) found += englishWords.contains(w);
        return found >= 2 && 2 * found > all.size();
    }
    // A name said as an automation key or an identifier: a catalogue key, "audio-panel-selected-…",
    // "TypeAheadDropdown button".
    bool keyLike(const QString& said) const {
        static const QRegularExpression kebab(QStringLiteral("^[a-z0-9]+(?:-[a-z0-9]+){2,}$"));
        static const QRegularExpression camel(QStringLiteral("\\b[A-Z]?[a-z]+(?:[A-Z][a-z]+){2,}\\b"));
        return keys.contains(said) || kebab.match(said).hasMatch() || camel.match(said).hasMatch();
    }
    // What a screen reader says of a widget that shows something else: its name and its
    // description, neither English nor a key. `strict` reads the description's single words too.
    QStringList spokenUnder(QWidget* w, const QString& shown, bool strict) const {
        QStringList out;
        const QString name = w->accessibleName().trimmed(), described = w->accessibleDescription().trimmed();
        for (const auto& [what, said] : {std::pair{QStringLiteral("accessible name"), name},
                                         std::pair{QStringLiteral("accessible description"), described}}) {
            if (said.isEmpty() || said == shown) continue;
            if (english.contains(said.toLower()))
                out << QStringLiteral("English ") + what + QStringLiteral(": ") + describe(w, said);
            else if (!strict)
                continue;
            else if (keyLike(said))
                out << QStringLiteral("raw key as ") + what + QStringLiteral(": ") + describe(w, said);
            else if (writtenInCode(said))
                out << QStringLiteral("English written in code as ") + what + QStringLiteral(": ") +
                           describe(w, said);
            else if (what == u"accessible description" && words(said).size() == 1 &&
                     englishWords.contains(words(said).first()))
                out << QStringLiteral("English ") + what + QStringLiteral(": ") + describe(w, said);
        }
        return out;
    }
    QStringList under(QWidget* main, bool strict = false) const {
        QStringList out;
        static const QRegularExpression rawKey(QStringLiteral("^[A-Z][A-Z_]{2,}$"));
        QList<QWidget*> roots{main};
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != main && top->isVisible() && top->windowType() == Qt::Dialog) roots << top;
        for (QWidget* root : roots)
            for (QWidget* w : root->findChildren<QWidget*>()) {
                if (!w->isVisible()) continue;
                // A stored take's title is the learner's own, in the language it was named in.
                if (w->objectName() == u"history-capture-title") continue;
                // A sound card's name is the phoneme table's articulatory description, kept in English;
                // so are the teaching lines and the minimal pairs the table gives a sound.
                if (w->objectName() == u"phoneme-card-name" || underNamed(w, u"phoneme-card-sections"))
                    continue;
                const QString text = shownText(w).trimmed();
                // What a screen reader says of it counts as much as what shows.
                out << spokenUnder(w, text, strict);
                if (text.isEmpty()) continue;
                if (english.contains(text.toLower()))
                    out << QStringLiteral("English text: ") + describe(w, text);
                else if (keys.contains(text) ||
                         (rawKey.match(text).hasMatch() && !english.isEmpty() && !upper.contains(text)))
                    out << QStringLiteral("raw key: ") + describe(w, text);
                else if (writtenInCode(text))
                    out << QStringLiteral("English written in code: ") + describe(w, text);
            }
        return out;
    }
};

// Every control a screen reader can reach says what it is: a button its text or its name, a field
// or a choice box its name.
inline QStringList namelessControls(QWidget* main) {
    QStringList out;
    QList<QWidget*> roots{main};
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible() && top->windowType() == Qt::Dialog) roots << top;
    for (QWidget* root : roots)
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->window() != root || w->objectName().startsWith(QStringLiteral("qt_")))
                continue;
            // Parts of a Qt control that the control itself names.
            QWidget* p = w->parentWidget();
            if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                qobject_cast<QScrollBar*>(w) || qobject_cast<QTabBar*>(p))
                continue;
            const bool named = !w->accessibleName().trimmed().isEmpty();
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && !named && b->text().trimmed().isEmpty())
                out << QStringLiteral("button without a name: ") + describe(w);
            else if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                      qobject_cast<QComboBox*>(w)) &&
                     !named)
                out << QStringLiteral("field without a name: ") + describe(w);
        }
    return out;
}

// Whether a name is a text of one language's catalogue: one of its texts as written, or a text
// with its placeholders filled in (a count's by a run of characters with a digit in it).
class InterfaceTexts {
  public:
    explicit InterfaceTexts(const QString& locale) {
        static const QRegularExpression placeholder(QStringLiteral("\\{[^{}]*\\}"));
        const QJsonObject texts = catalogue(locale);
        // The parameters' types, as the English catalogue declares them ("hours:int,what:text").
        const QJsonObject declared = catalogue(QStringLiteral("en"));
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            QSet<QString> counts;
            for (const QString& param : declared.value(it.key()).toObject().value("params").toString().split(
                     u',', Qt::SkipEmptyParts))
                if (param.section(u':', 1) == u"int") counts.insert(param.section(u':', 0, 0));
            if (it.key().startsWith(QLatin1Char('@'))) continue;
            QStringList forms;
            const QJsonValue v = it.value();
            if (v.isString()) forms << v.toString();
            for (const char* field : {"text", "zero", "one", "two", "few", "many", "other"})
                if (v.isObject() && v.toObject().value(field).isString())
                    forms << v.toObject().value(field).toString();
            for (const QString& form : forms) {
                if (!form.contains(placeholder)) {
                    exact_.insert(form);
                    continue;
                }
                // A template that is nothing but its placeholders would take any name.
                static const QRegularExpression letter(QStringLiteral("\\p{L}"));
                if (!QString(form).replace(placeholder, QString()).contains(letter)) continue;
                QString pattern;
                qsizetype at = 0;
                for (auto m = placeholder.globalMatch(form); m.hasNext();) {
                    const QRegularExpressionMatch hole = m.next();
                    const bool count = counts.contains(hole.captured().mid(1, hole.capturedLength() - 2));
                    pattern += QRegularExpression::escape(form.mid(at, hole.capturedStart() - at)) +
                               (count ? QStringLiteral("\\S*\\d\\S*") : QStringLiteral(".+"));
                    at = hole.capturedEnd();
                }
                pattern += QRegularExpression::escape(form.mid(at));
                templates_ << QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"));
            }
        }
    }
    bool says(const QString& name) const {
        if (exact_.contains(name)) return true;
        for (const QRegularExpression& t : templates_)
            if (t.match(name).hasMatch()) return true;
        return false;
    }

  private:
    QSet<QString> exact_;
    QList<QRegularExpression> templates_;
};

// Scripts whose lines may break between any two characters (Chinese, Japanese, Korean syllables).
inline bool breaksAnywhere(QChar c) {
    switch (c.script()) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
            return true;
        default:
            return false;
    }
}

// Texts cut inside a word: a wrapped text whose line ends between two letters of one word (the
// word did not fit its width), an elided one whose cut falls inside a word ("Aufwär…").
inline QStringList brokenWords(QWidget* main) {
    QStringList out;
    const auto inWord = [](const QString& text, qsizetype at) {
        return at > 0 && at < text.size() && text[at - 1].isLetterOrNumber() && text[at].isLetterOrNumber() &&
               !breaksAnywhere(text[at - 1]) && !breaksAnywhere(text[at]);
    };
    for (QWidget* w : main->findChildren<QWidget*>()) {
        auto* t = dynamic_cast<TvText*>(w);
        if (!t || !t->isVisible() || t->width() <= 0) continue;
        // Out of sight in a box that scrolls it: not read.
        QRect seen(t->mapToGlobal(QPoint(0, 0)), t->size());
        for (const QWidget* p = t->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            seen &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (seen.isEmpty()) continue;
        const QString text = t->shownText();
        if (text.isEmpty()) continue;
        const QFontMetrics fm(t->font());
        const TvText::Config& c = t->config();
        if (!c.wrap) {
            if (!c.elide || fm.horizontalAdvance(text) <= t->width() + 1) continue;
            const QString language = textLocaleOf(t).bcp47Name();
            const QString shown = TvText::elidedAtWord(fm, text, t->width(), language);
            const qsizetype kept = shown.endsWith(QChar(0x2026)) ? shown.size() - 1 : shown.size();
            // Where the text has no space, a cut falls where the language may break a line.
            const bool noBreak = !text.contains(u' ') && kept < text.size() &&
                                 TvText::lineBreakAtOrBefore(text, kept, language) != kept &&
                                 TvText::lineBreakAtOrBefore(text, kept, language) > 0;
            if (inWord(text, kept) || kept == 0 || noBreak)
                out << QStringLiteral("word cut by an ellipsis: ") + describe(t, shown);
            continue;
        }
        QTextLayout layout(text, t->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<qsizetype> ends;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, t->width()));
            ends << line.textStart() + line.textLength();
        }
        layout.endLayout();
        const qsizetype shownLines =
            c.maxLines > 0 ? std::min<qsizetype>(c.maxLines, ends.size()) : ends.size();
        for (qsizetype i = 0; i + 1 < shownLines; ++i)
            if (inWord(text, ends[i])) {
                out << QStringLiteral("word broken across lines: ") +
                           describe(t, text.left(ends[i]) + QStringLiteral(" / ") + text.mid(ends[i]));
                break;
            }
        // The last line kept is elided when more were needed.
        if (shownLines < ends.size() && c.maxLines > 0) {
            const qsizetype from = shownLines >= 2 ? ends[shownLines - 2] : 0;
            const QString rest = text.mid(from);
            const QString shown = TvText::elidedAtWord(fm, rest, t->width());
            const qsizetype kept = shown.endsWith(QChar(0x2026)) ? shown.size() - 1 : shown.size();
            if (inWord(rest, kept)) out << QStringLiteral("word cut by an ellipsis: ") + describe(t, shown);
        }
    }
    return out;
}

// What a widget paints: a painted text as it is drawn (in capitals where it writes them), else the
// text a test can read.
inline QString paintedText(const QWidget* w) {
    if (auto* t = dynamic_cast<const TvText*>(w)) return t->shownText();
    return shownText(w);
}

// Capitals not by the language's rules: a painted text in capitals that is not ICU's upper case of
// its catalogue text in `locale` ("BILDIRIMLER" in Turkish, where ICU writes "BİLDİRİMLER"), and a
// word of the catalogue upper-cased by rules that are not the language's, wherever it shows.
inline QStringList miscasedCapitals(QWidget* main, const QString& locale) {
    static const QRegularExpression letters(QStringLiteral("\\p{L}+"));
    QHash<QString, QString> wrong;  // a catalogue word upper-cased without the language → as ICU writes it
    const QJsonObject written = catalogue(locale);
    for (auto it = written.begin(); it != written.end(); ++it)
        for (const QString& text : StrayTexts::textsOf(it.value()))
            for (auto m = letters.globalMatch(text); m.hasNext();) {
                const QString word = m.next().captured();
                const QString icu = localeUpperCase(locale, word);
                if (word.toUpper() != icu) wrong.insert(word.toUpper(), icu);
            }
    QStringList out;
    for (QWidget* w : main->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* t = dynamic_cast<TvText*>(w);
            t && t->config().upperCase && t->shownText() != localeUpperCase(locale, t->config().text)) {
            out << QStringLiteral("capitals not by ICU's rules: ") + describe(w, t->shownText());
            continue;
        }
        const QString painted = paintedText(w);
        for (auto m = letters.globalMatch(painted); m.hasNext();) {
            const QString word = m.next().captured();
            if (auto at = wrong.constFind(word); at != wrong.cend()) {
                out << QStringLiteral("capitals not by the language's rules (%1 for %2): ").arg(word, *at) +
                           describe(w, painted);
                break;
            }
        }
    }
    return out;
}

// A day named outside ICU's patterns for `locale`: a shown text that names a weekday in full but
// holds none of the dates ICU writes with it for a day from a year back to tomorrow (History's
// headings, Home's date line, a day in full), as written or in capitals.
inline QStringList datesNotByIcu(QWidget* main, const QString& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(locale.toUtf8().constData()), status);
    QStringList weekdays;
    for (const auto context : {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
        int32_t count = 0;
        const icu::UnicodeString* names = symbols.getWeekdays(count, context, icu::DateFormatSymbols::WIDE);
        for (int32_t i = 1; i < count; ++i)
            weekdays
                << QString(reinterpret_cast<const QChar*>(names[i].getBuffer()), names[i].length()).toLower();
    }
    weekdays.removeDuplicates();
    QStringList dates;
    const QDate today = QDate::currentDate();
    for (QDate day = today.addDays(-400); day <= today.addDays(1); day = day.addDays(1)) {
        const QDateTime noon(day, QTime(12, 0));
        for (const QString& d : {l10n::dayHeading(locale, day), l10n::fullDate(locale, day),
                                 l10n::localWeekdayMonthDay(locale, noon)})
            dates << d << localeUpperCase(locale, d);
    }
    QStringList out;
    for (QWidget* w : main->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QString painted = paintedText(w);
        const QString lower = painted.toLower();
        if (std::none_of(weekdays.cbegin(), weekdays.cend(),
                         [&](const QString& d) { return lower.contains(d); }))
            continue;
        if (std::none_of(dates.cbegin(), dates.cend(), [&](const QString& d) { return painted.contains(d); }))
            out << QStringLiteral("a day not by ICU's pattern: ") + describe(w, painted);
    }
    return out;
}

// A language by its code where its name belongs: a locale tag ("fr-FR") or the code of the
// learner's other first language ("OTHER"), in what shows or what a screen reader says.
inline QStringList languageCodes(QWidget* main) {
    static const QRegularExpression code(QStringLiteral("\\b(?:[a-z]{2,3}-[A-Z]{2}|OTHER)\\b"));
    QStringList out;
    for (QWidget* w : main->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName() == u"history-capture-title") continue;
        for (const QString& said : {shownText(w), w->accessibleName(), w->toolTip()})
            if (code.match(said).hasMatch()) {
                out << QStringLiteral("language code: ") + describe(w, said);
                break;
            }
    }
    return out;
}

}  // namespace tarvello::app::wholeapp
