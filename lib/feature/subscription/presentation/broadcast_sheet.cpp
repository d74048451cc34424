/*
 * Lets an administrator pick an audience, write a title and a message, and send them through the
 * dashboard's cubit. The chips write the choice to `audience_`, and send() reads it together with
 * the trimmed fields. The request runs in a detached coroutine that may outlive the sheet, so it
 * checks that the sheet still exists before touching it. `sending_` links the two halves: it is
 * set before the request, cleared after it, and decides how the button looks. Success closes the
 * sheet with the count, while failure leaves the text in place for another try.
 */
#include "feature/subscription/presentation/broadcast_sheet.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/modal_sheet.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_cubit.h"
#include "feature/subscription/presentation/plan_widgets.h"
#include "shared/snack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace subscription {

namespace broadcast_sheet_detail {

// Adds the common prefix, so `title` looks up `subscription_admin.broadcast.title`.
QString t(const char *key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("subscription_admin.broadcast.") + QLatin1String(key), args);
}

} // namespace broadcast_sheet_detail

BroadcastSheet::BroadcastSheet(std::shared_ptr<AdminSubscriptionDashboardCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    namespace d = broadcast_sheet_detail;
    setObjectName(QStringLiteral("BroadcastSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    auto *heading = new QLabel(d::t("title"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    layout->addWidget(heading);
    auto *chipRow = new QHBoxLayout;
    // The first of each pair is the fixed value handed to the cubit and the second is the
    // translated label. Translations can change freely, but the first values must not.
    const QList<QPair<QString, QString>> audiences{{QStringLiteral("all"), d::t("all_sellers")},
                                                   {QStringLiteral("basic"), i18n(QStringLiteral("subscription_admin.tier.basic"))},
                                                   {QStringLiteral("pro"), i18n(QStringLiteral("subscription_admin.tier.pro"))},
                                                   {QStringLiteral("premium"), i18n(QStringLiteral("subscription_admin.tier.premium"))}};
    for (const auto &audience : audiences) {
        const QString value = audience.first;
        auto *chip = choiceChip(audience.second, value == audience_, this);
        chip->setObjectName(QStringLiteral("audience_") + value);
        chip->setProperty("audience", value);
        connect(chip, &QPushButton::clicked, this, [this, value] { setAudience(value); });
        chipRow->addWidget(chip);
        chips_ << chip;
    }
    chipRow->addStretch(1);
    layout->addLayout(chipRow);
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("broadcastTitle"));
    title_->setPlaceholderText(d::t("field_title"));
    title_->setMaxLength(titleMaxLength);
    title_->setMinimumHeight(40);
    layout->addWidget(title_);
    message_ = new QPlainTextEdit(this);
    message_->setObjectName(QStringLiteral("broadcastMessage"));
    message_->setPlaceholderText(d::t("field_message"));
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 3 + 20);
    // QPlainTextEdit has no length limit of its own, so longer text is cut here. setPlainText()
    // fires this signal again, but the text then fits and the nested call does nothing. It also
    // resets the cursor, which is why it is moved back to the end.
    connect(message_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = message_->toPlainText();
        if (text.size() > messageMaxLength) {
            message_->setPlainText(text.left(messageMaxLength));
            message_->moveCursor(QTextCursor::End);
        }
    });
    layout->addWidget(message_);
    send_ = new QPushButton(this);
    send_->setObjectName(QStringLiteral("broadcastSend"));
    send_->setMinimumHeight(44);
    send_->setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; color: white; border: none; border-radius: 22px; font-weight: 700; }"));
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    layout->addWidget(send_);
    renderButton();
}

void BroadcastSheet::setAudience(const QString &audience) {
    audience_ = audience;
    // Sets every chip and not just the clicked one, so exactly the matching chip ends up checked,
    // also when the choice comes from code.
    for (auto *chip : chips_) chip->setChecked(chip->property("audience").toString() == audience_);
}

void BroadcastSheet::renderButton() {
    namespace d = broadcast_sheet_detail;
    send_->setText(sending_ ? d::t("sending") : d::t("send"));
    send_->setIcon(sending_ ? QIcon() : planIcon(QChar(0xE163), Qt::white));
}

void BroadcastSheet::send() {
    namespace d = broadcast_sheet_detail;
    // renderButton() changes only text and icon and leaves the button enabled, so this test is
    // what stops a second click from sending twice.
    if (sending_) return;
    const QString title = title_->text().trimmed();
    const QString message = message_->toPlainText().trimmed();
    // Measured after trimming, so a single letter between spaces counts as 1 and is refused.
    if (title.size() < 2 || message.size() < 2) {
        showSnack(this, d::t("too_short"));
        return;
    }
    sending_ = true;
    renderButton();
    // Captures nothing and takes everything as parameters: those are copied into the coroutine and
    // live through the wait, while captures would vanish with the lambda when send() returns.
    auto run = [](QPointer<BroadcastSheet> self, std::shared_ptr<AdminSubscriptionDashboardCubit> cubit, QString tier,
                  QString title, QString message) -> QCoro::Task<> {
        auto call = cubit->broadcast(tier, title, message);
        const auto sent = co_await std::move(call);
        if (!self) co_return;
        self->sending_ = false;
        self->renderButton();
        // With no count the sheet stays open, its button already usable again.
        if (!sent) co_return;
        // The snack belongs to the dashboard beneath: the sheet is about to go.
        QWidget *context = self->parentWidget() ? self->window() : self.data();
        showSnack(context, d::t("sent", {{QStringLiteral("count"), *sent}}));
        if (auto *sheet = ModalSheet::of(self)) sheet->closeWith(*sent);
    };
    detached(run(QPointer<BroadcastSheet>(this), cubit_, audience_, title, message), "[BroadcastSheet]");
}

} // namespace subscription

#include "moc_broadcast_sheet.cpp"
