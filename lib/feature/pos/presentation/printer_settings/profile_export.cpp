/*
 * Walks one printer profile through a chain of dialogs to a file on disk. exportProfile drives the
 * chain: each awaited answer feeds the next step, and a missing answer ends it without a message.
 * Encoding and writing run in encodeAndWrite under a progress dialog, and its result supplies the
 * preview and the warnings of the closing dialog. A widget pointer that clears itself is tested
 * between steps, since the page can be destroyed while a dialog is open. Exceptions from the
 * folder question onward end in one error message.
 */
#include "feature/pos/presentation/printer_settings/profile_export.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/platform/app_folders.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/printer_settings/profile_dialogs.h"
#include "feature/pos/printing/printer_profile_serializer.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace pos {

namespace {

// The order here is the order of the choices on screen. exportProfile maps the picked index back
// through this same array, so index 3 means yaml.
constexpr std::array kExportFormats{ProfileExportFormat::json, ProfileExportFormat::csv, ProfileExportFormat::xml,
                                    ProfileExportFormat::yaml, ProfileExportFormat::binary};

// Both tables are indexed by the enum's numeric value, not by the position in kExportFormats, so
// they must follow the enumerators' values. A value of 5 or more makes at() throw
// std::out_of_range.
DialogOption formatOption(ProfileExportFormat format) {
    // Material glyphs: data object, table chart, code, bulleted list, memory chip.
    static const std::array<QChar, 5> glyphs{QChar(0xEAD3), QChar(0xE265), QChar(0xE86F), QChar(0xE241), QChar(0xE322)};
    static const std::array<const char *, 5> fallbacks{"{ }", "▦", "</>", "☰", "▣"};
    const auto index = static_cast<std::size_t>(format);
    return {QStringLiteral("format_") + enumName(format), glyphs.at(index), QString::fromUtf8(fallbacks.at(index)),
            label(format), QLatin1Char('.') + fileExtension(format)};
}

// Rethrows the stored exception so that the handlers can sort it by type; the pointer must not be
// null. Where failureText yields nothing the result is empty, and the caller's prefix stands
// alone.
QString exportFailureText(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return errorMessage(e);
    } catch (const std::exception &) {
        return failureText(std::current_exception()).value_or(QString());
    } catch (...) {
        return errorMessage(std::current_exception());
    }
}

// Arguments are taken by value because the coroutine frame must own them across the wait. A
// failure of the encoder or the writer leaves as an exception before 1.0 is reported.
QCoro::Task<ProfileEncodeResult> encodeAndWrite(PrinterProfileEntity profile, ProfileExportFormat format,
                                                QString target, ProgressReporter reporter) {
    reporter.setMessage(QStringLiteral("Encoding ") + profile.name);
    // Encoding gets the first 85 percent of the bar: a serializer progress of 0.5 shows as 0.425.
    auto encoding = PrinterProfileSerializer::encode({profile}, format,
                                                     [reporter](double p) { reporter.setProgress(0.85 * p); });
    ProfileEncodeResult encoded = co_await std::move(encoding);
    reporter.setMessage(QStringLiteral("Writing file"));
    // The write reports no fraction of its own, so the bar turns indeterminate until it returns.
    reporter.setProgress(std::nullopt);
    writeFileWithRollback(target, encoded.bytes);
    reporter.setProgress(1.0);
    co_return encoded;
}

QCoro::Task<> showExportResult(QWidget *context, ProfileExportFormat format, QString path, QString preview,
                               QStringList warnings) {
    auto frame = makeDialogFrame(QStringLiteral("exportResultDialog"), QStringLiteral("Profile Exported"));
    auto *formatLine = new QLabel(QStringLiteral("Format: ") + label(format), frame.content);
    formatLine->setObjectName(QStringLiteral("exportFormat"));
    frame.body->addWidget(formatLine);
    if (!warnings.isEmpty()) {
        auto *lost = new QLabel(warnings.join(QLatin1Char('\n')), frame.content);
        lost->setObjectName(QStringLiteral("exportWarnings"));
        lost->setWordWrap(true);
        frame.body->addWidget(lost);
    }
    auto *saved = new QLabel(QStringLiteral("Saved to:\n") + path, frame.content);
    saved->setObjectName(QStringLiteral("exportPath"));
    saved->setProperty("textRole", QStringLiteral("bodySmall"));
    saved->setWordWrap(true);
    saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frame.body->addWidget(saved);
    // The binary preview is a one-line summary rather than file content, so a label is enough; the
    // other formats get a read-only box from which the text can be copied.
    if (format == ProfileExportFormat::binary) {
        auto *line = new QLabel(preview, frame.content);
        line->setObjectName(QStringLiteral("exportPreview"));
        line->setProperty("textRole", QStringLiteral("bodySmall"));
        frame.body->addWidget(line);
    } else {
        frame.body->addWidget(new QLabel(QStringLiteral("Preview (copy to share):"), frame.content));
        auto *box = new QPlainTextEdit(preview, frame.content);
        box->setObjectName(QStringLiteral("exportPreview"));
        box->setReadOnly(true);
        box->setFixedHeight(120);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        box->setFont(mono);
        box->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); border-radius: 6px; }"));
        frame.body->addWidget(box);
    }
    auto closing = showUntilClosed(context, frame, QStringLiteral("close"), QStringLiteral("Close"), 520);
    co_await std::move(closing);
}

} // namespace

QCoro::Task<> exportProfile(QWidget *context, PrinterProfileEntity profile) {
    // Becomes null when the widget is destroyed, whereas `context` would dangle. That is why self
    // is tested after a wait before `context` is used again.
    QPointer<QWidget> self(context);
    QList<DialogOption> options;
    for (const auto format : kExportFormats) options << formatOption(format);
    auto picking = pickDialogOption(context, QStringLiteral("exportFormatDialog"), QStringLiteral("Export Format"),
                                    options);
    const std::optional<int> chosen = co_await std::move(picking);
    if (!self || !chosen) co_return;
    // Valid because the options were built from this array in the same order.
    const ProfileExportFormat format = kExportFormats.at(std::size_t(*chosen));
    const QString extension = fileExtension(format);

    std::exception_ptr failure;
    try {
        // The lookup sits inside the try because downloadsOrDocuments throws when no folder is
        // known.
        auto folders = platformFolders();
        auto browsing = browseFolders(context, {.objectName = QStringLiteral("exportFolderDialog"),
                                                .title = QStringLiteral("Select export folder"),
                                                .startFolder = downloadsOrDocuments(*folders),
                                                .fileExtensions = {},
                                                .folders = folders});
        const std::optional<QString> folder = co_await std::move(browsing);
        if (!self || !folder) co_return;

        auto naming = askText(context, {.objectName = QStringLiteral("exportFileNameDialog"),
                                        .title = QStringLiteral("Export file name"),
                                        .label = QStringLiteral("File name"),
                                        .hint = {},
                                        .initialText = defaultExportFileName(profile, format),
                                        .helper = QStringLiteral("Must end with .") + extension,
                                        .acceptText = QStringLiteral("Continue"),
                                        .multiLine = false,
                                        .accept = [extension](const QString &typed) {
                                            // With the extension json, "till 1/2" becomes "till
                                            // 1_2.json"; a blank entry gives an empty string.
                                            return exportFileNameFromInput(typed, extension);
                                        }});
        const std::optional<QString> fileName = co_await std::move(naming);
        if (!self || !fileName) co_return;

        const QString target = QDir(*folder).filePath(*fileName);
        // The question has to be asked here, because writeFileWithRollback replaces an existing
        // target without asking.
        if (QFileInfo::exists(target)) {
            auto asking = confirmOverwrite(context, target);
            const bool overwrite = co_await std::move(asking);
            if (!self || !overwrite) co_return;
        }

        auto exporting = runProgressDialog<ProfileEncodeResult>(
            context, QStringLiteral("Exporting\u2026"), [profile, format, target](ProgressReporter reporter) {
                return encodeAndWrite(profile, format, target, std::move(reporter));
            });
        const ProfileEncodeResult encoded = co_await std::move(exporting);
        // The file is already written at this point; if the page is gone, just the result dialog
        // is skipped.
        if (!self) co_return;
        auto showing = showExportResult(context, format, target, exportPreviewText(encoded, format), encoded.warnings);
        co_await std::move(showing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) AppMessage::error(context, QStringLiteral("Export failed: ") + exportFailureText(failure));
}

} // namespace pos
