#include "data/prosody/stress/orthographic_stress.hpp"

#include <algorithm>

#include "data/prosody/stress/stress_marks.hpp"
#include "util/ipa/ipa_vowels.hpp"

namespace tarvello::app {

namespace {
char16_t foldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
}

bool inRange(char16_t unit, char16_t low, char16_t high) {
    return unit >= low && unit <= high;
}

struct Nucleus {
    int start;
    int letters;
};

QList<Nucleus> nuclei(const QString& word) {
    QList<Nucleus> found;
    bool inRun = false;
    bool previousAcute = false;
    for (int i = 0; i < word.size(); ++i) {
        const char16_t unit = foldAscii(word.at(i).unicode());
        if (isCyrillicVowelLetter(unit)) {
            found.append({i, 1});
            inRun = false;
            previousAcute = false;
        } else if (isLatinVowelLetter(unit)) {
            const bool acute = isAcuteVowelLetter(unit);
            if (!inRun || acute || previousAcute) {
                found.append({i, 1});
            } else {
                ++found.last().letters;
            }
            inRun = true;
            previousAcute = acute;
        } else {
            inRun = false;
            previousAcute = false;
        }
    }
    return found;
}
}  // namespace

bool isLatinVowelLetter(char16_t u) {
    u = foldAscii(u);
    return u == u'a' || u == u'e' || u == u'i' || u == u'o' || u == u'u' || u == u'y' ||
           inRange(u, 0x00C0, 0x00C6) || inRange(u, 0x00C8, 0x00CF) || inRange(u, 0x00D2, 0x00D6) ||
           inRange(u, 0x00D8, 0x00DD) || inRange(u, 0x00E0, 0x00E6) || inRange(u, 0x00E8, 0x00EF) ||
           inRange(u, 0x00F2, 0x00F6) || inRange(u, 0x00F8, 0x00FD) || u == 0x00FF ||
           inRange(u, 0x0100, 0x0105) || inRange(u, 0x0112, 0x011B) || inRange(u, 0x0128, 0x0131) ||
           inRange(u, 0x014C, 0x0153) || inRange(u, 0x0168, 0x0173) || inRange(u, 0x0176, 0x0178);
}

bool isCyrillicVowelLetter(char16_t u) {
    static const QString letters = QString::fromUtf8("АаЕеЁёИиІіЇїОоУуЫыЭэЄєЮюЯя");
    return letters.contains(QChar(u));
}

bool isAcuteVowelLetter(char16_t u) {
    static const QString letters = QString::fromUtf8("ÁáÉéÍíÓóÚúÝý");
    return letters.contains(QChar(u));
}

QList<int> vowelNucleusIndexes(const QString& word, std::optional<int> nucleusTarget) {
    const QList<Nucleus> found = nuclei(word);
    QList<int> starts;
    for (const Nucleus& nucleus : found) {
        starts.append(nucleus.start);
    }
    if (!nucleusTarget || starts.size() >= *nucleusTarget) {
        return starts;
    }
    qsizetype shortfall = *nucleusTarget - starts.size();
    QList<Nucleus> clusters;
    std::copy_if(found.begin(), found.end(), std::back_inserter(clusters),
                 [](const Nucleus& n) { return n.letters >= 2; });
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const Nucleus& a, const Nucleus& b) { return a.letters > b.letters; });
    for (const Nucleus& cluster : clusters) {
        for (int letter = 1; letter < cluster.letters && shortfall > 0; ++letter, --shortfall) {
            starts.append(cluster.start + letter);
        }
        if (shortfall == 0) {
            break;
        }
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

int orthographicVowelIndexByOrdinal(int ordinal, const QString& word, std::optional<int> nucleusTarget) {
    const QList<int> starts = vowelNucleusIndexes(word, nucleusTarget);
    if (ordinal < 1 || ordinal > starts.size()) {
        return -1;
    }
    return starts.at(ordinal - 1);
}

int orthographicStressIndex(const QString& ipa, const QString& word) {
    if (ipa.isEmpty() || word.isEmpty()) {
        return -1;
    }
    const int stressed = findStressedVowelIndex(ipa).index;
    if (stressed < 0) {
        return -1;
    }
    int position = 0;
    int total = 0;
    int ordinal = 0;
    bool inRun = false;
    for (char32_t c : ipa.toUcs4()) {
        if (c == kPrimaryStress || c == kSecondaryStress || c == kLengthMark) {
            inRun = false;
            continue;
        }
        if (isIpaVowelRune(c)) {
            if (!inRun) {
                ++total;
                if (position <= stressed) {
                    ++ordinal;
                }
            }
            inRun = true;
        } else {
            inRun = false;
        }
        ++position;
    }
    return orthographicVowelIndexByOrdinal(ordinal, word, total);
}

int orthographicStressIndexForPhoneme(int phonemeIndex, const QStringList& phonemes, const QString& word) {
    if (phonemeIndex < 0 || phonemeIndex >= phonemes.size()) {
        return -1;
    }
    int ordinal = 0;
    for (int i = 0; i <= phonemeIndex; ++i) {
        if (containsIpaVowel(stripStressAndLength(phonemes.at(i)))) {
            ++ordinal;
        }
    }
    return orthographicVowelIndexByOrdinal(ordinal, word);
}

int ipaPhonemeIndexForOrthographicStress(const QString& ipa, int orthoIndex, const QString& word) {
    if (ipa.isEmpty() || word.isEmpty() || orthoIndex < 0) {
        return -1;
    }
    const QStringList tokens = ipaTokens(ipa);
    QList<int> vowels;
    for (int i = 0; i < tokens.size(); ++i) {
        if (containsIpaVowel(stripStressAndLength(tokens.at(i)))) {
            vowels.append(i);
        }
    }
    if (vowels.isEmpty()) {
        return -1;
    }
    const qsizetype k = vowelNucleusIndexes(word, static_cast<int>(vowels.size())).indexOf(orthoIndex);
    return k >= 0 && k < vowels.size() ? vowels.at(k) : -1;
}

bool sameOrthographicVowelCluster(int a, int b, const QString& word) {
    if (a < 0 || b < 0 || a >= word.size() || b >= word.size()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
        const char16_t unit = word.at(i).unicode();
        if (!isLatinVowelLetter(unit) || isAcuteVowelLetter(unit)) {
            return false;
        }
    }
    return true;
}

}  // namespace tarvello::app
