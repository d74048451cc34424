#pragma once

#include "feature/store_management/domain/store_admin_models.h"

#include <QWidget>

#include <functional>

class QToolButton;
class QPushButton;

namespace store_management {

// One store of the list: name, code, status badge, contacts, KYC, and its two actions. The status
// menu offers the two statuses other than the current one and is disabled while a change runs.
class StoreCard final : public QWidget {
    Q_OBJECT
public:
    StoreCard(AdminStore store, bool actionLoading, std::function<void(StoreStatus)> onStatusChange,
              std::function<void()> onManage, QWidget *parent = nullptr);

    const AdminStore &store() const { return store_; }
    QToolButton *statusButton() const { return status_; }
    QPushButton *manageButton() const { return manage_; }
    // The statuses the menu offers, in menu order.
    QList<StoreStatus> menuStatuses() const;
    // A status word of the server in the current language; one without a translation as it came.
    static QString statusText(const QString &status);
    // A KYC status word of the server in the current language, as statusText.
    static QString kycText(const QString &status);

private:
    AdminStore store_;
    QToolButton *status_ = nullptr;
    QPushButton *manage_ = nullptr;
};

} // namespace store_management
