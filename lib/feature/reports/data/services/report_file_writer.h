#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace reports {

// Writes a finished export file. A failed write throws with the file system's error, leaves no
// partial file and keeps the file that was there before.
class ReportFileWriter {
public:
    ReportFileWriter() = delete;
    static QCoro::Task<> writeBytes(QString path, QByteArray bytes, QString mimeType);
    // UTF-8 without an added byte order mark.
    static QCoro::Task<> writeString(QString path, QString text, QString mimeType);
};

} // namespace reports
