#pragma once

// What the media model's sources share; not for other screens.

#include <QString>

struct PickedFile;

namespace product::media_edit_model_detail {

// The picked file's name, else the last part of its path.
QString nameOf(const PickedFile &file);

} // namespace product::media_edit_model_detail
