#pragma once
// Test support for the aggregate queries: planting error and word rows as sync or an older
// release may have left them.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "dao_fixture.hpp"

namespace tarvello::app::testing {

inline constexpr std::int64_t kHourMs = 3'600'000;
inline constexpr std::int64_t kDayMs = 24 * kHourMs;

// One error row as sync or an older release may have left it: any kind, any details text.
struct RawError {
    std::string kind = "accent";
    std::string token{};
    std::string details = "{}";
    std::int64_t count = 1;
    std::int64_t ageMs = 0;  // created this long before the test's now
    std::string summary{};   // defaults to the token
    std::optional<std::string> l2Code = std::string("en-US");
    std::optional<std::string> workspaceId{};
};

// A learner database with the language registry loaded and every aggregate clock on the test's now.
class AggregatesTest : public DaoTest {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;

    void addError(const RawError& error);
    // An accent row with the expected and actual IPA in its details.
    void addAccent(const std::string& token, const std::string& expectedIpa, std::int64_t ageMs = 0,
                   std::int64_t count = 1, const std::string& actualIpa = "x");

  private:
    int serial_ = 0;
};

}  // namespace tarvello::app::testing
