/*
 * Lets the user choose one shipping picture, uploads it and returns its reference to whoever
 * opened the sheet. The chosen file is re-encoded as JPEG and its path kept in picked_; refresh()
 * derives the view from that path and uploading_, so a change to either must be followed by
 * refresh(). show() opens the sheet and waits for it to close: confirming gives a list with one
 * reference, skipping an empty list, dismissing none. The file dialog and the upload both suspend,
 * so the code after them first checks that the sheet still exists.
 */
#include "feature/order/presentation/shipping_image_upload_sheet.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/order/domain/repositories/order_repository.h"
#include "shared/gallery_image_picker.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace order {

namespace {

constexpr int kShippingImageQuality = 80;

} // namespace

ShippingImageUploadSheet::ShippingImageUploadSheet(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ShippingImageUploadSheet"));
    setStyleSheet(QStringLiteral("#ShippingImageUploadSheet{background:white;}"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *truck = new QLabel(QStringLiteral("\U0001F69A"), this);
    auto *title = new QLabel(i18n(QStringLiteral("order.shipping_images.title")), this);
    title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;"));
    header->addWidget(truck);
    header->addWidget(title, 1);
    column->addLayout(header);
    auto *subtitle = new QLabel(i18n(QStringLiteral("order.shipping_images.subtitle")), this);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color:#757575;font-size:12px;"));
    column->addWidget(subtitle);

    auto *previewHost = new QWidget(this);
    // The order in which pages are added sets their index: the add button is 0 and the picture box
    // 1, the numbers refresh() switches between.
    preview_ = new QStackedLayout(previewHost);
    add_ = new QPushButton(i18n(QStringLiteral("order.shipping_images.add")), previewHost);
    add_->setObjectName(QStringLiteral("shipping_image_add"));
    add_->setMinimumHeight(140);
    add_->setStyleSheet(QStringLiteral("QPushButton{background:#F5F7FA;border:1px solid #E0E0E0;border-radius:12px;}"));
    preview_->addWidget(add_);
    auto *pickedBox = new QWidget(previewHost);
    auto *grid = new QGridLayout(pickedBox);
    grid->setContentsMargins(0, 0, 0, 0);
    image_ = new QLabel(pickedBox);
    image_->setFixedHeight(240);
    image_->setAlignment(Qt::AlignCenter);
    image_->setStyleSheet(QStringLiteral("border-radius:12px;background:#EEEEEE;"));
    // The picture and both buttons share cell 0,0, so the buttons lie over its corners. Later
    // siblings are drawn on top, so image_ has to be created first or it would cover them.
    grid->addWidget(image_, 0, 0);
    remove_ = new QToolButton(pickedBox);
    remove_->setObjectName(QStringLiteral("shipping_image_remove"));
    remove_->setText(QStringLiteral("\u2715"));
    remove_->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,0.6);color:white;border-radius:14px;min-width:28px;min-height:28px;}"));
    grid->addWidget(remove_, 0, 0, Qt::AlignTop | Qt::AlignRight);
    change_ = new QPushButton(QStringLiteral("\u21BB ") + i18n(QStringLiteral("order.shipping_images.change")), pickedBox);
    change_->setObjectName(QStringLiteral("shipping_image_change"));
    change_->setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,0.6);color:white;border-radius:8px;padding:4px 8px;}"));
    grid->addWidget(change_, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    preview_->addWidget(pickedBox);
    column->addWidget(previewHost);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    skip_ = new QPushButton(i18n(QStringLiteral("order.shipping_images.skip")), this);
    skip_->setObjectName(QStringLiteral("shipping_image_skip"));
    confirm_ = new QPushButton(QStringLiteral("\u2713 ") + i18n(QStringLiteral("order.shipping_images.confirm")), this);
    confirm_->setObjectName(QStringLiteral("shipping_image_confirm"));
    buttons->addWidget(skip_, 1);
    buttons->addWidget(confirm_, 1);
    column->addLayout(buttons);

    connect(add_, &QPushButton::clicked, this, [this] { detached(pick(), "[ShippingImageUploadSheet]"); });
    connect(change_, &QPushButton::clicked, this, [this] { detached(pick(), "[ShippingImageUploadSheet]"); });
    connect(remove_, &QToolButton::clicked, this, [this] { removeImage(); });
    connect(skip_, &QPushButton::clicked, this, [this] {
        if (uploading_) return;
        // An empty list is a real answer, "go on without pictures", and differs from closing the
        // sheet with no value.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(QStringList{});
    });
    connect(confirm_, &QPushButton::clicked, this, [this] { detached(confirm(), "[ShippingImageUploadSheet]"); });
    refresh();
}

void ShippingImageUploadSheet::refresh() {
    const bool picked = !picked_.isEmpty();
    preview_->setCurrentIndex(picked ? 1 : 0);
    if (picked) {
        // Scaled to cover 320x240 rather than fit inside it: a 3000x4000 portrait becomes 320x426,
        // and the label, fixed at 240 high, shows only its middle part. A 4000x3000 landscape
        // comes out at exactly 320x240.
        QPixmap pixmap(picked_);
        if (!pixmap.isNull())
            image_->setPixmap(pixmap.scaled(QSize(320, 240), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    add_->setEnabled(!uploading_);
    remove_->setEnabled(!uploading_);
    change_->setEnabled(!uploading_);
    skip_->setEnabled(!uploading_);
    // Confirm needs a picture; going on without one is what the skip button is for.
    confirm_->setEnabled(picked && !uploading_);
    confirm_->setText((uploading_ ? QStringLiteral("\u231B ") : QStringLiteral("\u2713 ")) +
                      i18n(QStringLiteral("order.shipping_images.confirm")));
}

QCoro::Task<> ShippingImageUploadSheet::pick() {
    if (uploading_) co_return;
    QPointer<ShippingImageUploadSheet> self = this;
    // As a bottom sheet the chooser closes, and this call returns, before the file dialog has
    // answered: the answer goes to the sheet itself while it is still there.
    auto choosing = showImageSourceModal(this, [self](PickerSource) { return takeFromFileDialog(self); });
    co_await std::move(choosing);
}

// Reaches the sheet only through the pointer it is given, since the sheet may be gone when the
// dialog answers. Cancelling the dialog leaves chosen unset and, like a failure, keeps the picture
// picked before.
QCoro::Task<> ShippingImageUploadSheet::takeFromFileDialog(QPointer<ShippingImageUploadSheet> sheet) {
    std::optional<QString> chosen;
    std::exception_ptr failure;
    try {
        auto dialogs = PluginRegistry::instance().get<FileDialogs>();
        auto opening = dialogs->openFiles({QStringLiteral("Images"), galleryImageExtensions()}, false);
        const QStringList paths = co_await std::move(opening);
        if (!paths.isEmpty()) chosen = paths.first();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!sheet) co_return;
    if (failure) {
        AppMessage::error(sheet, errorMessage(failure));
        co_return;
    }
    // uploading_ is read again because it may have changed while the dialog was open: a user
    // replacing a picture could press confirm meanwhile, and the preview must keep showing the
    // file being sent.
    if (!chosen || sheet->uploading_) co_return;
    // What goes up is the shared picker's JPEG: within its size limit, a huge photo reduced.
    const GalleryImage prepared = reencodeAsJpeg(*chosen, kShippingImageQuality);
    if (!prepared.path) {
        AppMessage::error(sheet, galleryImageErrorText(prepared));
        co_return;
    }
    sheet->picked_ = *prepared.path;
    sheet->refresh();
}

// Forgets the path only; the file on disk stays.
void ShippingImageUploadSheet::removeImage() {
    if (uploading_) return;
    picked_.clear();
    refresh();
}

QCoro::Task<> ShippingImageUploadSheet::confirm() {
    if (uploading_ || picked_.isEmpty()) co_return;
    QPointer<ShippingImageUploadSheet> self = this;
    // Set before the first wait, so a second click returns at the guard above instead of starting
    // another upload.
    uploading_ = true;
    refresh();
    std::exception_ptr failure;
    QString reference;
    try {
        QFile file(picked_);
        // Thrown so that a file that cannot be read ends in the same failure path as a failed
        // upload.
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + picked_.toStdString());
        LocalImageFile local{picked_, QFileInfo(picked_).fileName(), file.readAll()};
        auto repository = sl.maybeGet<OrderRepository>();
        if (!repository) throw AppException(missingServiceMessage(QStringLiteral("Orders")));
        auto uploading = repository->uploadShippingImage(std::move(local));
        reference = co_await std::move(uploading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;  // dismissed meanwhile: the caller already has nothing
    if (failure) {
        // picked_ is kept, so clearing the flag lets the user try the same picture again.
        uploading_ = false;
        refresh();
        AppMessage::error(this, errorMessage(failure));
        co_return;
    }
    // uploading_ stays true on success, which keeps the buttons disabled until the sheet is gone.
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(QStringList{reference});
}

QCoro::Task<std::optional<QStringList>> ShippingImageUploadSheet::show(QWidget *context) {
    auto *content = new ShippingImageUploadSheet;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, {.showDragHandle = true, .scrollControlled = true});
    if (!sheet) co_return std::nullopt;
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // toStringList() on an empty variant would give an empty list, the very answer the skip button
    // sends, so a dismissal would move the order on without pictures. The type check keeps the two
    // apart.
    if (answer.typeId() != QMetaType::QStringList) co_return std::nullopt;
    co_return answer.toStringList();
}

} // namespace order

#include "moc_shipping_image_upload_sheet.cpp"
