#pragma once
// The engine's resource bundle: the folder of JSON tables that ships beside the
// engine executable. Every table has a built-in fallback, so a missing bundle
// only means every resource is missing.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine {

class ResourceBundle {
  public:
    // The process-wide bundle, opened once on first use (thread-safe). When no
    // candidate folder exists it writes one warning to stderr and holds nothing.
    static const ResourceBundle& module();

    // Where module() looks, in order: the bundle folder beside the running
    // executable, then (developer builds only) the source copy of the resources.
    static std::vector<std::filesystem::path> moduleCandidates();

    // Opens the first candidate that is a folder; warns on `warnings` when none is.
    static ResourceBundle open(const std::vector<std::filesystem::path>& candidates, std::ostream& warnings);

    bool isOpen() const { return root_.has_value(); }
    const std::optional<std::filesystem::path>& root() const { return root_; }

    // The file `name`.`extension` in the bundle, when it exists; never an error.
    std::optional<std::filesystem::path> url(std::string_view name, std::string_view extension) const;
    // That file's bytes, when it exists and can be read.
    std::optional<std::string> readText(std::string_view name, std::string_view extension) const;

  private:
    explicit ResourceBundle(std::optional<std::filesystem::path> root) : root_(std::move(root)) {}
    std::optional<std::filesystem::path> root_;
};

}  // namespace tarvello::engine
