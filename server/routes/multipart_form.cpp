/*
 * Splits a raw form body into its parts by searching for the boundary text that the content-type
 * header names. parseMultipartForm walks from one delimiter to the next and hands each slice to
 * readPart, which separates headers from bytes and reads the name and file name through
 * dispositionValue. Broken framing ends in the 400 built by malformed, and no partial list is
 * returned.
 */
#include "routes/multipart_form.h"

#include "routes/reply.h"
#include "routes/request.h"

namespace standin {

namespace multipart_form_detail {

HttpError malformed() {
    return HttpError(400, QStringLiteral("The body must be multipart/form-data"), QStringLiteral("invalid_body"));
}

// Quotes around the value are dropped, so boundary="x1" and boundary=x1 both give x1. An empty
// result stands for a wrong content type as well as for a missing boundary.
QByteArray boundaryOf(const QString &contentType) {
    if (!contentType.trimmed().startsWith(QLatin1String("multipart/form-data"), Qt::CaseInsensitive)) return {};
    for (const auto &piece : contentType.split(QLatin1Char(';'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.startsWith(QLatin1String("boundary="), Qt::CaseInsensitive)) continue;
        QString value = trimmed.mid(9);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value.toUtf8();
    }
    return {};
}

// `name="value"` inside a Content-Disposition header.
QString dispositionValue(const QByteArray &header, const QByteArray &key, bool *found) {
    const QByteArray marker = key + "=\"";
    qsizetype at = 0;
    while ((at = header.indexOf(marker, at)) >= 0) {
        // The key must start a parameter, so "filename" is not taken for "name".
        if (at == 0 || header.at(at - 1) == ' ' || header.at(at - 1) == ';') break;
        at += marker.size();
    }
    if (at < 0) {
        *found = false;
        return {};
    }
    *found = true;
    QByteArray value;
    // A backslash makes the next byte literal, so an escaped quote stays in the value instead of
    // ending it.
    for (qsizetype i = at + marker.size(); i < header.size(); ++i) {
        const char c = header.at(i);
        if (c == '\\' && i + 1 < header.size()) {
            value += header.at(++i);
            continue;
        }
        if (c == '"') break;
        value += c;
    }
    return QString::fromUtf8(value);
}

FormPart readPart(const QByteArray &raw) {
    const qsizetype split = raw.indexOf("\r\n\r\n");
    if (split < 0) throw malformed();
    FormPart part;
    part.body = raw.mid(split + 4);
    for (const auto &line : raw.left(split).split('\n')) {
        const QByteArray header = line.trimmed();
        const qsizetype colon = header.indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = header.left(colon).trimmed().toLower();
        const QByteArray value = header.mid(colon + 1).trimmed();
        if (name == "content-type") part.contentType = value;
        if (name != "content-disposition") continue;
        bool found = false;
        part.name = dispositionValue(value, "name", &found);
        // This lookup must come last, because `found` is reused and decides isFile. A part with
        // filename="" is still a file, which an empty `fileName` alone would not show.
        part.fileName = dispositionValue(value, "filename", &found);
        part.isFile = found;
    }
    return part;
}

} // namespace multipart_form_detail

using namespace multipart_form_detail;

QList<FormPart> parseMultipartForm(const Request &request) {
    const QByteArray boundary = boundaryOf(request.headers.value(QStringLiteral("content-type")));
    if (boundary.isEmpty()) throw malformed();
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    qsizetype at = body.indexOf(delimiter);
    if (at < 0) throw malformed();
    QList<FormPart> parts;
    while (true) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--") break;
        if (body.mid(at, 2) != "\r\n") throw malformed();
        at += 2;
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (next < 0) throw malformed();
        parts << readPart(body.mid(at, next - at));
        // Skips only the line break, leaving `at` on the delimiter as the loop's first step
        // expects.
        at = next + 2;
    }
    return parts;
}

// The pointer aims into `parts`, so it holds only while that list lives unchanged.
const FormPart *formPart(const QList<FormPart> &parts, const QString &name) {
    for (const auto &part : parts)
        if (part.name == name) return &part;
    return nullptr;
}

} // namespace standin
