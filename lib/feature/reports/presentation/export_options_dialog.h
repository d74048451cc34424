#pragma once

#include "feature/reports/domain/entities/report_entities.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class ModalSheet;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace reports {

// One format of the export dialog: icon, title and hint; a primary border on a light tint when
// selected.
class ExportFormatCard final : public QAbstractButton {
    Q_OBJECT
public:
    ExportFormatCard(QChar glyph, QString title, QString hintKey, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QString hintText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool selected_ = false;
    double selection_ = 0.0;  // 0 plain, 1 selected; eased between
    QLabel *check_ = nullptr;
    QLabel *hint_ = nullptr;
    QVariantAnimation *fade_ = nullptr;
};

// Where and as what a loaded report is exported: CSV, PDF or XLSX, then the save dialog, then
// `onExport` with the chosen path. Closes with the path once `onExport` has finished; stays open
// with the failure's text when the location or the export fails. Given `onCancel`, its Cancel (and
// Escape) stays offered while the file is built: it stops the export through `onCancel` and closes.
class ExportOptionsDialog final : public QWidget {
    Q_OBJECT
public:
    using OnExport = std::function<QCoro::Task<>(QString path, ExportFormat format)>;
    // Stops the export `onExport` runs; it then ends without writing.
    using OnCancel = std::function<void()>;

    // Opens it above `context`; a tap outside does not close it. The sheet's result is the
    // written path (a QString), invalid after Cancel.
    static ModalSheet *show(QWidget *context, QString baseFileName, OnExport onExport, OnCancel onCancel = {});

    ExportOptionsDialog(QString baseFileName, OnExport onExport, OnCancel onCancel = {}, QWidget *parent = nullptr);

    // Always true here: the location is picked in the system's save dialog.
    static bool usesSaveDialog() { return true; }

    ExportFormat selectedFormat() const { return selected_; }
    bool isExporting() const { return exporting_; }
    // The error line; empty while hidden.
    QString errorText() const;
    ExportFormatCard *formatCard(ExportFormat format) const;
    QPushButton *exportButton() const { return export_; }
    QPushButton *cancelButton() const { return cancel_; }

    void selectFormat(ExportFormat format);
    // The Export button.
    void performExport();

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> runExport();
    bool isShown() const;
    void setExporting(bool exporting);
    void setError(QString error);
    void render();
    bool cancellable() const { return building_ && onCancel_ != nullptr; }
    void cancelBuild();

    QString baseFileName_;
    OnExport onExport_;
    OnCancel onCancel_;
    ExportFormat selected_ = ExportFormat::csv;
    bool exporting_ = false;
    bool building_ = false;  // `onExport` runs: the location is chosen
    QString error_;  // the thrown value's text; empty: no error
    bool errorIsBusy_ = false;  // the error is "a second export was asked for"
    QWidget *body_ = nullptr;
    QList<ExportFormatCard *> cards_;
    QLabel *errorLine_ = nullptr;
    QWidget *progress_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *export_ = nullptr;
};

} // namespace reports
