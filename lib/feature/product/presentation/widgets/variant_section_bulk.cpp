// The variant section's selection bar: one price, SKUs from a prefix, and deleting the selected
// rows.

#include "feature/product/presentation/widgets/variant_management_section.h"

#include "feature/product/presentation/widgets/variant_section_internal.h"

namespace product {

QCoro::Task<> VariantManagementSection::bulkEditPrice() { co_return; }

QCoro::Task<> VariantManagementSection::bulkEditSku() { co_return; }

QCoro::Task<> VariantManagementSection::bulkDeleteSelected() { co_return; }

} // namespace product
