#include "feature/pos/pos_screen_placeholders.h"

#include "core/widgets/modal_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace pos {

QCoro::Task<> showPlaceholderDialog(QWidget *context, QString name) {
    if (!context) co_return;
    auto *content = new QWidget;
    content->setObjectName(name);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    auto *label = new QLabel(QStringLiteral("%1 — %2").arg(name, i18n(QStringLiteral("placeholder.comesLater"))), content);
    label->setWordWrap(true);
    column->addWidget(label);
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog});
    if (!sheet) co_return;
    auto closing = sheet->result();
    co_await std::move(closing);
}

} // namespace pos
