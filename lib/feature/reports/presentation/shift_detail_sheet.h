#pragma once

#include "feature/reports/domain/entities/report_entities.h"

#include <QString>
#include <QWidget>

class ModalSheet;
class QLabel;

namespace reports {

// One shift's times, cash drawer and takings, on a sheet rising from the bottom of the window.
// Each value label is named after its row's label key ("reports.shifts.opened", ...).
class ShiftDetailSheet final : public QWidget {
    Q_OBJECT
public:
    explicit ShiftDetailSheet(ShiftReportRecord record, QWidget *parent = nullptr);

    // Opens the sheet of `record` above the window of `context`; it closes with `context`.
    static ModalSheet *show(QWidget *context, ShiftReportRecord record);
    using QWidget::show;

    const ShiftReportRecord &record() const { return record_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *subtitleLabel() const { return subtitle_; }
    // The value of the row labelled `labelKey`, or null.
    QLabel *valueLabel(const QString &labelKey) const;

private:
    ShiftReportRecord record_;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
};

// "dd MMM yyyy, HH:mm" in local time with the interface language's month names; "—" when the
// text is missing or does not parse.
QString shiftDetailTime(const std::optional<QString> &apiTime);

} // namespace reports
