/*
 * Gives the product detail state and its events a one-line text form, and supplies the empty edit
 * data a fresh state starts with. The state's text is assembled from small helpers that print a
 * missing value as null and the edit data as JSON. An event's text is chosen at compile time from
 * the type the variant holds, behind a common prefix.
 */
#include "feature/product/presentation/product_detail_state.h"

#include "core/enums/shared_enums.h"

#include <nlohmann/json.hpp>

namespace product {

namespace {

QString detailTextOrNull(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }

QString statusName(ProductDetailStatus status) {
    // Indexed by the enumerator's integer value, so the names must keep the order and number of
    // ProductDetailStatus: saving is 3 and reads names[3], "saving". A status added without a name
    // here would read past the end.
    static const char *const names[] = {"initial", "loading", "loaded", "saving", "deleted", "error"};
    return QString::fromLatin1(names[int(status)]);
}

QString jsonText(const Json &value) { return QString::fromStdString(value.dump()); }

} // namespace

EditEntries ProductDetailState::emptyEditData() {
    // Set up on the first call, so a state constructed during another file's static initialisation
    // still finds it ready.
    static const EditEntries empty;
    return empty;
}

QString ProductDetailState::toString() const {
    const QString productText =
        product ? QStringLiteral("Product(id: %1, name: %2)").arg(product->id, product->name) : QStringLiteral("null");
    // Each arg call fills the lowest-numbered markers left: the four texts take %1 to %4, the two
    // integers %5 and %6, the last call %7 to %10. Reordering the calls moves values under the
    // wrong labels.
    return QStringLiteral("ProductDetailState(status: %1, product: %2, editData: %3, isEditing: %4, "
                          "currentEditStep: %5, totalEditSteps: %6, hasUnsavedChanges: %7, uploadProgress: %8, "
                          "errorMessage: %9, successMessage: %10)")
        .arg(statusName(status), productText, jsonText(*editData), isEditing ? "true" : "false")
        .arg(currentEditStep)
        .arg(totalEditSteps)
        .arg(hasUnsavedChanges ? "true" : "false",
             uploadProgress ? QString::number(*uploadProgress) : QStringLiteral("null"), detailTextOrNull(errorMessage),
             detailTextOrNull(successMessage));
}

QString toString(const ProductDetailEvent &event) {
    using namespace product_detail_event;
    const QString prefix = QStringLiteral("ProductDetailEvent.");
    return prefix + std::visit(
                        [](const auto &e) -> QString {
                            using E = std::decay_t<decltype(e)>;
                            // The closing else takes whatever type is left, now the marketplace
                            // request, so a new event needs its own branch before it.
                            if constexpr (std::is_same_v<E, Load>)
                                return QStringLiteral("load(query: %1)").arg(e.query.toString());
                            else if constexpr (std::is_same_v<E, EditToggled>) return QStringLiteral("editToggled()");
                            else if constexpr (std::is_same_v<E, StepChanged>)
                                return QStringLiteral("stepChanged(step: %1)").arg(e.step);
                            else if constexpr (std::is_same_v<E, FieldUpdated>)
                                return QStringLiteral("fieldUpdated(key: %1, value: %2)").arg(e.key, jsonText(*e.value));
                            else if constexpr (std::is_same_v<E, VariantRowsUpdated>)
                                return QStringLiteral("variantRowsUpdated(rows: %1)").arg(e.rows.size());
                            else if constexpr (std::is_same_v<E, Saved>) return QStringLiteral("saved()");
                            else if constexpr (std::is_same_v<E, Discarded>) return QStringLiteral("discarded()");
                            else if constexpr (std::is_same_v<E, StatusChanged>)
                                return QStringLiteral("statusChanged(newStatus: %1)").arg(::toString(e.newStatus));
                            else if constexpr (std::is_same_v<E, Deleted>) return QStringLiteral("deleted()");
                            else return QStringLiteral("marketplaceListingRequested()");
                        },
                        event);
}

} // namespace product
