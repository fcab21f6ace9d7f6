#include "engine/coaching/coaching_validator.hpp"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <set>

#include "engine/coaching/coaching_text.hpp"
#include "engine/coaching/confusion_catalog.hpp"
#include "engine/coaching/phoneme_coaching_content.hpp"
#include "engine/scoring/word_filter.hpp"
#include "engine/takes/word_normalization.hpp"

namespace tarvello::app {
namespace {

using Strings = std::vector<std::string>;

bool contains(const Strings& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::string joined(const Strings& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out;
}

// Every target phone and substitute of the catalogue, without "∅", in catalogue order.
Strings allInventoryPhones() {
    Strings out;
    for (const auto& [l1, l2] : confusionCatalogPairs()) {
        for (const ConfusionEntry& e : confusionCatalogFor(l1, l2)) {
            if (e.target != "∅") out.push_back(e.target);
            for (const auto& s : e.substitutes)
                if (s != "∅") out.push_back(s);
        }
    }
    return out;
}

Strings nonAsciiInventoryPhones() {
    Strings out;
    for (const auto& p : allInventoryPhones())
        if (std::any_of(p.begin(), p.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
            out.push_back(p);
    return out;
}

Strings quotedTexts(const std::string& explanation) {
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    Strings out;
    for (auto it = quoted.globalMatch(QString::fromStdString(explanation)); it.hasNext();)
        out.push_back(it.next().captured(1).toStdString());
    return out;
}

bool containsWholeWord(const std::string& text, const std::string& term) {
    const QRegularExpression re(QStringLiteral("\\b") +
                                    QRegularExpression::escape(QString::fromStdString(term)) +
                                    QStringLiteral("\\b"),
                                QRegularExpression::UseUnicodePropertiesOption);
    return re.match(QString::fromStdString(text)).hasMatch();
}

}  // namespace

std::vector<std::string> ipaSegmentsOf(const std::string& ipa) {
    Strings out;
    for (char32_t c : QString::fromStdString(ipa).toStdU32String()) {
        const std::string cp = QString::fromStdU32String(std::u32string(1, c)).toStdString();
        if (c >= 0x300 && c <= 0x36F && !out.empty())
            out.back() += cp;
        else
            out.push_back(cp);
    }
    return out;
}

bool ipaContainsPhone(const std::string& ipa, const std::string& phone) {
    const QString text = QString::fromStdString(ipa);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    if (text.contains(space)) {
        for (const QString& piece : text.split(space, Qt::SkipEmptyParts))
            if (piece.toStdString() == phone) return true;
    }
    QString compact = text;
    compact.remove(space);
    return contains(ipaSegmentsOf(compact.toStdString()), phone);
}

CoachingValidation CoachingOutputValidator::validate(const CoachingContent& content,
                                                     const CoachingEvidence& evidence) const {
    Strings v;
    const Strings allowed = evidence.allowedPhones();
    std::string prose = content.explanation;
    for (const auto& s : content.drillSentences) prose += " " + s;
    Strings texts = {coachingLowercased(content.explanation)};
    for (const auto& s : content.drillSentences) texts.push_back(coachingLowercased(s));

    // 1. Schema.
    if (coachingTrimmed(content.explanation).empty()) v.push_back("explanation is empty");
    if (content.referencedPhones.empty())
        v.push_back("referencedPhones is empty (output references nothing)");
    for (const auto& p : content.minimalPairs)
        if (coachingTrimmed(p.expectedWord).empty() || coachingTrimmed(p.confusableWord).empty() ||
            coachingTrimmed(p.expectedIpa).empty() || coachingTrimmed(p.confusableIpa).empty())
            v.push_back("minimal pair has a blank word/IPA field");
    for (const auto& w : content.drillWords)
        if (coachingTrimmed(w).empty()) v.push_back("drill word is blank");

    // 2. Phones the evidence never mentioned.
    Strings invented;
    for (const auto& p : content.referencedPhones)
        if (!contains(allowed, p)) invented.push_back(p);
    if (!invented.empty()) v.push_back("references phones absent from input: [" + joined(invented) + "]");

    // 3. Non-ASCII catalogue phones anywhere in the prose.
    Strings smuggled;
    for (const auto& p : nonAsciiInventoryPhones())
        if (!contains(allowed, p) && prose.find(p) != std::string::npos && !contains(smuggled, p))
            smuggled.push_back(p);
    if (!smuggled.empty())
        v.push_back("prose references phones absent from input: [" + joined(smuggled) + "]");

    // 4. Catalogue phones written between slashes.
    static const QRegularExpression slashed(QStringLiteral("/([^/\\s]{1,4})/"));
    const Strings inventory = allInventoryPhones();
    Strings slashedPhones;
    for (auto it = slashed.globalMatch(QString::fromStdString(prose)); it.hasNext();) {
        const std::string p = it.next().captured(1).toStdString();
        if (contains(inventory, p) && !contains(allowed, p) && !contains(slashedPhones, p))
            slashedPhones.push_back(p);
    }
    if (!slashedPhones.empty())
        v.push_back("prose references slash-delimited phones absent from input: [" + joined(slashedPhones) +
                    "]");

    // 5. Minimal pairs must be the evidence's own seeds.
    for (const auto& p : content.minimalPairs) {
        const bool seeded =
            std::any_of(evidence.minimalPairs.begin(), evidence.minimalPairs.end(), [&](const auto& s) {
                return s.word == p.expectedWord && s.contrastWord == p.confusableWord &&
                       s.wordIpa == p.expectedIpa && s.contrastIpa == p.confusableIpa;
            });
        if (!seeded)
            v.push_back("minimal pair \"" + p.expectedWord + "/" + p.confusableWord + "\" is not a B1 seed");
    }

    // 6. The explanation must be about the current word, not one of its siblings.
    const Strings quoted = quotedTexts(content.explanation);
    if (evidence.currentWord && !coachingTrimmed(*evidence.currentWord).empty()) {
        const std::string current = normalizeToken(coachingTrimmed(*evidence.currentWord));
        std::set<std::string> siblings;
        for (const auto& w : evidence.exampleWords) siblings.insert(normalizeToken(w));
        for (const auto& s : evidence.minimalPairs) {
            siblings.insert(normalizeToken(s.word));
            siblings.insert(normalizeToken(s.contrastWord));
        }
        siblings.erase(current);
        if (!siblings.empty()) {
            std::set<std::string> named;
            for (const auto& q : quoted) {
                const std::string n = normalizeToken(q);
                if (!n.empty() && n != current && siblings.contains(n)) named.insert(n);
            }
            if (!named.empty())
                v.push_back("explanation describes a pattern sibling ({" +
                            joined(Strings(named.begin(), named.end())) +
                            "}) instead of the current word \"" + coachingTrimmed(*evidence.currentWord) +
                            "\"");
        }
    }

    // 7. The same word as both the right and the slipped form.
    for (const auto& p : content.minimalPairs)
        if (coachingLowercased(coachingTrimmed(p.expectedWord)) ==
            coachingLowercased(coachingTrimmed(p.confusableWord)))
            v.push_back("minimal pair presents the same word as both correct and slipped: \"" +
                        p.expectedWord + "\"");
    std::set<std::string> seenQuotes;
    for (const auto& q : quoted) {
        const std::string t = coachingLowercased(coachingTrimmed(q));
        if (t.empty()) continue;
        if (!seenQuotes.insert(t).second) {
            v.push_back("explanation quotes the same word twice (degenerate said==meant): \"" + t + "\"");
            break;
        }
    }

    // 8. Drill words must be real words.
    for (const auto& w : content.drillWords)
        if (isJunkToken(QString::fromStdString(w)))
            v.push_back("drill word \"" + w + "\" is junk (not a real word)");

    // 9. Drill words must carry the target sound.
    std::map<std::string, std::string> seedIpa;
    for (const auto& s : evidence.minimalPairs) seedIpa.emplace(normalizeToken(s.word), s.wordIpa);
    const Strings graphemes = PhonemeCoachingContent::graphemesFor(evidence.targetPhone);
    for (const auto& w : content.drillWords) {
        if (coachingTrimmed(w).empty()) continue;
        bool fails = false;
        if (const auto it = seedIpa.find(normalizeToken(w)); it != seedIpa.end() && !it->second.empty()) {
            fails = !ipaContainsPhone(it->second, evidence.targetPhone);
        } else if (!graphemes.empty()) {
            const std::string written = coachingLowercased(w);
            fails = std::none_of(graphemes.begin(), graphemes.end(),
                                 [&](const std::string& g) { return written.find(g) != std::string::npos; });
        }
        if (fails) v.push_back("drill word \"" + w + "\" does not contain the target sound");
    }

    // 10. Claims the evidence forbids.
    for (const auto& claim : evidence.doNotClaim) {
        const std::string c = coachingLowercased(claim);
        if (std::any_of(texts.begin(), texts.end(),
                        [&](const auto& t) { return t.find(c) != std::string::npos; }))
            v.push_back("emits forbidden claim \"" + claim + "\"");
    }

    // 11. Technical jargon and model names.
    for (const char* term : {"gop", "ctc", "phoneme", "phonemes", "ipa", "ai", "llm", "whisper", "neural"})
        if (std::any_of(texts.begin(), texts.end(),
                        [&](const auto& t) { return containsWholeWord(t, term); }))
            v.push_back(std::string("uses forbidden jargon/model term \"") + term + "\"");
    if (std::any_of(texts.begin(), texts.end(),
                    [](const auto& t) { return t.find("wav2vec") != std::string::npos; }))
        v.push_back("uses forbidden jargon/model term \"wav2vec\"");

    return {v};
}

}  // namespace tarvello::app
