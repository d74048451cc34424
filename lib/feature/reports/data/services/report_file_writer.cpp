#include "feature/reports/data/services/report_file_writer.h"

#include "feature/reports/data/services/export_worker.h"

#include <QSaveFile>

#include <stdexcept>

namespace reports {

namespace {
namespace report_file_writer_detail {

[[noreturn]] void fail(const QString &path, const QString &reason) {
    throw std::runtime_error((path + QStringLiteral(": ") + reason).toStdString());
}

} // namespace report_file_writer_detail
} // namespace

QCoro::Task<> ReportFileWriter::writeBytes(QString path, QByteArray bytes, QString mimeType) {
    Q_UNUSED(mimeType);
    // The bytes go to a temporary file beside the target, which replaces the target only once
    // everything is on disk: a failed write leaves the earlier file as it was.
    throwIfExportCancelled();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) report_file_writer_detail::fail(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        report_file_writer_detail::fail(path, reason);
    }
    // A cancel that came while the bytes went out leaves the earlier file: the temporary one
    // goes with `file`.
    throwIfExportCancelled();
    if (!file.commit()) report_file_writer_detail::fail(path, file.errorString());
    co_return;
}

QCoro::Task<> ReportFileWriter::writeString(QString path, QString text, QString mimeType) {
    co_await writeBytes(std::move(path), text.toUtf8(), std::move(mimeType));
}

} // namespace reports
