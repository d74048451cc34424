#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace standin {

struct Request;

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    QString fileName;  // empty for a plain field
    QString contentType;
    QByteArray bytes;
};

// "--" and the boundary of a multipart/form-data request; 400 when it is not one.
QByteArray multipartDelimiter(const Request &request);
// The parts of a multipart/form-data request; 400 when it is not one or cannot be read, 422 when
// a field's text is longer than its limit (checkBodyValues).
QList<FormPart> multipartParts(const Request &request);
// The first part named `name`.
std::optional<FormPart> formPart(const QList<FormPart> &parts, const QString &name);

} // namespace standin
