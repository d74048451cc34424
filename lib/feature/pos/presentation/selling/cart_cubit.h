#pragma once

#include "core/state/cubit.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/selling/cart_state.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace pos {

class CustomerDisplayController;

struct CartAddOptions {
    std::optional<PosVariantEntity> variant{};
    qint64 qty = 1;
};

// The cart of the sale being built. Every change recalculates the line totals and the cart
// totals in cents and publishes one state holding them, which also goes to the customer display.
// Each change costs time linear in the number of lines: one copy of the list, one walk to
// recalculate, which takes the amounts of unchanged lines from the previous walk.
class CartCubit final : public Cubit<CartState> {
public:
    explicit CartCubit(std::shared_ptr<CustomerDisplayController> display);

    using AddOptions = CartAddOptions;

    // The operations complete before they return; the tasks exist for the callers' sake.
    // A line of the same product and variant grows by `qty`; otherwise a new line goes on top.
    QCoro::Task<> addItem(PosProductEntity product, AddOptions options = {});
    // A quantity of 0 or less removes the line.
    QCoro::Task<> updateItemQty(qsizetype index, qint64 qty);
    QCoro::Task<> removeItem(qsizetype index);
    // The percent is clamped to 0 … 100.
    QCoro::Task<> setItemDiscount(qsizetype index, double percent);
    QCoro::Task<> linkCustomer(PosCustomerEntity customer);
    QCoro::Task<> unlinkCustomer();
    // Replaces the cart by a parked sale (its id, lines, customer, coupon code, loyalty points and
    // stored amounts), then recalculates.
    template <class ParkedSale>
    QCoro::Task<> loadFromDraft(const ParkedSale &draft) {
        CartState restored;
        if (!draft.id.isEmpty()) restored.parkedSaleId = draft.id;
        restored.items = draft.items;
        restored.customer = draft.customer;
        restored.couponCode = draft.couponCode;
        restored.loyaltyPointsUsed = draft.loyaltyPointsUsed;
        restored.subtotal = draft.subtotal;
        restored.discountAmount = draft.discountAmount;
        restored.taxAmount = draft.taxAmount;
        restored.total = draft.total;
        return restore(std::move(restored));
    }
    void clearCart();

    // Line total of `qty` at `unitPrice` less `discountPct` percent of it, to the cent and never
    // below 0.
    static double lineTotal(qint64 qty, double unitPrice, double discountPct);
    // The state with its line totals and cart totals recalculated, or marked failed.
    static CartState calculated(const CartState &state);

    // The process-wide customer display this cart keeps up to date.
    const std::shared_ptr<CustomerDisplayController> display;

private:
    QCoro::Task<> restore(CartState state);
    bool validIndex(qsizetype index) const { return index >= 0 && index < state().items.size(); }
    void replaceLine(qsizetype index, PosCartItemEntity line);
    void emitState(CartState next);
    void syncCustomerDisplay(const CartState &published);
    void commit(CartState changed);

    // What one line is worth, by its quantity, unit price and discount.
    struct LineWorth {
        qint64 qty = 0;
        double unitPrice = 0.0;
        double discountPct = 0.0;
        double gross = 0.0;
        double total = 0.0;
        double discount = 0.0;
        qint64 grossCents = 0;    // of gross and discount, while under a billion dollars
        qint64 discountCents = 0;
        bool wholeCents = false;
    };
    // `worths` holds the amounts of the previously calculated lines and receives those of these.
    static CartState calculated(const CartState &state, std::vector<LineWorth> *worths);
    static void sumToCents(const std::vector<LineWorth> &worths, double &subtotal, double &discount);

    std::vector<LineWorth> worths_; // of the lines of the last calculated state, in their order
};

} // namespace pos
