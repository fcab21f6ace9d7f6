#include "engine/db/tables.hpp"

namespace tarvello::app {

Insertable errorEntriesCustom(SqlExpression count, SqlExpression updatedAt, SqlExpression deletedAt,
                              SqlExpression targetNotationStamp) {
    Insertable out;
    out.values = {{"count", count},
                  {"updated_at", updatedAt},
                  {"deleted_at", deletedAt},
                  {"target_notation_stamp", targetNotationStamp}};
    out.text = "ErrorEntriesCompanion(count: " + count.sql + ", updatedAt: " + updatedAt.sql +
               ", deletedAt: " + deletedAt.sql + ", targetNotationStamp: " + targetNotationStamp.sql + ")";
    return out;
}

}  // namespace tarvello::app
