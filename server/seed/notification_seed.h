#pragma once

namespace standin {
class DocumentStore;
}

namespace standin::seed {

// The demo inboxes: a mix of order, POS sale, stock, promo and system notifications for the demo
// seller (more than two pages of 20, some read), and a few for the one-store seller.
void seedNotifications(DocumentStore &documents);

} // namespace standin::seed
