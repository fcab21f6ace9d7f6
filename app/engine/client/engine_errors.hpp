#pragma once

// The failures of the engine bridge. Each carries one message, which is also its text
// form; the warm-up detail and the app health show it to the learner.

#include <QString>
#include <QVariant>
#include <exception>
#include <stdexcept>

namespace tarvello::app {

class EngineBridgeError : public std::runtime_error {
  public:
    explicit EngineBridgeError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

// The transport over the host's stream channels failed.
class EventChannelTransportException : public EngineBridgeError {
    using EngineBridgeError::EngineBridgeError;
};

// The engine client refused or lost an analysis.
class SidecarException : public EngineBridgeError {
    using EngineBridgeError::EngineBridgeError;
};

// A time limit passed; `durationMs` is the limit.
class TimeoutException : public EngineBridgeError {
  public:
    TimeoutException(const QString& message, qint64 durationMs)
        : EngineBridgeError(message), durationMs_(durationMs) {}
    qint64 durationMs() const { return durationMs_; }

  private:
    qint64 durationMs_;
};

// Something was used before it was ready (the active model composition before the
// catalogue is loaded).
class StateError : public EngineBridgeError {
    using EngineBridgeError::EngineBridgeError;
};

// A caller passed a value the operation does not take.
class ArgumentError : public EngineBridgeError {
  public:
    ArgumentError(const QString& name, const QString& message, const QVariant& invalidValue)
        : EngineBridgeError(message), name_(name), invalidValue_(invalidValue) {}
    const QString& name() const { return name_; }
    const QVariant& invalidValue() const { return invalidValue_; }

  private:
    QString name_;
    QVariant invalidValue_;
};

// A host channel answered an error, or has no handler ("not registered").
class HostChannelError : public EngineBridgeError {
  public:
    HostChannelError(const QString& code, const QString& message)
        : EngineBridgeError(code + QLatin1Char(' ') + message), code_(code) {}
    const QString& code() const { return code_; }

  private:
    QString code_;
};

// The text form of any failure: the message of our own errors, what() of others.
QString errorText(const std::exception_ptr& error);

// Whether the failure is a time limit that passed (`TimeoutException`).
bool isTimeout(const std::exception_ptr& error);

}  // namespace tarvello::app
