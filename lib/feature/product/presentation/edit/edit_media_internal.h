#pragma once

// What the media step's sources share; not for other screens.

#include <QChar>
#include <QString>
#include <QVariantMap>

namespace product::edit_media_detail {

inline constexpr QChar kEmClose{0xE5CD};

QString emText(const char *key, const QVariantMap &args = {});

} // namespace product::edit_media_detail
