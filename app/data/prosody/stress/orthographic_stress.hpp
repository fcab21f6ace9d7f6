#pragma once
// Maps a stressed vowel in IPA to the letter of the written word that carries it, so the
// stress mark can be drawn on the word.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvello::app {

// Orthographic indexes are UTF-16 positions in the written word; -1 means none.

// The vowel letter that carries the stress written in the word's IPA.
int orthographicStressIndex(const QString& ipa, const QString& word);

// The vowel letter of the word that the phoneme at `phonemeIndex` stands for.
int orthographicStressIndexForPhoneme(int phonemeIndex, const QStringList& phonemes, const QString& word);

// The start of the nucleus with that ordinal (from 1).
int orthographicVowelIndexByOrdinal(int ordinal, const QString& word,
                                    std::optional<int> nucleusTarget = std::nullopt);

// The IPA token of the vowel that the nucleus at `orthoIndex` stands for.
int ipaPhonemeIndexForOrthographicStress(const QString& ipa, int orthoIndex, const QString& word);

// Whether both indexes lie in one vowel nucleus.
bool sameOrthographicVowelCluster(int a, int b, const QString& word);

// The start index of every vowel nucleus; with a target, long clusters are split
// until there are that many.
QList<int> vowelNucleusIndexes(const QString& word, std::optional<int> nucleusTarget = std::nullopt);

bool isLatinVowelLetter(char16_t unit);
bool isCyrillicVowelLetter(char16_t unit);
bool isAcuteVowelLetter(char16_t unit);

}  // namespace tarvello::app
