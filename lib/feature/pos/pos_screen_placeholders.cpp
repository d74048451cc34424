#include "feature/pos/pos_screen_placeholders.h"

#include "core/di/service_locator.h"
#include "core/services/auth_service.h"
#include "core/widgets/modal_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace pos {

namespace {

// Fires once when the sheet has closed or gone, so a waiting caller never hangs.
class SheetDone final : public QObject {
    Q_OBJECT
public:
    bool done = false;
    void finish() {
        if (done) return;
        done = true;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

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

    auto done = std::make_shared<SheetDone>();
    if (!sheet) co_return std::nullopt;
    QObject::connect(sheet, &ModalSheet::closed, done.get(), [d = done.get()] { d->finish(); });
    QObject::connect(sheet, &QObject::destroyed, done.get(), [d = done.get()] { d->finish(); });
    if (!done->done) co_await qCoro(done.get(), &SheetDone::finished);
    co_return std::nullopt;
}

} // namespace pos

#include "pos_screen_placeholders.moc"
