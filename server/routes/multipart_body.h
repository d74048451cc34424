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

// The parts of a multipart/form-data request; 400 when it is not one or cannot be read.
QList<FormPart> multipartParts(const Request &request);
// The first part named `name`.
std::optional<FormPart> formPart(const QList<FormPart> &parts, const QString &name);

} // namespace standin
