/*
 * Builds the widgets the report pages share: a footer for paging and export, small summary values,
 * and factories for filter panels, buttons and the loading, error and empty pages. The footer
 * keeps a snapshot of its inputs, draws itself from that snapshot alone, and answers clicks with
 * signals once the snapshot allows them. Folding takes two steps: one function wires an animation
 * to a body, and another starts it at a toggle. Page choice and list framing depend on the
 * report's status. Colours come from the light scheme.
 */
#include "feature/reports/presentation/report_controls.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/retranslate.h"

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace reports {

namespace report_controls_detail {

// Shared by the spinner frames, the download glyph and the icon size of both footer buttons, so
// swapping one icon for another does not move the text.
constexpr int kSpinnerSize = 16;
constexpr QChar kDownloadGlyph{0xE2C4};  // file_download

// Built at the first call and kept until the program ends, so references to it stay valid.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// Draws one frame at twice the resolution: the pixmap has 32 by 32 device pixels, while the
// painter works in 16 by 16 units. The arc's box is inset by 1.5 on each side, which leaves it 13
// units wide.
QIcon spinnerFrame(double angle, const QColor &color) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(kSpinnerSize, kSpinnerSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSpinnerArc(painter, QRectF(1.5, 1.5, kSpinnerSize - 3.0, kSpinnerSize - 3.0), color, 2.0, angle);
    // The painter has to let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

// The small progress indicator of a button is its icon, turned while the button is busy, so
// the button keeps its place and size.
QVariantAnimation *spinnerFor(QPushButton *button, QColor color, const char *name) {
    // The button owns the animation, and render() finds it again by its object name, so no member
    // holds it.
    auto *turn = new QVariantAnimation(button);
    turn->setObjectName(QLatin1String(name));
    // Kept on the animation so that setBusy can draw the first frame without being told the
    // colour.
    turn->setProperty("color", color);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(900);
    // Turns without end, 900 ms a round, until setBusy stops it.
    turn->setLoopCount(-1);
    QObject::connect(turn, &QVariantAnimation::valueChanged, button,
                     [button, color](const QVariant &angle) { button->setIcon(spinnerFrame(angle.toDouble(), color)); });
    return turn;
}

// Switches a button between its spinner and its idle icon. It runs on each render, so calling it
// again with the same state must do no harm.
void setBusy(QPushButton *button, QVariantAnimation *turn, bool busy, const QIcon &idleIcon) {
    button->setProperty("busy", busy);
    if (busy) {
        // A turn already under way is left alone; starting over at every progress update would
        // make the spinner jump back to 0 degrees.
        if (turn->state() != QAbstractAnimation::Running) {
            button->setIcon(spinnerFrame(0.0, turn->property("color").value<QColor>()));
            turn->start();
        }
        return;
    }
    // Stopped before the idle icon is set, so no later tick can draw a frame over it.
    turn->stop();
    button->setIcon(idleIcon);
}

} // namespace report_controls_detail

// Creates the widgets once, in their order from left to right; render() afterwards changes texts,
// icons, visibility and enabled states. Both spinner animations must exist before the first
// render(), because it looks them up by name and setBusy uses the result unchecked.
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
    // Plain text keeps markup characters in a translation from being read as formatting.
    showing_->setTextFormat(Qt::PlainText);
    showing_->setProperty("textRole", QStringLiteral("bodyMedium"));
    showing_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    // The stretch gives spare width to this text and so pushes the buttons to the far end.
    row->addWidget(showing_, 1);

    loadMore_ = new QPushButton(this);
    loadMore_->setObjectName(QStringLiteral("reportLoadMore"));
    loadMore_->setProperty("variant", QStringLiteral("outlined"));
    loadMore_->setIconSize(QSize(detail::kSpinnerSize, detail::kSpinnerSize));
    detail::spinnerFor(loadMore_, c.primary, "reportLoadMoreTurn");
    row->addWidget(loadMore_);

    exportProgress_ = new QProgressBar(this);
    exportProgress_->setObjectName(QStringLiteral("reportExportProgress"));
    exportProgress_->setTextVisible(false);
    exportProgress_->setFixedSize(120, 6);
    row->addWidget(exportProgress_);

    cancelExport_ = new QPushButton(this);
    cancelExport_->setObjectName(QStringLiteral("reportCancelExport"));
    cancelExport_->setProperty("variant", QStringLiteral("text"));
    row->addWidget(cancelExport_);

    export_ = new QPushButton(this);
    export_->setObjectName(QStringLiteral("reportExport"));
    export_->setProperty("variant", QStringLiteral("filled"));
    export_->setIconSize(QSize(detail::kSpinnerSize, detail::kSpinnerSize));
    detail::spinnerFor(export_, c.onPrimaryContainer, "reportExportTurn");
    // The row holds the guard, not the button itself. render() sets the export button's text, icon
    // and enabled state but never its visibility, which is left to the guard.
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
    connect(cancelExport_, &QPushButton::clicked, this, [this] {
        // This button is hidden rather than disabled when there is nothing to cancel, so the check
        // rests on the export state.
        if (inputs_.isExporting) Q_EMIT cancelExportRequested();
    });
    // The texts are set in render(), so a language change needs nothing more than another pass.
    onLanguageChange(this, [this] { render(); });
    // Needed for the default inputs: setInputs returns early when its argument equals them, and
    // the bar would stay without texts.
    render();
}

void ReportBottomBar::setInputs(const ReportBottomBarInputs &inputs) {
    // Equal inputs change nothing on screen, so the measuring and icon work of render() is saved.
    if (inputs == inputs_) return;
    inputs_ = inputs;
    render();
}

// Brings the whole bar in line with inputs_. It reads no earlier inputs, so it can run at any time
// after construction.
void ReportBottomBar::render() {
    namespace detail = report_controls_detail;
    // The two phases of an export exclude each other. With 100 of 250 rows read and building
    // unset, the text counts rows and the bar stands at 100 of 250. Once building is set, the text
    // returns to the shown count and the bar turns indeterminate.
    const bool reading = inputs_.isExporting && !inputs_.exportBuilding && inputs_.exportRead < inputs_.exportTotal;
    const bool building = inputs_.isExporting && inputs_.exportBuilding;
    if (reading)
        showing_->setText(i18n(QStringLiteral("reports.common.export_reading"),
                               {{QStringLiteral("read"), QString::number(inputs_.exportRead)},
                                {QStringLiteral("total"), QString::number(inputs_.exportTotal)}}));
    else
        showing_->setText(i18n(QStringLiteral("reports.common.showing"),
                               {{QStringLiteral("shown"), QString::number(inputs_.shownCount)},
                                {QStringLiteral("total"), QString::number(inputs_.totalCount)}}));

    // The button keeps the width of its text while the indicator stands in for it; a hidden one
    // is measured when it shows.
    const QString loadMoreText = i18n(QStringLiteral("reports.common.load_more"));
    // The full text goes in first even during a load, because the width is measured from it below.
    loadMore_->setText(loadMoreText);
    if (inputs_.hasMore) {
        // An icon would add to the measured width, so the current spinner frame is taken off and
        // put back afterwards; a running turn then shows no gap.
        const QIcon turning = loadMore_->icon();
        loadMore_->setIcon(QIcon());
        loadMore_->setMinimumWidth(0);
        loadMore_->setMinimumWidth(loadMore_->sizeHint().width());
        loadMore_->setIcon(turning);
    }
    // Emptied only after the measuring; the minimum width set above now holds the button open
    // around the spinner.
    if (inputs_.isLoadingMore) loadMore_->setText(QString());
    // The idle icon is empty: outside a load this button shows its text alone.
    detail::setBusy(loadMore_, loadMore_->findChild<QVariantAnimation *>(QStringLiteral("reportLoadMoreTurn")),
                    inputs_.isLoadingMore, QIcon());
    loadMore_->setEnabled(!inputs_.isLoadingMore);
    loadMore_->setVisible(inputs_.hasMore);

    cancelExport_->setText(i18n(QStringLiteral("common.cancel")));
    // The file is built in one go: its bar only shows that it is under way.
    cancelExport_->setVisible(reading || building);
    // A progress bar repaints at once when its value moves: it is hidden before and shown after.
    if (!reading && !building) exportProgress_->setVisible(false);
    // A range of 0 to 0 is Qt's indeterminate bar, wanted while building. The lower bound of 1
    // keeps a total of 0 from switching to that mode during any other state.
    exportProgress_->setRange(0, building ? 0 : std::max(inputs_.exportTotal, 1));
    // QProgressBar ignores a value outside its range, so the count is capped: 260 rows read of a
    // promised 250 show as a full bar.
    exportProgress_->setValue(building ? 0 : std::min(inputs_.exportRead, inputs_.exportTotal));
    if (reading || building) exportProgress_->setVisible(true);

    export_->setText(i18n(QStringLiteral("reports.common.export")));
    const QColor exportInk = inputs_.exportDisabled ? detail::colors().onSurfaceVariant : detail::colors().onPrimaryContainer;
    // The glyph is drawn anew only when its ink changes, that is, when the button turns enabled or
    // disabled. Progress updates reuse the stored icon.
    if (exportIcon_.isNull() || exportInk != exportInk_) {
        exportInk_ = exportInk;
        exportIcon_ = materialGlyphIcon(detail::kDownloadGlyph, exportInk, detail::kSpinnerSize);
    }
    // The text stays beside the spinner here, unlike on the load button, so no width has to be
    // held.
    detail::setBusy(export_, export_->findChild<QVariantAnimation *>(QStringLiteral("reportExportTurn")),
                    inputs_.isExporting, exportIcon_);
    export_->setEnabled(!inputs_.exportDisabled);
}

// Stacks a small label over a bold value. Both are plain text, so markup characters show as typed,
// and both align to the leading side, which is the right one in right-to-left layouts.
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

namespace report_tab_parts_detail {

constexpr QChar kFilterGlyph{0xE152};  // filter_list
constexpr QChar kExpandLess{0xE5CE};
constexpr QChar kExpandMore{0xE5CF};
constexpr QChar kErrorGlyph{0xE000};  // error

// The colour is written into the returned text, so a button keeps the colour it was styled with.
QString textButtonStyle() {
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 12px; }")
        .arg(reportTabColors().primary.name());
}

} // namespace report_tab_parts_detail

// One scheme for the tab factories, created on first use; the returned reference stays valid for
// the rest of the program.
const AppColorScheme &reportTabColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

QFont reportScaledFont(QFont font, double factor) { return scaledFont(std::move(font), factor); }

// The fixed size matches the pixmap, so a layout can neither stretch the label nor cut the glyph.
QLabel *reportGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Makes the frame and its header row and returns the parts; the column holds just the header, and
// whatever the caller adds lands below it. `prefix` starts the object names: "stock" gives
// "stockFilterPanel" and "stockFilterHeader". No click is connected here.
ReportFilterPanel makeReportFilterPanel(QWidget *parent, const QString &prefix, int titleStretch,
                                        const std::function<void(QHBoxLayout *, QWidget *)> &extras) {
    namespace d = report_tab_parts_detail;
    const auto &c = reportTabColors();
    ReportFilterPanel parts;
    parts.panel = new QFrame(parent);
    const QString panelName = prefix + QStringLiteral("FilterPanel");
    parts.panel->setObjectName(panelName);
    // Selecting by object name keeps the background and bottom border on the frame itself; a bare
    // rule would pass them on to its children.
    parts.panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                                   .arg(panelName, c.surface.name(), c.outlineVariant.name()));
    parts.column = new QVBoxLayout(parts.panel);
    parts.column->setContentsMargins(16, 8, 16, 8);
    parts.column->setSpacing(4);

    auto *header = new QPushButton(parts.panel);
    header->setObjectName(prefix + QStringLiteral("FilterHeader"));
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 4, 0, 4);
    headerRow->setSpacing(8);
    headerRow->addWidget(reportGlyphLabel(d::kFilterGlyph, c.primary, 20, header));
    auto *title = new QLabel(header);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    setTranslatedText(title, QStringLiteral("reports.common.filters"));
    headerRow->addWidget(title, titleStretch);
    // Runs between title and chevron, so added widgets sit there; an empty function is skipped.
    if (extras) extras(headerRow, header);
    parts.chevron = new QLabel(header);
    parts.chevron->setFixedSize(20, 20);
    // The panel starts with the glyph that foldReportBody uses for the open state, so a caller
    // whose body starts closed has to change it.
    parts.chevron->setPixmap(materialGlyphIcon(d::kExpandLess, c.onSurfaceVariant, 20).pixmap(20, 20));
    headerRow->addWidget(parts.chevron);
    // A QPushButton takes its size hint from its own text and icon, not from a layout inside it,
    // so the row's height must be given. The 20 pixel glyph and the margins need 28 of these 36.
    header->setMinimumHeight(36);
    parts.header = header;
    parts.column->addWidget(header);
    return parts;
}

// Wires an animation to the body's maximum height; foldReportBody sets its ends and starts it.
// `expanded` is asked when a run finishes, not when it starts, so it must report the wanted state
// by then and stay callable as long as the connection lives. `owner` owns the animation.
QVariantAnimation *makeReportFoldAnimation(QWidget *owner, QWidget *body, int durationMs, std::function<bool()> expanded) {
    auto *animation = new QVariantAnimation(owner);
    animation->setDuration(durationMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, body,
                     [body](const QVariant &height) { body->setMaximumHeight(height.toInt()); });
    QObject::connect(animation, &QVariantAnimation::finished, body, [body, expanded = std::move(expanded)] {
        const bool open = expanded();
        body->setVisible(open);
        // The height limit is lifted after opening, so the body can grow when its content does; a
        // closed body keeps its limit of 0 and is hidden.
        if (open) body->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    return animation;
}

// Starts one fold or unfold towards `expanded`. The animation has to be the one made for this same
// body, and the state behind its `expanded` function has to agree with the flag given here.
void foldReportBody(bool expanded, QLabel *chevron, QWidget *body, QVariantAnimation *animation) {
    namespace d = report_tab_parts_detail;
    const QChar glyph = expanded ? d::kExpandLess : d::kExpandMore;
    chevron->setPixmap(materialGlyphIcon(glyph, reportTabColors().onSurfaceVariant, 20).pixmap(20, 20));
    // Stopping a run midway does not emit finished, so an interrupted fold does not hide the body
    // that is now to open.
    animation->stop();
    // The size hint does not depend on the maximum height, so the full height is known even while
    // the body is folded.
    const int full = body->sizeHint().height();
    if (expanded) {
        // Limited to 0 before it is shown, or the body would flash at full height before the first
        // step.
        body->setMaximumHeight(0);
        body->setVisible(true);
        animation->setStartValue(0);
        animation->setEndValue(full);
    } else {
        // Folding starts from the present height: an unfolding stopped at 60 of 200 closes from 60
        // without a jump.
        animation->setStartValue(body->height());
        animation->setEndValue(0);
    }
    animation->start();
}

// Clear button in the compact style, with no object name and no action; the text follows the
// language through setTranslatedText.
QPushButton *makeReportClearButton(QWidget *parent) {
    auto *clear = new QPushButton(parent);
    clear->setFlat(true);
    clear->setStyleSheet(report_tab_parts_detail::textButtonStyle());
    setTranslatedText(clear, QStringLiteral("common.clear"));
    return clear;
}

QPushButton *makeReportApplyButton(QWidget *parent) {
    const auto &c = reportTabColors();
    auto *apply = new QPushButton(parent);
    // The disabled colours are spelled out because the plain QPushButton rule also covers a
    // disabled button, which would then look ready to press.
    apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                        "padding: 6px 16px; } QPushButton:disabled { background: %3; color: %4; }")
                             .arg(c.primary.name(), c.onPrimary.name(), c.surfaceContainerHigh.name(),
                                  c.onSurfaceVariant.name()));
    setTranslatedText(apply, QStringLiteral("common.apply"));
    return apply;
}

// The bar variant differs from makeReportClearButton in its padding, heavier text, hand cursor and
// the object name the caller gives.
QPushButton *makeReportBarClearButton(QWidget *parent, const QString &objectName) {
    auto *clear = new QPushButton(parent);
    clear->setObjectName(objectName);
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                        " padding: 7px 12px; font-weight: 600; }")
                             .arg(reportTabColors().primary.name()));
    setTranslatedText(clear, QStringLiteral("common.clear"));
    return clear;
}

// Counterpart of makeReportBarClearButton, with the same vertical padding of 7 so the two line up
// side by side.
QPushButton *makeReportBarApplyButton(QWidget *parent, const QString &objectName) {
    const auto &c = reportTabColors();
    auto *apply = new QPushButton(parent);
    apply->setObjectName(objectName);
    apply->setCursor(Qt::PointingHandCursor);
    apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                        " padding: 7px 18px; font-weight: 600; }"
                                        " QPushButton:disabled { background: %3; color: %4; }")
                             .arg(c.primary.name(), c.onPrimary.name(), c.surfaceContainerHighest.name(),
                                  c.onSurfaceVariant.name()));
    setTranslatedText(apply, QStringLiteral("common.apply"));
    return apply;
}

QLabel *makeReportBasisNote(QWidget *parent, const QString &objectName, const QString &key) {
    auto *note = new QLabel(parent);
    note->setObjectName(objectName);
    note->setTextFormat(Qt::PlainText);
    // Wrapping lets a long translation grow downwards instead of widening the page.
    note->setWordWrap(true);
    note->setProperty("textRole", QStringLiteral("bodySmall"));
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(reportTabColors().onSurfaceVariant.name()));
    setTranslatedText(note, key);
    return note;
}

// Equal stretches above and below hold the spinner in the middle at any page height.
QWidget *makeReportLoadingPage(QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new BusySpinner(36, reportTabColors().primary, page), 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

// The message starts empty and the retry button does nothing yet: the caller fills the one and
// connects the other through the returned parts.
ReportErrorPage makeReportErrorPage(QWidget *parent) {
    ReportErrorPage parts;
    parts.page = new QWidget(parent);
    auto *column = new QVBoxLayout(parts.page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(reportGlyphLabel(report_tab_parts_detail::kErrorGlyph, reportTabColors().error, 48, parts.page), 0,
                      Qt::AlignCenter);
    parts.message = new QLabel(parts.page);
    parts.message->setWordWrap(true);
    parts.message->setAlignment(Qt::AlignCenter);
    column->addWidget(parts.message);
    parts.retry = new QPushButton(parts.page);
    parts.retry->setFlat(true);
    parts.retry->setStyleSheet(report_tab_parts_detail::textButtonStyle());
    setTranslatedText(parts.retry, QStringLiteral("common.retry"));
    column->addWidget(parts.retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    return parts;
}

// Shows a large grey glyph with a title and a hint below it, centred. Title and hint are passed as
// translation keys, not as finished text, so they can follow the language.
QWidget *makeReportEmptyPage(QWidget *parent, QChar glyph, const QString &titleName, const QString &titleKey,
                             const QString &hintKey, bool wrapHint) {
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(reportGlyphLabel(glyph, QColor(0x9E, 0x9E, 0x9E), 72, page), 0, Qt::AlignCenter);
    auto *title = new QLabel(page);
    title->setObjectName(titleName);
    QFont titleFont = reportScaledFont(title->font(), 1.2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #757575;"));
    title->setAlignment(Qt::AlignCenter);
    setTranslatedText(title, titleKey);
    auto *hint = new QLabel(page);
    hint->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    hint->setAlignment(Qt::AlignCenter);
    // Without wrapping, the label asks for the width of its whole text, so a long hint can set the
    // page's minimum width.
    if (wrapHint) hint->setWordWrap(true);
    setTranslatedText(hint, hintKey);
    column->addWidget(title);
    column->addWidget(hint);
    column->addStretch(1);
    return page;
}

// Wraps a widget in a page that centres it. The page becomes its parent, and so its owner,
// whatever parent it had before.
QWidget *reportCentredPage(QWidget *child, QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    child->setParent(page);
    return page;
}

// Picks which of the four given pages to show; it creates and changes none. Loading wins even over
// held rows. An error replaces the list only when no rows are held: if the next page fails with 20
// rows loaded, those 20 stay in view. Statuses not named here fall through to the list.
QWidget *reportContentPage(ReportStatus status, bool hasRows, QWidget *loading, QWidget *error, QWidget *empty,
                           QWidget *list) {
    if (status == ReportStatus::loading) return loading;
    if (status == ReportStatus::error && !hasRows) return error;
    if (status == ReportStatus::loaded && !hasRows) return empty;
    return list;
}

// Goes by the status alone. After a failed next page the status is error, so this returns false
// although reportContentPage still picks the list.
bool reportListFramed(ReportStatus status) {
    return status == ReportStatus::loaded || status == ReportStatus::loadingMore || status == ReportStatus::exporting ||
           status == ReportStatus::exported;
}

// Returns the strip with an empty row for the caller to fill; the name also serves as the style
// selector, so the background stays on the strip.
ReportSummaryStrip makeReportSummaryStrip(QWidget *parent, const QString &objectName, int spacing) {
    ReportSummaryStrip parts;
    parts.strip = new QFrame(parent);
    parts.strip->setObjectName(objectName);
    parts.strip->setStyleSheet(
        QStringLiteral("#%1 { background: %2; }").arg(objectName, reportTabColors().surfaceContainerLow.name()));
    parts.row = new QHBoxLayout(parts.strip);
    parts.row->setContentsMargins(16, 10, 16, 10);
    parts.row->setSpacing(spacing);
    return parts;
}

// Makes the table a pure display: no editing, no selection and no keyboard focus. Word wrap is the
// caller's choice. The heading alignment set at the end is a default, which a model can override
// for single columns through its alignment role.
void styleReportTable(QTableView *table, bool wordWrap) {
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setWordWrap(wordWrap);
    table->setShowGrid(false);
    table->verticalHeader()->setVisible(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Scrolling by pixel moves tall rows smoothly; by item, the view would jump a whole row at a
    // time.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->horizontalHeader()->setHighlightSections(false);
    // Headings sit over their values: text columns on the left, numeric ones on the right.
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace reports

#include "moc_report_controls.cpp"
