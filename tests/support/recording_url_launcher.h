#pragma once

#include "core/platform/url_launcher.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace testing_support {

// Records every address it is asked to open; schemes in `refusedSchemes` answer false, as a
// desktop without an application for them does.
class RecordingUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override {
        opened << url;
        return !refusedSchemes.contains(url.scheme());
    }
    QStringList openedTexts() const {
        QStringList out;
        for (const auto &url : opened) out << url.toString(QUrl::FullyEncoded);
        return out;
    }

    QList<QUrl> opened;
    QStringList refusedSchemes;
};

} // namespace testing_support
