#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace standin {

struct Request;

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    QString fileName;  // empty for a plain field
    QByteArray contentType;
    QByteArray body;
    bool isFile = false;
};

// The parts of a multipart/form-data request in order; 400 when the body is not one.
QList<FormPart> parseMultipartForm(const Request &request);
// The first part named `name`; null when there is none.
const FormPart *formPart(const QList<FormPart> &parts, const QString &name);

} // namespace standin
