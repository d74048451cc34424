/*
 * Builds the printer settings' modal dialogs and turns their clicks into return values. A dialog
 * starts as a frame with title, body and button row, gets its widgets and buttons, and is shown on
 * a ModalSheet. The coroutine then suspends on the sheet's result, and the click handlers resume
 * it by closing the sheet with a QVariant, where an invalid one means no answer. The progress
 * dialog has no buttons and stays up until its holder closes it. The folder browser wraps the same
 * frame in a widget of its own that reloads its list in place while the user moves between
 * folders.
 */
#include "feature/pos/presentation/printer_settings/profile_dialogs.h"

#include "core/platform/app_folders.h"
#include "core/platform/plugin_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace pos {

namespace {

// Serves both as the sheet's maximum width and as the base for shortening the path line in load(),
// so the two change together.
constexpr int kFolderBrowserWidth = 560;
constexpr int kFolderBrowserHeight = 420;

QLabel *profileDialogText(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", QString::fromLatin1(role));
    label->setWordWrap(true);
    return label;
}

} // namespace

// The content widget is created without a parent, so the caller has to hand it on, either to
// showDialogFrame or into a layout as FolderBrowser does. The body takes the spare height, which
// keeps the button row at the bottom.
DialogFrame makeDialogFrame(QString objectName, QString title) {
    DialogFrame frame;
    frame.content = new QWidget;
    frame.content->setObjectName(objectName);
    auto *column = new QVBoxLayout(frame.content);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(12);
    auto *heading = profileDialogText(title, "titleLarge", frame.content);
    heading->setObjectName(QStringLiteral("title"));
    column->addWidget(heading);
    frame.body = new QVBoxLayout;
    frame.body->setSpacing(8);
    column->addLayout(frame.body, 1);
    frame.actions = new QVBoxLayout;
    auto *row = new QHBoxLayout;
    // The leading stretch pushes later buttons to the right edge, in the order they are added:
    // Cancel first, then the main action.
    row->addStretch();
    frame.actions->addLayout(row);
    column->addLayout(frame.actions);
    return frame;
}

QPushButton *addDialogAction(const DialogFrame &frame, QString objectName, QString text, bool filled) {
    auto *button = new QPushButton(text, frame.content);
    button->setObjectName(objectName);
    button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    // Relies on makeDialogFrame having put the button row in as the first item of `actions`. The
    // cast is unchecked, so anything inserted ahead of that row would break it.
    static_cast<QHBoxLayout *>(frame.actions->itemAt(0)->layout())->addWidget(button);
    return button;
}

ModalSheet *showDialogFrame(QWidget *context, const DialogFrame &frame, int maxWidth, bool dismissible) {
    ModalSheet::Options options;
    options.kind = ModalSheet::Kind::dialog;
    options.maxWidth = maxWidth;
    options.dismissible = dismissible;
    return ModalSheet::show(context, frame.content, options);
}

// The parameters are taken by value because the coroutine outlives the call that starts it: they
// stay in its frame while the dialog is open.
QCoro::Task<std::optional<int>> pickDialogOption(QWidget *context, QString objectName, QString title,
                                                 QList<DialogOption> options) {
    auto frame = makeDialogFrame(objectName, title);
    // Shown before the rows are built, since each row's click handler captures the sheet.
    QPointer<ModalSheet> sheet = showDialogFrame(context, frame, 420);
    for (int i = 0; i < options.size(); ++i) {
        const auto &option = options.at(i);
        auto *row = new QPushButton(frame.content);
        row->setObjectName(option.objectName);
        row->setProperty("variant", QStringLiteral("text"));
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(option.subtitle.isEmpty() ? 44 : 56);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->addWidget(detail_ui::glyphLabel(option.glyph, option.fallback, 22, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *label = profileDialogText(option.label, "bodyLarge", row);
        // Mouse events over the text go to the button underneath, so the whole row acts as one
        // click target.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
        if (!option.subtitle.isEmpty()) {
            auto *subtitle = profileDialogText(option.subtitle, "bodySmall", row);
            subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(subtitle);
        }
        line->addLayout(texts, 1);
        // `i` is copied into the handler, so each row answers its own index. The QPointer turns
        // null once the sheet is deleted, which makes a late click harmless.
        QObject::connect(row, &QPushButton::clicked, frame.content, [sheet, i] {
            if (sheet) sheet->closeWith(i);
        });
        frame.body->addWidget(row);
    }
    auto answer = sheet->result();
    const QVariant chosen = co_await std::move(answer);
    // Tests validity and not the value, because a tap on the first row answers 0, which is a real
    // choice.
    if (!chosen.isValid()) co_return std::nullopt;
    co_return chosen.toInt();
}

// Asks for one text in a single-line or multi-line field. `question.accept` must hold a function:
// it is called on every accept, and calling an empty std::function throws.
QCoro::Task<std::optional<QString>> askText(QWidget *context, TextQuestion question) {
    auto frame = makeDialogFrame(question.objectName, question.title);
    frame.body->addWidget(profileDialogText(question.label, "labelMedium", frame.content));
    // Hides which of the two editor classes is in use, so the accept handler reads the text the
    // same way for both.
    std::function<QString()> typed;
    QWidget *field = nullptr;
    if (question.multiLine) {
        auto *edit = new QPlainTextEdit(frame.content);
        edit->setPlaceholderText(question.hint);
        edit->setPlainText(question.initialText);
        // Room for eight lines plus 16 pixels for the frame and margins: a line spacing of 17
        // gives 17 * 8 + 16 = 152.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 8 + 16);
        typed = [edit] { return edit->toPlainText(); };
        field = edit;
    } else {
        auto *edit = new QLineEdit(frame.content);
        edit->setPlaceholderText(question.hint);
        edit->setText(question.initialText);
        typed = [edit] { return edit->text(); };
        field = edit;
    }
    field->setObjectName(QStringLiteral("field"));
    field->setAccessibleName(question.label);
    frame.body->addWidget(field);
    if (!question.helper.isEmpty()) frame.body->addWidget(profileDialogText(question.helper, "bodySmall", frame.content));
    auto *cancel = addDialogAction(frame, QStringLiteral("cancel"), QStringLiteral("Cancel"), false);
    auto *accept = addDialogAction(frame, QStringLiteral("accept"), question.acceptText, true);
    QPointer<ModalSheet> sheet = showDialogFrame(context, frame, 480);
    QObject::connect(cancel, &QPushButton::clicked, frame.content, [sheet] {
        if (sheet) sheet->closeWith();
    });
    // The dialog answers what the rule returns, not the raw input, so a rule may trim or rewrite
    // the text. An empty return leaves the sheet open with the typed text still in the field.
    QObject::connect(accept, &QPushButton::clicked, frame.content, [sheet, typed, rule = question.accept] {
        const QString answer = rule(typed());
        if (!answer.isEmpty() && sheet) sheet->closeWith(answer);
    });
    // Return goes through the accept button's click, so it passes the same rule. The multi-line
    // editor is left out because Return starts a new line there.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        QObject::connect(line, &QLineEdit::returnPressed, accept, &QPushButton::click);
    field->setFocus();
    auto answer = sheet->result();
    const QVariant result = co_await std::move(answer);
    // An invalid result means cancelled. A valid one is never empty here, as the accept handler
    // does not close with an empty text.
    if (!result.isValid()) co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<bool> confirmOverwrite(QWidget *context, QString path) {
    auto frame = makeDialogFrame(QStringLiteral("overwriteDialog"), QStringLiteral("Overwrite file?"));
    auto *text = profileDialogText(QStringLiteral("This file already exists:\n") + path + QStringLiteral("\n\nOverwrite it?"),
                            "bodyMedium", frame.content);
    text->setObjectName(QStringLiteral("message"));
    frame.body->addWidget(text);
    auto *cancel = addDialogAction(frame, QStringLiteral("cancel"), QStringLiteral("Cancel"), false);
    auto *overwrite = addDialogAction(frame, QStringLiteral("overwrite"), QStringLiteral("Overwrite"), true);
    QPointer<ModalSheet> sheet = showDialogFrame(context, frame, 480);
    QObject::connect(cancel, &QPushButton::clicked, frame.content, [sheet] {
        if (sheet) sheet->closeWith(false);
    });
    QObject::connect(overwrite, &QPushButton::clicked, frame.content, [sheet] {
        if (sheet) sheet->closeWith(true);
    });
    auto answer = sheet->result();
    const QVariant result = co_await std::move(answer);
    // Only an explicit true allows the overwrite; Cancel and a dismissal without a value both come
    // out as false.
    co_return result.isValid() && result.toBool();
}

QCoro::Task<> showMessageDialog(QWidget *context, QString title, QString text) {
    auto frame = makeDialogFrame(QStringLiteral("messageDialog"), title);
    auto *message = profileDialogText(text, "bodyMedium", frame.content);
    message->setObjectName(QStringLiteral("message"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frame.body->addWidget(message);
    auto closing = showUntilClosed(context, frame, QStringLiteral("ok"), QStringLiteral("OK"), 440);
    co_await std::move(closing);
}

// The value passed to closeWith is not read: the button and a dismissal both just end the wait.
QCoro::Task<> showUntilClosed(QWidget *context, DialogFrame frame, QString buttonName, QString buttonText,
                              int maxWidth) {
    auto *button = addDialogAction(frame, buttonName, buttonText, true);
    QPointer<ModalSheet> sheet = showDialogFrame(context, frame, maxWidth);
    QObject::connect(button, &QPushButton::clicked, frame.content, [sheet] {
        if (sheet) sheet->closeWith(true);
    });
    auto closing = sheet->result();
    co_await std::move(closing);
}

// The returned object holds only QPointers to the widgets and does not own the sheet. Dropping it
// leaves the dialog on screen, and the user cannot dismiss it, so close() has to be called on
// every path, failures included.
std::shared_ptr<ProgressDialog> ProgressDialog::open(QWidget *context, const QString &title) {
    auto dialog = std::make_shared<ProgressDialog>();
    auto frame = makeDialogFrame(QStringLiteral("progressDialog"), title);
    dialog->bar_ = new QProgressBar(frame.content);
    dialog->bar_->setObjectName(QStringLiteral("progress"));
    dialog->bar_->setTextVisible(false);
    dialog->bar_->setFixedHeight(6);
    // A range of 0 to 0 makes QProgressBar show a busy indicator, which stands until the first
    // known fraction arrives.
    dialog->bar_->setRange(0, 0);
    frame.body->addWidget(dialog->bar_);
    dialog->message_ = profileDialogText(QString(), "bodySmall", frame.content);
    dialog->message_->setObjectName(QStringLiteral("message"));
    dialog->message_->hide();
    frame.body->addWidget(dialog->message_);
    dialog->sheet_ = showDialogFrame(context, frame, 400, false);
    return dialog;
}

// The callbacks capture the widget pointers and not `this`, so they may outlive the
// ProgressDialog. Once the widgets are gone, they do nothing.
ProgressReporter ProgressDialog::reporter() const {
    ProgressReporter reporter;
    reporter.setProgress = [bar = bar_](std::optional<double> fraction) {
        if (!bar) return;
        // No fraction means the amount of work is unknown, so the bar goes back to busy, even
        // after it has shown a value.
        if (!fraction) {
            bar->setRange(0, 0);
            return;
        }
        bar->setRange(0, 1000);
        // Maps the fraction to thousandths, rounded to nearest: 0.3337 becomes 333.7 + 0.5 = 334.2
        // and is cut to 334. Values outside 0 to 1 are clamped first, so 1.4 gives 1000.
        bar->setValue(int(std::clamp(*fraction, 0.0, 1.0) * 1000.0 + 0.5));
    };
    reporter.setMessage = [label = message_](QString text) {
        if (!label) return;
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    return reporter;
}

void ProgressDialog::close() {
    if (sheet_) sheet_->closeWith();
}

// A zero timer can fire only after control has returned to the event loop, and its timeout resumes
// the coroutine. The timer lives in the coroutine frame, so it survives the suspension.
QCoro::Task<> nextEventLoopTurn() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

// The result is non-null in both cases, so callers can use it without a null check and handle
// failure as an exception.
std::shared_ptr<AppFolders> platformFolders() {
    if (auto folders = PluginRegistry::instance().find<AppFolders>()) return folders;
    return std::make_shared<UnavailableAppFolders>();
}

namespace {

// The folder browser's content: the current folder, its way up and to the two known folders,
// and its sub-folders (and importable files) as rows.
class FolderBrowser final : public QWidget {
public:
    // The frame gets an empty object name because the browser widget itself carries the name from
    // the options. Adding the frame's content to the layout makes it a child of this widget.
    explicit FolderBrowser(FolderBrowserOptions options) : options_(std::move(options)) {
        setObjectName(options_.objectName);
        frame_ = makeDialogFrame(QString(), options_.title);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(frame_.content);
        setFixedHeight(kFolderBrowserHeight);
        const auto colors = AppColorScheme::light();
        path_ = new QLabel(frame_.content);
        path_->setObjectName(QStringLiteral("folderPath"));
        path_->setProperty("textRole", QStringLiteral("bodySmall"));
        path_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.onSurfaceVariant.name()));
        // Overrides the label's own minimum, which would otherwise follow the path text and could
        // force the dialog wider.
        path_->setMinimumWidth(1);
        frame_.body->addWidget(path_);
        auto *buttons = new QHBoxLayout;
        const auto button = [&](const char *name, const char *text, auto action) {
            auto *b = new QPushButton(QString::fromLatin1(text), frame_.content);
            b->setObjectName(QString::fromLatin1(name));
            b->setProperty("variant", QStringLiteral("outlined"));
            connect(b, &QPushButton::clicked, this, action);
            buttons->addWidget(b);
        };
        button("folderUp", "Up", [this] { up(); });
        button("folderDownloads", "Downloads", [this] { goTo(knownFolder(true)); });
        button("folderDocuments", "Documents", [this] { goTo(knownFolder(false)); });
        buttons->addStretch();
        frame_.body->addLayout(buttons);
        error_ = new QLabel(frame_.content);
        error_->setObjectName(QStringLiteral("folderError"));
        error_->setWordWrap(true);
        error_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.error.name()));
        error_->hide();
        frame_.body->addWidget(error_);
        list_ = new QListWidget(frame_.content);
        list_->setObjectName(QStringLiteral("folderList"));
        list_->setFrameShape(QFrame::NoFrame);
        connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { tapped(item); });
        frame_.body->addWidget(list_, 1);
        auto *cancel = addDialogAction(frame_, QStringLiteral("folderCancel"), QStringLiteral("Cancel"), false);
        connect(cancel, &QPushButton::clicked, this, [this] { closeWith({}); });
        // When files are picked there is no Select button, as the tap on a file is the answer.
        if (!picksFiles()) {
            auto *selectButton = addDialogAction(frame_, QStringLiteral("folderSelect"), QStringLiteral("Select"), true);
            connect(selectButton, &QPushButton::clicked, this, [this] { selectFolder(); });
        }
        // Has to come last, because load() writes to the path label, the error label and the list.
        load(options_.startFolder);
    }

    QString folder() const { return dir_; }

private:
    bool picksFiles() const { return !options_.fileExtensions.isEmpty(); }

    void closeWith(const QVariant &value) {
        // The sheet is looked up at closing time because the browser is constructed before the
        // sheet that will hold it.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(value);
    }

    // Makes `folder` the current one before trying to list it. If the listing throws, the list
    // stays empty but Up still works from that folder.
    void load(const QString &folder) {
        dir_ = folder;
        // Cuts the path to 560 - 60 = 500 pixels with an ellipsis at the end; the tooltip keeps it
        // in full.
        path_->setText(path_->fontMetrics().elidedText(folder, Qt::ElideRight, kFolderBrowserWidth - 60));
        path_->setToolTip(folder);
        setError({});
        list_->clear();
        FolderListing listing;
        try {
            listing = listFolder(folder, options_.fileExtensions);
        } catch (const std::exception &e) {
            // The file browser shows an empty list only; the folder browser tells why.
            if (!picksFiles()) setError(QString::fromUtf8(e.what()));
            return;
        }
        const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
        for (const QString &path : listing.folders) {
            auto *item = new QListWidgetItem(folderIcon, QFileInfo(path).fileName(), list_);
            // Each row stores its path under UserRole and whether it is a folder under the next
            // role; tapped() decides by these two.
            item->setData(Qt::UserRole, path);
            item->setData(Qt::UserRole + 1, true);
        }
        // The divider appears only between two non-empty groups. It has no flags and no stored
        // path, so it cannot be selected and tapped() ignores it.
        if (!listing.folders.isEmpty() && !listing.files.isEmpty()) {
            auto *divider = new QListWidgetItem(list_);
            divider->setFlags(Qt::NoItemFlags);
            divider->setSizeHint(QSize(1, 9));
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            list_->setItemWidget(divider, line);
        }
        for (const QString &path : listing.files) {
            const QFileInfo info(path);
            // Two lines of text, the name and below it the extension after the last dot:
            // "shop.json" shows ".json" underneath.
            auto *item = new QListWidgetItem(fileIcon, info.fileName() + QStringLiteral("\n.") + info.suffix(), list_);
            item->setData(Qt::UserRole, path);
            item->setData(Qt::UserRole + 1, false);
        }
    }

    void setError(const QString &text) {
        error_->setText(text);
        error_->setVisible(!text.isEmpty());
    }

    void tapped(QListWidgetItem *item) {
        const QString path = item->data(Qt::UserRole).toString();
        if (path.isEmpty()) return;
        // A folder is opened in place and the dialog stays; a file's path closes the dialog as its
        // answer.
        if (item->data(Qt::UserRole + 1).toBool()) load(path);
        else closeWith(path);
    }

    void up() {
        const QString parent = parentFolder(dir_);
        // When parentFolder gives back the same folder there is nowhere to go up to, and the list
        // is not reloaded.
        if (parent != dir_) load(parent);
    }

    // A folder that cannot be determined becomes an empty string, which goTo() skips, so the
    // button then leaves the current view as it is.
    QString knownFolder(bool downloads) const {
        try {
            return downloads ? downloadsOrDocuments(*options_.folders) : options_.folders->documentsFolder();
        } catch (const std::exception &) {
            return {};
        }
    }

    void goTo(const QString &folder) {
        if (folder.isEmpty()) return;
        load(folder);
    }

    // Checks the folder when Select is pressed, as it may have changed since it was listed.
    // Existence is tested first so that a missing folder is not reported as unwritable. On failure
    // the dialog stays open with the message.
    void selectFolder() {
        if (!QFileInfo(dir_).isDir()) {
            setError(QStringLiteral("Folder not found."));
            return;
        }
        if (!isWritableFolder(dir_)) {
            setError(QStringLiteral("Folder is not writable."));
            return;
        }
        closeWith(dir_);
    }

    FolderBrowserOptions options_;
    DialogFrame frame_;
    QString dir_;
    QLabel *path_ = nullptr;
    QLabel *error_ = nullptr;
    QListWidget *list_ = nullptr;
};

} // namespace

QCoro::Task<std::optional<QString>> browseFolders(QWidget *context, FolderBrowserOptions options) {
    ModalSheet::Options sheetOptions;
    sheetOptions.kind = ModalSheet::Kind::dialog;
    sheetOptions.maxWidth = kFolderBrowserWidth;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, new FolderBrowser(std::move(options)), sheetOptions);
    auto answer = sheet->result();
    const QVariant chosen = co_await std::move(answer);
    // Cancel closes with an invalid value; an empty path is likewise treated as no choice, so a
    // returned string is never empty.
    if (!chosen.isValid() || chosen.toString().isEmpty()) co_return std::nullopt;
    co_return chosen.toString();
}

} // namespace pos
