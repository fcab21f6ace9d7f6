#include "engine/srs/fsrs_due_queue.hpp"

#include <QCoreApplication>
#include <QFuture>
#include <QList>

#include <algorithm>
#include <tuple>

#include "engine/dao/error_library.hpp"

namespace tarvello::app {

FsrsRating fsrsRatingForAttempt(const WordRepairAttempt& attempt) {
    if (attempt.score)
        return fsrsRatingForScore(static_cast<int>(std::clamp<std::int64_t>(*attempt.score, -1, 1000)));
    switch (attempt.status) {
        case WordRepairStatus::passed:
            return FsrsRating::good;
        case WordRepairStatus::failed:
            return FsrsRating::again;
        case WordRepairStatus::skipped:
        case WordRepairStatus::unscored:
            return FsrsRating::hard;
    }
    return FsrsRating::hard;
}

FsrsDueQueue::FsrsDueQueue(std::shared_ptr<ErrorLibrary> library, std::string languageCode,
                           std::optional<std::string> workspaceId)
    : library_(std::move(library)),
      languageCode_(std::move(languageCode)),
      workspaceId_(std::move(workspaceId)) {}

FsrsCard FsrsDueQueue::replay(const WordAggregate& word, std::vector<WordRepairAttempt> attempts) {
    // The query answers newest first; reversed, attempts made at the same moment keep the order
    // they were stored in.
    std::reverse(attempts.begin(), attempts.end());
    std::stable_sort(
        attempts.begin(), attempts.end(),
        [](const WordRepairAttempt& a, const WordRepairAttempt& b) { return a.createdAt < b.createdAt; });
    const FsrsScheduler& scheduler = FsrsScheduler::shared();
    FsrsCard card = FsrsCard::initial(fsrsTimeFrom(word.lastSeen));
    for (const WordRepairAttempt& attempt : attempts)
        card =
            scheduler.reviewCard(card, fsrsRatingForAttempt(attempt), fsrsTimeFrom(attempt.createdAt)).card;
    return card;
}

void FsrsDueQueue::sort(std::vector<FsrsDueWord>& words) {
    std::sort(words.begin(), words.end(), [](const FsrsDueWord& a, const FsrsDueWord& b) {
        const auto key = [](const FsrsDueWord& w) {
            // Later last-seen and lower positions sort first: negate what is ascending.
            return std::make_tuple(w.card.due, -w.card.difficulty, -w.word.count,
                                   -w.word.lastSeen.toMSecsSinceEpoch(), w.position);
        };
        return key(a) < key(b);
    });
}

QFuture<std::vector<FsrsDueWord>> FsrsDueQueue::build(const std::vector<WordAggregate>& words) const {
    if (words.empty()) return QtFuture::makeReadyFuture(std::vector<FsrsDueWord>{});
    // One statement for every word: per-word statements each scanned the attempts table.
    std::vector<std::string> tokens;
    tokens.reserve(words.size());
    for (const WordAggregate& word : words) tokens.push_back(word.token);
    return library_
        ->queryRepairAttemptsForWords(languageCode_, tokens, replayedAttempts,
                                      workspaceId_)  // blank: every workspace
        .then([words](const std::map<std::string, std::vector<WordRepairAttempt>>& byToken) {
            std::vector<FsrsDueWord> out;
            out.reserve(words.size());
            for (std::size_t i = 0; i < words.size(); ++i) {
                const auto found = byToken.find(words[i].token);
                out.push_back({words[i],
                               replay(words[i], found == byToken.end() ? std::vector<WordRepairAttempt>{}
                                                                       : found->second),
                               static_cast<int>(i)});
            }
            sort(out);
            return out;
        });
}

QFuture<int> FsrsDueQueue::countDue(const std::vector<WordAggregate>& words, FsrsTime now) const {
    return build(words).then([now](const std::vector<FsrsDueWord>& built) {
        return static_cast<int>(std::count_if(built.begin(), built.end(),
                                              [now](const FsrsDueWord& w) { return w.isDueAt(now); }));
    });
}

}  // namespace tarvello::app
