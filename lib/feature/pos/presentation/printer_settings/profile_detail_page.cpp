#include "feature/pos/presentation/printer_settings/profile_detail_page.h"

#include "feature/pos/presentation/printer_cubit.h"
#include "feature/pos/presentation/printer_profile_cubit.h"

namespace pos {

ProfileDetailPage::ProfileDetailPage(std::shared_ptr<PrinterProfileCubit> profiles,
                                     std::shared_ptr<PrinterCubit> printer, QString profileId, QWidget *parent)
    : QWidget(parent), profiles_(std::move(profiles)), printer_(std::move(printer)), profileId_(std::move(profileId)) {
    setObjectName(QStringLiteral("ProfileDetailPage"));
}

ProfileDetailPage::~ProfileDetailPage() = default;

} // namespace pos
