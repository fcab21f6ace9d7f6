#pragma once

// SHA-256 fed chunk by chunk as bytes arrive. OpenSSL's digest uses the processor's SHA
// instructions, several times faster than Qt's portable one, so hashing keeps up with a
// local network.

#include <QByteArray>
#include <QString>
#include <memory>

namespace tarvello::app {

class Sha256Stream {
  public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void addData(const char* data, qsizetype size);
    void addData(const QByteArray& bytes) { addData(bytes.constData(), bytes.size()); }
    // Lower-case hex; the stream is finished afterwards.
    QString hexDigest();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tarvello::app
