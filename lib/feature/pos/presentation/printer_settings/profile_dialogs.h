#pragma once

#include "feature/pos/presentation/printer_settings/profile_files.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppFolders;
class ModalSheet;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace pos {

// The small dialogs of the printer settings: each shows on the window's sheet layer and hands
// back its answer; a dismissal answers nothing.

struct DialogOption {
    QString objectName;
    QChar glyph; // Material icon
    QString fallback;
    QString label;
    QString subtitle;
};
// One row per option; the tapped row's index.
QCoro::Task<std::optional<int>> pickDialogOption(QWidget *context, QString objectName, QString title,
                                                 QList<DialogOption> options);

struct TextQuestion {
    QString objectName;
    QString title;
    QString label;
    QString hint;
    QString initialText;
    QString helper;     // a line under the field
    QString acceptText; // the filled button
    bool multiLine = false;
    // What the accept button makes of the typed text; empty keeps the dialog open.
    std::function<QString(const QString &)> accept;
};
QCoro::Task<std::optional<QString>> askText(QWidget *context, TextQuestion question);

// "Overwrite file?": true only for "Overwrite".
QCoro::Task<bool> confirmOverwrite(QWidget *context, QString path);
// Title, text and "OK"; returns once closed.
QCoro::Task<> showMessageDialog(QWidget *context, QString title, QString text);

// Title, a text action ("Cancel") and a filled action, in a dialog of the given width.
struct DialogFrame {
    QWidget *content = nullptr;
    QVBoxLayout *body = nullptr;
    QVBoxLayout *actions = nullptr; // holds one row of buttons, right-aligned
};
DialogFrame makeDialogFrame(QString objectName, QString title);
ModalSheet *showDialogFrame(QWidget *context, const DialogFrame &frame, int maxWidth, bool dismissible = true);
// A button of the frame's action row; `filled` for the main one.
QPushButton *addDialogAction(const DialogFrame &frame, QString objectName, QString text, bool filled);
// Shows the frame with one filled button that closes it; returns once it has closed.
QCoro::Task<> showUntilClosed(QWidget *context, DialogFrame frame, QString buttonName, QString buttonText,
                              int maxWidth);

// The progress dialog a long file task runs under: it cannot be dismissed and closes itself.
class ProgressDialog final {
public:
    static std::shared_ptr<ProgressDialog> open(QWidget *context, const QString &title);
    ProgressReporter reporter() const;
    void close();

private:
    QPointer<ModalSheet> sheet_;
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> message_;
};

// Lets the event loop run once (so a dialog asked to show is drawn before a task starts).
QCoro::Task<> nextEventLoopTurn();

// Shows the dialog, runs the task in the next turn of the event loop, closes the dialog and
// then gives the task's result, or rethrows its failure.
template <class T>
QCoro::Task<T> runProgressDialog(QWidget *context, QString title,
                                 std::function<QCoro::Task<T>(ProgressReporter)> task) {
    auto dialog = ProgressDialog::open(context, title);
    auto turning = nextEventLoopTurn();
    co_await std::move(turning);
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        auto running = task(dialog->reporter());
        result = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    dialog->close();
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

struct FolderBrowserOptions {
    QString objectName;
    QString title;
    QString startFolder;
    // With extensions the browser lists those files too and a tap on one answers its path;
    // without, it answers the current folder through "Select".
    QStringList fileExtensions;
    std::shared_ptr<AppFolders> folders;
};
QCoro::Task<std::optional<QString>> browseFolders(QWidget *context, FolderBrowserOptions options);

// The platform's folders; a stand-in that fails when none is registered.
std::shared_ptr<AppFolders> platformFolders();

} // namespace pos
