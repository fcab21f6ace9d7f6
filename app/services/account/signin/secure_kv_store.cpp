#include "services/account/signin/secure_kv_store.hpp"

#include <qt6keychain/keychain.h>

#include <QPromise>

#include <memory>

namespace tarvello::app {

namespace {

QString failureText(const QKeychain::Job& job) {
    return QStringLiteral("Keychain: %1 (%2)").arg(job.errorString()).arg(static_cast<int>(job.error()));
}

}  // namespace

KeychainSecureKvStore::KeychainSecureKvStore(QString service) : service_(std::move(service)) {}

QFuture<std::optional<QString>> KeychainSecureKvStore::read(const QString& key) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [promise](QKeychain::Job* done) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(done);
        if (read->error() == QKeychain::NoError)
            promise->addResult(std::optional<QString>(read->textData()));
        else if (read->error() == QKeychain::EntryNotFound)
            promise->addResult(std::optional<QString>());
        else
            promise->setException(
                std::make_exception_ptr(SecureStoreError(failureText(*read).toStdString())));
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> KeychainSecureKvStore::write(const QString& key, const std::optional<QString>& value) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QKeychain::Job* job = nullptr;
    if (value) {
        auto* w = new QKeychain::WritePasswordJob(service_);
        w->setTextData(*value);
        job = w;
    } else {
        job = new QKeychain::DeletePasswordJob(service_);
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    const bool deleting = !value;
    QObject::connect(job, &QKeychain::Job::finished, [promise, deleting](QKeychain::Job* done) {
        const bool ok =
            done->error() == QKeychain::NoError || (deleting && done->error() == QKeychain::EntryNotFound);
        if (!ok)
            promise->setException(
                std::make_exception_ptr(SecureStoreError(failureText(*done).toStdString())));
        promise->finish();
    });
    job->start();
    return promise->future();
}

}  // namespace tarvello::app
