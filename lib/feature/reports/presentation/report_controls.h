#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

class BusySpinner;
class PermissionGuard;
class QLabel;
class QPushButton;

namespace reports {

// What the tab tells its list footer; the actions are the bar's signals.
struct ReportBottomBarInputs {
    int shownCount = 0;
    int totalCount = 0;
    bool hasMore = false;
    bool isLoadingMore = false;
    bool isExporting = false;
    bool exportDisabled = false;
    bool operator==(const ReportBottomBarInputs &) const = default;
};

// The footer of a report list: how many rows are shown of how many, load-more while a further
// page exists, and the export button for users who may export analytics.
class ReportBottomBar final : public QFrame {
    Q_OBJECT
public:
    explicit ReportBottomBar(QWidget *parent = nullptr);

    void setInputs(const ReportBottomBarInputs &inputs);
    const ReportBottomBarInputs &inputs() const { return inputs_; }

    QLabel *showingLabel() const { return showing_; }
    QPushButton *loadMoreButton() const { return loadMore_; }
    QPushButton *exportButton() const { return export_; }
    PermissionGuard *exportGuard() const { return exportGuard_; }

Q_SIGNALS:
    void loadMoreRequested();
    void exportRequested();

private:
    void render();

    ReportBottomBarInputs inputs_;
    QLabel *showing_ = nullptr;
    QPushButton *loadMore_ = nullptr;
    BusySpinner *loadMoreSpinner_ = nullptr;
    QPushButton *export_ = nullptr;
    BusySpinner *exportSpinner_ = nullptr;
    PermissionGuard *exportGuard_ = nullptr;
};

// One figure of a summary strip: a small muted label above the value in bold.
class ReportSummaryChip final : public QWidget {
    Q_OBJECT
public:
    ReportSummaryChip(QString label, QString value, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setValue(const QString &value);
    QLabel *labelLabel() const { return label_; }
    QLabel *valueLabel() const { return value_; }

private:
    QLabel *label_ = nullptr;
    QLabel *value_ = nullptr;
};

} // namespace reports
