#pragma once

#include "feature/store/domain/entities/store_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class CustomTextField;
class PrimaryElevatedButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace store {

class BakongAccountsCard;
class BakongAccountsCubit;
class PickedStoreImages;
class StoreBannerUploadCard;
class StoreBrandingHeader;
class StoreCubit;
class StoreForm;

// The two POS terminal preferences of this machine: (idle timeout in minutes, terminal id),
// 10 and empty text when absent.
std::pair<int, QString> loadPosTerminalSettings();
// Writes "pos_terminal_id", then "pos_idle_timeout_minutes".
void savePosTerminalSettings(int idleTimeoutMinutes, const QString &terminalId);

// The store owner's settings: the profile under a collapsing header with logo and banner, the
// POS entries, the Bakong accounts, the chat-bot and plan tiles. The store is the signed-in
// user's. A failed load shows the error view; a failed save keeps the form as typed. Picked
// images wait for Save past the page (PickedStoreImages), so leaving it never drops them.
class StoreSettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit StoreSettingsPage(QWidget *parent = nullptr);
    ~StoreSettingsPage() override;

    const std::shared_ptr<StoreCubit> &storeCubit() const { return cubit_; }
    const std::shared_ptr<BakongAccountsCubit> &bakongCubit() const { return bakong_; }
    const std::shared_ptr<PickedStoreImages> &pickedImages() const { return picked_; }
    StoreForm *form() const { return form_; }
    QWidget *body() const { return body_; }

private:
    void render();
    void reload();
    friend class StoreForm;

    std::shared_ptr<StoreCubit> cubit_;
    std::shared_ptr<BakongAccountsCubit> bakong_;
    std::shared_ptr<PickedStoreImages> picked_;
    QVBoxLayout *bodyLayout_ = nullptr;
    QWidget *body_ = nullptr;
    QPointer<StoreForm> form_;
    bool saving_ = false;  // a save of this page is under way
};

// The profile form with its header and the page's groups; kept while the record is shown.
class StoreForm final : public QWidget {
    Q_OBJECT
public:
    StoreForm(StoreSettingsPage *page, StoreModel store, QWidget *parent = nullptr);
    ~StoreForm() override;

    void setStore(const StoreModel &store, bool saving);
    // A save ended: with success the picked images go (the record's are shown).
    void saveEnded(bool succeeded);

    CustomTextField *nameField() const { return name_; }
    CustomTextField *descriptionField() const { return description_; }
    CustomTextField *addressField() const { return address_; }
    CustomTextField *phoneField() const { return phone_; }
    CustomTextField *emailField() const { return email_; }
    QCheckBox *statusSwitch() const { return status_; }
    PrimaryElevatedButton *saveButton() const { return save_; }
    StoreBrandingHeader *header() const { return header_; }
    StoreBannerUploadCard *bannerCard() const { return bannerCard_; }
    BakongAccountsCard *bakongCard() const { return bakongCard_; }
    QScrollArea *scrollArea() const { return scroll_; }
    const std::optional<QString> &pickedLogo() const { return pickedLogo_; }
    const std::optional<QString> &pickedBanner() const { return pickedBanner_; }
    bool posPreferencesRead() const { return posRead_; }

    QCoro::Task<> submit();
    QCoro::Task<> pickLogo();
    QCoro::Task<> pickBanner();
    void openPrinterSettings();
    void openCurrencySettings();
    void openLabelSettings();
    void openSubscription();

    // Whether the signed-in user may change the store ("store" / "update").
    bool canEdit() const { return canEdit_; }

private:
    void followRights();
    void applyRights(bool canEdit, bool canChangePayouts);
    void refreshImages();
    void dropPickedImages();
    // Picks into `slot`, at most `maxWidth` wide.
    QCoro::Task<> pickImage(int maxWidth, std::optional<QString> StoreForm::*slot);

    QPointer<StoreSettingsPage> page_;
    StoreModel store_;
    bool saving_ = false;
    QScrollArea *scroll_ = nullptr;
    StoreBrandingHeader *header_ = nullptr;
    StoreBannerUploadCard *bannerCard_ = nullptr;
    CustomTextField *name_ = nullptr;
    CustomTextField *description_ = nullptr;
    CustomTextField *address_ = nullptr;
    CustomTextField *phone_ = nullptr;
    CustomTextField *email_ = nullptr;
    QCheckBox *status_ = nullptr;
    QLabel *statusSubtitle_ = nullptr;
    QProgressBar *posBusy_ = nullptr;
    BakongAccountsCard *bakongCard_ = nullptr;
    PrimaryElevatedButton *save_ = nullptr;
    Status statusValue_ = Status::active;
    QString terminalId_;
    int idleTimeout_ = 10;
    bool posRead_ = false;
    bool canEdit_ = true;
    // Picked images wait in the page's keeper, under this user and store, until a save takes them.
    std::shared_ptr<PickedStoreImages> kept_;
    QString keptKey_;
    std::optional<QString> pickedLogo_;
    std::optional<QString> pickedBanner_;
};

} // namespace store
