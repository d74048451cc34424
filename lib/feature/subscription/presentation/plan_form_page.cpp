/*
 * Builds the plan form, reads it back as a PlanFormInput and saves it. The constructor fills the
 * widgets from planFormInput, and addField registers each text field and its message line under
 * one name, which is also the key planFormErrors uses. save() reads the fields, shows the errors
 * or goes on, asks first when an existing plan's price changes, then sends the body through the
 * shared cubit and removes the page. The saving part runs as a coroutine that may outlive the
 * page, so it checks the page again after each wait.
 */
#include "feature/subscription/presentation/plan_form_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/number_input.h"
#include "core/widgets/reveal_field.h"
#include "core/widgets/modal_sheet.h"
#include "feature/subscription/presentation/admin_plan_editor_cubit.h"
#include "feature/subscription/presentation/plan_formats.h"
#include "feature/subscription/presentation/plan_widgets.h"
#include "shared/snack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace subscription {

namespace plan_form_detail {

// Keys are given without their common prefix: t("save") looks up "subscription_admin.form.save".
QString t(const char *key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("subscription_admin.form.") + QLatin1String(key), args);
}

QLabel *sectionLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; margin-top: 8px;"));
    return label;
}

// Starts hidden, which fieldError takes as having no message.
QLabel *errorLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: #C62828; font-size: 12px;"));
    label->hide();
    return label;
}

} // namespace plan_form_detail

PlanFormPage::PlanFormPage(std::shared_ptr<AdminPlanEditorCubit> cubit, std::optional<AdminPlanConfig> plan, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), plan_(std::move(plan)) {
    namespace d = plan_form_detail;
    setObjectName(QStringLiteral("PlanFormPage"));
    const PlanFormInput start = planFormInput(plan_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new CustomAppBar(QString(), {}, nullptr, this);
    layout->addWidget(bar_);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget(scroll);
    auto *outerLayout = new QHBoxLayout(outer);
    auto *content = new QWidget(outer);
    content->setMaximumWidth(720);
    outerLayout->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(6);

    // A tier key can be typed only while creating. When editing it is a plain label, so fields_
    // has no "tier" entry and input() takes the key from plan_ instead.
    if (isNew()) {
        addField(column, QStringLiteral("tier"), d::t("tier_slug"), start.tier);
    } else {
        auto *box = planCard(content);
        box->setObjectName(QStringLiteral("readonlyTier"));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(mutedLabel(d::t("tier_key"), box));
        auto *line = new QHBoxLayout;
        auto *tier = new QLabel(plan_->tier, box);
        tier->setObjectName(QStringLiteral("readonlyTierText"));
        tier->setStyleSheet(QStringLiteral("font-weight: 700;"));
        line->addWidget(tier);
        if (plan_->isSystem) {
            auto *system = new QLabel(d::t("system_tier"), box);
            system->setObjectName(QStringLiteral("systemTierNote"));
            system->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 11px;"));
            line->addWidget(system);
        }
        line->addStretch(1);
        boxLayout->addLayout(line);
        column->addWidget(box);
    }
    auto *name = addField(column, QStringLiteral("name"), d::t("display_name"), start.name);
    // Keeps the title in step with the name while typing. The connection comes after addField
    // because updateTitle looks the name field up in fields_.
    connect(name, &QLineEdit::textChanged, this, [this] { updateTitle(); });
    addField(column, QStringLiteral("nameKm"), d::t("khmer_name"), start.nameKm);
    addField(column, QStringLiteral("tagline"), d::t("tagline"), start.tagline);
    auto *prices = new QHBoxLayout;
    auto *monthlyColumn = new QVBoxLayout;
    auto *yearlyColumn = new QVBoxLayout;
    addField(monthlyColumn, QStringLiteral("monthly"), d::t("monthly_price"), start.monthly, planPriceRule());
    addField(yearlyColumn, QStringLiteral("yearly"), d::t("yearly_price"), start.yearly, planPriceRule());
    prices->addLayout(monthlyColumn);
    prices->addLayout(yearlyColumn);
    column->addLayout(prices);

    column->addWidget(d::sectionLabel(d::t("feature_limits"), content));
    // The row hands its checkbox back through the last argument. input() reads productUnlimited_
    // and notifUnlimited_ without a null check, so both rows must be built here.
    column->addWidget(limitRow(QStringLiteral("productLimit"), d::t("product_limit"), start.productLimit, start.productUnlimited, &productUnlimited_));
    column->addWidget(limitRow(QStringLiteral("notifLimit"), d::t("notif_limit"), start.notifLimit, start.notifUnlimited, &notifUnlimited_));
    addField(column, QStringLiteral("bannerLimit"), d::t("banner_limit"), start.bannerLimit, planCountRule());
    analytics_ = dropdown(column, d::t("analytics_level"), start.analytics,
                          {QStringLiteral("basic"), QStringLiteral("advanced"), QStringLiteral("full")});
    analytics_->setObjectName(QStringLiteral("analyticsChoice"));
    support_ = dropdown(column, d::t("support_level"), start.support,
                        {QStringLiteral("email"), QStringLiteral("chat"), QStringLiteral("priority")});
    support_->setObjectName(QStringLiteral("supportChoice"));
    export_ = switchRow(column, QStringLiteral("analyticsExport"), d::t("analytics_export"), start.analyticsExport);
    featured_ = switchRow(column, QStringLiteral("featuredStore"), d::t("featured_store"), start.featuredStore);

    column->addWidget(d::sectionLabel(d::t("marketing"), content));
    column->addWidget(new QLabel(d::t("highlights"), content));
    highlights_ = new QPlainTextEdit(start.highlights, content);
    highlights_->setObjectName(QStringLiteral("highlights"));
    // Room for five lines of text plus 20 pixels for frame and margins.
    highlights_->setFixedHeight(highlights_->fontMetrics().lineSpacing() * 5 + 20);
    column->addWidget(highlights_);
    addField(column, QStringLiteral("sortOrder"), d::t("sort_order"), start.sortOrder, planCountRule());
    active_ = switchRow(column, QStringLiteral("isActive"), d::t("active"), start.isActive);

    save_ = new QPushButton(isNew() ? d::t("create") : d::t("save"), content);
    save_->setObjectName(QStringLiteral("savePlan"));
    save_->setMinimumHeight(48);
    save_->setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; color: white; border: none; border-radius: 24px; font-weight: 700; }"));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    column->addSpacing(12);
    column->addWidget(save_);
    column->addStretch(1);
    scroll->setWidget(outer);
    layout->addWidget(scroll, 1);
    // Comes last because it needs bar_ and, for an existing plan, the registered name field.
    updateTitle();
}

// Adds a caption, a field and its message line to the column. The name serves as object name, as
// key in fields_ and errors_, and with "Error" appended as the message line's object name. It has
// to match the key in planFormErrors, or the message has no place to appear.
QLineEdit *PlanFormPage::addField(QVBoxLayout *column, const QString &name, const QString &label, const QString &text,
                                  std::optional<TypedNumberRule> number) {
    auto *caption = new QLabel(label, this);
    auto *field = new QLineEdit(text, this);
    field->setObjectName(name);
    field->setMinimumHeight(38);
    auto *error = plan_form_detail::errorLabel(this);
    error->setObjectName(name + QStringLiteral("Error"));
    // Nothing typed is filtered out: a minus or a letter shows its message and blocks the save.
    if (number) {
        // The number reader shares the message line with showErrors, so the line can change while
        // typing as well as on save.
        new NumberInput(field, *number, error);
        // Remembered so that showErrors keeps this line visible even when its text is empty.
        numbers_.insert(name, true);
    }
    column->addWidget(caption);
    column->addWidget(field);
    column->addWidget(error);
    fields_.insert(name, field);
    errors_.insert(name, error);
    return field;
}

QWidget *PlanFormPage::limitRow(const QString &name, const QString &label, const QString &text, bool unlimited, QCheckBox **toggle) {
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *fieldColumn = new QVBoxLayout;
    auto *field = addField(fieldColumn, name, label, text, planCountRule());
    // Set by hand because the toggled signal is connected further down, after the checkbox has its
    // starting state, so that first change doesn't reach the field.
    field->setEnabled(!unlimited);
    layout->addLayout(fieldColumn, 1);
    auto *switchColumn = new QVBoxLayout;
    auto *sign = new QLabel(QStringLiteral("∞"), row);
    sign->setAlignment(Qt::AlignCenter);
    sign->setStyleSheet(QStringLiteral("font-size: 18px;"));
    auto *check = new QCheckBox(row);
    check->setObjectName(name + QStringLiteral("Unlimited"));
    check->setAccessibleName(i18n(QStringLiteral("subscription_admin.unlimited")));
    check->setChecked(unlimited);
    // The field is the connection's context object, so the lambda isn't called once the field is
    // gone. Switching unlimited on disables the field but keeps its text for when it is switched
    // off again.
    connect(check, &QCheckBox::toggled, field, [field](bool on) { field->setEnabled(!on); });
    switchColumn->addWidget(sign);
    switchColumn->addWidget(check, 0, Qt::AlignHCenter);
    layout->addLayout(switchColumn);
    *toggle = check;
    return row;
}

QComboBox *PlanFormPage::dropdown(QVBoxLayout *column, const QString &label, const QString &current, const QStringList &choices) {
    column->addWidget(new QLabel(label, this));
    auto *box = new QComboBox(this);
    box->setMinimumHeight(38);
    // The visible text is the translated label and the item data is the raw key. input() reads the
    // data, so the language of the interface doesn't reach the request.
    for (const auto &choice : choices) box->addItem(levelLabel(choice), choice);
    // A stored level outside the offered ones stays selectable as it is until another is picked.
    if (!choices.contains(current)) box->addItem(current, current);
    // The lookup finds an entry for any stored value, since one outside the choices was added just
    // above.
    box->setCurrentIndex(box->findData(current));
    column->addWidget(box);
    return box;
}

QCheckBox *PlanFormPage::switchRow(QVBoxLayout *column, const QString &name, const QString &label, bool on) {
    auto *check = new QCheckBox(label, this);
    check->setObjectName(name);
    check->setChecked(on);
    check->setMinimumHeight(32);
    column->addWidget(check);
    return check;
}

PlanFormInput PlanFormPage::input() const {
    PlanFormInput in;
    in.isNew = isNew();
    // A name without a field gives an empty text rather than a crash.
    const auto text = [this](const char *name) {
        auto *field = fields_.value(QLatin1String(name));
        return field ? field->text() : QString();
    };
    // An existing plan keeps its stored key, as the page has no field for it.
    in.tier = isNew() ? text("tier") : plan_->tier;
    in.name = text("name");
    in.nameKm = text("nameKm");
    in.tagline = text("tagline");
    in.monthly = text("monthly");
    in.yearly = text("yearly");
    in.productLimit = text("productLimit");
    in.productUnlimited = productUnlimited_->isChecked();
    in.notifLimit = text("notifLimit");
    in.notifUnlimited = notifUnlimited_->isChecked();
    in.bannerLimit = text("bannerLimit");
    // currentData gives the key stored by dropdown(), not the translated label.
    in.analytics = analytics_->currentData().toString();
    in.support = support_->currentData().toString();
    in.analyticsExport = export_->isChecked();
    in.featuredStore = featured_->isChecked();
    in.highlights = highlights_->toPlainText();
    in.sortOrder = text("sortOrder");
    in.isActive = active_->isChecked();
    return in;
}

QString PlanFormPage::fieldError(const QString &name) const {
    auto *label = errors_.value(name);
    // isHidden reports whether the label itself was hidden, whereas isVisible would also be false
    // while the page isn't on screen. The message can therefore be read before the page is shown.
    return label && !label->isHidden() ? label->text() : QString();
}

QString PlanFormPage::title() const { return bar_->titleLabel()->text(); }

void PlanFormPage::updateTitle() {
    // A new plan has a fixed title; an existing one shows the name as currently typed, not as
    // stored.
    bar_->setTitle(isNew() ? plan_form_detail::t("new_title") : plan_form_detail::t("edit_title", {{QStringLiteral("name"), fields_.value(QStringLiteral("name"))->text()}}));
}

void PlanFormPage::showErrors(const QMap<QString, QString> &errors) {
    // Goes through every message line, not just the refused fields, so a message from an earlier
    // attempt is cleared once its field is right.
    for (auto it = errors_.begin(); it != errors_.end(); ++it) {
        const QString message = errors.value(it.key());
        it.value()->setText(message);
        // Number fields keep their line visible even without a message, as their reader writes to
        // it too. fieldError still returns an empty text for them.
        it.value()->setVisible(!message.isEmpty() || numbers_.contains(it.key()));
    }
}

// Nothing is sent while a field is refused. After that the body and the id are fixed here, and the
// rest runs in a detached coroutine.
void PlanFormPage::save() {
    const PlanFormInput in = input();
    const auto errors = planFormErrors(in);
    showErrors(errors);
    if (!errors.isEmpty()) {
        // The first refused field as the form stands, top to bottom.
        QLineEdit *first = nullptr;
        // A QHash has no useful order, so the topmost field is found by its y position within the
        // page. Positions are mapped to the page because fields in the limit rows have a different
        // parent. The error keys all have a field on the page, so one is found whenever there are
        // errors.
        for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
            if (errors.contains(it.key()) &&
                (!first || it.value()->mapTo(this, QPoint()).y() < first->mapTo(this, QPoint()).y()))
                first = it.value();
        revealField(first);
        return;
    }
    // No id means create, an id means update; the coroutine tells the two apart by this alone.
    std::optional<QString> id;
    if (plan_) id = plan_->id;
    // A new price reaches every store of the tier: asked first, naming both prices and the stores.
    std::optional<ActionQuestion> question;
    // Both typed and stored prices are rounded to cents before comparing, so a difference below a
    // cent doesn't raise the question: a stored 4.999 against a typed 5.00 counts as unchanged.
    const double monthly = MoneyFormatter::roundToCents(planDecimalNumber(in.monthly).value_or(0.0));
    const double yearly = MoneyFormatter::roundToCents(planDecimalNumber(in.yearly).value_or(0.0));
    // A new plan skips the question, as it has no earlier price to differ from.
    if (plan_ && (monthly != MoneyFormatter::roundToCents(plan_->monthlyPrice) || yearly != MoneyFormatter::roundToCents(plan_->yearlyPrice)))
        question = ActionQuestion{.title = plan_form_detail::t("price_title", {{QStringLiteral("name"), plan_->name}}),
                                  .message = plan_form_detail::t("price_body", {{QStringLiteral("monthly"), planMoney(monthly)},
                                                                                {QStringLiteral("yearly"), planMoney(yearly)},
                                                                                {QStringLiteral("count"), plan_->subscriberCount},
                                                                                {QStringLiteral("stores"), planCount(plan_->subscriberCount)}}),
                                  .confirmText = plan_form_detail::t("save")};
    // The lambda captures nothing and takes everything as parameters. A coroutine copies its
    // parameters into its own frame, while captures would live in the lambda object, which is gone
    // when save() returns.
    auto run = [](QPointer<PlanFormPage> self, std::shared_ptr<AdminPlanEditorCubit> cubit, JsonValue body,
                  std::optional<QString> id, std::optional<ActionQuestion> question) -> QCoro::Task<> {
        if (question) {
            QPointer<ModalSheet> asked = askBeforeAction(self, *question);
            if (!asked) co_return;
            auto answering = asked->result();
            const bool confirmed = (co_await std::move(answering)).toBool();
            // The page can be destroyed while the question is open, so it is tested again before
            // going on.
            if (!confirmed || !self) co_return;
        }
        // Read before the id is moved into the call, since the snack's wording depends on it.
        const bool created = !id;
        auto call = cubit->savePlan(std::move(body), std::move(id));
        const bool saved = co_await std::move(call);
        // A failed save leaves the page open with everything typed. If the page went away
        // meanwhile, the save itself still ran, because the coroutine holds the cubit.
        if (!saved || !self) co_return;
        // The message goes on the parent where there is one, since the page is removed right after
        // and would take the message with it.
        QWidget *below = self->parentWidget();
        showSnack(below ? below : self.data(), plan_form_detail::t(created ? "created" : "updated"));
        if (auto *navigator = Navigator::of(self)) navigator->removePage(self);
    };
    // The body is built now, from the input that was just checked, so edits made while the
    // question is open don't change what is sent.
    detached(run(QPointer<PlanFormPage>(this), cubit_, planFormBody(in), id, std::move(question)), "[PlanFormPage]");
}

} // namespace subscription

#include "moc_plan_form_page.cpp"
