/*
 * Splits a multipart/form-data body, already in memory, into its parts by stepping from one
 * delimiter to the next. The delimiter comes from the content type header; formPart then picks a
 * part by name. Malformed input throws a 400, so a caller gets the whole list or nothing.
 */
#include "routes/multipart_body.h"

#include "routes/reply.h"
#include "routes/request.h"

namespace standin {

namespace {

HttpError badForm(const QString &why) { return HttpError(400, QStringLiteral("Bad multipart body: ") + why, QStringLiteral("bad_request")); }

// `key="value"` of a Content-Disposition header.
QString dispositionValue(const QByteArray &header, const QByteArray &key) {
    const QByteArray needle = key + "=\"";
    int at = 0;
    while ((at = header.indexOf(needle, at)) >= 0) {
        // Not the tail of a longer key ("filename" holds "name").
        if (at == 0 || header.at(at - 1) == ' ' || header.at(at - 1) == ';') break;
        at += needle.size();
    }
    if (at < 0) return {};
    const int start = at + needle.size();
    const int end = header.indexOf('"', start);
    // A value whose closing quote is missing counts as absent.
    return end < 0 ? QString() : QString::fromUtf8(header.mid(start, end - start));
}

} // namespace

QByteArray multipartDelimiter(const Request &request) {
    const QString type = request.headers.value(QStringLiteral("content-type"));
    if (!type.startsWith(QLatin1String("multipart/form-data"), Qt::CaseInsensitive)) throw badForm(QStringLiteral("not multipart/form-data"));
    const int at = type.indexOf(QLatin1String("boundary="), 0, Qt::CaseInsensitive);
    if (at < 0) throw badForm(QStringLiteral("no boundary"));
    QString boundaryText = type.mid(at + 9).section(QLatin1Char(';'), 0, 0).trimmed();
    if (boundaryText.startsWith(QLatin1Char('"')) && boundaryText.endsWith(QLatin1Char('"')))
        boundaryText = boundaryText.mid(1, boundaryText.size() - 2);
    // Delimiters in the body have two dashes more than the header's value: boundary=X gives "--X".
    return "--" + boundaryText.toLatin1();
}

QList<FormPart> multipartParts(const Request &request) {
    const QByteArray delimiter = multipartDelimiter(request);

    QList<FormPart> parts;
    const QByteArray &body = request.body;
    int pos = body.indexOf(delimiter);
    if (pos < 0) throw badForm(QStringLiteral("no part"));
    while (true) {
        // Each pass starts with `pos` on the first dash of a delimiter.
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--") break;  // the closing delimiter
        if (body.mid(pos, 2) != "\r\n") throw badForm(QStringLiteral("malformed delimiter"));
        pos += 2;
        const int headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0) throw badForm(QStringLiteral("part without headers"));
        FormPart part;
        // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes.
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const int colon = trimmed.indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = dispositionValue(value, "name");
                part.fileName = dispositionValue(value, "filename");
            } else if (name == "content-type") {
                part.contentType = QString::fromLatin1(value);
            }
        }
        const int contentStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and stays out of the content.
        const int next = body.indexOf("\r\n" + delimiter, contentStart);
        if (next < 0) throw badForm(QStringLiteral("unterminated part"));
        part.bytes = body.mid(contentStart, next - contentStart);
        // Parts without a file name are form texts and get the body value check; file bytes skip
        // it.
        if (part.fileName.isEmpty()) checkBodyValues(Json(part.bytes.toStdString()), part.name);
        parts.append(std::move(part));
        // Steps over the line break, back onto the dashes the next pass expects.
        pos = next + 2;
    }
    return parts;
}

// With duplicate names the first part wins. The result is a copy, file bytes included.
std::optional<FormPart> formPart(const QList<FormPart> &parts, const QString &name) {
    for (const FormPart &part : parts)
        if (part.name == name) return part;
    return std::nullopt;
}

} // namespace standin
