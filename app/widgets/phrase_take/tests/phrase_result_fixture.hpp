#pragma once

// A scored take of a short phrase for the result's tests and gallery: words heard right,
// near and wrong, or not at all. Test-only code.

#include "engine/scoring/tolerance_sentence_scorer.hpp"
#include "widgets/phrase_take/phrase_take_result.hpp"

namespace tarvello::app::phrase_testing {

inline SentenceWordAnalysis heardWord(int index, const char* word, const char* expected,
                                      std::optional<const char*> heard, std::optional<int> score) {
    SentenceWordAnalysis w;
    w.index = index;
    w.word = word;
    w.expectedIpa = expected;
    if (heard) w.actualIpa = *heard;
    w.engineScore = score;
    w.startMs = index * 420;
    w.endMs = index * 420 + 380;
    PhonemeAlignment a;
    a.ipa = QString::fromUtf8(expected).section(QLatin1Char(' '), 0, 0);
    a.wordIndex = index;
    a.startMs = w.startMs;
    a.endMs = w.endMs;
    a.score = score;
    if (heard) w.alignments = {a};
    return w;
}

enum class TakeKind { clear, notQuite, partly };

// "think about it now": all clear, one sound off, or only two of the four words heard.
inline SentenceAttemptAnalysis phraseTake(TakeKind kind) {
    SentenceAttemptAnalysis a;
    a.targetText = "think about it now";
    a.audioPath = "/tmp/sentence-1.wav";
    const bool clear = kind == TakeKind::clear;
    const bool partly = kind == TakeKind::partly;
    a.words = {heardWord(0, "think", "θ ˈɪ ŋ k", clear ? "θ ɪ ŋ k" : "s ɪ n", clear ? 96 : 45),
               heardWord(1, "about", "ə b ˈaʊ t", clear ? "ə b aʊ t" : "ə b ɔ t", clear ? 94 : 58),
               heardWord(2, "it", "ɪ t", partly ? std::nullopt : std::optional<const char*>("ɪ t"), 95),
               heardWord(3, "now", "n ˈaʊ", partly ? std::nullopt : std::optional<const char*>("n aʊ"), 97)};
    return a;
}

inline SentenceScore phraseScore(TakeKind kind, FeedbackTolerance t = FeedbackTolerance::balanced) {
    return sentenceScorerForTolerance("en-US", t).score(phraseTake(kind));
}

inline PhraseTakeResultConfig phraseResult(const SentenceScore& score) {
    PhraseTakeResultConfig c;
    c.item.id = QStringLiteral("phrase-1");
    c.item.text = QString::fromStdString(score.targetText);
    c.item.ipa = QStringLiteral("θɪŋk əbaʊt ɪt naʊ");
    c.score = score;
    c.languageCode = QStringLiteral("en-US");
    c.nativeLanguage = QStringLiteral("de");
    c.showScore = true;
    c.onPlayExample = [] { return QtFuture::makeReadyFuture(); };
    c.onPlaySlowly = [] { return QtFuture::makeReadyFuture(); };
    c.onPlayYours = [] { return QtFuture::makeReadyFuture(); };
    c.exampleSemanticKey = QStringLiteral("phrase:phrase-1");
    return c;
}

}  // namespace tarvello::app::phrase_testing
