// A variant row's photo: picked for the row, uploaded in chunks to a saved variant, or handed
// to the host.

#include "feature/product/presentation/widgets/variant_management_section.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "feature/product/presentation/widgets/variant_section_internal.h"
#include "shared/media_picker.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>

namespace product {

namespace variant_section_images_detail {

constexpr int kPickQuality = 90;
constexpr qint64 kLargestUpload = 5 * 1024 * 1024;
constexpr auto kLog = "[VariantSection]";

// The name's part after its last dot, in lower case; "" when it has no dot.
QString extensionOf(const QString &name) {
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool acceptedPhoto(const QString &name) {
    static const QStringList accepted{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp")};
    return accepted.contains(extensionOf(name));
}

// Anything not named png or webp goes as a JPEG.
QString photoContentType(const QString &name) {
    const QString extension = extensionOf(name);
    if (extension == QLatin1String("png")) return QStringLiteral("image/png");
    if (extension == QLatin1String("webp")) return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QByteArray readPhoto(const QString &path) {
    QFile input(path);
    if (!QFileInfo(path).isFile() || !input.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the image file");
    QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) throw std::runtime_error("Cannot read the image file");
    return bytes;
}

QString savedLocallyText() { return QStringLiteral("Image saved locally. Save the product to upload it."); }

} // namespace variant_section_images_detail

QCoro::Task<> VariantManagementSection::pickAndUploadImage(QString localId) {
    namespace detail = variant_section_images_detail;
    QPointer<VariantManagementSection> self(this);
    // Captures nothing: the chooser may drop its callback while the pick still runs, so
    // everything the pick needs lives in its own frame.
    static constexpr auto pick = [](QPointer<VariantManagementSection> section, QString id,
                                    PickerSource source) -> QCoro::Task<> {
        if (!section) co_return;
        std::shared_ptr<MediaPicker> picker =
            section->services_ && section->services_->picker ? section->services_->picker : MediaPicker::system();
        std::optional<PickedFile> file;
        bool failed = false;
        try {
            auto picking = picker->pickImage(source, detail::kPickQuality);
            file = co_await std::move(picking);
        } catch (...) {
            qWarning().noquote() << detail::kLog << "picking a variant photo failed:"
                                 << variant_section_detail::failureText(std::current_exception());
            failed = true;
        }
        if (!section) co_return;
        if (failed) {
            AppMessage::info(section, QStringLiteral("Could not pick image."));
            co_return;
        }
        if (!file) co_return;
        if (!detail::acceptedPhoto(file->name)) {
            AppMessage::info(section, QStringLiteral("Only JPEG, PNG and WebP images are allowed."));
            co_return;
        }
        // Rows before it may have gone while the picker was open.
        const int index = section->indexOf(id);
        if (index < 0) co_return;
        section->rows_[index].imageFile = JsonValue(toJson(*file));
        section->refreshCard(id);
        section->propagate();
        if (!section) co_return;  // the host may have let the section go
        if (section->apiMode()) {
            const int now = section->indexOf(id);
            if (now < 0) co_return;
            if (variant_section_detail::backendId(section->rows_[now]).isEmpty()) {
                AppMessage::info(section, detail::savedLocallyText());
                co_return;
            }
            // Apart from the pick, so a chooser shown as a dialog closes now rather than after
            // the upload.
            detached(section->uploadImage(id, *file), detail::kLog);
            co_return;
        }
        if (section->inputs_.onPhoto && !id.isEmpty()) {
            const auto onPhoto = section->inputs_.onPhoto;  // the host may replace the inputs meanwhile
            onPhoto(id, *file);
        }
        if (section) AppMessage::info(section, detail::savedLocallyText());
    };
    auto choosing = showImageSourceModal(this, [self, localId](PickerSource source) { return pick(self, localId, source); });
    co_await std::move(choosing);
}

QCoro::Task<> VariantManagementSection::uploadImage(QString localId, PickedFile file) {
    namespace detail = variant_section_images_detail;
    using variant_section_detail::backendId;
    using variant_section_detail::failureText;
    QPointer<VariantManagementSection> self(this);
    // The bytes first: a file that cannot be read is the caller's failure.
    const QByteArray bytes = detail::readPhoto(file.path);
    const int index = indexOf(localId);
    if (index < 0) co_return;  // the row went before its photo could start
    const QString serverId = backendId(rows_[index]);
    if (bytes.size() > detail::kLargestUpload) {
        AppMessage::error(this, i18n(QStringLiteral("product.edit.variants.image_too_large")));
        co_return;
    }
    if (serverId.isEmpty() || !apiMode() || !inputs_.repository) {
        AppMessage::error(this, i18n(QStringLiteral("product.edit.variants.image_upload_no_id")));
        co_return;
    }
    auto repository = inputs_.repository;
    const QString productId = inputs_.productId;
    rows_[index].imageFile = JsonValue(toJson(file));
    ownBusy_[localId] = true;
    ownProgress_[localId] = 0.0;
    ownFailed_.remove(localId);
    refreshCard(localId);

    // Every wait ends by finding the row again by its local id: rows before it may have gone,
    // and a row deleted meanwhile takes nothing more.
    const auto rowStays = [self, localId] { return self && self->indexOf(localId) >= 0; };
    const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    const int chunks = uploadChunkCount(bytes.size());
    QString fileId;
    std::exception_ptr failure;
    try {
        auto starting = repository->initVariantUpload(productId, serverId, name, detail::photoContentType(name),
                                                      bytes.size(), chunks);
        const QString uploadId = co_await std::move(starting);
        if (!rowStays()) co_return;
        for (int i = 0; i < chunks; ++i) {
            auto sending = repository->uploadVariantChunk(productId, serverId, uploadId, i, uploadChunk(bytes, i));
            co_await std::move(sending);
            if (!rowStays()) co_return;
            ownProgress_[localId] = double(i + 1) / chunks;
            refreshCard(localId);
        }
        auto completing = repository->completeVariantUpload(productId, serverId, uploadId);
        fileId = co_await std::move(completing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!rowStays()) co_return;
    ownBusy_.remove(localId);
    if (failure) {
        ownFailed_[localId] = true;
        refreshCard(localId);
        qWarning().noquote() << detail::kLog << "a variant photo was not uploaded:" << failureText(failure);
        AppMessage::error(this, QStringLiteral("Upload failed: ") + failureText(failure));
        co_return;
    }
    VariantEditModel &row = rows_[indexOf(localId)];
    row.imageIds = QStringList{fileId};
    row.image = JsonValue(json::str(fileId));
    row.uploadProgress = 1.0;
    row.isUploading = false;
    ownProgress_[localId] = 1.0;
    refreshCard(localId);
    propagate();
}

} // namespace product
