#pragma once
// The write-time check of a row against its table's columns (required values, nullability),
// with the messages callers show.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/row_codec.hpp"
#include "engine/db/table_info.hpp"

namespace tarvello::app {

// Field name (lower camel case) to failure message, in column order; empty means valid.
using VerificationResult = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kNotNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
inline constexpr const char* kRequiredMessage = "This value was required, but isn't present";

// The check that guards every write through a table object.
VerificationResult validateIntegrity(const TableInfo& table, const Insertable& insertable,
                                     bool inserting = false);

// Raised before any SQL runs when an insertable fails the check.
class InvalidDataException : public std::runtime_error {
  public:
    explicit InvalidDataException(const std::string& message) : std::runtime_error(message) {}
    // The error's text form: its type name in front of the message.
    std::string toString() const { return std::string("InvalidDataException: ") + what(); }
};

// Throws InvalidDataException naming every failure when the check fails.
void checkIntegrity(const TableInfo& table, const Insertable& insertable, bool inserting);

}  // namespace tarvello::app
