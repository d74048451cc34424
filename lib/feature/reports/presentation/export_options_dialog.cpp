/*
 * Lets the user pick an export format, asks where to save, runs the caller's export and closes the
 * sheet with the chosen path. A press on the export button goes through performExport() to the
 * coroutine runExport(), which waits twice: for the path, then for the export itself. The selected
 * format, the exporting and building flags and the error fields hold the dialog's state, and
 * render() carries them over to the widgets, so a change to them shows only after render(). Since
 * the dialog can be closed or destroyed during a wait, runExport() checks for that after each one
 * before touching it.
 */
#include "feature/reports/presentation/export_options_dialog.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/data/services/report_export_location_service.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <exception>
#include <optional>

namespace reports {

namespace {
namespace export_dialog_detail {

namespace glyph {
inline constexpr QChar grid{0xE3EC};         // grid_on
inline constexpr QChar pdfDocument{0xE415};  // picture_as_pdf
inline constexpr QChar tableChart{0xE265};   // table_chart
inline constexpr QChar checkCircle{0xE86C};
inline constexpr QChar save{0xE161};
} // namespace glyph

// The position in this list ties a format to its card: cards_[i] stands for kFormats[i]. The
// cardSpecs in the dialog's constructor must keep the same order, or a card would export another
// format than its title says.
constexpr ExportFormat kFormats[] = {ExportFormat::csv, ExportFormat::pdf, ExportFormat::xlsx};

// Blends each channel linearly, alpha included: t = 0 gives a, t = 1 gives b, and a channel going
// from 0.2 to 0.6 is 0.3 at t = 0.25.
QColor mix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QLabel *glyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    // Lets mouse events through to the widget beneath; on a format card the icon would otherwise
    // swallow clicks meant for the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The text of a thrown value, as the error line shows it.
QString textOf(const std::exception_ptr &failure) {
    return failureText(failure).value_or(QStringLiteral("Unknown error"));
}

} // namespace export_dialog_detail
} // namespace

// ---- format card ---------------------------------------------------------------------------

ExportFormatCard::ExportFormatCard(QChar glyph, QString title, QString hintKey, QWidget *parent)
    : QAbstractButton(parent) {
    const AppColorScheme c = AppColorScheme::light();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The row shares its width out evenly, whatever the length of each hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the width hint ignored, this is the one lower bound the layout has for the card's
    // width.
    setMinimumWidth(96);
    // paintEvent() does not draw this text; the visible title is the label below. It remains
    // available as the button's own text.
    setText(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(export_dialog_detail::glyphLabel(glyph, c.primary, 26, this));
    top->addStretch(1);
    check_ = export_dialog_detail::glyphLabel(export_dialog_detail::glyph::checkCircle, c.primary, 20, this);
    check_->hide();
    top->addWidget(check_, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("export_format_title"));
    titleLabel->setProperty("textRole", QStringLiteral("titleSmall"));
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(titleLabel);

    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("export_format_hint"));
    hint_->setProperty("textRole", QStringLiteral("bodySmall"));
    hint_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTranslatedText(hint_, hintKey);
    column->addWidget(hint_, 1);

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(150);
    // Each animation step stores its value, 0 for unselected and 1 for selected, and paintEvent()
    // derives the border and the tint from it.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        selection_ = value.toDouble();
        update();
    });
}

QString ExportFormatCard::hintText() const { return hint_->text(); }

void ExportFormatCard::setSelected(bool selected) {
    // render() calls this for every card on each state change; without the early return, an
    // unchanged card would restart its fade.
    if (selected == selected_) return;
    selected_ = selected;
    check_->setVisible(selected);
    fade_->stop();
    // Fading starts from the value now shown, so a change of mind halfway, say at 0.4, runs back
    // from 0.4 without a jump.
    fade_->setStartValue(selection_);
    fade_->setEndValue(selected ? 1.0 : 0.0);
    if (isVisible()) {
        fade_->start();
    } else {
        // A card that is not on screen takes its final look at once, as happens in the first
        // render() from the dialog's constructor.
        selection_ = selected ? 1.0 : 0.0;
        update();
    }
}

void ExportFormatCard::paintEvent(QPaintEvent *) {
    const AppColorScheme c = AppColorScheme::light();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = c.primary;
    tint.setAlphaF(float(0.08 * selection_));
    const double border = 1.0 + 0.6 * selection_;
    // A stroke is centred on its outline, so the box is inset by half the border to keep it inside
    // the widget: a selected card has a 1.6 wide border and an inset of 0.8.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(export_dialog_detail::mix(c.outlineVariant, c.primary, selection_), border));
    // The opaque surface goes down first because the tint is at most 8 % opaque and would let the
    // background show through by itself.
    p.setBrush(c.surface);
    p.drawRoundedRect(box, 12, 12);
    p.setBrush(tint);
    p.drawRoundedRect(box, 12, 12);
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The focus ring lies 3 further in, so its corner radius drops from 12 to 9 and stays
        // concentric with the card's.
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
    }
}

// ---- dialog --------------------------------------------------------------------------------

ModalSheet *ExportOptionsDialog::show(QWidget *context, QString baseFileName, OnExport onExport, OnCancel onCancel) {
    return ModalSheet::show(context, new ExportOptionsDialog(std::move(baseFileName), std::move(onExport), std::move(onCancel)),
                            {.kind = ModalSheet::Kind::dialog, .dismissible = false, .maxWidth = 600, .cornerRadius = 20});
}

ExportOptionsDialog::ExportOptionsDialog(QString baseFileName, OnExport onExport, OnCancel onCancel, QWidget *parent)
    : QWidget(parent), baseFileName_(std::move(baseFileName)), onExport_(std::move(onExport)), onCancel_(std::move(onCancel)) {
    namespace detail = export_dialog_detail;
    namespace glyph = export_dialog_detail::glyph;
    setObjectName(QStringLiteral("ExportOptionsDialog"));
    const AppColorScheme c = AppColorScheme::light();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget(this);
    outer->addWidget(body_);
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);

    auto *title = new QLabel(body_);
    title->setObjectName(QStringLiteral("export_title"));
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    setTranslatedText(title, QStringLiteral("reports.export.dialog_title"));
    column->addWidget(title);

    auto *select = new QLabel(body_);
    select->setObjectName(QStringLiteral("export_select_format"));
    select->setProperty("textRole", QStringLiteral("bodyMedium"));
    setTranslatedText(select, QStringLiteral("reports.export.select_format"));
    column->addWidget(select);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    const struct {
        QChar glyph;
        const char *title;
        const char *hintKey;
    } cardSpecs[] = {
        {glyph::grid, "CSV", "reports.export.format_csv_hint"},
        {glyph::pdfDocument, "PDF", "reports.export.format_pdf_hint"},
        {glyph::tableChart, "XLSX", "reports.export.format_xlsx_hint"},
    };
    for (int i = 0; i < 3; ++i) {
        auto *card = new ExportFormatCard(cardSpecs[i].glyph, QString::fromLatin1(cardSpecs[i].title),
                                          QString::fromLatin1(cardSpecs[i].hintKey), body_);
        card->setObjectName(QStringLiteral("export_format_") + nameOf(detail::kFormats[i]));
        const ExportFormat format = detail::kFormats[i];
        // The format is captured by value because the click comes long after this loop iteration
        // has ended.
        connect(card, &QAbstractButton::clicked, this, [this, format] { selectFormat(format); });
        cards->addWidget(card, 1);
        cards_.append(card);
    }
    column->addLayout(cards);

    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(8);
    hintRow->addWidget(detail::glyphLabel(glyph::save, c.onSurfaceVariant, 18, body_), 0, Qt::AlignTop);
    auto *saveHint = new QLabel(body_);
    saveHint->setObjectName(QStringLiteral("export_save_hint"));
    saveHint->setProperty("textRole", QStringLiteral("bodySmall"));
    saveHint->setWordWrap(true);
    setTranslatedText(saveHint, usesSaveDialog() ? QStringLiteral("reports.export.desktop_save_hint")
                                                 : QStringLiteral("reports.export.save_hint"));
    hintRow->addWidget(saveHint, 1);
    column->addLayout(hintRow);

    errorLine_ = new QLabel(body_);
    errorLine_->setObjectName(QStringLiteral("export_error"));
    errorLine_->setProperty("textRole", QStringLiteral("bodyMedium"));
    errorLine_->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
    errorLine_->setWordWrap(true);
    errorLine_->hide();
    column->addWidget(errorLine_);

    progress_ = new QWidget(body_);
    progress_->setObjectName(QStringLiteral("export_progress"));
    auto *progressColumn = new QVBoxLayout(progress_);
    progressColumn->setContentsMargins(0, 4, 0, 4);
    progressColumn->setSpacing(6);
    progressColumn->addWidget(new BusySpinner(28, c.primary, progress_), 0, Qt::AlignHCenter);
    auto *exporting = new QLabel(progress_);
    exporting->setProperty("textRole", QStringLiteral("bodySmall"));
    exporting->setAlignment(Qt::AlignHCenter);
    setTranslatedText(exporting, QStringLiteral("reports.export.exporting"));
    progressColumn->addWidget(exporting);
    progress_->hide();
    column->addWidget(progress_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(body_);
    cancel_->setObjectName(QStringLiteral("export_cancel"));
    cancel_->setProperty("variant", "text");
    setTranslatedText(cancel_, QStringLiteral("common.cancel"));
    // Three cases: an export that can be cancelled is cancelled, one that cannot makes the press
    // do nothing, and with no export running the sheet closes without a path.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (cancellable()) return cancelBuild();
        if (exporting_) return;
        if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    buttons->addWidget(cancel_);
    export_ = new QPushButton(body_);
    export_->setObjectName(QStringLiteral("export_start"));
    export_->setProperty("variant", "filled");
    setTranslatedText(export_, QStringLiteral("reports.common.export"));
    connect(export_, &QPushButton::clicked, this, [this] { performExport(); });
    buttons->addWidget(export_);
    column->addLayout(buttons);

    // The error line is composed in render() from a translated pattern and the stored error, so it
    // has to be built again when the language changes.
    onLanguageChange(this, [this] { render(); });
    render();
}

QSize ExportOptionsDialog::sizeHint() const {
    const QSize content = body_->sizeHint();
    // The height follows the content, while the width never asks for less than 360: content 300
    // wide still gives 360.
    return {std::max(content.width(), 360), content.height()};
}

// The label keeps its old text while hidden, so the text alone does not tell whether an error is
// showing. isHidden() looks at the label's own flag and works even when the dialog is not on
// screen.
QString ExportOptionsDialog::errorText() const { return errorLine_->isHidden() ? QString() : errorLine_->text(); }

ExportFormatCard *ExportOptionsDialog::formatCard(ExportFormat format) const {
    for (int i = 0; i < cards_.size(); ++i)
        if (export_dialog_detail::kFormats[i] == format) return cards_[i];
    return nullptr;
}

void ExportOptionsDialog::selectFormat(ExportFormat format) {
    // The format is fixed while an export runs, since runExport() has already taken its copy.
    if (exporting_) return;
    selected_ = format;
    render();
}

// False when the dialog has no sheet as well as when the sheet is on its way out; in both cases
// results must no longer be shown.
bool ExportOptionsDialog::isShown() const {
    const ModalSheet *sheet = ModalSheet::of(this);
    return sheet && !sheet->isClosing();
}

void ExportOptionsDialog::render() {
    for (int i = 0; i < cards_.size(); ++i) {
        cards_[i]->setSelected(export_dialog_detail::kFormats[i] == selected_);
        cards_[i]->setEnabled(!exporting_);
    }
    cancel_->setEnabled(!exporting_ || cancellable());
    export_->setEnabled(!exporting_);
    progress_->setVisible(exporting_);
    // The busy note takes precedence over a stored error, which stays in error_ meanwhile.
    if (errorIsBusy_) {
        errorLine_->setText(i18n(QStringLiteral("reports.export.no_location_error")));
    } else if (!error_.isEmpty()) {
        errorLine_->setText(i18n(QStringLiteral("reports.export.export_failed"), {{QStringLiteral("error"), error_}}));
    }
    errorLine_->setVisible(errorIsBusy_ || !error_.isEmpty());
}

void ExportOptionsDialog::keyPressEvent(QKeyEvent *event) {
    // Escape is taken only when there is something to cancel; otherwise the base class gets the
    // event and it can travel on to the parent.
    if (event->key() == Qt::Key_Escape && cancellable()) {
        event->accept();
        cancelBuild();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExportOptionsDialog::cancelBuild() {
    // The export ends by itself once it sees the cancel; its outcome no longer concerns the dialog.
    building_ = false;
    exporting_ = false;
    // Called before the sheet closes, with the flags already cleared. The pending runExport() then
    // stops at its next isShown() check.
    if (onCancel_) onCancel_();
    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith();
}

void ExportOptionsDialog::setExporting(bool exporting) {
    exporting_ = exporting;
    if (!exporting) {
        building_ = false;
        errorIsBusy_ = false;  // that note was about the export now ended
    }
    render();
}

// Also ends the export, so the controls come back and the user can try again. An empty text would
// leave the error line hidden.
void ExportOptionsDialog::setError(QString error) {
    errorIsBusy_ = false;
    error_ = std::move(error);
    exporting_ = false;
    building_ = false;
    render();
}

void ExportOptionsDialog::performExport() {
    if (exporting_) {
        // A second press before the buttons were disabled.
        errorIsBusy_ = true;
        render();
        return;
    }
    errorIsBusy_ = false;
    error_.clear();
    // Must come before runExport(): a QCoro task starts running at once, and if it failed before
    // its first wait, setting the flag afterwards would leave the dialog locked.
    setExporting(true);
    detached(runExport(), "[ExportOptionsDialog]");
}

QCoro::Task<> ExportOptionsDialog::runExport() {
    // Turns null when the dialog is destroyed, which a plain `this` could not tell after a wait.
    QPointer<ExportOptionsDialog> self(this);
    // Copies: the dialog may be gone when the waits end.
    const ExportFormat format = selected_;
    const QString extension = nameOf(format);  // a format's name is its extension
    const QString baseName = baseFileName_;
    // This copy also has to outlive the export: the captures of a coroutine lambda live in the
    // callable, not in its task.
    const OnExport onExport = onExport_;

    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        auto resolving = ReportExportLocationService::resolveExportPath(
            baseName, extension, ReportExportLocationService::mimeTypeForExtension(extension));
        path = co_await std::move(resolving);
    } catch (...) {
        // The exception is only kept here, so that the check for a vanished dialog comes before
        // anything is shown.
        failure = std::current_exception();
    }
    // The order matters: isShown() may be called only once the pointer is known to be valid.
    if (!self || !self->isShown()) co_return;
    if (failure) {
        setError(export_dialog_detail::textOf(failure));
        co_return;
    }
    if (!path) {
        setExporting(false);  // the save dialog was cancelled: the dialog stays as it was
        co_return;
    }

    building_ = true;
    // Updates the cancel button before the focus is moved, since a disabled button cannot take it.
    render();
    // The only control left to the user: Escape reaches it from here too.
    if (cancellable()) cancel_->setFocus(Qt::OtherFocusReason);
    try {
        // Without a callback there is nothing to wait for, and the dialog closes with the chosen
        // path.
        if (onExport) {
            auto exporting = onExport(*path, format);
            co_await std::move(exporting);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // This covers a cancel during the export as well: cancelBuild() has asked the sheet to close,
    // so neither a result nor a failure is reported.
    if (!self || !self->isShown()) co_return;
    if (failure) {
        setError(export_dialog_detail::textOf(failure));
        co_return;
    }
    exporting_ = false;
    building_ = false;
    // The sheet needs no further null check, as isShown() has just found it and no wait lies in
    // between. The path becomes the sheet's result.
    ModalSheet::of(this)->closeWith(*path);
}

} // namespace reports

#include "moc_export_options_dialog.cpp"
