#include "host_arguments.h"

std::optional<HostArguments> parseHostArguments(const QStringList &arguments, QString *error) {
    auto fail = [error](const QString &text) -> std::optional<HostArguments> {
        if (error) *error = text;
        return std::nullopt;
    };
    HostArguments result;
    bool haveId = false;
    bool haveServer = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        std::optional<QString> value;
        if (const auto eq = name.indexOf(QLatin1Char('=')); name.startsWith(QLatin1String("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (name != QLatin1String("--window-id") && name != QLatin1String("--window-args") &&
            name != QLatin1String("--window-server"))
            continue;
        if (!value) {
            if (i + 1 >= arguments.size()) return fail(name + QStringLiteral(" needs a value"));
            value = arguments.at(++i);
        }
        if (name == QLatin1String("--window-id")) {
            bool ok = false;
            const int id = value->toInt(&ok);
            if (!ok || id < 0) return fail(QStringLiteral("--window-id needs a window number, not \"%1\"").arg(*value));
            result.windowId = id;
            haveId = true;
        } else if (name == QLatin1String("--window-args")) {
            result.windowArgs = *value;
        } else {
            result.windowServer = *value;
            haveServer = !value->isEmpty();
        }
    }
    if (haveId && result.windowId > 0 && !haveServer) return fail(QStringLiteral("a further window needs --window-server"));
    if (result.windowId == 0 && (haveServer || !result.windowArgs.isEmpty()))
        return fail(QStringLiteral("--window-args and --window-server belong to a further window (--window-id N)"));
    return result;
}
