#pragma once

// What the upload benchmarks share: the seller signed in on a stand-in client, a large file of
// patterned bytes on disk, the floor's plain upload, and a report that ends with one time over
// the floor's.

#include "bench_standin.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "seed/demo_data.h"
#include "shared/picked_file.h"

#include <QApplication>
#include <QFile>
#include <QTcpSocket>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

inline void signInSeller(const StandinClient &client) {
    auth::AuthRepositoryImpl auth(client.api);
    const auto login = runTask(auth.login({QString::fromLatin1(standin::seed::kSellerEmail),
                                           QString::fromLatin1(standin::seed::kSellerPassword),
                                           QString::fromLatin1(standin::seed::kStorePhnomPenhId)}));
    runTask(client.session->setAuth(login));
}

// `size` bytes that repeat nowhere nearby, also written to `path`.
inline QByteArray writePatternedFile(const QString &path, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 4093) & 0xff);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != size) throw std::runtime_error("cannot write the file");
    return bytes;
}

// The upload benchmarks' floor: the same bytes announced, sent in chunks of `chunkSize` and
// completed as plain HTTP/1.1 requests written by hand on one kept-alive socket without delay
// (as the application's client sends them), one after another, with the session's token: what
// any client has to send, without the application's repository, client or upload loop.
class PlainChunkUpload {
public:
    PlainChunkUpload(const QUrl &base, const QString &token)
        : host_(base.host()), port_(quint16(base.port())), prefix_(base.path().toUtf8()), token_(token.toUtf8()) {}

    void upload(const QString &productId, const QString &name, const QString &contentType, const QByteArray &bytes,
                qint64 chunkSize, nlohmann::ordered_json completion) {
        const QByteArray uploads = "products/" + productId.toUtf8() + "/uploads/";
        const qint64 chunks = (bytes.size() + chunkSize - 1) / chunkSize;
        const auto announced = postJson(uploads + "init", {{"filename", name.toStdString()},
                                                           {"contentType", contentType.toStdString()},
                                                           {"totalSize", bytes.size()},
                                                           {"totalChunks", chunks},
                                                           {"purpose", completion.at("purpose")}});
        const QByteArray uploadId = QByteArray::fromStdString(announced.at("data").at("uploadId").get<std::string>());
        const QByteArray boundary = "plain-upload-boundary";
        for (qint64 i = 0; i < chunks; ++i) {
            const QByteArray index = QByteArray::number(i);
            QByteArray form;
            form += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"uploadId\"\r\n\r\n" + uploadId + "\r\n";
            form += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"chunkIndex\"\r\n\r\n" + index + "\r\n";
            form += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"chunk\"; filename=\"chunk_" + index +
                    "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
            form += QByteArrayView(bytes).sliced(i * chunkSize, std::min(chunkSize, bytes.size() - i * chunkSize));
            form += "\r\n--" + boundary + "--\r\n";
            post(uploads + "chunk", "multipart/form-data; boundary=" + boundary, form);
        }
        completion["uploadId"] = uploadId.toStdString();
        postJson(uploads + "complete", completion);
    }

private:
    nlohmann::ordered_json postJson(const QByteArray &path, const nlohmann::ordered_json &body) {
        return nlohmann::ordered_json::parse(post(path, "application/json", QByteArray::fromStdString(body.dump())).toStdString());
    }

    // Sends one request and gives the body of its answer, which must be a success with a length.
    QByteArray post(const QByteArray &path, const QByteArray &contentType, const QByteArray &body) {
        if (socket_.state() != QAbstractSocket::ConnectedState) {
            socket_.connectToHost(host_, port_);
            while (socket_.state() != QAbstractSocket::ConnectedState) {
                if (socket_.state() == QAbstractSocket::UnconnectedState) throw std::runtime_error("no connection");
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        }
        socket_.write("POST " + prefix_ + path + " HTTP/1.1\r\nHost: " + host_.toUtf8() + ':' + QByteArray::number(port_) +
                      "\r\nAuthorization: Bearer " + token_ + "\r\nContent-Type: " + contentType +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        socket_.write(body);
        QByteArray answer;
        qsizetype headEnd = -1;
        qint64 length = -1;
        while (headEnd < 0 || answer.size() < headEnd + 4 + length) {
            if (socket_.state() != QAbstractSocket::ConnectedState && !socket_.bytesAvailable())
                throw std::runtime_error("the connection closed before the answer");
            if (!socket_.bytesAvailable()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            answer += socket_.readAll();
            if (headEnd < 0 && (headEnd = answer.indexOf("\r\n\r\n")) >= 0) {
                for (const QByteArray &line : answer.left(headEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                if (!answer.startsWith("HTTP/1.1 2") || length < 0)
                    throw std::runtime_error("the plain upload was refused: " + answer.left(answer.indexOf('\r')).toStdString());
            }
        }
        return answer.mid(headEnd + 4, length);
    }

    QString host_;
    quint16 port_;
    QByteArray prefix_;
    QByteArray token_;
    QTcpSocket socket_;
};

// The console report, then `label` with the subject's time over the floor's (means where the
// runs are repeated).
class FloorRatioReporter final : public benchmark::ConsoleReporter {
public:
    FloorRatioReporter(std::string floor, std::string subject, std::string label)
        : floor_(std::move(floor)), subjects_{{std::move(subject), std::move(label)}} {}
    // Several subjects against one floor: each pair is a subject and the label of its ratio.
    FloorRatioReporter(std::string floor, std::vector<std::pair<std::string, std::string>> subjects)
        : floor_(std::move(floor)), subjects_(std::move(subjects)) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "mean")
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto floor = times_.find(floor_);
        for (const auto &[name, label] : subjects_) {
            const auto subject = times_.find(name);
            if (floor != times_.end() && subject != times_.end() && floor->second > 0)
                std::printf("%s: %.3f\n", label.c_str(), subject->second / floor->second);
        }
    }

private:
    std::string floor_;
    std::vector<std::pair<std::string, std::string>> subjects_;
    std::map<std::string, double> times_;
};

// The benchmarks' main: `prepare` outside the timings, then every benchmark, then the ratio.
// `widgets` starts a widget application (off screen unless a platform is chosen); `beforeQuit`
// drops what the benchmarks kept while the application still stands.
inline int runAgainstFloor(int argc, char **argv, const std::function<void()> &prepare, std::string subject,
                           std::string label, bool widgets = false, const std::function<void()> &beforeQuit = {}) {
    if (widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = widgets ? std::make_unique<QApplication>(argc, argv)
                                                    : std::make_unique<QCoreApplication>(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    FloorRatioReporter reporter("BM_PlainHttpFloor", std::move(subject), std::move(label));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (beforeQuit) beforeQuit();
    return 0;
}
