/*
 * Builds an Excel workbook in memory as a set of XML parts, which the document engine then zips
 * into one file. XlsxWriter::build first makes the sheet names valid and unique, then writes the
 * fixed parts and one worksheet part per sheet. The parts refer to each other by number: sheet i
 * of the list is i + 1 in the content types, the workbook, its relationships and the part's path,
 * so these must change together. Text passes through xmlAllowed before it is escaped, and cells
 * hold their text inline, without a shared string table.
 */
#include "feature/reports/data/services/xlsx_writer.h"

#include "core/pdf/document_engine.h"
#include "feature/reports/data/services/export_worker.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace xlsx_writer_detail {

// Excel's limit for a sheet name, counted here in UTF-16 units.
constexpr int kMaxSheetName = 31;

const char kDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kPackageRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kDocRelsNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Text without the characters XML 1.0 forbids, so that every part parses: controls other than
// tab, LF and CR, U+FFFE, U+FFFF and surrogates without their partner.
QString xmlAllowed(const QString &text) {
    const auto allowed = [](char16_t u) {
        return u >= 0x20 ? (u != 0xFFFE && u != 0xFFFF) : (u == 0x09 || u == 0x0A || u == 0x0D);
    };
    // Most text needs no change and is returned as it is. A surrogate, even a well paired one,
    // sends the text to the slower pass below, which checks the pairs.
    bool clean = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!allowed(u) || QChar::isSurrogate(u)) {
            clean = false;
            break;
        }
    }
    if (clean) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A full pair is copied whole and its second half skipped, so a low surrogate met at the
        // top of the loop has no partner and is dropped, as is a high one without a follower.
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out.append(text.at(i));
                out.append(text.at(i + 1));
                ++i;
            }
        } else if (!QChar::isLowSurrogate(u) && allowed(u)) {
            out.append(text.at(i));
        }
    }
    return out;
}

// The first `length` UTF-16 units, one fewer when the cut would split a surrogate pair.
QString leftWhole(const QString &text, qsizetype length) {
    if (text.size() <= length) return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length);
}

// & first, then < and >; quotes stay as they are.
QString escaped(const QString &text) {
    QString out = xmlAllowed(text);
    // The ampersand goes first: done last, it would turn the "&lt;" made from "<" into "&amp;lt;".
    if (out.contains(u'&')) out.replace(u'&', QLatin1String("&amp;"));
    if (out.contains(u'<')) out.replace(u'<', QLatin1String("&lt;"));
    if (out.contains(u'>')) out.replace(u'>', QLatin1String("&gt;"));
    return out;
}

// The shortest decimal text that reads back as the same value, with a fraction part even when
// whole; exponent notation only from 1e21 up and, zero aside, below 1e-6.
std::string realText(double value) {
    char buffer[64];
    // Where the shortest fixed text has the same digits as the shortest scientific one, as
    // std::to_chars writes it.
    if (const double magnitude = std::abs(value); magnitude >= 1e-6 && magnitude < 1e15) {
        const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        std::string out(buffer, fixed.ptr);
        // A whole value comes without a point: 1500 is written "1500" and becomes "1500.0".
        if (out.find('.') == std::string::npos) out += ".0";
        return out;
    }
    // Reached by zero, by magnitudes below 1e-6 and by those from 1e15 up. The value must be
    // finite: "inf" or "nan" holds no exponent and std::stoi would throw, so sheetXml filters them
    // out beforehand.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string sci(buffer, result.ptr);
    const auto ePos = sci.find('e');
    std::string mantissa = sci.substr(0, ePos);
    const int exponent = std::stoi(sci.substr(ePos + 1));
    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        if (value != 0) sign = "-";  // a negative zero is written as zero
        mantissa.erase(0, 1);
    }
    // The digits without their point, to be placed anew by the exponent: 1.25e+16 gives "125" and
    // 16.
    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits.push_back(c);
    const int count = int(digits.size());
    // 1.5e21 becomes "1.5e+21", and 2e-7, having a single digit, becomes "2e-7" without a point.
    if (value != 0 && (exponent >= 21 || exponent < -6)) {
        std::string out = sign + digits.substr(0, 1);
        if (count > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
        return out;
    }
    if (exponent < 0) return sign + "0." + std::string(size_t(-exponent - 1), '0') + digits;
    // The digits end before the units place, so zeros fill up: "125" with exponent 16 takes 16 - 2
    // = 14 zeros, giving 12500000000000000.0. Zero itself comes out as "0.0".
    if (exponent >= count - 1) return sign + digits + std::string(size_t(exponent - (count - 1)), '0') + ".0";
    // The point falls inside the digits: 1234567890123456.5 has 17 digits and exponent 15, so 16
    // of them stand before the point.
    return sign + digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
}

QByteArray contentTypes(int sheetCount) {
    QByteArray xml = kDeclaration;
    xml += R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)";
    xml += R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)";
    xml += R"(<Default Extension="xml" ContentType="application/xml"/>)";
    xml += R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
    xml += R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
    // The defaults go by file extension; each worksheet needs its own override, whose path must
    // match the entry name given in build.
    for (int i = 1; i <= sheetCount; ++i)
        xml += R"(<Override PartName="/xl/worksheets/sheet)" + QByteArray::number(i)
            + R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    xml += "</Types>";
    return xml;
}

QByteArray packageRels() {
    QByteArray xml = kDeclaration;
    xml += QByteArray("<Relationships xmlns=\"") + kPackageRelsNs + "\">";
    xml += QByteArray("<Relationship Id=\"rId1\" Type=\"") + kDocRelsNs
        + "/officeDocument\" Target=\"xl/workbook.xml\"/>";
    xml += "</Relationships>";
    return xml;
}

// Expects names already made unique by uniqueNames. Each r:id is resolved through workbookRels,
// which has to number the sheets the same way.
QByteArray workbook(const QStringList &names) {
    QByteArray xml = kDeclaration;
    xml += QByteArray("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kDocRelsNs + "\"><sheets>";
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray id = QByteArray::number(i + 1);
        // The name stands inside a double-quoted attribute, so its quotes are escaped too, which
        // `escaped` leaves alone.
        xml += "<sheet name=\"" + escaped(names.at(i)).replace(u'"', QLatin1String("&quot;")).toUtf8()
            + "\" sheetId=\"" + id + "\" r:id=\"rId" + id + "\"/>";
    }
    xml += "</sheets></workbook>";
    return xml;
}

QByteArray workbookRels(int sheetCount) {
    QByteArray xml = kDeclaration;
    xml += QByteArray("<Relationships xmlns=\"") + kPackageRelsNs + "\">";
    for (int i = 1; i <= sheetCount; ++i) {
        const QByteArray id = QByteArray::number(i);
        xml += "<Relationship Id=\"rId" + id + "\" Type=\"" + kDocRelsNs + "/worksheet\" Target=\"worksheets/sheet"
            + id + ".xml\"/>";
    }
    // The styles take the id after the last sheet's, so that it clashes with none: rId4 for three
    // sheets.
    xml += "<Relationship Id=\"rId" + QByteArray::number(sheetCount + 1) + "\" Type=\"" + kDocRelsNs
        + "/styles\" Target=\"styles.xml\"/>";
    xml += "</Relationships>";
    return xml;
}

// Two cell formats, addressed by position: 0 is the regular font and 1 the bold one. appendInline
// writes s="1" for bold cells, so reordering the cellXfs entries would change how headers look.
QByteArray styles() {
    QByteArray xml = kDeclaration;
    xml += QByteArray("<styleSheet xmlns=\"") + kMainNs + "\">";
    xml += R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
           R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
           R"(<fills count="1"><fill><patternFill patternType="none"/></fill></fills>)"
           R"(<borders count="1"><border/></borders>)"
           R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
           R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
           R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)";
    xml += "</styleSheet>";
    return xml;
}

// The cell text as UTF-8, escaped: a text of plain characters (most cells) is copied straight.
void appendEscaped(QByteArray &xml, const QString &text) {
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The test is wider than needed: tabs, line breaks and harmless characters from U+D800 up
        // also take the slower path, which keeps them.
        if (u < 0x20 || u == u'&' || u == u'<' || u == u'>' || u >= 0xD800) {
            plain = false;
            break;
        }
    }
    xml += (plain ? text : escaped(text)).toUtf8();
}

void appendInline(QByteArray &xml, const QByteArray &ref, const QString &text, bool bold) {
    // xml:space="preserve" keeps leading and trailing spaces, which a reader could otherwise drop.
    xml.append("<c r=\"").append(ref).append(bold ? "\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                                : "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
    appendEscaped(xml, text);
    xml.append("</t></is></c>");
}

QByteArray sheetXml(const reports::XlsxSheet &sheet) {
    // Each column's letters once for the sheet; a cell's reference is its letters and row number.
    qsizetype columns = sheet.headers.size();
    // A row may be longer than the headers, so the letters must reach the widest row; otherwise
    // letters.at(j) would run past the end.
    for (const reports::XlsxRow &row : sheet.rows) columns = std::max(columns, row.size());
    QList<QByteArray> letters;
    letters.reserve(columns);
    for (qsizetype j = 0; j < columns; ++j) letters << reports::XlsxWriter::colName(int(j)).toLatin1();

    QByteArray xml = kDeclaration;
    // An estimate of 48 bytes a cell to spare reallocations; the array still grows when the text
    // is longer.
    xml.reserve(1024 + sheet.rows.size() * columns * 48);
    xml += QByteArray("<worksheet xmlns=\"") + kMainNs + "\"><sheetData><row r=\"1\">";
    for (int j = 0; j < sheet.headers.size(); ++j) appendInline(xml, letters.at(j) + '1', sheet.headers.at(j), true);
    xml += "</row>";
    QByteArray ref;
    for (qsizetype k = 0; k < sheet.rows.size(); ++k) {
        // Called before each row, so an exception from here abandons the sheet without finishing
        // its remaining rows.
        reports::throwIfExportCancelled();
        // Row numbers start at 1 and the headers hold row 1, so the first data row (k = 0) is row
        // 2.
        const QByteArray rowNumber = QByteArray::number(k + 2);
        xml.append("<row r=\"").append(rowNumber).append("\">");
        const reports::XlsxRow &row = sheet.rows.at(k);
        for (int j = 0; j < row.size(); ++j) {
            const reports::XlsxCell &cell = row.at(j);
            // An empty cell can be left out because each written cell carries its own reference,
            // so those after it keep their column.
            if (std::holds_alternative<std::monostate>(cell)) continue;
            ref.clear();
            ref.append(letters.at(j)).append(rowNumber);
            // Whole numbers keep all their digits, with no detour through double.
            if (const auto *whole = std::get_if<qint64>(&cell)) {
                xml.append("<c r=\"").append(ref).append("\"><v>").append(QByteArray::number(*whole)).append("</v></c>");
            } else if (const auto *real = std::get_if<double>(&cell)) {
                // No numeric text stands for NaN or infinity; such a cell stays empty.
                if (std::isfinite(*real)) {
                    const std::string number = realText(*real);
                    xml.append("<c r=\"").append(ref).append("\"><v>");
                    xml.append(number.data(), qsizetype(number.size())).append("</v></c>");
                }
            } else {
                appendInline(xml, ref, std::get<QString>(cell), false);
            }
        }
        xml.append("</row>");
    }
    xml += "</sheetData></worksheet>";
    return xml;
}

} // namespace xlsx_writer_detail

namespace reports {

// Gives one name per input, in the same order, since build matches names to sheets by index. Names
// are compared in lower case because Excel treats "Sales" and "sales" as the same sheet name; the
// second of these becomes "sales (2)".
QStringList XlsxWriter::uniqueNames(const QStringList &names) {
    namespace d = xlsx_writer_detail;
    QStringList out;
    QSet<QString> taken;
    for (const QString &raw : names) {
        QString name = d::xmlAllowed(raw);
        // These characters are not allowed in an Excel sheet name.
        for (const QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'}) name.replace(c, u'-');
        name = d::leftWhole(name, d::kMaxSheetName);
        // Checked after cleaning, as a name made only of forbidden control characters is empty by
        // now. A second such sheet becomes "Sheet (2)" below.
        if (name.isEmpty()) name = QStringLiteral("Sheet");
        QString chosen = name;
        for (int n = 2; taken.contains(chosen.toLower()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            // The name gives way to the suffix, so the number survives the length limit: " (2)"
            // takes 4 units and leaves 27 for the name, " (10)" leaves 26.
            chosen = d::leftWhole(name, d::kMaxSheetName - suffix.size()) + suffix;
        }
        taken.insert(chosen.toLower());
        out.append(chosen);
    }
    return out;
}

// Turns a column position counted from 0, never negative, into its letters: 0 is A, 25 is Z, 26 is
// AA.
QString XlsxWriter::colName(int position) {
    QString letters;
    int p = position;
    for (;;) {
        letters.prepend(QChar(char16_t(u'A' + p % 26)));
        if (p / 26 < 1) break;
        // The letters have no zero digit, hence the minus one: position 28 gives C (28 % 26 = 2),
        // then 28 / 26 - 1 = 0 gives A, making "AC".
        p = p / 26 - 1;
    }
    return letters;
}

QByteArray XlsxWriter::build(const QList<XlsxSheet> &sheets) {
    namespace d = xlsx_writer_detail;
    QStringList rawNames;
    for (const XlsxSheet &sheet : sheets) rawNames.append(sheet.name);
    const QStringList names = uniqueNames(rawNames);
    const int count = int(sheets.size());

    QList<std::pair<QByteArray, QByteArray>> entries;
    // Five fixed parts plus one for each sheet.
    entries.reserve(count + 5);
    entries.append({"[Content_Types].xml", d::contentTypes(count)});
    entries.append({"_rels/.rels", d::packageRels()});
    entries.append({"xl/workbook.xml", d::workbook(names)});
    entries.append({"xl/_rels/workbook.xml.rels", d::workbookRels(count)});
    entries.append({"xl/styles.xml", d::styles()});
    for (int i = 0; i < count; ++i)
        entries.append({"xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml", d::sheetXml(sheets.at(i))});
    return documentEngine().zip(entries);
}

} // namespace reports
