#include "feature/pos/pos_screen_placeholders.h"

#include "core/di/service_locator.h"
#include "core/services/auth_service.h"
#include "core/widgets/modal_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace pos {

namespace {

bool isUsableFor(const PosShiftEntity &shift, const QString &cashierId) {
    return shift.status == PosShiftStatus::open && shift.cashierId == cashierId && !shift.id.trimmed().isEmpty() &&
           !shift.terminalId.trimmed().isEmpty();
}

} // namespace

QCoro::Task<std::optional<PosShiftEntity>> ShiftSetupSheet::show(QWidget *context, QString cashierId) {
    if (sl.isRegistered<AuthService>()) {
        const auto &shift = sl.get<AuthService>()->posShift();
        if (shift && isUsableFor(*shift, cashierId)) co_return *shift;
    }
    if (!context) co_return std::nullopt;

    auto *content = new QWidget;
    content->setObjectName(QString::fromLatin1(kContentName));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Shift set-up"), content);
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    layout->addWidget(title);
    auto *note = new QLabel(QStringLiteral("Opening a shift comes with the selling screen."), content);
    note->setWordWrap(true);
    note->setProperty("textRole", QStringLiteral("bodyMedium"));
    layout->addWidget(note);
    auto *close = new QPushButton(i18n(QStringLiteral("common.close")), content);
    close->setObjectName(QStringLiteral("shiftSetupClose"));
    layout->addWidget(close, 0, Qt::AlignRight);

    ModalSheet::Options options;
    options.showDragHandle = true;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, options);
    QObject::connect(close, &QPushButton::clicked, content, [sheet] {
        if (sheet) sheet->closeWith();
    });

    if (!sheet) co_return std::nullopt;
    auto closing = sheet->result();
    co_await std::move(closing);
    co_return std::nullopt;
}

} // namespace pos
