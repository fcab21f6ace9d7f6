#pragma once
// Profiles and takes shared by the sentence-intonation tests.

#include <cmath>

#include "data/prosody/melody/sentence_prosody.hpp"

namespace tarvello::app::testsupport {

// A profile that compares statements (fall) and polar questions (rise).
inline SentenceProsodyProfileCatalog comparingCatalog() {
    SentenceProsodyProfile profile;
    profile.id = QStringLiteral("en.test");
    profile.language = QStringLiteral("en");
    profile.statementEvent = ExpectedPitchEvent::boundaryFall;
    profile.statementVerdict = ProsodyVerdictMode::compare;
    profile.questionDefaultType = ProsodyQuestionType::unknown;
    profile.questionEvents = {{ProsodyQuestionType::polar, ExpectedPitchEvent::boundaryRise},
                              {ProsodyQuestionType::wh, ExpectedPitchEvent::nuclearRiseFall}};
    profile.questionVerdicts = {{ProsodyQuestionType::polar, ProsodyVerdictMode::compare},
                                {ProsodyQuestionType::wh, ProsodyVerdictMode::compare}};
    profile.whWords = {QStringLiteral("what"), QStringLiteral("where")};
    profile.polarStarters = {QStringLiteral("is"), QStringLiteral("do")};
    profile.alternativeWords = {QStringLiteral("or")};
    profile.polarPhrases = {QStringLiteral("isn t it")};
    return {1, {profile}};
}

// One phone per word, each `wordMs` long, back to back from 0.
inline QList<PhonemeAlignment> oneAlignmentPerWord(int words, int wordMs) {
    QList<PhonemeAlignment> alignments;
    for (int i = 0; i < words; ++i) {
        alignments.append({i, QStringLiteral("a"), i * wordMs, (i + 1) * wordMs, 80, true, {}, {}});
    }
    return alignments;
}

// A 10 ms contour over `totalMs` at 200 Hz whose last `glideMs` glide linearly by
// `semitones` to the end.
inline QList<double> glideAtEnd(int totalMs, int glideMs, double semitones) {
    QList<double> f0;
    const int frames = totalMs / 10;
    const int glide = glideMs / 10;
    for (int i = 0; i < frames; ++i) {
        const int into = i - (frames - glide);
        const double st = into < 0 ? 0.0 : semitones * into / std::max(glide - 1, 1);
        f0.append(200.0 * std::pow(2.0, st / 12.0));
    }
    return f0;
}

}  // namespace tarvello::app::testsupport
