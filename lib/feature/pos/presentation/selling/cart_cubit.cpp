#include "feature/pos/presentation/selling/cart_cubit.h"

#include "feature/pos/domain/cents.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pos {

namespace {
const QString kInvalidItem = QStringLiteral("Invalid cart item values");
const QString kOverflow = QStringLiteral("Cart calculation overflow");
const QString kCouponNotValidated = QStringLiteral("Failed to validate coupon");

qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

bool sameValue(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// A line's amounts in cents: the gross, the total after its discount (rounded where it is
// computed, never below 0), and the discount as what the total leaves of the gross.
struct LineAmounts {
    double gross = 0.0;
    double total = 0.0;
    double discount = 0.0;
};

LineAmounts lineAmounts(qint64 qty, double unitPrice, double discountPct) {
    LineAmounts a;
    a.gross = roundedToCents(unitPrice * static_cast<double>(qty));
    a.total = std::max(roundedToCents(a.gross - (discountPct / 100.0) * a.gross), 0.0);
    a.discount = roundedToCents(a.gross - a.total);
    return a;
}

PosCartItemEntity newLine(const PosProductEntity &product, const std::optional<PosVariantEntity> &variant, qint64 qty) {
    PosCartItemEntity line;
    line.productId = product.id;
    line.name = product.name;
    line.sku = product.sku;
    line.unitPrice = product.price;
    if (variant) {
        line.variantId = variant->id;
        if (!variant->attributes.isEmpty()) {
            QStringList values;
            for (const auto &attribute : variant->attributes) values.append(attribute.second);
            line.variantName = values.join(QStringLiteral(", "));
        } else {
            line.variantName = variant->name;
        }
        if (variant->sku) line.sku = variant->sku;
        line.unitPrice = variant->price;
    }
    line.qty = qty;
    line.discountPct = 0.0;
    line.lineTotal = CartCubit::lineTotal(qty, line.unitPrice, 0.0);
    line.imageUrl = product.imageUrl;
    return line;
}
} // namespace

CartCubit::CartCubit(std::shared_ptr<CustomerDisplayController> display)
    : Cubit<CartState>(CartState{}), display(std::move(display)) {
    syncCustomerDisplay(state());
}

double CartCubit::lineTotal(qint64 qty, double unitPrice, double discountPct) {
    return lineAmounts(qty, unitPrice, discountPct).total;
}

// These coroutines never suspend, so the cart cannot go away while one runs.
QCoro::Task<> CartCubit::addItem(PosProductEntity product, AddOptions options) {
    if (options.qty <= 0 || isClosed()) co_return;
    QList<PosCartItemEntity> items = state().items;
    const std::optional<QString> variantId =
        options.variant ? std::optional<QString>(options.variant->id) : std::nullopt;
    const auto found = std::find_if(items.cbegin(), items.cend(), [&](const PosCartItemEntity &line) {
        return line.productId == product.id && line.variantId == variantId;
    });
    if (found == items.cend()) {
        items.prepend(newLine(product, options.variant, options.qty));
    } else {
        const qsizetype index = found - items.cbegin();
        const PosCartItemEntity line = items.at(index);
        const qint64 qty = saturatingAdd(line.qty, options.qty);
        items[index] = line.copyWith({.qty = qty, .lineTotal = lineTotal(qty, line.unitPrice, line.discountPct)});
    }
    commit(with(state(), [&](auto &s) { s.items = std::move(items); }));
}

QCoro::Task<> CartCubit::updateItemQty(qsizetype index, qint64 qty) {
    if (!validIndex(index) || isClosed()) co_return;
    if (qty <= 0) {
        co_await removeItem(index);
        co_return;
    }
    const PosCartItemEntity &line = state().items.at(index);
    replaceLine(index, line.copyWith({.qty = qty, .lineTotal = lineTotal(qty, line.unitPrice, line.discountPct)}));
}

QCoro::Task<> CartCubit::removeItem(qsizetype index) {
    if (!validIndex(index) || isClosed()) co_return;
    QList<PosCartItemEntity> items = state().items;
    items.removeAt(index);
    commit(with(state(), [&](auto &s) { s.items = std::move(items); }));
}

QCoro::Task<> CartCubit::setItemDiscount(qsizetype index, double percent) {
    if (!validIndex(index) || isClosed()) co_return;
    // NaN fails both comparisons of std::clamp and would pass through; it counts as no discount.
    const double clamped = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
    const PosCartItemEntity &line = state().items.at(index);
    replaceLine(index, line.copyWith({.discountPct = clamped, .lineTotal = lineTotal(line.qty, line.unitPrice, clamped)}));
}

QCoro::Task<> CartCubit::linkCustomer(PosCustomerEntity customer) {
    if (isClosed()) co_return;
    commit(with(state(), [&](auto &s) { s.customer = std::move(customer); }));
}

QCoro::Task<> CartCubit::unlinkCustomer() {
    if (isClosed()) co_return;
    commit(with(state(), [](auto &s) {
        s.customer.reset();
        s.loyaltyPointsUsed = 0;
    }));
}

QCoro::Task<> CartCubit::restore(CartState restored) {
    if (isClosed()) co_return;
    commit(std::move(restored));
}

void CartCubit::clearCart() {
    if (isClosed()) return;
    emitState(CartState{});
}

void CartCubit::replaceLine(qsizetype index, PosCartItemEntity line) {
    QList<PosCartItemEntity> items = state().items;
    items[index] = std::move(line);
    commit(with(state(), [&](auto &s) { s.items = std::move(items); }));
}

void CartCubit::emitState(CartState next) {
    emit(next);
    syncCustomerDisplay(next);
}

void CartCubit::syncCustomerDisplay(const CartState &published) {
    if (display) display->updateFromCart(published);
}

// One state per change, already holding its totals: the display hears of each change once.
void CartCubit::commit(CartState changed) { emitState(calculated(changed, &worths_)); }

CartState CartCubit::calculated(const CartState &state) { return calculated(state, nullptr); }

// The sums of the line amounts, each step rounded to the cent. While every partial sum stays
// under a billion dollars that rounding is exact, so whole cents add up to the same figures
// without rounding each step.
void CartCubit::sumToCents(const std::vector<LineWorth> &worths, double &subtotal, double &discount) {
    constexpr qint64 kExactCents = 100'000'000'000; // a billion dollars
    qint64 grossCents = 0;
    qint64 discountCents = 0;
    bool whole = true;
    for (const LineWorth &worth : worths) {
        if (!worth.wholeCents) {
            whole = false;
            break;
        }
        grossCents += worth.grossCents;
        discountCents += worth.discountCents;
        if (std::llabs(grossCents) >= kExactCents || std::llabs(discountCents) >= kExactCents) {
            whole = false;
            break;
        }
    }
    if (whole) {
        subtotal = grossCents == 0 ? 0.0 : double(grossCents) / 100.0;
        discount = discountCents == 0 ? 0.0 : double(discountCents) / 100.0;
        return;
    }
    subtotal = 0.0;
    discount = 0.0;
    for (const LineWorth &worth : worths) {
        discount = roundedToCents(discount + worth.discount);
        subtotal = roundedToCents(subtotal + worth.gross);
    }
}

CartState CartCubit::calculated(const CartState &state, std::vector<LineWorth> *worths) {
    if (state.items.isEmpty()) {
        if (worths) worths->clear();
        // An emptied cart lets go of the parked sale it was resumed from.
        return with(state, [](auto &s) {
            s.status = CartStatus::idle;
            s.parkedSaleId.reset();
            s.subtotal = 0.0;
            s.discountAmount = 0.0;
            s.taxAmount = 0.0;
            s.total = 0.0;
            s.isCalculating = false;
            s.couponError.reset();
            s.errorMessage.reset();
        });
    }

    const auto failed = [&state](const QString &message) {
        return with(state, [&](auto &s) {
            s.status = CartStatus::error;
            s.isCalculating = false;
            s.errorMessage = message;
        });
    };

    // Shares the lines until a line total actually changes: the operations have already set the
    // totals of the lines they touched, so usually no second copy of the list is made.
    // Every amount is cents, rounded where it is computed, so the total is the sum of the line
    // totals and subtotal − discount gives it exactly.
    const std::vector<LineWorth> none;
    const std::vector<LineWorth> &before = worths ? *worths : none;
    // A line put on top or taken out moves the lines after it by one place.
    const qsizetype shift = qsizetype(before.size()) - state.items.size();
    const auto knownWorth = [&before, shift](qsizetype i, const PosCartItemEntity &line) -> const LineWorth * {
        for (const qsizetype at : {i, i + shift}) {
            if (at < 0 || at >= qsizetype(before.size())) continue;
            const LineWorth &worth = before[std::size_t(at)];
            if (worth.qty == line.qty && sameValue(worth.unitPrice, line.unitPrice) &&
                sameValue(worth.discountPct, line.discountPct))
                return &worth;
        }
        return nullptr;
    };

    QList<PosCartItemEntity> lines = state.items;
    std::vector<LineWorth> now;
    now.reserve(std::size_t(state.items.size()));
    for (qsizetype i = 0; i < state.items.size(); ++i) {
        const PosCartItemEntity &line = state.items.at(i);
        if (line.qty < 1 || !std::isfinite(line.unitPrice) || line.unitPrice < 0 || !std::isfinite(line.discountPct) ||
            line.discountPct < 0)
            return failed(kInvalidItem);
        LineWorth worth;
        if (const LineWorth *known = knownWorth(i, line)) {
            worth = *known;
        } else {
            // A discount above 100 % (only a parked sale brings one) leaves the line worth 0.
            const LineAmounts amounts = lineAmounts(line.qty, line.unitPrice, line.discountPct);
            worth = {line.qty, line.unitPrice, line.discountPct, amounts.gross, amounts.total, amounts.discount};
            worth.wholeCents = std::fabs(worth.gross) < 1e9 && std::fabs(worth.discount) < 1e9;
            if (worth.wholeCents) {
                worth.grossCents = std::llround(worth.gross * 100.0);
                worth.discountCents = std::llround(worth.discount * 100.0);
            }
        }
        if (!std::isfinite(worth.gross) || !std::isfinite(worth.total) || !std::isfinite(worth.discount))
            return failed(kOverflow);
        if (!sameValue(line.lineTotal, worth.total)) lines[i] = line.copyWith({.lineTotal = worth.total});
        now.push_back(worth);
    }
    double subtotal = 0.0;
    double discount = 0.0;
    sumToCents(now, subtotal, discount);
    if (!std::isfinite(subtotal) || !std::isfinite(discount)) return failed(kOverflow);
    const double total = roundedToCents(subtotal - discount) + 0.0;
    if (!std::isfinite(total)) return failed(kOverflow);
    if (worths) *worths = std::move(now);

    const bool hasCoupon = state.couponCode && !state.couponCode->isEmpty();
    return with(state, [&](auto &s) {
        s.status = CartStatus::idle;
        s.items = std::move(lines);
        s.subtotal = subtotal;
        s.discountAmount = discount;
        s.taxAmount = 0.0;
        s.total = total;
        s.isCalculating = false;
        s.couponError = hasCoupon ? std::optional<QString>(kCouponNotValidated) : std::nullopt;
        s.errorMessage.reset();
    });
}

} // namespace pos
