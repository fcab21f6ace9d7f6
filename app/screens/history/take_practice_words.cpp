#include "screens/history/take_practice_words.hpp"

#include <QHash>

#include <algorithm>

#include "engine/scoring/word_filter.hpp"
#include "engine/takes/word_normalization.hpp"

namespace tarvello::app {

namespace {

int rankOf(const std::optional<viz::PhoSegKind>& kind) {
    if (!kind) return 2;
    switch (*kind) {
        case viz::PhoSegKind::off:
            return 0;
        case viz::PhoSegKind::near:
            return 1;
        case viz::PhoSegKind::ok:
            return 3;
        default:
            return 2;
    }
}

}  // namespace

QString practiceRankLabel(const AppLocalizations& t, int rank) {
    switch (rank) {
        case 0:
            return t.trainWordsRankWorst();
        case 1:
            return t.trainWordsRankClose();
        case 3:
            return t.trainWordsRankGood();
        default:
            return t.trainWordsRankUnscored();
    }
}

ReviewTakePracticeWords buildReviewTakePracticeWords(const DetailTranscript& t, const QString& targetLanguage,
                                                     const QDateTime& startedAt, bool showHeard) {
    const DetailHeardStream* heard = showHeard && t.heard ? &*t.heard : nullptr;
    const QStringList& words = heard && !heard->words.isEmpty() ? heard->words : t.words;
    const auto& kinds = heard && !heard->wordKinds.empty() ? heard->wordKinds : t.wordKinds;
    const QStringList& expected =
        heard && !heard->expectedIpas.isEmpty() ? heard->expectedIpas : t.expectedIpas;
    const QStringList& heardIpas = heard && !heard->heardIpas.isEmpty() ? heard->heardIpas : t.heardIpas;

    ReviewTakePracticeWords out;
    out.targetLanguage = targetLanguage;
    const QDateTime seen = startedAt.toUTC();
    QHash<QString, qsizetype> byKey;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString word = words[i].trimmed();
        if (word.isEmpty() || isJunkToken(word) || isFunctionWordToken(word, targetLanguage)) {
            ++out.skipped;
            continue;
        }
        const QString key = QString::fromStdString(normalizeToken(word.toStdString()));
        if (key.isEmpty()) {
            ++out.skipped;
            continue;
        }
        const int rank = rankOf(std::size_t(i) < kinds.size() ? kinds[std::size_t(i)] : std::nullopt);
        const QString e = i < expected.size() ? expected[i] : QString();
        const QString h = i < heardIpas.size() ? heardIpas[i] : QString();
        const auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            byKey.insert(key, out.candidates.size());
            out.candidates.push_back({key, word, e, h, rank, 1, int(i), seen});
            continue;
        }
        ReviewTakePracticeCandidate& c = out.candidates[*found];
        ++c.count;
        // A worse occurrence is the one to practise; a tie keeps the earlier one.
        if (rank < c.rank) {
            c.word = word;
            c.expectedIpa = e;
            c.heardIpa = h;
            c.rank = rank;
        }
    }
    std::stable_sort(out.candidates.begin(), out.candidates.end(), [](const auto& a, const auto& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.firstIndex < b.firstIndex;
    });
    return out;
}

}  // namespace tarvello::app
