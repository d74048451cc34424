#pragma once

// The image parts of the store settings page: the branding header and the banner card.

#include "feature/store/domain/entities/store_model.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class AppNetworkImage;
class QLabel;

namespace store {

// What the header and the banner card show: the picked files first, else the record's addresses.
struct StoreImages {
    std::optional<QString> pickedLogo;
    std::optional<QString> pickedBanner;
    std::optional<QString> logoUrl;
    std::optional<QString> bannerUrl;
    bool hasBanner() const { return pickedBanner || (bannerUrl && !bannerUrl->isEmpty()); }
};

// Banner behind, a shade over it, the change chip at the top right, and the round logo with the
// store's name and the record's status at the bottom. Taps pick a banner or a logo, not while saving.
class StoreBrandingHeader final : public QWidget {
    Q_OBJECT
public:
    StoreBrandingHeader(std::function<void()> pickBanner, std::function<void()> pickLogo, QWidget *parent = nullptr);

    // `editable` false: the images are only shown (a user who may not change the store).
    void setData(const StoreModel &store, const StoreImages &images, bool saving, bool editable = true);

    // The remote banner shown; empty with a picked file or none.
    QString bannerUrlShown() const;
    bool showsPickedBanner() const { return !localBanner_.isNull(); }
    QString chipText() const;
    QString nameText() const;
    QString statusText() const;
    QWidget *logoArea() const { return logoArea_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    std::function<void()> pickBanner_;
    std::function<void()> pickLogo_;
    bool saving_ = false;
    bool editable_ = true;
    QPixmap localBanner_;
    AppNetworkImage *remoteBanner_ = nullptr;
    QString remoteBannerUrl_;
    QWidget *shade_ = nullptr;
    QLabel *chip_ = nullptr;
    QWidget *logoArea_ = nullptr;
    QLabel *logoLocal_ = nullptr;
    AppNetworkImage *logoRemote_ = nullptr;
    QLabel *name_ = nullptr;
    QString fullName_;
    QLabel *status_ = nullptr;
};

// The hint over a 16:9 panel with the banner, or an add-photo mark; tapping it picks a banner.
class StoreBannerUploadCard final : public QWidget {
    Q_OBJECT
public:
    explicit StoreBannerUploadCard(std::function<void()> pickBanner, QWidget *parent = nullptr);

    void setData(const StoreImages &images, bool saving, bool editable = true);
    QWidget *panel() const { return panel_; }
    QString bannerUrlShown() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    std::function<void()> pickBanner_;
    bool saving_ = false;
    bool editable_ = true;
    QLabel *hint_ = nullptr;
    QWidget *panel_ = nullptr;
    QLabel *local_ = nullptr;
    QPixmap localPixmap_;
    AppNetworkImage *remote_ = nullptr;
    QString remoteUrl_;
    QWidget *empty_ = nullptr;
    QLabel *chip_ = nullptr;
};

// "common.status.active" and the like, with the status's colour.
QString storeStatusText(Status status);
QColor storeStatusColour(Status status);

} // namespace store
