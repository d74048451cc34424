#include "feature/pos/pos_notification_pages.h"

#include "core/services/notification_pages.h"
#include "feature/pos/presentation/history/pos_sale_detail_page.h"

namespace pos {

void registerPosNotificationPages(NotificationPages &pages) {
    pages.posSaleDetail = [](QString saleId, std::optional<QString> receiptNumber, QWidget *parent) -> QWidget * {
        return new PosSaleDetailPage(std::move(saleId), std::move(receiptNumber), parent);
    };
}

} // namespace pos
