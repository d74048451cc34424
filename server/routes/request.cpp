#include "routes/request.h"

#include "routes/reply.h"

namespace standin {

Json Request::jsonBody() const {
    if (body.trimmed().isEmpty()) throw HttpError(400, QStringLiteral("A JSON body is required"), QStringLiteral("invalid_body"));
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded()) throw HttpError(400, QStringLiteral("The body is not valid JSON"), QStringLiteral("invalid_body"));
    if (!parsed.is_object())
        throw HttpError(400, QStringLiteral("The body must be a JSON object"), QStringLiteral("invalid_body"));
    return parsed;
}

QString requireText(const Json &body, const char *field) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null())
        throw HttpError(422, QStringLiteral("%1 is required").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    if (!it->is_string())
        throw HttpError(422, QStringLiteral("%1 must be a text").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    const auto text = qstr(it->get<std::string>());
    if (text.trimmed().isEmpty())
        throw HttpError(422, QStringLiteral("%1 is required").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    return text;
}

std::optional<QString> optionalText(const Json &body, const char *field) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw HttpError(422, QStringLiteral("%1 must be a text").arg(QLatin1String(field)), QStringLiteral("validation_error"));
    return qstr(it->get<std::string>());
}

} // namespace standin
