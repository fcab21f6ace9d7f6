#include "host/engine/stream_session_handler.hpp"

#include "host/engine/child_process.hpp"
#include "host/engine/engine_environment.hpp"
#include "host/engine/engined_cli.hpp"
#include "host/engine/json_text.hpp"
#include "host/system/host_log.hpp"

#include <unistd.h>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <limits>

namespace tarvello::host {

using channels::ChannelError;
using channels::EventSink;
using channels::MethodCall;
using channels::MethodResult;

namespace {

// The call a control message holds; none, with the error answered, when it holds none.
std::optional<MethodCall> decodedCall(const QByteArray& message, const MethodResult& result) {
    try {
        return channels::StandardMethodCodec::decodeMethodCall(message);
    } catch (const channels::CodecError& e) {
        result.error(QStringLiteral("DECODING_FAILED"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// Takes every complete non-empty line off the front of the buffer.
QList<QByteArray> takeLines(QByteArray& buffer) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (true) {
        const qsizetype nl = buffer.indexOf('\n', start);
        if (nl < 0) break;
        if (nl > start) lines.append(buffer.mid(start, nl - start));
        start = nl + 1;
    }
    buffer.remove(0, start);
    return lines;
}

// One child with its own line buffers, so a late line of an abandoned child never
// joins a newer child's output.
class StreamChild : public QObject {
  public:
    QProcess process;
    QByteArray stdoutBuffer;
    QByteArray stderrBuffer;
    QString lastStderrLine;  // what an engine that dies said last
    bool stdinOpen = true;
    StreamChild() : process(this) {}
};

QString exitDescription(const StreamChild& child) {
    const QProcess& p = child.process;
    QString text = p.exitStatus() == QProcess::CrashExit
                       ? QStringLiteral("engined crashed: ") + p.errorString()
                       : QStringLiteral("engined exited with code %1").arg(p.exitCode());
    if (!child.lastStderrLine.isEmpty()) text += QStringLiteral(": ") + child.lastStderrLine;
    return text;
}

}  // namespace

class StreamSessionHandler::Worker : public QObject {
  public:
    explicit Worker(StreamTimings timings) : timings_(timings) {}

    void start(const QVariant& arguments, const MethodResult& result) {
        abandonStoppingChild();
        if (child_) {
            result.success();
            return;
        }
        const QString path = EnginedCli::resolve();
        if (!isExecutableFile(path)) {
            result.error(QStringLiteral("ENGINE_MISSING"), EnginedCli::missingMessage(path, true));
            return;
        }
        const Environment overrides = environmentOverrides(arguments);
        QProcessEnvironment env;
        const Environment full = engineChildEnvironment(overrides);
        for (auto it = full.cbegin(); it != full.cend(); ++it) env.insert(it.key(), it.value());

        auto* child = new StreamChild;
        child->setParent(this);
        QProcess& p = child->process;
        p.setProgram(path);
        p.setArguments({QStringLiteral("--stream")});
        p.setProcessEnvironment(env);
        QPointer<StreamChild> weak(child);
        connect(&p, &QProcess::readyReadStandardOutput, this, [this, weak] {
            if (weak) consumeStdout(*weak, weak->process.readAllStandardOutput());
        });
        connect(&p, &QProcess::readyReadStandardError, this, [this, weak] {
            if (weak) consumeStderr(*weak, weak->process.readAllStandardError());
        });
        connect(&p, &QProcess::finished, this, [this, weak] {
            if (weak) onProcessExit(weak.data());
        });
        p.start();
        if (!p.waitForStarted(10000)) {
            const QString error = p.errorString();
            p.disconnect(this);
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(2000);
            }
            delete child;
            result.error(QStringLiteral("ENGINE_SPAWN_FAILED"),
                         QStringLiteral("could not start ") + path + QStringLiteral(": ") + error);
            return;
        }
        child_ = child;
        pending_.clear();  // what an earlier child printed is not this stream's
        hostLog(QStringLiteral("stream.start pid=%1 binary=%2 model_pack=%3")
                    .arg(p.processId())
                    .arg(path, overrides.value(QStringLiteral("QUINDLE_MODEL_PACK_ID"),
                                               QStringLiteral("default"))));
        result.success();
    }

    void stop(const MethodResult& result) {
        if (!child_) {
            result.success();
            return;
        }
        StreamChild* child = child_;
        if (child->stdinOpen) {
            child->process.closeWriteChannel();
            child->stdinOpen = false;
        }
        // A stop that replaces a waiting one still answers its caller.
        if (stopResult_) stopResult_->success();
        stopResult_ = result;
        QPointer<StreamChild> weak(child);
        QTimer::singleShot(timings_.terminateAfter, Qt::PreciseTimer, this, [weak] {
            if (weak && weak->process.state() != QProcess::NotRunning) weak->process.terminate();
        });
        QTimer::singleShot(timings_.abandonAfter, Qt::PreciseTimer, this, [this, weak] {
            if (!weak || child_ != weak.data() || !stopResult_) return;
            abandonStoppingChild();
        });
    }

    // A "send" call's argument: a line as text, or (one that holds a whole recording) as UTF-8
    // bytes, written as they are.
    void send(const QVariant& line, const MethodResult& result) {
        if (line.typeId() == QMetaType::QByteArray) return writeBytes(line.toByteArray(), result);
        if (line.typeId() != QMetaType::QString)
            return result.error(QStringLiteral("BAD_ARGUMENTS"),
                                QStringLiteral("send requires a JSON string argument"));
        write(line.toString(), result);
    }

    void write(const QString& line, const MethodResult& result) {
        if (!child_ || !child_->stdinOpen) {
            result.error(QStringLiteral("ENGINE_NOT_STARTED"),
                         QStringLiteral("stream subprocess is not running"));
            return;
        }
        QString text = line;
        if (!text.endsWith(QLatin1Char('\n'))) text.append(QLatin1Char('\n'));
        if (!text.isValidUtf16()) {
            result.error(QStringLiteral("ENCODING_FAILED"),
                         QStringLiteral("send payload was not UTF-8 encodable"));
            return;
        }
        writeLine(text.toUtf8(), result);
    }

    void writeBytes(const QByteArray& line, const MethodResult& result) {
        if (!child_ || !child_->stdinOpen) {
            result.error(QStringLiteral("ENGINE_NOT_STARTED"),
                         QStringLiteral("stream subprocess is not running"));
            return;
        }
        if (!QUtf8StringView(line).isValidUtf8()) {
            result.error(QStringLiteral("ENCODING_FAILED"),
                         QStringLiteral("send payload was not UTF-8 encodable"));
            return;
        }
        writeLine(line.endsWith('\n') ? line : line + '\n', result);
    }

    void writeLine(const QByteArray& bytes, const MethodResult& result) {
        QProcess& p = child_->process;
        const qint64 n = p.state() == QProcess::Running ? p.write(bytes) : -1;
        if (n != bytes.size()) {
            result.error(QStringLiteral("WRITE_FAILED"),
                         QStringLiteral("could not write to stream stdin: ") +
                             (p.state() == QProcess::Running ? p.errorString()
                                                             : QStringLiteral("the process has ended")));
            return;
        }
        result.success();
    }

    void listen(const EventSink& sink) {
        // A listener that comes while the child is stopping is the next stream's: the old
        // child's exit must not end it.
        abandonStoppingChild();
        sink_ = sink;
        const QStringList pending = std::exchange(pending_, {});
        for (const QString& line : pending) sink_.success(line);
    }

    void cancel() { sink_ = EventSink(); }

    void shutdown() {
        // By C++ type: Qt's typed lookup would take every QObject child, StreamChild declaring
        // no meta-object of its own.
        const QObjectList kids = children();
        for (QObject* object : kids) {
            auto* child = dynamic_cast<StreamChild*>(object);
            if (child == nullptr) continue;
            child->process.disconnect(this);
            if (child->process.state() != QProcess::NotRunning) {
                child->process.kill();
                child->process.waitForFinished(2000);
            }
        }
        if (stopResult_) stopResult_->success();
        stopResult_.reset();
    }

  private:
    // Answers the stop that waits on the current child and forgets the child; it is killed
    // later if it has not exited by then.
    void abandonStoppingChild() {
        if (!child_ || child_->stdinOpen) return;
        QPointer<StreamChild> weak(child_);
        child_ = nullptr;
        if (const std::optional<MethodResult> kept = std::exchange(stopResult_, std::nullopt))
            kept->success();
        QTimer::singleShot(timings_.killAbandonedAfter - timings_.abandonAfter, Qt::PreciseTimer, this,
                           [weak] {
                               if (weak && weak->process.state() != QProcess::NotRunning)
                                   weak->process.kill();
                           });
    }

    void consumeStdout(StreamChild& child, const QByteArray& chunk) {
        if (chunk.isEmpty()) return;
        child.stdoutBuffer.append(chunk);
        const QList<QByteArray> lines = takeLines(child.stdoutBuffer);
        if (&child != child_) return;  // an abandoned child speaks to no stream
        for (const QByteArray& line : lines) {
            if (auto text = utf8(line)) emitLine(*text);
        }
    }

    void consumeStderr(StreamChild& child, const QByteArray& chunk) {
        if (chunk.isEmpty()) return;
        child.stderrBuffer.append(chunk);
        for (const QByteArray& line : takeLines(child.stderrBuffer)) {
            if (auto text = utf8(line)) {
                hostLog(QStringLiteral("engined ") + *text);
                child.lastStderrLine = *text;
            }
        }
    }

    void emitLine(const QString& line) {
        if (sink_.isActive()) {
            sink_.success(line);
            return;
        }
        pending_.append(line);
        while (pending_.size() > kMaxPendingStreamEvents) pending_.removeFirst();
    }

    void onProcessExit(StreamChild* child) {
        // Output still in the pipes is read before the exit is handled.
        consumeStdout(*child, child->process.readAllStandardOutput());
        consumeStderr(*child, child->process.readAllStandardError());
        if (!child->stderrBuffer.isEmpty()) {
            if (auto text = utf8(child->stderrBuffer)) {
                hostLog(QStringLiteral("engined ") + *text);
                child->lastStderrLine = *text;
            }
            child->stderrBuffer.clear();
        }
        hostLog(QStringLiteral("stream.exit"));
        child->deleteLater();
        if (child_ != child) return;
        child_ = nullptr;
        const std::optional<MethodResult> kept = std::exchange(stopResult_, std::nullopt);
        if (kept) kept->success();
        // An engine that ends unasked says how, so the listener can tell a death from a stop.
        if (child->stdinOpen) sink_.error(QStringLiteral("ENGINE_EXITED"), exitDescription(*child));
        sink_.endOfStream();
    }

    StreamTimings timings_;
    StreamChild* child_ = nullptr;
    EventSink sink_;
    std::optional<MethodResult> stopResult_;
    QStringList pending_;
};

StreamSessionHandler::StreamSessionHandler(StreamTimings timings) : worker_(new Worker(timings)) {
    ignoreSigpipe();
    thread_.setObjectName(QStringLiteral("quindle.stream"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

StreamSessionHandler::~StreamSessionHandler() {
    QMetaObject::invokeMethod(
        worker_,
        [w = worker_] {
            w->shutdown();
            delete w;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait(5000);
}

void StreamSessionHandler::handleMessage(const QByteArray& message, const channels::BinaryReply& reply) {
    const MethodResult result(reply);
    if (channels::StandardMethodCodec::decodeMethodName(message) != QStringLiteral("send")) {
        if (const std::optional<MethodCall> call = decodedCall(message, result)) handle(*call, result);
        return;
    }
    // The message is shared, not copied, on its way to the writer, which reads the line out of it.
    Worker* w = worker_;
    QMetaObject::invokeMethod(w, [w, message, result] {
        if (const std::optional<MethodCall> call = decodedCall(message, result))
            w->send(call->arguments, result);
    });
}

void StreamSessionHandler::handle(const MethodCall& call, const MethodResult& result) {
    Worker* w = worker_;
    const QString& m = call.method;
    if (m == QLatin1String("start")) {
        const QVariant args = call.arguments;
        QMetaObject::invokeMethod(w, [w, args, result] { w->start(args, result); });
    } else if (m == QLatin1String("stop")) {
        QMetaObject::invokeMethod(w, [w, result] { w->stop(result); });
    } else if (m == QLatin1String("send")) {
        const QVariant line = call.arguments;
        QMetaObject::invokeMethod(w, [w, line, result] { w->send(line, result); });
    } else if (m == QLatin1String("ping")) {
        const QString id = call.arguments.typeId() == QMetaType::QString ? call.arguments.toString()
                                                                         : QStringLiteral("__ping__");
        // chunk_id first, then op, as the engine's own lines are written.
        const QString line =
            QStringLiteral("{\"chunk_id\":") + jsonStringLiteral(id) + QStringLiteral(",\"op\":\"ping\"}");
        QMetaObject::invokeMethod(w, [w, line, result] { w->write(line, result); });
    } else if (m == QLatin1String("deviceInfo")) {
        result.success(deviceInfo());
    } else {
        result.notImplemented();
    }
}

std::optional<ChannelError> StreamSessionHandler::onListen(const QVariant&, const EventSink& sink) {
    Worker* w = worker_;
    QMetaObject::invokeMethod(w, [w, sink] { w->listen(sink); });
    return std::nullopt;
}

std::optional<ChannelError> StreamSessionHandler::onCancel(const QVariant&) {
    Worker* w = worker_;
    QMetaObject::invokeMethod(w, [w] { w->cancel(); });
    return std::nullopt;
}

QVariantMap StreamSessionHandler::deviceInfo() {
    QString model;
    for (const char* path : {"/sys/devices/virtual/dmi/id/product_name", "/proc/device-tree/model"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            model = QString::fromUtf8(f.readAll()).remove(QChar(0)).trimmed();
            if (!model.isEmpty()) break;
        }
    }
    if (model.isEmpty()) model = QStringLiteral("unknown");
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    qint64 memory = 0;
    if (pages > 0 && pageSize > 0) {
        const __int128 bytes = __int128(pages) * pageSize;
        memory =
            bytes > std::numeric_limits<qint64>::max() ? std::numeric_limits<qint64>::max() : qint64(bytes);
    }
    return {{QStringLiteral("model"), model},
            {QStringLiteral("memoryBytes"), qlonglong(memory)},
            {QStringLiteral("processorCount"), int(::sysconf(_SC_NPROCESSORS_ONLN))}};
}

}  // namespace tarvello::host
