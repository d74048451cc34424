#include "feature/reports/presentation/report_controls.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/retranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace reports {

namespace report_controls_detail {

constexpr int kSpinnerSize = 16;
constexpr QChar kDownloadGlyph{0xE2C4};  // file_download

const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppTheme::light().colors();
    return scheme;
}

QIcon spinnerFrame(double angle, const QColor &color) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(kSpinnerSize, kSpinnerSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSpinnerArc(painter, QRectF(1.5, 1.5, kSpinnerSize - 3.0, kSpinnerSize - 3.0), color, 2.0, angle);
    painter.end();
    return QIcon(pixmap);
}

// The small progress indicator of a button is its icon, turned while the button is busy, so
// the button keeps its place and size.
QVariantAnimation *spinnerFor(QPushButton *button, QColor color, const char *name) {
    auto *turn = new QVariantAnimation(button);
    turn->setObjectName(QLatin1String(name));
    turn->setProperty("color", color);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(900);
    turn->setLoopCount(-1);
    QObject::connect(turn, &QVariantAnimation::valueChanged, button,
                     [button, color](const QVariant &angle) { button->setIcon(spinnerFrame(angle.toDouble(), color)); });
    return turn;
}

void setBusy(QPushButton *button, QVariantAnimation *turn, bool busy, const QIcon &idleIcon) {
    button->setProperty("busy", busy);
    if (busy) {
        if (turn->state() != QAbstractAnimation::Running) {
            button->setIcon(spinnerFrame(0.0, turn->property("color").value<QColor>()));
            turn->start();
        }
        return;
    }
    turn->stop();
    button->setIcon(idleIcon);
}

} // namespace report_controls_detail

ReportBottomBar::ReportBottomBar(QWidget *parent) : QFrame(parent) {
    namespace detail = report_controls_detail;
    setObjectName(QStringLiteral("reportBottomBar"));
    const auto &c = detail::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(c.outlineVariant.name()));
    column->addWidget(line);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    column->addLayout(row);

    showing_ = new QLabel(this);
    showing_->setObjectName(QStringLiteral("reportShowing"));
    showing_->setTextFormat(Qt::PlainText);
    showing_->setProperty("textRole", QStringLiteral("bodyMedium"));
    showing_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    row->addWidget(showing_, 1);

    loadMore_ = new QPushButton(this);
    loadMore_->setObjectName(QStringLiteral("reportLoadMore"));
    loadMore_->setProperty("variant", QStringLiteral("outlined"));
    loadMore_->setIconSize(QSize(detail::kSpinnerSize, detail::kSpinnerSize));
    detail::spinnerFor(loadMore_, c.primary, "reportLoadMoreTurn");
    row->addWidget(loadMore_);

    export_ = new QPushButton(this);
    export_->setObjectName(QStringLiteral("reportExport"));
    export_->setProperty("variant", QStringLiteral("filled"));
    export_->setIconSize(QSize(detail::kSpinnerSize, detail::kSpinnerSize));
    detail::spinnerFor(export_, c.onPrimaryContainer, "reportExportTurn");
    exportGuard_ = new PermissionGuard(export_, QStringLiteral("analytics"), QStringLiteral("export"),
                                       PermissionGuardMode::hide, this);
    exportGuard_->setObjectName(QStringLiteral("reportExportGuard"));
    row->addWidget(exportGuard_);

    // Buttons are disabled while their action must not run, so a click here is always wanted.
    connect(loadMore_, &QPushButton::clicked, this, [this] {
        if (inputs_.hasMore && !inputs_.isLoadingMore) Q_EMIT loadMoreRequested();
    });
    connect(export_, &QPushButton::clicked, this, [this] {
        if (!inputs_.exportDisabled) Q_EMIT exportRequested();
    });
    onLanguageChange(this, [this] { render(); });
    render();
}

void ReportBottomBar::setInputs(const ReportBottomBarInputs &inputs) {
    if (inputs == inputs_) return;
    inputs_ = inputs;
    render();
}

void ReportBottomBar::render() {
    namespace detail = report_controls_detail;
    showing_->setText(i18n(QStringLiteral("reports.common.showing"),
                           {{QStringLiteral("shown"), QString::number(inputs_.shownCount)},
                            {QStringLiteral("total"), QString::number(inputs_.totalCount)}}));

    // The button keeps the width of its text while the indicator stands in for it.
    const QString loadMoreText = i18n(QStringLiteral("reports.common.load_more"));
    loadMore_->setText(loadMoreText);
    const QIcon turning = loadMore_->icon();
    loadMore_->setIcon(QIcon());
    loadMore_->setMinimumWidth(0);
    loadMore_->setMinimumWidth(loadMore_->sizeHint().width());
    loadMore_->setIcon(turning);
    if (inputs_.isLoadingMore) loadMore_->setText(QString());
    detail::setBusy(loadMore_, loadMore_->findChild<QVariantAnimation *>(QStringLiteral("reportLoadMoreTurn")),
                    inputs_.isLoadingMore, QIcon());
    loadMore_->setEnabled(!inputs_.isLoadingMore);
    loadMore_->setVisible(inputs_.hasMore);

    export_->setText(i18n(QStringLiteral("reports.common.export")));
    const QColor exportInk = inputs_.exportDisabled ? detail::colors().onSurfaceVariant : detail::colors().onPrimaryContainer;
    detail::setBusy(export_, export_->findChild<QVariantAnimation *>(QStringLiteral("reportExportTurn")),
                    inputs_.isExporting, materialGlyphIcon(detail::kDownloadGlyph, exportInk, detail::kSpinnerSize));
    export_->setEnabled(!inputs_.exportDisabled);
}

ReportSummaryChip::ReportSummaryChip(QString label, QString value, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportSummaryChip"));
    const auto &c = report_controls_detail::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    label_ = new QLabel(std::move(label), this);
    label_->setObjectName(QStringLiteral("reportSummaryChipLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->setProperty("textRole", QStringLiteral("labelSmall"));
    label_->setStyleSheet(QStringLiteral("color: %1; font-weight: 400;").arg(c.onSurfaceVariant.name()));
    label_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    value_ = new QLabel(std::move(value), this);
    value_->setObjectName(QStringLiteral("reportSummaryChipValue"));
    value_->setTextFormat(Qt::PlainText);
    value_->setProperty("textRole", QStringLiteral("titleSmall"));
    value_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(c.onSurface.name()));
    value_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(label_, 0, Qt::AlignLeading);
    column->addWidget(value_, 0, Qt::AlignLeading);
}

void ReportSummaryChip::setLabel(const QString &label) { label_->setText(label); }

void ReportSummaryChip::setValue(const QString &value) { value_->setText(value); }

} // namespace reports

#include "moc_report_controls.cpp"
