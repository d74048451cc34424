#pragma once

#include "core/widgets/source_picker_sheet.h"
#include "shared/picked_file.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The image and video pickers of the product forms. On this desktop both sources open the file
// picker (the camera layer scans barcodes only). A JPEG is written again at the asked quality
// into the cache folder; other images and videos come as they are.
class MediaPicker {
public:
    virtual ~MediaPicker() = default;

    // nullopt when cancelled. Failures of the platform picker pass as they come.
    virtual QCoro::Task<std::optional<PickedFile>> pickImage(PickerSource source, int imageQuality) = 0;
    // Several images from the library, at most `limit`; empty when cancelled.
    virtual QCoro::Task<QList<PickedFile>> pickMultiImage(int imageQuality, int limit) = 0;
    virtual QCoro::Task<std::optional<PickedFile>> pickVideo(PickerSource source) = 0;

    // Over the file dialogs of the plug-in registry, looked up at each pick.
    static std::shared_ptr<MediaPicker> system();
};
