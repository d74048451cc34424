#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace reports {

// A cell: nothing, a whole number, a real (written with a fraction part) or a text.
using XlsxCell = std::variant<std::monostate, qint64, double, QString>;
using XlsxRow = QList<XlsxCell>;

struct XlsxSheet {
    QString name;  // before cleaning
    QStringList headers;  // the bold first row
    QList<XlsxRow> rows;
    bool operator==(const XlsxSheet &) const = default;
};

// A minimal SpreadsheetML workbook: numbers and inline strings, a bold header row per sheet.
class XlsxWriter {
public:
    XlsxWriter() = delete;

    // The whole file; throws std::runtime_error when the archive cannot be made.
    static QByteArray build(const QList<XlsxSheet> &sheets);

    // Sheet names as written: forbidden characters replaced, at most 31 long, unique without
    // regard to case.
    static QStringList uniqueNames(const QStringList &names);
    // Column letters of a position counted from 0: 0 is A, 26 is AA, 702 is AAA.
    static QString colName(int position);
};

} // namespace reports
