/*
 * Feeds bytes from memory and from files into one running OpenSSL SHA-256 digest and gives the
 * result as hexadecimal text. The constructor starts the digest, update and updateWithFile extend
 * it in call order, and hexDigest finishes it. Nothing here starts the context again, so one
 * object serves for one digest.
 */
#include "audio/sha256.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace tarvello::engine::audio_files {

struct Sha256::Context {
    EVP_MD_CTX* md = nullptr;
    // Also runs when the constructor throws, because context_ is already built by then;
    // EVP_MD_CTX_free accepts null.
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->md = EVP_MD_CTX_new();
    if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

// After false, blocks read before the error are already part of the digest.
bool Sha256::updateWithFile(const std::filesystem::path& path) {
    // Regular files only: a device never ends and a FIFO blocks its reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status {};
    // Asks the open descriptor, not the path, so the file judged is the one that is read.
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::array<char, 1 << 16> block{};
    while (ok) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        update(std::string_view(block.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    return ok;
}

std::string Sha256::hexDigest() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1)
        throw std::runtime_error("SHA-256 final failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0xA3 gives "a3".
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0F]);
    }
    return text;
}

}  // namespace tarvello::engine::audio_files
