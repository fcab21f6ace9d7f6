/*
 * Drives the account state through chains of futures, in which the callback of one step starts the
 * next. Sign-ins end in onSignedIn; sign-out, a deleted account and a rejected session end in
 * clearLocal. E-mail sign-ins and adopted sessions first pass through afterClear, so that a clear
 * under way cannot wipe what they store. Callbacks hold a QPointer and test it before they use the
 * controller, and they still finish their promise when it is gone.
 */
#include "services/account/signin/auth_controller.hpp"

#include "services/account/signin/pronunciation_feedback_queue.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "util/core/then_on.hpp"

#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <stdexcept>

namespace tarvello::app {

namespace {

// Waits for `future` on `context` and hands over its result, or the failure.
template <typename T>
void whenDone(QFuture<T> future, QObject* context,
              std::function<void(std::optional<T>, std::exception_ptr)> done) {
    // waitForFinished rethrows a stored failure, and a future that ended without a result is
    // turned into a failure because result() needs one to return. So `done` gets either a value
    // and a null error, or no value and an error; callers must test the error before they
    // dereference.
    onFinishedOn(future, context, [done](QFuture<T> f) {
        try {
            f.waitForFinished();
            if (f.resultCount() == 0) throw std::runtime_error("The operation was cancelled");
            done(f.result(), nullptr);
        } catch (...) {
            done(std::nullopt, std::current_exception());
        }
    });
}

// A cancellation is handed over as a failure: whoever waits on the step is always answered.
void whenDoneVoid(QFuture<void> future, QObject* context, std::function<void(std::exception_ptr)> done) {
    onFinishedOn(future, context, [done](QFuture<void> f) {
        try {
            f.waitForFinished();
            // A void future has no result count to test, so the cancelled flag is asked. The test
            // follows the wait because a failed future counts as cancelled too, and its own
            // exception has to win.
            if (f.isCanceled()) throw std::runtime_error("The operation was cancelled");
            done(nullptr);
        } catch (...) {
            done(std::current_exception());
        }
    });
}

// The message of a failure to reach the server; none for any other failure.
std::optional<QString> networkMessageOf(const std::exception_ptr& error) {
    // An exception_ptr can only be examined by throwing it again. `error` must not be null;
    // callers ask only after a failure.
    try {
        std::rethrow_exception(error);
    } catch (const AccountNetworkException& e) {
        return e.message();
    } catch (...) {
        return std::nullopt;
    }
}

bool isNetworkFailure(const std::exception_ptr& error) {
    return networkMessageOf(error).has_value();
}

QByteArray secureRandomBytes(int count) {
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// Padding shows only when the length is no multiple of three: 18 bytes give 24 characters either
// way, while 32 bytes give 43 without padding and 44 with it.
QString base64Url(const QByteArray& bytes, bool padding) {
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!padding) options |= QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(bytes.toBase64(options));
}

QFuture<void> ready() {
    return QtFuture::makeReadyFuture();
}

// Shared because std::function copies its callbacks and a QPromise can only be moved. It is
// started at once so that the future reads as running until finish() is called.
std::shared_ptr<QPromise<void>> startedPromise() {
    auto p = std::make_shared<QPromise<void>>();
    p->start();
    return p;
}

}  // namespace

std::unique_ptr<AuthController> AuthController::create(AccountApiConfig config, Env env) {
    return std::unique_ptr<AuthController>(new AuthController(std::move(config), env));
}

AuthController::AuthController(AccountApiConfig config, Env env) : env_(env) {
    if (env_.clock == nullptr) env_.clock = &Clock::system();
    AccountSessionStore* store = env_.store;
    QPointer<AuthController> self(this);
    // The client reports session changes through this callback and the token write runs on its
    // own; a failed write is logged and nothing here takes the session back. The store is captured
    // as a plain pointer, so it must outlive the client.
    client_ = std::make_unique<AccountApiClient>(
        std::move(config),
        [store, self](const std::optional<SessionTokens>& tokens) {
            whenDoneVoid(store->writeTokens(tokens), self, [self](std::exception_ptr error) {
                if (error && self) self->log("account.session.persist.failed", exceptionText(error));
            });
        },
        *env_.clock);
}

AuthController::~AuthController() = default;

Subscription AuthController::listen(std::function<void()> listener) {
    return changes_.listen([listener](std::uint64_t) { listener(); });
}

void AuthController::log(const char* event, const QString& err) {
    if (env_.log) env_.log->log(QString::fromLatin1(event), {{"err", err}});
}

// Forgets the account in memory at once and in the store later. The first caller starts the
// store's clear; those who come while it runs only add a promise to the list, so three rejected
// requests cause one clear and three finished futures. A failed clear is logged and the futures
// still finish normally.
QFuture<void> AuthController::clearLocal() {
    auto waiter = startedPromise();
    QFuture<void> future = waiter->future();
    if (clearWaiters_) {
        clearWaiters_->push_back(waiter);
        return future;
    }
    clearWaiters_ = std::make_shared<std::vector<std::shared_ptr<QPromise<void>>>>();
    clearWaiters_->push_back(waiter);
    user_.reset();
    serverOnboardingComplete_.reset();
    client_->restoreSession(std::nullopt);
    QPointer<AuthController> self(this);
    // Shares the list with the callback, so the promises can be finished after clearWaiters_ is
    // reset or the controller is gone.
    auto waiters = clearWaiters_;
    // Ends on a turn of its own even when the store answered at once, so reports that arrive
    // together share this clear; without an owner, so its waiters are answered whatever happens.
    whenDoneVoid(env_.store->clear(), nullptr, [self, waiters](std::exception_ptr error) {
        if (self) {
            if (error) self->log("account.clear.failed", exceptionText(error));
            // Reset before the promises finish: a waiter that goes on from here must find no clear
            // under way, or a new clearLocal would join a list that is already being answered.
            self->clearWaiters_.reset();
            self->notify();
        }
        for (const auto& w : *waiters) w->finish();
    });
    return future;
}

// With no clear running, `next` is called before this returns. Otherwise clearLocal joins the
// running clear and does not start a second one.
void AuthController::afterClear(std::function<void()> next) {
    if (!clearWaiters_) return next();
    whenDoneVoid(clearLocal(), this, [next](std::exception_ptr) { next(); });
}

// Loads the stored user and token, tells the listeners, then lets the server confirm the session.
// Success, failure and a missing session all end in `finish`, which drops `initializing`, notifies
// and completes the future, so a waiting screen is released even when offline.
QFuture<void> AuthController::initialize() {
    auto done = startedPromise();
    QFuture<void> future = done->future();
    QPointer<AuthController> self(this);
    const auto finish = [self, done] {
        if (self) {
            self->initializing_ = false;
            self->notify();
        }
        done->finish();
    };
    const auto revalidate = [self, finish] {
        if (!self) return finish();
        self->notify();
        if (!self->client_->hasSession() || !self->backendEnabled()) return finish();
        self->flushFeedback();
        whenDone<std::optional<AuthUser>>(
            self->client_->me(), self,
            [self, finish](std::optional<std::optional<AuthUser>> user, std::exception_ptr error) {
                if (!self) return finish();
                if (error) {
                    // Offline: the stored user stays signed in.
                    if (!isNetworkFailure(error))
                        self->log("account.revalidate.failed", exceptionText(error));
                    return finish();
                }
                // The outer optional is filled because there was no error; the inner one is empty
                // when the client came back without a user. Unlike a network failure that is an
                // answer, so the local account is cleared.
                if (!*user) {
                    whenDoneVoid(self->clearLocal(), self, [finish](std::exception_ptr) { finish(); });
                    return;
                }
                self->setUser(**user);
                self->syncOnboarding();
                finish();
            });
    };
    try {
        // signOut sets this flag before it clears anything, so a sign-out cut short by the end of
        // the program is completed here. The stored user and token are not loaded in that case.
        if (env_.store->readExplicitlySignedOut()) {
            whenDoneVoid(clearLocal(), this, [revalidate](std::exception_ptr) { revalidate(); });
            return future;
        }
        user_ = env_.store->readUser();
        whenDone<std::optional<SessionTokens>>(
            env_.store->readTokens(), this,
            [self, revalidate](std::optional<std::optional<SessionTokens>> tokens, std::exception_ptr error) {
                if (!self) return revalidate();
                if (error)
                    self->log("account.restore.failed", exceptionText(error));
                else if (*tokens)
                    self->client_->restoreSession(*tokens);
                revalidate();
            });
    } catch (...) {
        // Start-up goes on after a store read that throws; without revalidate the future would
        // never finish and `initializing` would stay true.
        log("account.restore.failed", exceptionText(std::current_exception()));
        revalidate();
    }
    return future;
}

QFuture<AuthOutcome> AuthController::signIn(const QString& email, const QString& password) {
    return emailAuth(true, email, password);
}

QFuture<AuthOutcome> AuthController::signUp(const QString& email, const QString& password) {
    return emailAuth(false, email, password);
}

QFuture<AuthOutcome> AuthController::emailAuth(bool signIn, const QString& email, const QString& password) {
    auto promise = std::make_shared<QPromise<AuthOutcome>>();
    promise->start();
    QFuture<AuthOutcome> future = promise->future();
    const auto answer = [promise](AuthOutcome outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    QPointer<AuthController> self(this);
    // Waits for a clear under way, which could otherwise delete the token and user this sign-in is
    // about to store. Blanks around the e-mail are cut, while the password goes out as typed.
    afterClear([self, signIn, email = email.trimmed(), password, answer] {
        if (!self)
            return answer(AuthOutcome{std::nullopt, QStringLiteral("The operation was cancelled"), false});
        if (!self->backendEnabled())
            return answer(
                AuthOutcome{std::nullopt, QStringLiteral("Account service is not configured."), false});
        QFuture<AuthOutcome> request =
            signIn ? self->client_->logIn(email, password) : self->client_->signUp(email, password);
        whenDone<AuthOutcome>(
            request, self, [self, answer](std::optional<AuthOutcome> outcome, std::exception_ptr error) {
                if (error)
                    return answer(AuthOutcome{std::nullopt,
                                              networkMessageOf(error).value_or(exceptionText(error)), false});
                // The account state is updated before the caller is answered, so user() is already
                // set when the future finishes.
                if (outcome->user && self) self->onSignedIn(*outcome->user, QStringLiteral("email"));
                answer(*outcome);
            });
    });
    return future;
}

// Expects the client to hold its session already, since syncOnboarding and flushFeedback return at
// once without one. The explicit sign-out mark must go, because while it stands the next
// initialize clears the account instead of restoring it. The store writes are started and not
// waited for.
void AuthController::onSignedIn(const AuthUser& user, const QString& method) {
    (void)env_.store->clearExplicitSignOut();
    setUser(user);
    (void)env_.store->markSignedInBefore();
    (void)env_.store->writeLastAuthMethod(method);
    syncOnboarding();
    flushFeedback();
}

void AuthController::setUser(const AuthUser& user) {
    user_ = user;
    (void)env_.store->writeUser(user);
    notify();
}

void AuthController::syncOnboarding() {
    if (!backendEnabled() || !client_->hasSession()) return;
    QPointer<AuthController> self(this);
    whenDone<std::optional<bool>>(
        client_->getOnboardingComplete(), this,
        [self](std::optional<std::optional<bool>> complete, std::exception_ptr error) {
            if (!self) return;
            if (error) {
                if (!isNetworkFailure(error)) self->log("account.onboarding.failed", exceptionText(error));
                return;
            }
            // The first test asks whether a flag came back, not whether it is true. With nothing
            // known yet, a first false is kept and announced, a second false changes nothing, and
            // an empty reply leaves the known flag alone.
            if (*complete && *complete != self->serverOnboardingComplete_) {
                self->serverOnboardingComplete_ = *complete;
                self->notify();
            }
        });
}

void AuthController::flushFeedback() {
    if (!backendEnabled() || !client_->hasSession() || env_.prefs == nullptr) return;
    QPointer<AuthController> self(this);
    whenDone<int>(PronunciationFeedbackQueue(*env_.prefs).flush(*client_), this,
                  [self](std::optional<int>, std::exception_ptr error) {
                      if (error && self)
                          self->log("pronunciation.feedback.flush.failed", exceptionText(error));
                  });
}

// Overwrites the state, time and verifier of an earlier attempt, so only the link of the latest
// one can complete. The address carries the SHA-256 digest of the verifier; the verifier itself
// stays in memory until consumeOAuthLink exchanges the code. An unsupported provider throws before
// anything is replaced.
QUrl AuthController::beginDesktopOAuthSignIn(const QString& provider) {
    if (provider != u"google" && provider != u"apple")
        throw std::invalid_argument("provider: Unsupported OAuth provider");
    oauthState_ = base64Url(secureRandomBytes(18), true);
    oauthStateAtMs_ = env_.clock->monotonicMs();
    oauthVerifier_ = base64Url(secureRandomBytes(32), false);
    const QByteArray digest = QCryptographicHash::hash(oauthVerifier_->toUtf8(), QCryptographicHash::Sha256);
    return client_->oauthStartUri(provider, *oauthState_, base64Url(digest, false));
}

bool AuthController::consumeOAuthState(const std::optional<QString>& returned) {
    // State and time are taken out before any check, so a state has a single try: a wrong, empty
    // or late answer uses it up as well.
    const std::optional<QString> pending = std::exchange(oauthState_, std::nullopt);
    const std::optional<std::int64_t> at = std::exchange(oauthStateAtMs_, std::nullopt);
    if (!pending || !at || !returned || returned->isEmpty()) return false;
    // Exactly 600000 ms after the start is still accepted, 600001 ms is not. A monotonic clock
    // keeps changes of the system time from moving this limit.
    if (env_.clock->monotonicMs() - *at > kOAuthStateLifetimeMs) return false;
    if (pending->size() != returned->size()) return false;
    // Every unit is compared, so the time taken tells nothing about where they differ.
    char16_t diff = 0;
    for (qsizetype i = 0; i < pending->size(); ++i)
        diff |= pending->at(i).unicode() ^ returned->at(i).unicode();
    return diff == 0;
}

QFuture<void> AuthController::consumeOAuthLink(const QUrl& link) {
    const QUrlQuery query(link);
    // A link without a code, or one that arrives with no verifier pending, returns before the
    // state is consumed, so a stray link does not spoil the attempt in progress.
    if (!query.hasQueryItem(QStringLiteral("code")) || !oauthVerifier_) return ready();
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const std::optional<QString> state =
        query.hasQueryItem(QStringLiteral("app_state"))
            ? std::optional<QString>(query.queryItemValue(QStringLiteral("app_state"), QUrl::FullyDecoded))
            : std::nullopt;
    if (!consumeOAuthState(state)) return ready();
    // Taken only after the state matched, and moved out so that the same link opened twice finds
    // no verifier and is ignored. The check at the top guarantees that there is a value to
    // dereference.
    const QString verifier = *std::exchange(oauthVerifier_, std::nullopt);
    const QString provider = query.hasQueryItem(QStringLiteral("provider"))
                                 ? query.queryItemValue(QStringLiteral("provider"), QUrl::FullyDecoded)
                                 : QStringLiteral("google");
    auto done = startedPromise();
    QFuture<void> future = done->future();
    QPointer<AuthController> self(this);
    whenDone<std::optional<SessionTokens>>(
        client_->exchangeOAuthCode(code, verifier), this,
        [self, done, provider](std::optional<std::optional<SessionTokens>> session,
                               std::exception_ptr error) {
            if (!self || error || !*session) {
                if (self && error) self->log("account.oauth.exchange.failed", exceptionText(error));
                return done->finish();
            }
            whenDoneVoid(self->adoptSession(**session, provider), self,
                         [done](std::exception_ptr) { done->finish(); });
        });
    return future;
}

// Puts the session on the client first, because me() asks on its behalf, and goes on to onSignedIn
// only when a user comes back.
QFuture<void> AuthController::adoptSession(const SessionTokens& session, const QString& provider) {
    auto done = startedPromise();
    QFuture<void> future = done->future();
    QPointer<AuthController> self(this);
    afterClear([self, done, session, provider] {
        if (!self) return done->finish();
        self->client_->restoreSession(session);
        whenDone<std::optional<AuthUser>>(
            self->client_->me(), self,
            [self, done, session, provider](std::optional<std::optional<AuthUser>> user,
                                            std::exception_ptr error) {
                if (!self) return done->finish();
                if (error) {
                    self->log(isNetworkFailure(error) ? "account.adopt.network" : "account.adopt.failed",
                              exceptionText(error));
                    return done->finish();
                }
                if (self->env_.log)
                    self->env_.log->log(QStringLiteral("account.adopt.me"), {{"ok", user->has_value()}});
                if (!*user) return done->finish();
                const AuthUser signedIn = **user;
                // The token write has ended before onSignedIn announces the user. A failed write
                // is logged and does not stop the sign-in.
                whenDoneVoid(self->env_.store->writeTokens(session), self,
                             [self, done, signedIn, provider](std::exception_ptr error) {
                                 if (self) {
                                     if (error)
                                         self->log("account.adopt.persist.failed", exceptionText(error));
                                     self->onSignedIn(signedIn, provider == u"apple"
                                                                    ? QStringLiteral("apple")
                                                                    : QStringLiteral("google"));
                                 }
                                 done->finish();
                             });
            });
    });
    return future;
}

// The order is mark, server, local. The mark comes first so that initialize can finish the clear
// if the program ends midway. Failures of the mark and of the server do not stop the chain, so the
// account is cleared here even when offline.
QFuture<void> AuthController::signOut() {
    auto done = startedPromise();
    QFuture<void> future = done->future();
    QPointer<AuthController> self(this);
    whenDoneVoid(env_.store->markExplicitlySignedOut(), this, [self, done](std::exception_ptr error) {
        if (!self) return done->finish();
        if (error) self->log("account.signout.mark.failed", exceptionText(error));
        whenDoneVoid(self->client_->logOut(), self, [self, done](std::exception_ptr) {
            if (!self) return done->finish();
            whenDoneVoid(self->clearLocal(), self, [done](std::exception_ptr) { done->finish(); });
        });
    });
    return future;
}

QFuture<bool> AuthController::deleteAccount(const QString& typedEmail) {
    if (!client_->hasSession()) return QtFuture::makeReadyFuture(false);
    const std::optional<QString> userId = user_ ? std::optional<QString>(user_->id) : std::nullopt;
    // Fixed before the request is sent, because user_ may change while it runs. The user's id
    // gives the key; without a user it is the active account's key, and without that the guest
    // key.
    const QString key =
        userId ? ActiveAccount::accountKeyFor(userId)
               : (env_.account ? env_.account->key() : QString::fromLatin1(ActiveAccount::kGuest));
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    const auto answer = [promise](bool deleted) {
        promise->addResult(deleted);
        promise->finish();
    };
    QPointer<AuthController> self(this);
    whenDone<bool>(
        client_->deleteAccount(typedEmail), this,
        [self, key, userId, answer](std::optional<bool> deleted, std::exception_ptr error) {
            if (!self) return answer(deleted.value_or(false));
            if (error) {
                self->log("account.action.failed", exceptionText(error));
                return answer(false);
            }
            if (!*deleted) return answer(false);
            whenDoneVoid(
                ActiveAccount::deleteAccountData(key), self,
                [self, userId, answer](std::exception_ptr error) {
                    if (!self) return answer(true);
                    if (error) self->log("account.local_data.delete.failed", exceptionText(error));
                    // The account is gone: whoever is still signed in
                    // as it is signed out here, even when a parallel reply
                    // renewed the client's session meanwhile.
                    const bool same =
                        self->user_ ? std::optional<QString>(self->user_->id) == userId : !userId.has_value();
                    // With "u1" before the request and "u1" now, or no user both times, the
                    // account is cleared. If "u2" has signed in meanwhile, that sign-in is kept
                    // and the deletion still counts as done.
                    if (!same) return answer(true);
                    whenDoneVoid(self->clearLocal(), self, [answer](std::exception_ptr) { answer(true); });
                });
        });
    return future;
}

}  // namespace tarvello::app
