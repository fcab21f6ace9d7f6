#pragma once
// What the native tests need around the code under test: a private folder,
// an environment variable set for a test's duration, small files and scripts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvello::testing {

// Whether this build runs under AddressSanitizer. Its instrumented arithmetic makes the slow
// reference forms of the equivalence tests minutes long on five-minute takes, past the
// test's time limit on a two-core machine; the release build compares those lengths, and
// the memory checks need no take longer than a minute.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// A fresh 0700 folder under TMPDIR (or /tmp), removed with everything in it.
class TempFolder {
  public:
    explicit TempFolder(std::string_view prefix = "tv-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Sets (or with nullopt unsets) one environment variable; the old value, or
// its absence, comes back on destruction.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file with `bytes`, creating missing parent folders; throws
// std::runtime_error when it cannot be written.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Writes "#!/bin/sh", `body` and a newline to `folder`/`name`, owner-only and
// executable; returns its path.
std::filesystem::path writeScript(const std::filesystem::path& folder, const std::string& name,
                                  const std::string& body);

// Whether the process of that id has ended (a zombie counts as ended); waits up to
// two seconds for it to go.
bool processEnds(int pid);

}  // namespace tarvello::testing
