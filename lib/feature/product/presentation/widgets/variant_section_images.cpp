// A variant row's photo: picked for the row, uploaded in chunks to a saved variant, or handed
// to the host.

#include "feature/product/presentation/widgets/variant_management_section.h"

#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "feature/product/presentation/widgets/variant_section_internal.h"

namespace product {

QCoro::Task<> VariantManagementSection::pickAndUploadImage(QString localId) { co_return; }

QCoro::Task<> VariantManagementSection::uploadImage(QString localId, PickedFile file) { co_return; }

} // namespace product
