#include "feature/promotion/presentation/money_filter.h"

#include <QLineEdit>

#include <algorithm>

namespace promotion {

namespace money_filter_detail {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

void keepFiltered(QLineEdit *edit, QString (*filter)(const QString &)) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, filter](const QString &text) {
        const QString kept = filter(text);
        if (kept == text) return;
        const int cursor = std::min(edit->cursorPosition(), int(kept.size()));
        edit->setText(kept);
        edit->setCursorPosition(cursor);
    });
}

} // namespace money_filter_detail

QString moneyFilter(const QString &text) {
    using money_filter_detail::isAsciiDigit;
    qsizetype end = 0;
    while (end < text.size() && isAsciiDigit(text.at(end))) ++end;
    if (end == 0) return {};
    if (end < text.size() && text.at(end) == QLatin1Char('.')) {
        ++end;
        for (int decimals = 0; decimals < 2 && end < text.size() && isAsciiDigit(text.at(end)); ++decimals) ++end;
    }
    return text.left(end);
}

QString digitsOnly(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (money_filter_detail::isAsciiDigit(c)) kept.append(c);
    return kept;
}

std::optional<double> readDecimal(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> readWholeNumber(const QString &text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void useMoneyFilter(QLineEdit *edit) { money_filter_detail::keepFiltered(edit, &moneyFilter); }

void useDigitsOnly(QLineEdit *edit) { money_filter_detail::keepFiltered(edit, &digitsOnly); }

} // namespace promotion
