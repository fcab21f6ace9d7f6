#pragma once
// Streaming SHA-256 (OpenSSL), written as 64 lower-case hexadecimal digits.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tarvello::engine::audio_files {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // Reads the file in blocks; false when it cannot be opened or read.
    [[nodiscard]] bool updateWithFile(const std::filesystem::path& path);
    std::string hexDigest();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tarvello::engine::audio_files
