/*
 * Makes KHQR payment codes for a store, reports how each payment stands and ties a paid one to a
 * sale. A payment is one document in the collection named by kPayments: the generate route stores
 * it as pending, the check route and khqrPaymentForSale look it up by the md5 of its QR text, and
 * the test route changes its status. Expiry is worked out on reading, so a stored status of
 * pending may be reported as expired. For a sale, khqrPaymentForSale comes first, as it does the
 * checks; settleKhqrPayment then writes the sale_id that stops the payment from being used twice.
 */
#include "routes/bakong_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "store/ids.h"
#include "store/khqr.h"

#include <QCryptographicHash>
#include <QDebug>

#include <cmath>

namespace standin {

namespace {

const QString kPayments = QStringLiteral("bakong_payments");
// Ten minutes, 600,000 ms, counted from the moment a code is generated.
constexpr qint64 kLifetimeMs = 10LL * 60 * 1000;
// The longest delay_ms the test route takes; the check route later hands the stored value to its
// reply.
constexpr int kMaxDelayMs = 60000;

// A missing field, a value that is not a JSON number (the text "5" too), zero and negatives all
// end in the same 422, so callers can multiply by the result without checking it again.
double requirePositiveNumber(const Json &body, const char *name) {
    const auto it = body.find(name);
    if (it == body.end() || !it->is_number() || it->get<double>() <= 0.0)
        throw HttpError(422, QStringLiteral("%1 must be a number above 0").arg(QLatin1String(name)),
                        QStringLiteral("validation_error"));
    return it->get<double>();
}

// The first match is enough, because the generate route keeps changing the bill number until no
// stored payment has the same md5. The search covers all stores, so callers must compare store_id
// themselves.
std::optional<Json> paymentByMd5(Backend &backend, const QString &md5) {
    const auto found = backend.documents().findBy(kPayments, QStringLiteral("md5"), str(md5));
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The status a check reports now: a pending payment past its lifetime has expired.
QString currentStatus(Backend &backend, const Json &payment) {
    // A missing or empty status counts as pending, so such a payment can still expire.
    const auto status = (textOf(payment, "status").isEmpty() ? QStringLiteral("pending") : textOf(payment, "status"));
    // Only pending turns into expired; a paid payment stays paid however late it is read. At
    // exactly expires_ms the code is still pending, and a missing expires_ms reads as 0, which is
    // long past. Nothing is written back.
    if (status == QLatin1String("pending") && backend.clockMs() > payment.value("expires_ms", qint64{0}))
        return QStringLiteral("expired");
    return status;
}

// A 409 tells the caller that the payment's state is in the way, where the 422 answers mean the
// request itself does not fit.
HttpError khqrConflict(const QString &message) { return HttpError(409, message, QStringLiteral("khqr_conflict")); }

} // namespace

// The result is always a usable rate: a missing store, settings that are not an object, or a rate
// that is absent, not a number, not finite or not above 0 all give kDefaultRielPerDollar.
double storeRielRate(Backend &backend, const QString &storeId) {
    const auto store = backend.documents().get(QStringLiteral("stores"), storeId);
    const Json settings = store ? store->value("currency_settings", Json::object()) : Json::object();
    const Json rate = settings.is_object() ? settings.value("usd_to_khr_rate", Json()) : Json();
    return rate.is_number() && std::isfinite(rate.get<double>()) && rate.get<double>() > 0 ? rate.get<double>()
                                                                                           : kDefaultRielPerDollar;
}

// Only checks and returns the payment; nothing is reserved. Until settleKhqrPayment runs, a second
// call with the same md5 passes as well.
Json khqrPaymentForSale(Backend &backend, const QString &md5, const QString &storeId, double total) {
    if (md5.trimmed().isEmpty())
        throw HttpError(422, QStringLiteral("A QR sale must name the md5 of its paid KHQR payment"),
                        QStringLiteral("validation_error"));
    const auto payment = paymentByMd5(backend, md5.trimmed());
    // Another store's payment gets the same answer as an unknown md5, so the reply does not reveal
    // that it exists.
    if (!payment || textOf(*payment, "store_id") != storeId)
        throw HttpError(422, QStringLiteral("No KHQR payment %1 was made for this store").arg(md5.trimmed()),
                        QStringLiteral("validation_error"));
    const QString status = currentStatus(backend, *payment);
    if (status != QLatin1String("paid"))
        throw khqrConflict(QStringLiteral("KHQR payment %1 is %2, not paid").arg(md5.trimmed(), status));
    // A filled sale_id marks the payment as spent; this is the check that keeps one payment from
    // covering two sales.
    if (!textOf(*payment, "sale_id").isEmpty())
        throw khqrConflict(QStringLiteral("KHQR payment %1 already settled sale %2").arg(md5.trimmed(), textOf(*payment, "sale_id")));
    const double amount = payment->value("amount", 0.0);
    const bool riel = textOf(*payment, "currency") == QLatin1String("KHR");
    // A riel code was made at the store's rate of its time; the total is read in riel at it.
    const double rate = payment->value("currency_rate", 0.0);
    // Both sides are compared as whole riels or whole cents, since doubles rarely match exactly:
    // 19.99 * 100 comes out just under 1999 and is rounded to it. In riel, a total of 1.25 USD at
    // a rate of 4050 is 5062.5, which llround takes up to 5063, so the code must have been made
    // for 5063.
    const qint64 due = riel ? std::llround(total * rate) : std::llround(total * 100.0);
    if ((riel ? std::llround(amount) : std::llround(amount * 100.0)) != due)
        throw HttpError(422,
                        riel ? QStringLiteral("KHQR payment %1 is for %2 KHR, not the sale's total of %3 USD (%4 KHR at %5 "
                                              "riel to the dollar)")
                                   .arg(md5.trimmed(), QString::number(amount, 'f', 0), QString::number(total, 'f', 2))
                                   .arg(due)
                                   .arg(QString::number(rate, 'f', 0))
                             : QStringLiteral("KHQR payment %1 is for %2 %3, not the sale's total of %4 USD")
                                   .arg(md5.trimmed(), QString::number(amount, 'f', 2), textOf(*payment, "currency"),
                                        QString::number(total, 'f', 2)),
                        QStringLiteral("validation_error"));
    return *payment;
}

// Writes without checking and would replace an earlier sale_id, so call it only for a payment
// khqrPaymentForSale has just returned. paymentId is the document's _id, not the md5.
void settleKhqrPayment(Backend &backend, const QString &paymentId, const QString &saleId) {
    backend.documents().update(kPayments, paymentId, {{"sale_id", str(saleId)}});
}

void addBakongRoutes(Router &router, Backend &backend) {
    // The handlers run after this function has returned and keep this pointer, so the backend must
    // outlive the router's use of them.
    auto *b = &backend;

    // A payment code is asked for at the counter: only those who sell may have one made.
    Access selling = Access::of(Caller::session);
    selling.create = {QStringLiteral("sale"), QStringLiteral("create")};
    router.add(QStringLiteral("POST"), QStringLiteral("bakong/generate"), selling, [b](const Request &request) {
        const auto body = request.jsonBody();
        const double amount = requirePositiveNumber(body, "amount");
        // Required for USD codes too, though there it is neither compared nor stored.
        const double rate = requirePositiveNumber(body, "currency_rate");
        const auto currency = optionalText(body, "currency").value_or(QStringLiteral("USD"));
        if (currency != QLatin1String("USD") && currency != QLatin1String("KHR"))
            throw HttpError(422, QStringLiteral("currency must be USD or KHR"), QStringLiteral("validation_error"));
        // Only an amount the code itself can carry is accepted, and that amount is what it charges.
        const auto carried = khqr::amountText(amount, currency);
        if (!carried)
            throw HttpError(422,
                            currency == QLatin1String("KHR")
                                ? QStringLiteral("amount must be a whole number of riels, at least 1")
                                : QStringLiteral("amount must be at least 0.01 with at most two decimals"),
                            QStringLiteral("validation_error"));
        // Read back from the text, so the record, the reply and the QR code share one amount.
        const double charged = carried->toDouble();
        // The store's rate is the one a riel code charges at; a caller's other rate is refused.
        const double storeRate = storeRielRate(*b, request.session.storeId);
        // Rates are compared to the hundredth: against 4100, a rate of 4100.004 passes (410000 on
        // both sides) and 4100.01 is refused (410001).
        if (currency == QLatin1String("KHR") && std::llround(rate * 100.0) != std::llround(storeRate * 100.0))
            throw HttpError(422,
                            QStringLiteral("currency_rate %1 is not the store's rate of %2 riel to the dollar")
                                .arg(QString::number(rate, 'g', 10), QString::number(storeRate, 'g', 10)),
                            QStringLiteral("validation_error"));

        const auto store = b->documents().get(QStringLiteral("stores"), request.session.storeId);
        const auto storeName = store ? textOf(*store, "name") : QString();
        const auto storeCode = store ? textOf(*store, "code").toLower() : QString();
        // One clock reading serves both times, so a code's expiry is exactly kLifetimeMs after its
        // creation.
        const qint64 now = b->clockMs();
        khqr::Payment payment;
        payment.accountId = QStringLiteral("orvane_%1@aclb").arg(storeCode.isEmpty() ? QStringLiteral("store") : storeCode);
        payment.merchantName = storeName.isEmpty() ? QStringLiteral("Orvane Store") : storeName;
        payment.merchantCity = QStringLiteral("Phnom Penh");
        payment.currency = currency;
        payment.amount = charged;
        payment.createdMs = now;
        payment.expiresMs = now + kLifetimeMs;
        // Each code carries its own bill number, so every payment has its own text and md5 even
        // when two of one amount are made in one millisecond.
        const QString billPrefix = storeCode.isEmpty() ? QStringLiteral("KHQR") : storeCode.toUpper().left(12);
        // Counting starts from the store's stored payments and the loop adds one before use: with
        // 4 stored, the first bill number tried ends in 000005.
        auto number = static_cast<qulonglong>(
            b->documents().findBy(kPayments, QStringLiteral("store_id"), str(request.session.storeId)).size());
        QString bill, qr, md5;
        // The md5 is the key that every later lookup uses, so a clash must not be stored. A new
        // number changes the QR text and with it the md5.
        do {
            bill = QStringLiteral("%1-%2").arg(billPrefix).arg(++number, 6, 10, QLatin1Char('0'));
            qr = khqr::build(payment, bill);
            md5 = QString::fromLatin1(QCryptographicHash::hash(qr.toUtf8(), QCryptographicHash::Md5).toHex());
        } while (paymentByMd5(*b, md5));

        // The store's own rate is saved, not the caller's, because khqrPaymentForSale later
        // converts the sale's total with it, even if the store has changed its rate since.
        const auto stored = b->documents().create(kPayments, {{"store_id", str(request.session.storeId)},
                                                              {"user_id", str(request.session.userId)},
                                                              {"md5", str(md5)},
                                                              {"qr_string", str(qr)},
                                                              {"bill_number", str(bill)},
                                                              {"amount", charged},
                                                              {"currency", str(currency)},
                                                              {"currency_rate", storeRate},
                                                              {"merchant_name", str(payment.merchantName)},
                                                              {"status", "pending"},
                                                              {"expires_ms", payment.expiresMs},
                                                              {"answer_delay_ms", 0}});
        if (b->options().testRoutes)
            qInfo().noquote() << "[Bakong] KHQR" << md5 << "for" << *carried << currency
                              << "- mark it paid with POST test/bakong/" + md5 + "/status {\"status\":\"paid\"}";
        return envelope({{"id", stored.value("_id", Json(""))},
                         {"qr_string", str(qr)},
                         {"md5", str(md5)},
                         {"merchant_name", str(payment.merchantName)},
                         {"amount", charged},
                         {"currency", str(currency)},
                         {"expires_at", str(isoUtc(payment.expiresMs))},
                         {"status", "pending"}},
                        QStringLiteral("KHQR generated"), 201);
    });

    // Only the store that generated a payment may ask for it; others get "not found".
    router.add(QStringLiteral("GET"), QStringLiteral("bakong/check/:md5"), Access::of(Caller::session), [b](const Request &request) {
        const auto payment = paymentByMd5(*b, request.params.value(QStringLiteral("md5")));
        if (!payment || textOf(*payment, "store_id") != request.session.storeId)
            throw HttpError(404, QStringLiteral("No such KHQR payment"), QStringLiteral("not_found"));
        // Taken from currentStatus rather than the document, so a client polling an unpaid code
        // sees it expire.
        const auto status = currentStatus(*b, *payment);
        Json data{{"id", payment->value("_id", Json(""))},
                  {"md5", payment->value("md5", Json(""))},
                  {"status", str(status)},
                  {"amount", payment->value("amount", Json(0.0))},
                  {"currency", payment->value("currency", Json("USD"))}};
        // These two fields are written only when a payment is marked paid, so they are left out of
        // other replies.
        if (status == QLatin1String("paid")) {
            data["bakong_transaction_id"] = payment->value("transaction_id", Json(""));
            data["paid_at"] = payment->value("paid_at", Json(""));
        }
        auto reply = envelope(data);
        reply.delayMs = payment->value("answer_delay_ms", 0);
        return reply;
    });
}

// This route asks for no session and can mark a pending payment of any store as paid, so it
// belongs only in a backend run with test routes.
void addBakongTestRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    router.add(QStringLiteral("POST"), QStringLiteral("test/bakong/:md5/status"), Access::of(Caller::none), [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto status = requireText(body, "status");
        static const QStringList known{QStringLiteral("pending"), QStringLiteral("paid"), QStringLiteral("expired"),
                                       QStringLiteral("cancelled"), QStringLiteral("failed")};
        if (!known.contains(status))
            throw HttpError(422, QStringLiteral("status must be one of %1").arg(known.join(QStringLiteral(", "))),
                            QStringLiteral("validation_error"));
        // Leaving delay_ms out sets the stored delay back to 0; a delay from an earlier call does
        // not carry over.
        int delay = 0;
        if (const auto it = body.find("delay_ms"); it != body.end()) {
            if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > kMaxDelayMs)
                throw HttpError(422, QStringLiteral("delay_ms must be between 0 and %1").arg(kMaxDelayMs),
                                QStringLiteral("validation_error"));
            delay = it->get<int>();
        }
        const auto payment = paymentByMd5(*b, request.params.value(QStringLiteral("md5")));
        if (!payment) throw HttpError(404, QStringLiteral("No such KHQR payment"), QStringLiteral("not_found"));
        // A bank never takes back a payment it made, nor pays a code past its time.
        const QString now = currentStatus(*b, *payment);
        if (now == QLatin1String("paid") || now == QLatin1String("expired"))
            throw khqrConflict(QStringLiteral("KHQR payment %1 is %2 and stays so").arg(textOf(*payment, "md5"), now));
        // expires_ms is left alone, so setting a payment to pending again gives it no new
        // lifetime.
        Json fields{{"status", str(status)}, {"answer_delay_ms", delay}};
        if (status == QLatin1String("paid")) {
            // Built from the last ten characters of the document's id: one ending in a1b2c3d4e5
            // gives BKGA1B2C3D4E5.
            fields["transaction_id"] = str(QStringLiteral("BKG") + textOf(*payment, "_id").right(10).toUpper());
            fields["paid_at"] = str(isoUtc(b->clockMs()));
        }
        const auto updated = b->documents().update(kPayments, textOf(*payment, "_id"), fields);
        return envelope({{"md5", updated->value("md5", Json(""))}, {"status", updated->value("status", Json(""))}});
    });
}

} // namespace standin
