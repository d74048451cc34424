#pragma once

// What screen tests share around their window: the signed-in user's loaded permission
// catalogue, closing the window, typing with the window active or not, waiting for a named sheet,
// and saving a picture of the window.

#include "async.h"

#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/permission/data/permission_repository_impl.h"
#include "feature/permission/presentation/permission_cubit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

inline std::shared_ptr<permission::PermissionCubit> loadedPermissions(std::shared_ptr<ApiClient> api,
                                                                      std::shared_ptr<AuthService> session) {
    auto permissions = std::make_shared<permission::PermissionCubit>(
        std::make_shared<permission::PermissionRepositoryImpl>(std::move(api)), std::move(session));
    await(permissions->load());
    return permissions;
}

// Deletes the window (and the navigator inside it), then closes the permission holder.
inline void closeScreenWindow(OverlayHost *&host, Navigator *&navigator,
                              const std::shared_ptr<permission::PermissionCubit> &permissions) {
    delete host;
    host = nullptr;
    navigator = nullptr;
    QCoreApplication::processEvents();
    if (permissions) permissions->close();
}

// Typing in one of two worlds: the window active with the field focused, or another small
// window active so the keys reach the field without focus. Keep it alive while typing; true
// once the asked window is active and, when active, the field has focus.
class TypingWindow {
public:
    bool enter(bool active, QWidget *window, QWidget *field) {
        if (active) {
            QApplication::setActiveWindow(window);
            if (!QTest::qWaitForWindowActive(window)) return false;
            field->setFocus();
            return waitUntil([&] { return field->hasFocus(); });
        }
        other_.resize(120, 80);
        other_.show();
        QApplication::setActiveWindow(&other_);
        return QTest::qWaitForWindowActive(&other_) && !field->hasFocus();
    }

private:
    QWidget other_;
};

// Empties a line edit and types `text` into it key by key, as a person does.
inline void retypeKeyByKey(QLineEdit *edit, const QString &text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

inline ModalSheet *waitForSheetNamed(OverlayHost *host, const QString &name) {
    ModalSheet *found = nullptr;
    waitUntil([&] {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content() && sheet->content()->objectName() == name) found = sheet;
        return found != nullptr;
    });
    return found;
}

// Waits for the question asked before a money or store action, clicks its confirm or cancel
// button as a person would once it rests, waits until it has closed and gives the question's
// title and message ("title\nmessage"); empty when no question came.
inline QString answerActionQuestion(OverlayHost *host, bool confirm) {
    QPointer<ModalSheet> sheet = waitForSheetNamed(host, QStringLiteral("ActionConfirmDialog"));
    if (!sheet) return {};
    sheet->finishAnimationForTesting();
    const QString text = sheet->content()->findChild<QLabel *>(QStringLiteral("title"))->text() + QLatin1Char('\n') +
                         sheet->content()->findChild<QLabel *>(QStringLiteral("message"))->text();
    auto *button = sheet->content()->findChild<QPushButton *>(confirm ? QStringLiteral("actionConfirm") : QStringLiteral("actionCancel"));
    QTest::mouseClick(button, Qt::LeftButton);
    waitUntil([&] { return !sheet || sheet->isClosing(); });
    return text;
}

// The plain texts of the messages shown on the window's overlay, oldest first.
inline QStringList appMessageTexts(OverlayHost *host) {
    QStringList out;
    for (auto *card : AppMessageOverlay::of(host)->cards())
        if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
            out << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    return out;
}

inline void saveScreenshot(QWidget *window, const QString &name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QDir(folder).absoluteFilePath(name)));
}

} // namespace testing_support
