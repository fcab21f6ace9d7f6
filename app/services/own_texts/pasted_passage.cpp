#include "services/own_texts/pasted_passage.hpp"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

#include "data/ipa_validation.hpp"

namespace tarvello::app {

const QString kUnicodeSpaceClass = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
    "\\x{FEFF}]");

namespace {

using Json = nlohmann::ordered_json;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

std::optional<QString> textMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return qs(it->get<std::string>());
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    const QString t = value->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

Json optionalText(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

int truncatedCount(double value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(t);
}

}  // namespace

QString collapseUnicodeSpaces(const QString& text) {
    static const QRegularExpression runs(kUnicodeSpaceClass + QStringLiteral("+"));
    return QString(text).replace(runs, QStringLiteral(" ")).trimmed();
}

QStringList splitOnWhiteSpace(const QString& text) {
    static const QRegularExpression runs(kUnicodeSpaceClass + QStringLiteral("+"));
    QStringList out;
    for (const QString& piece : text.split(runs, Qt::SkipEmptyParts)) {
        const QString t = piece.trimmed();
        if (!t.isEmpty()) out.append(t);
    }
    return out;
}

int countWhiteSpaceSplit(const QString& text) {
    // The characters of kUnicodeSpaceClass.
    const auto separates = [](char16_t c) {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
               c == 0x3000 || c == 0xFEFF;
    };
    // A piece counts when anything is left of it once trimmed.
    int count = 0;
    bool content = false;
    for (const QChar c : text) {
        if (separates(c.unicode())) {
            count += content;
            content = false;
        } else if (!c.isSpace()) {
            content = true;
        }
    }
    return count + content;
}

PhonemeHits normalizePhonemeHits(const PhonemeHits& hits) {
    PhonemeHits out;
    for (const auto& [symbol, count] : hits) {
        // Most stored symbols are already bare: skip the normalising copy for them.
        const bool bare = !symbol.isEmpty() && !symbol.front().isSpace() && !symbol.back().isSpace() &&
                          symbol.front() != u'/';
        const QString key = bare ? symbol : normalizePhonemeSymbol(symbol);
        if (key.isEmpty()) continue;
        auto it = std::find_if(out.begin(), out.end(), [&key](const auto& e) { return e.first == key; });
        if (it == out.end())
            out.append({key, count});
        else
            it->second += count;
    }
    return out;
}

PastedPassage PastedPassage::copyWith(const Changes& c) const {
    PastedPassage out = *this;
    if (c.archived) out.archived = *c.archived;
    if (c.createdAt) out.createdAt = *c.createdAt;
    if (c.clearFolder)
        out.folder.reset();
    else if (c.folder)
        out.folder = c.folder;
    if (c.level) out.level = c.level;
    if (c.license) out.license = c.license;
    if (c.pinned) out.pinned = *c.pinned;
    if (c.sourceLabel) out.sourceLabel = c.sourceLabel;
    if (c.sourceUrl) out.sourceUrl = c.sourceUrl;
    if (c.tags) out.tags = *c.tags;
    if (c.updatedAt) out.updatedAt = *c.updatedAt;
    return out;
}

QStringList PastedPassage::words() const {
    return text.isEmpty() ? QStringList() : splitOnWhiteSpace(text);
}

int PastedPassage::wordCount() const {
    return countWhiteSpaceSplit(text);
}

bool PastedPassage::isImported() const {
    return std::any_of(tags.cbegin(), tags.cend(), [](const QString& t) {
        return t.compare(QLatin1String("imported"), Qt::CaseInsensitive) == 0;
    });
}

Json PastedPassage::toJson() const {
    Json tagList = Json::array();
    for (const QString& t : tags) tagList.push_back(t.toStdString());
    Json hits = Json::object();
    for (const auto& [symbol, count] : normalizePhonemeHits(phonemeHits)) hits[symbol.toStdString()] = count;
    Json out = Json::object();
    out["id"] = id.toStdString();
    out["title"] = title.toStdString();
    out["text"] = text.toStdString();
    out["languageCode"] = languageCode.toStdString();
    out["createdAt"] = createdAt.toIso().toStdString();
    out["updatedAt"] = updatedAt.toIso().toStdString();
    out["folder"] = optionalText(folder);
    out["tags"] = std::move(tagList);
    out["pinned"] = pinned;
    out["archived"] = archived;
    out["sourceLabel"] = optionalText(sourceLabel);
    out["sourceUrl"] = optionalText(sourceUrl);
    out["license"] = optionalText(license);
    out["level"] = optionalText(level);
    out["phonemeHits"] = std::move(hits);
    return out;
}

namespace {

// Reads the stored fields of one object.
template <typename Access>
PastedPassage fromFields(const Access& a) {
    PastedPassage p;
    if (auto v = a.text("id")) p.id = *v;
    if (auto v = a.text("title")) p.title = *v;
    if (auto v = a.text("text")) p.text = *v;
    if (auto v = a.text("languageCode")) p.languageCode = *v;
    const auto time = [&a](const char* key) {
        const auto text = a.text(key);
        return text ? PassageTime::parse(*text) : std::nullopt;
    };
    p.createdAt = time("createdAt").value_or(PassageTime::epochLocal());
    p.updatedAt = time("updatedAt").value_or(p.createdAt);
    p.folder = trimmedOrNone(a.text("folder"));
    QSet<QString> seen;
    for (const QString& raw : a.texts("tags")) {
        const QString t = raw.trimmed();
        if (t.isEmpty() || seen.contains(t.toLower())) continue;
        seen.insert(t.toLower());
        p.tags.append(t);
    }
    p.pinned = a.isTrue("pinned");
    p.archived = a.isTrue("archived");
    p.sourceLabel = trimmedOrNone(a.text("sourceLabel"));
    p.sourceUrl = trimmedOrNone(a.text("sourceUrl"));
    p.license = trimmedOrNone(a.text("license"));
    p.level = trimmedOrNone(a.text("level"));
    PhonemeHits raw;
    for (const auto& [key, value] : a.numbers("phonemeHits")) raw.append({key, truncatedCount(value)});
    p.phonemeHits = normalizePhonemeHits(raw);
    return p;
}

struct NlohmannFields {
    const Json& o;
    std::optional<QString> text(const char* key) const { return textMember(o, key); }
    bool isTrue(const char* key) const {
        const auto it = o.find(key);
        return it != o.end() && it->is_boolean() && it->template get<bool>();
    }
    QStringList texts(const char* key) const {
        QStringList out;
        const auto it = o.find(key);
        if (it == o.end() || !it->is_array()) return out;
        for (const Json& e : *it)
            if (e.is_string()) out.append(qs(e.get<std::string>()));
        return out;
    }
    QList<QPair<QString, double>> numbers(const char* key) const {
        QList<QPair<QString, double>> out;
        const auto it = o.find(key);
        if (it == o.end() || !it->is_object()) return out;
        for (const auto& [k, v] : it->items())
            if (v.is_number()) out.append({qs(k), v.template get<double>()});
        return out;
    }
};

}  // namespace

PastedPassage PastedPassage::fromJson(const Json& o) {
    if (!o.is_object()) return PastedPassage();
    return fromFields(NlohmannFields{o});
}

}  // namespace tarvello::app
