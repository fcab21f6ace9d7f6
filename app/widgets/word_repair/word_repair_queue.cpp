#include "widgets/word_repair/word_repair_queue.hpp"

namespace tarvello::app {

const char* wordRepairQueueOutcomeName(WordRepairQueueOutcome outcome) {
    switch (outcome) {
        case WordRepairQueueOutcome::pending:
            return "pending";
        case WordRepairQueueOutcome::passed:
            return "passed";
        case WordRepairQueueOutcome::failed:
            return "failed";
        case WordRepairQueueOutcome::skipped:
            return "skipped";
        case WordRepairQueueOutcome::unscored:
            return "unscored";
    }
    return "pending";
}

QString defaultQueueHeaderTitle(int index, int count) {
    return QStringLiteral("%1 / %2").arg(index + 1).arg(count);
}

}  // namespace tarvello::app
