#pragma once

#include "feature/reports/domain/entities/report_entities.h"

#include <QChar>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

class BusySpinner;
class PermissionGuard;
class QColor;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QVariantAnimation;
class QVBoxLayout;
struct AppColorScheme;

namespace reports {

// What the tab tells its list footer; the actions are the bar's signals.
struct ReportBottomBarInputs {
    int shownCount = 0;
    int totalCount = 0;
    bool hasMore = false;
    bool isLoadingMore = false;
    bool isExporting = false;
    bool exportDisabled = false;
    // Rows an export has read of the whole report; shown while it reads.
    int exportRead = 0;
    int exportTotal = 0;
    // The export has read the report and builds its file.
    bool exportBuilding = false;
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
    // Shown while an export reads the report.
    QPushButton *cancelExportButton() const { return cancelExport_; }
    QProgressBar *exportProgressBar() const { return exportProgress_; }
    PermissionGuard *exportGuard() const { return exportGuard_; }

Q_SIGNALS:
    void loadMoreRequested();
    void exportRequested();
    void cancelExportRequested();

private:
    void render();

    ReportBottomBarInputs inputs_;
    QLabel *showing_ = nullptr;
    QPushButton *loadMore_ = nullptr;
    BusySpinner *loadMoreSpinner_ = nullptr;
    QPushButton *export_ = nullptr;
    QPushButton *cancelExport_ = nullptr;
    QProgressBar *exportProgress_ = nullptr;
    BusySpinner *exportSpinner_ = nullptr;
    PermissionGuard *exportGuard_ = nullptr;
    // The export button's idle icon in the ink it was drawn in: drawn again only for another ink.
    QColor exportInk_;
    QIcon exportIcon_;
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

// Pieces the report tabs share: the folding filter panel, the pages of the content stack and the
// look they are drawn in.

// The light scheme the report tabs are drawn in.
const AppColorScheme &reportTabColors();
// The app's fonts may be set in pixels; either way the size is scaled.
QFont reportScaledFont(QFont font, double factor);
QLabel *reportGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent);

// A folding filter panel "<prefix>FilterPanel" with its header button "<prefix>FilterHeader":
// the filter icon, the bold "Filters" title (stretched by `titleStretch`), what `extras` adds to
// the header row, and the chevron. The tab adds its body to `column`.
struct ReportFilterPanel {
    QFrame *panel = nullptr;
    QVBoxLayout *column = nullptr;
    QPushButton *header = nullptr;
    QLabel *chevron = nullptr;
};
ReportFilterPanel makeReportFilterPanel(QWidget *parent, const QString &prefix, int titleStretch,
                                        const std::function<void(QHBoxLayout *row, QWidget *header)> &extras = {});

// The body's height animation; when it ends the body stays shown only if `expanded` says so.
QVariantAnimation *makeReportFoldAnimation(QWidget *owner, QWidget *body, int durationMs, std::function<bool()> expanded);
// Turns the chevron and runs the body toward open or closed.
void foldReportBody(bool expanded, QLabel *chevron, QWidget *body, QVariantAnimation *animation);

// The filter panel's "Clear" and "Apply" buttons.
QPushButton *makeReportClearButton(QWidget *parent);
QPushButton *makeReportApplyButton(QWidget *parent);
// The bolder "Clear" and "Apply" of a filter bar that does not fold, named `objectName`.
QPushButton *makeReportBarClearButton(QWidget *parent, const QString &objectName);
QPushButton *makeReportBarApplyButton(QWidget *parent, const QString &objectName);

// The content stack's pages: a spinner; the error icon, message and retry; the empty state's icon,
// title "`titleName`" and hint.
QWidget *makeReportLoadingPage(QWidget *parent);
struct ReportErrorPage {
    QWidget *page = nullptr;
    QLabel *message = nullptr;
    QPushButton *retry = nullptr;
};
ReportErrorPage makeReportErrorPage(QWidget *parent);
QWidget *makeReportEmptyPage(QWidget *parent, QChar glyph, const QString &titleName, const QString &titleKey,
                             const QString &hintKey, bool wrapHint);
// A page with `child` in its middle.
QWidget *reportCentredPage(QWidget *child, QWidget *parent);
// The page a list tab shows: the spinner while loading, the error or empty page while there are
// no rows to keep showing, else the list.
QWidget *reportContentPage(ReportStatus status, bool hasRows, QWidget *loading, QWidget *error, QWidget *empty,
                           QWidget *list);
// Whether the summary strip and the footer frame the list: once loaded, and through paging and exports.
bool reportListFramed(ReportStatus status);

// A small muted line "`objectName`" that says in words what a summary counts (`key`, kept in the
// interface language).
QLabel *makeReportBasisNote(QWidget *parent, const QString &objectName, const QString &key);

// The summary strip "`objectName`" above a list, its chips laid out in `row`.
struct ReportSummaryStrip {
    QFrame *strip = nullptr;
    QHBoxLayout *row = nullptr;
};
ReportSummaryStrip makeReportSummaryStrip(QWidget *parent, const QString &objectName, int spacing);

// The plain look of a report table: read only, nothing selected or focused, no grid or row
// numbers, scrolled by pixels.
void styleReportTable(QTableView *table, bool wordWrap);

} // namespace reports
