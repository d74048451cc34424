/*
 * Turns the typed phone and name into a search on the CustomerCubit and draws the states that
 * cubit publishes. search() only starts the request; its outcome comes back through the listener,
 * which has render() rebuild the result area from scratch. Picking a row runs link(), which hands
 * the customer to both cubits and then closes the sheet. The constructor also renders once by
 * itself, so results still held by the cubit appear when the dialog is opened again.
 */
#include "feature/pos/presentation/selling/customer_lookup_dialog.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/customer_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

// The label is both placeholder and tooltip: the placeholder disappears as soon as text is typed,
// and the tooltip still names the field then.
QLineEdit *lookupField(const QString &icon, const QString &label, const char *name, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(icon + QLatin1Char(' ') + label);
    field->setToolTip(label);
    field->setMinimumHeight(40);
    return field;
}

// One customer: the letter, the name, what is known of them, and the link button.
QWidget *resultTile(const PosCustomerEntity &customer, std::function<void()> onLink, QWidget *parent) {
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("customerResult"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 6, 4, 6);
    auto *avatar = new QLabel(CustomerLookupDialog::initialOf(customer.name), tile);
    avatar->setObjectName(QStringLiteral("customerInitial"));
    // The radius of 18 in the style is half of this side, which makes the square a circle; change
    // both together.
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("QLabel{background:#D6E3FF;color:#001B3E;border-radius:18px;font-weight:bold;}"));
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new QLabel(customer.name, tile);
    name->setObjectName(QStringLiteral("customerName"));
    texts->addWidget(name);
    auto *subtitle = new QLabel(CustomerLookupDialog::subtitleOf(customer), tile);
    subtitle->setObjectName(QStringLiteral("customerSubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *link = new QPushButton(i18n(QStringLiteral("pos.customer_lookup.link")), tile);
    link->setObjectName(QStringLiteral("customerLink"));
    link->setFlat(true);
    QObject::connect(link, &QPushButton::clicked, tile, std::move(onLink));
    row->addWidget(link);
    return tile;
}

} // namespace

QString CustomerLookupDialog::initialOf(const QString &name) {
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

// The points are added in all cases, also for 0, while phone and tier are left out when unset or
// empty. A customer with a phone and no tier gets two parts with one separator between them.
QString CustomerLookupDialog::subtitleOf(const PosCustomerEntity &customer) {
    QStringList parts;
    if (customer.phone && !customer.phone->isEmpty()) parts << *customer.phone;
    if (customer.tier && !customer.tier->isEmpty()) parts << *customer.tier;
    parts << i18n(QStringLiteral("pos.customer.points"), {{QStringLiteral("count"), customer.loyaltyPoints}});
    return parts.join(QStringLiteral(" · "));
}

CustomerLookupDialog::CustomerLookupDialog(std::shared_ptr<CustomerCubit> customers, std::shared_ptr<CartCubit> cart,
                                           QWidget *parent)
    : QWidget(parent), customers_(std::move(customers)), cart_(std::move(cart)) {
    setObjectName(QStringLiteral("CustomerLookupDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(i18n(QStringLiteral("pos.customer_lookup.title")), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto *close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("customerLookupClose"));
    close->setFlat(true);
    close->setFixedSize(32, 32);
    // The close button forgets the search; a tap outside keeps it for the next opening.
    connect(close, &QPushButton::clicked, this, [this] {
        customers_->clearResults();
        // Without a surrounding sheet the click just clears the results.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    header->addWidget(close);
    column->addLayout(header);

    phone_ = lookupField(QStringLiteral("☎"), i18n(QStringLiteral("pos.customer_lookup.phone")), "customerPhone", this);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    name_ = lookupField(QStringLiteral("👤"), i18n(QStringLiteral("pos.customer_lookup.name")), "customerNameField", this);
    column->addWidget(phone_);
    column->addWidget(name_);
    search_ = new QPushButton(QStringLiteral("🔍 ") + i18n(QStringLiteral("pos.customer_lookup.search")), this);
    search_->setObjectName(QStringLiteral("customerSearch"));
    search_->setProperty("variant", QStringLiteral("filled"));
    search_->setMinimumHeight(40);
    column->addWidget(search_);
    connect(search_, &QPushButton::clicked, this, [this] { search(); });
    connect(phone_, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { search(); });

    results_ = new QWidget(this);
    results_->setObjectName(QStringLiteral("customerResults"));
    resultsLayout_ = new QVBoxLayout(results_);
    resultsLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(results_);

    customers_->listen(this, [this](const CustomerState &, const CustomerState &now) { render(now); });
    render(customers_->state());
}

// Trims first, so a field of blanks counts as empty and no request starts when both are. The name
// goes first in the call although the phone field comes first on screen; both are QString, so a
// swap would still compile.
void CustomerLookupDialog::search() {
    const QString phone = phone_->text().trimmed();
    const QString name = name_->text().trimmed();
    if (phone.isEmpty() && name.isEmpty()) return;
    detached(customers_->lookupCustomer(name, phone), "[CustomerLookupDialog]");
}

// Called from a row's button with the customer held by that row's click handler. Publishing the
// linked state makes render() discard the rows, yet the customer is needed again for the cart,
// which is one reason the rows must not be deleted at once there. The true passed to the sheet
// sets this close apart from the one by the ✕ button, which passes nothing.
void CustomerLookupDialog::link(const PosCustomerEntity &customer) {
    customers_->linkCustomer(customer);
    detached(cart_->linkCustomer(customer), "[CustomerLookupDialog]");
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

void CustomerLookupDialog::render(const CustomerState &state) {
    // takeAt() hands over the layout item but leaves its widget a child of results_, so both need
    // removing. The widget is hidden now, to keep it from showing beside the new content, and
    // deleted later from the event loop, because the rebuild may come from a click on a button
    // inside it.
    while (QLayoutItem *item = resultsLayout_->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    switch (state.status) {
    case CustomerStatus::searching:
        resultsLayout_->addWidget(new LoadingWidget(std::nullopt, 32, results_));
        break;
    case CustomerStatus::error: {
        auto *error = new QLabel(state.errorMessage.value_or(i18n(QStringLiteral("pos.customer_lookup.error"))), results_);
        error->setObjectName(QStringLiteral("customerLookupError"));
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("QLabel{color:#BA1A1A;}"));
        resultsLayout_->addWidget(error);
        break;
    }
    case CustomerStatus::found: {
        // A search that succeeded without a match gets its own text, unlike the initial state,
        // which leaves the area blank.
        if (state.results.isEmpty()) {
            auto *empty = new QLabel(i18n(QStringLiteral("pos.customer_lookup.empty")), results_);
            empty->setObjectName(QStringLiteral("customerLookupEmpty"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setStyleSheet(QStringLiteral("QLabel{color:palette(mid);}"));
            resultsLayout_->addWidget(empty);
            break;
        }
        // Made without a parent because setWidget() below gives it to the scroll area, which then
        // owns it together with the rows.
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < state.results.size(); ++i) {
            if (i > 0) {
                auto *divider = new QFrame(list);
                divider->setFrameShape(QFrame::HLine);
                divider->setFixedHeight(1);
                rows->addWidget(divider);
            }
            // The click handler keeps its own copy: it runs long after this call, when the state
            // passed in may have been replaced.
            const PosCustomerEntity customer = state.results.at(i);
            rows->addWidget(resultTile(customer, [this, customer] { link(customer); }, list));
        }
        auto *scroll = new QScrollArea(results_);
        scroll->setObjectName(QStringLiteral("customerResultList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        // The area grows with its rows up to 250 pixels and scrolls beyond that: a list 120 high
        // gives 122, one 600 high gives 250.
        scroll->setFixedHeight(std::min(250, list->sizeHint().height() + 2));
        resultsLayout_->addWidget(scroll);
        break;
    }
    // The linked state may still carry the results of the last search, but they are not drawn.
    case CustomerStatus::initial:
    case CustomerStatus::linked:
        break;
    }
}

QCoro::Task<> CustomerLookupDialog::show(QWidget *context, std::shared_ptr<CustomerCubit> customers,
                                         std::shared_ptr<CartCubit> cart) {
    // With no context the task completes at once and no dialog is built. The context is used only
    // to open the sheet, not after the wait begins.
    if (!context) co_return;
    auto *content = new CustomerLookupDialog(std::move(customers), std::move(cart));
    // The QPointer becomes null if the sheet is destroyed, so result() is asked only of a sheet
    // that exists. The value it ends with is ignored: callers learn of a link through the cubits.
    QPointer<ModalSheet> sheet = ModalSheet::show(
        context, content, {.kind = ModalSheet::Kind::dialog, .dismissible = true, .maxWidth = 400, .cornerRadius = 12});
    if (!sheet) co_return;
    auto closing = sheet->result();
    co_await std::move(closing);
}

} // namespace pos

#include "moc_customer_lookup_dialog.cpp"
