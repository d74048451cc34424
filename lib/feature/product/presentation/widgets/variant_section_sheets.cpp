// The variant section's rows made or changed through a sheet: generated from attribute axes,
// added one at a time, or edited.

#include "feature/product/presentation/widgets/variant_management_section.h"

#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "feature/product/presentation/widgets/variant_axis_sheet.h"
#include "feature/product/presentation/widgets/variant_generation.h"
#include "feature/product/presentation/widgets/variant_section_internal.h"

namespace product {

QCoro::Task<> VariantManagementSection::openAxisSheet() { co_return; }

QCoro::Task<> VariantManagementSection::generateVariants(QList<VariantAxis> axes, double defaultPrice,
                                                         double defaultStock) {
    co_return;
}

QCoro::Task<> VariantManagementSection::openAddSheet() { co_return; }

QCoro::Task<> VariantManagementSection::openEditSheet(QString localId) { co_return; }

} // namespace product
