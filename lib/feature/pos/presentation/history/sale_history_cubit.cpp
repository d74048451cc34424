/*
 * Loads a day's sales, fetches receipts and refunds sales, publishing each step as a new state.
 * Every call keeps the cubit alive while it awaits the repository, stores a failure and turns it
 * into a message in the state. Loads take tickets so that only the latest may publish its result,
 * and listTicket_ remembers that ticket so a refund can tell whether the list was reloaded while
 * it ran.
 */
#include "feature/pos/presentation/history/sale_history_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/utils/date_helpers.h"
#include "feature/pos/domain/pos_repository.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <exception>

namespace pos {

namespace {

// Works on its own copy, so the caller's list is untouched; an unknown id returns it unchanged.
QList<PosSaleEntity> without(QList<PosSaleEntity> sales, const QString &saleId) {
    sales.removeIf([&](const PosSaleEntity &sale) { return sale.id == saleId; });
    return sales;
}

} // namespace

// Names the zone in which the day is meant, preferring a zone id, which carries daylight-saving
// rules, over a fixed offset.
QString SaleHistoryCubit::timeZoneOf(const QDateTime &day) {
    switch (day.timeSpec()) {
    case Qt::TimeZone:
        if (day.timeZone().isValid()) return QString::fromUtf8(day.timeZone().id());
        break;
    case Qt::LocalTime: {
        // Local time follows TZ when it names a zone, as the C library's does.
        QByteArray id = qgetenv("TZ");
        // The C library allows a leading colon, so ":Asia/Tokyo" is looked up as "Asia/Tokyo". An
        // unknown name falls back to the system zone.
        if (id.startsWith(':')) id = id.mid(1);
        if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id)) id = QTimeZone::systemTimeZoneId();
        if (!id.isEmpty() && QTimeZone::isTimeZoneIdAvailable(id)) return QString::fromUtf8(id);
        break;
    }
    default:
        break;
    }
    // Reached for UTC, fixed offsets and zones without a usable id. The offset is in seconds:
    // 25200 for seven hours east.
    return formatTzOffset(day.offsetFromUtc());
}

SaleHistoryCubit::SaleHistoryCubit(std::shared_ptr<PosRepository> repository)
    : Cubit<SaleHistoryState>(SaleHistoryState{}), repository_(std::move(repository)) {}

QCoro::Task<> SaleHistoryCubit::loadSales(std::optional<QDateTime> date) {
    auto self = keepAlive();
    // The given date wins, then the day already selected, then today, so a call without a date
    // reloads the day on show.
    const QDateTime day = date ? *date : state().selectedDate ? *state().selectedDate : QDateTime::currentDateTime();
    const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
    const auto ticket = loads_.next();
    listTicket_ = ticket;
    emit(with(state(), [&](auto &s) {
        s.status = SaleHistoryStatus::loading;
        s.errorMessage.reset();
        s.actionError.reset();
        s.selectedDate = day;
    }));

    std::exception_ptr failure;
    QList<PosSaleEntity> sales;
    try {
        auto load = repository_->getSales(dayText, timeZoneOf(day));
        sales = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer load, or closing the cubit, makes this result stale, and its failure is dropped too.
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    if (failure) {
        // The earlier sales stay in the state next to the error.
        emit(with(state(), [&](auto &s) {
            s.status = SaleHistoryStatus::error;
            s.errorMessage = errorMessage(failure);
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.status = SaleHistoryStatus::loaded;
        s.sales = std::move(sales);
    }));
}

// printingId marks the sale while its receipt is fetched and is cleared on success and on failure.
// A failure also sets actionError and gives nullopt.
QCoro::Task<std::optional<Json>> SaleHistoryCubit::fetchReceiptData(QString saleId) {
    auto self = keepAlive();
    emit(with(state(), [&](auto &s) { s.printingId = saleId; }));

    std::exception_ptr failure;
    std::optional<Json> answer;
    try {
        auto fetch = repository_->getReceipt(saleId, PosReceiptQueryDto{});
        answer = co_await std::move(fetch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.actionError = errorMessage(failure);
            s.printingId.reset();
        }));
        co_return std::nullopt;
    }
    emit(with(state(), [](auto &s) { s.printingId.reset(); }));
    // An answer that is not an object gives nullopt as well, but without an error message.
    if (answer && answer->is_object()) co_return answer;
    co_return std::nullopt;
}

QCoro::Task<> SaleHistoryCubit::refundSale(QString saleId, QList<Json> items, QString method, QString reason) {
    auto self = keepAlive();
    const auto ticket = listTicket_;  // the list the refund was asked from
    QString receiptNumber;
    // Read before the wait, since a reload could take the sale out of the list meanwhile.
    for (const auto &sale : state().sales)
        if (sale.id == saleId) receiptNumber = sale.receiptNumber;
    emit(with(state(), [](auto &s) {
        s.status = SaleHistoryStatus::actioning;
        s.actionError.reset();
    }));

    std::exception_ptr failure;
    bool alreadyRefunded = false;
    try {
        auto refund = repository_->refundSale(std::move(items), std::move(method), std::move(reason), saleId);
        co_await std::move(refund);
    } catch (const AppException &e) {
        failure = std::current_exception();
        // This code is treated as success for the list, but still leaves a message.
        alreadyRefunded = e.code == QLatin1String("already_refunded");
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    // A sale refunded already (at another counter, say) leaves the list as one refunded here does,
    // and the cashier is told by the receipt number printed on it.
    const bool refunded = !failure || alreadyRefunded;
    // After a reload started meanwhile, its own status stands; the refund only edits what is shown.
    emit(with(state(), [&](auto &s) {
        // If a reload has begun since, its loading status must not be overwritten with loaded
        // while it still waits.
        if (loads_.isCurrent(ticket)) s.status = SaleHistoryStatus::loaded;
        if (alreadyRefunded && !receiptNumber.isEmpty())
            s.actionError = i18n(QStringLiteral("pos.sale_history.already_refunded"), {{QStringLiteral("number"), receiptNumber}});
        else if (failure)
            s.actionError = errorMessage(failure);
        // Filters the list as it is now, which may be newer than the one the refund started from.
        if (refunded) s.sales = without(s.sales, saleId);
    }));
}

} // namespace pos
