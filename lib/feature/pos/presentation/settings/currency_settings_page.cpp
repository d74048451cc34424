/*
 * Shows the currency settings on three tabs: rates, display options and the audit log. A user's
 * change goes through edit to the cubit, which publishes a new state, and render then copies that
 * state back into the controls. The rate field is the exception: it is filled once and afterwards
 * belongs to the person typing. The controls listen to signals that only user actions send, so
 * that rendering does not come back as an edit. The cubit is closed together with the page.
 */
#include "feature/pos/presentation/settings/currency_settings_page.h"
#include "shared/scrolling_column.h"

#include "core/di/service_locator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/number_input.h"
#include "feature/pos/presentation/settings/currency_cubit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace pos {

namespace currency_settings {

// Shared by the rate field and rateOfText, so that both read the same text in the same way.
TypedNumberRule rateRule() { return {.decimals = 2}; }

// Empty when the text cannot be read as a number under the rule.
std::optional<double> rateOfText(const QString &text) { return readTypedNumber(text, rateRule()).value; }

QString textOfRate(double rate) { return MoneyFormatter::formatNumber(rate, 0); }

} // namespace currency_settings

namespace {

// The order ties dropdown rows to currencies: row 0 is USD and row 1 is KHR. Filling the boxes,
// reading a choice and showing the state all go through this list, so a change here carries over
// to all three.
const QList<SupportedCurrency> kSettingsCurrencies{SupportedCurrency::usd, SupportedCurrency::khr};
// The chips are created in this order, and render pairs chip and step by index.
const QList<qint64> kSettingsRoundingSteps{50, 100, 500, 1000};
// Shown as plain labels on the display tab; they cannot be changed there.
const QList<qint64> kSettingsDenominations{50, 100, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};

QString settingsCodeAndSymbol(SupportedCurrency currency) {
    return currencyCode(currency) + QStringLiteral(" (") + currencySymbol(currency) + QStringLiteral(")");
}

// Pads with a zero on the left: 5 becomes "05", while 12 stays as it is.
QString settingsTwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Wrapping is on by default; callers that need a single line, such as badges and chips, switch it
// off again.
QLabel *settingsLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", QString::fromLatin1(role));
    label->setWordWrap(true);
    return label;
}

QLabel *settingsSectionHeader(const QString &text, QWidget *parent) {
    auto *label = settingsLabel(text, "titleSmall", parent);
    label->setObjectName(QStringLiteral("sectionHeader"));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }").arg(AppColorScheme::light().primary.name()));
    return label;
}

QComboBox *settingsCurrencyDropdown(QWidget *parent) {
    auto *box = new QComboBox(parent);
    for (const auto currency : kSettingsCurrencies) box->addItem(settingsCodeAndSymbol(currency));
    return box;
}

// Builds one row of the audit list: the currency mark, the old and new rate with a badge, the
// author with any notes, and the time. The tile is only given a parent here; the caller has to put
// it into a layout.
QWidget *settingsAuditTile(const CurrencyAuditLogEntry &entry, QWidget *parent) {
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("auditTile"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 8, 4, 8);
    auto *mark = new QLabel(currencySymbol(entry.currency), tile);
    mark->setFixedSize(40, 40);
    mark->setAlignment(Qt::AlignCenter);
    const QColor tint = entry.currency == SupportedCurrency::khr ? QColor(0x1E, 0x88, 0xE5) : QColor(0xFB, 0x8C, 0x00);
    // The background is the text colour with an alpha of 40 out of 255. For KHR that is #281e88e5
    // behind #1e88e5, which is why the name has to be written with its alpha part.
    mark->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; font-weight: 700; }")
                            .arg(QColor(tint.red(), tint.green(), tint.blue(), 40).name(QColor::HexArgb), tint.name()));
    row->addWidget(mark);

    auto *texts = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    // Only a strictly higher new rate counts as up. A change from 4100 to 4050 is red, and so is
    // an entry whose two rates are equal.
    const bool up = entry.newRate > entry.oldRate;
    auto *rates = settingsLabel(currency_settings::textOfRate(entry.oldRate) + QStringLiteral(" → ") +
                                currency_settings::textOfRate(entry.newRate),
                            "titleSmall", tile);
    rates->setWordWrap(false);
    rates->setObjectName(QStringLiteral("auditRates"));
    rates->setProperty("tone", up ? QStringLiteral("darkGreen") : QStringLiteral("darkRed"));
    rates->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }")
                             .arg(up ? QStringLiteral("#1B5E20") : QStringLiteral("#B71C1C")));
    titleRow->addWidget(rates);
    auto *badge = settingsLabel(entry.isManual ? QStringLiteral("Manual") : QStringLiteral("Auto"), "labelSmall", tile);
    badge->setObjectName(QStringLiteral("auditBadge"));
    badge->setWordWrap(false);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 1px 6px; }")
                             .arg(entry.isManual ? QStringLiteral("#FFE082") : QStringLiteral("#A5D6A7")));
    titleRow->addWidget(badge);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    QString by = QStringLiteral("By: ") + entry.changedBy;
    // Notes go on a second line of the same label; missing and empty notes both leave the author
    // line alone.
    if (entry.notes && !entry.notes->isEmpty()) by += QLatin1Char('\n') + *entry.notes;
    auto *subtitle = settingsLabel(by, "bodySmall", tile);
    subtitle->setObjectName(QStringLiteral("auditBy"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    // The time is converted to the local zone before it is split up. Month and day are not padded
    // but hour and minute are, so five past nine on 3 July reads "7/3" above "09:05".
    const QDateTime at = entry.changedAt.toLocalTime();
    auto *when = settingsLabel(QStringLiteral("%1/%2\n%3:%4")
                               .arg(at.date().month())
                               .arg(at.date().day())
                               .arg(settingsTwoDigits(at.time().hour()), settingsTwoDigits(at.time().minute())),
                           "bodySmall", tile);
    when->setObjectName(QStringLiteral("auditWhen"));
    when->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(when);
    return tile;
}

} // namespace

// Starts the load first and builds the widgets afterwards. The listener is attached late, so the
// render call at the end is what shows whatever state the cubit has reached by then. All tabs must
// be built before that call, because render uses widgets from each of them.
CurrencySettingsPage::CurrencySettingsPage(QWidget *parent) : QWidget(parent), cubit_(sl.get<CurrencyCubit>()) {
    setObjectName(QStringLiteral("CurrencySettingsPage"));
    detached(cubit_->loadSettings(), "[CurrencySettingsPage]");

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(QStringLiteral("Currency Settings"), {}, nullptr, this));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("currencyTabs"));
    tabs_->addTab(buildRatesTab(), QStringLiteral("⇄ Rates"));
    tabs_->addTab(buildDisplayTab(), QStringLiteral("☰ Display"));
    // Has to remain the third tab, since the handler below recognises the log by index 2.
    tabs_->addTab(buildAuditTab(), QStringLiteral("⟲ Audit Log"));
    column->addWidget(tabs_, 1);
    // The log is read when its tab is shown, never before.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2) detached(cubit_->loadAuditLog(), "[CurrencySettingsPage]");
    });

    cubit_->listen(this, [this](const CurrencyState &, const CurrencyState &now) { render(now); });
    render(cubit_->state());
}

// A load or save still waiting at this point finds the cubit closed when it resumes and publishes
// nothing more.
CurrencySettingsPage::~CurrencySettingsPage() { cubit_->close(); }

// Called once for the rates tab and once for the display tab. Both buttons run the same save,
// which covers the settings of both tabs, so an unreadable rate also stops the button on the
// display tab.
QPushButton *CurrencySettingsPage::saveButton(QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("currencySave"));
    button->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    button->setMinimumHeight(44);
    connect(button, &QPushButton::clicked, this, [this] {
        // A rate typed that is no number stays with its message; nothing is saved under it.
        if (auto *rate = NumberInput::of(rate_); rate && !rate->check()) return;
        detached(cubit_->saveSettings(), "[CurrencySettingsPage]");
    });
    // Render goes through this list to keep the text and enabled state of both buttons the same.
    saveButtons_ << button;
    return button;
}

// Starts from the settings in the current state and replaces just the fields named in the changes,
// so edits from different controls add up until they are saved.
void CurrencySettingsPage::edit(const CurrencySettingsEntity::Changes &changes) {
    cubit_->updateSettings(cubit_->state().settings.copyWith(changes));
}

// Page 0 of the stack is the loading bar and page 1 the form; render switches by these numbers, so
// the order of the two addWidget calls matters.
QWidget *CurrencySettingsPage::buildRatesTab() {
    ratesStack_ = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(ratesStack_);
    auto *spinnerLine = new QHBoxLayout(spinnerPage);
    auto *spinner = new QProgressBar(spinnerPage);
    spinner->setObjectName(QStringLiteral("ratesLoading"));
    // A range from 0 to 0 makes the bar a busy indicator without an end value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 6);
    spinnerLine->addWidget(spinner, 0, Qt::AlignCenter);
    ratesStack_->addWidget(spinnerPage);

    auto *tab = new QWidget(ratesStack_);
    auto *column = scrollingColumn(tab);
    // The controls are created as children of the widget the column lays out, not of the tab
    // around it, so that they scroll with it.
    QWidget *content = column->parentWidget();
    column->addWidget(settingsSectionHeader(QStringLiteral("Base Currency"), content));
    base_ = settingsCurrencyDropdown(content);
    base_->setObjectName(QStringLiteral("baseCurrency"));
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so showing
    // the state cannot cause an edit. It also fires when the current row is picked again, which
    // then counts as an edit.
    connect(base_, &QComboBox::activated, this, [this](int index) { edit({.baseCurrency = kSettingsCurrencies.value(index)}); });
    column->addWidget(base_);
    column->addWidget(settingsSectionHeader(QStringLiteral("Secondary Currency"), content));
    secondary_ = settingsCurrencyDropdown(content);
    secondary_->setObjectName(QStringLiteral("secondaryCurrency"));
    connect(secondary_, &QComboBox::activated, this,
            [this](int index) { edit({.secondaryCurrency = kSettingsCurrencies.value(index)}); });
    column->addWidget(secondary_);

    column->addWidget(settingsSectionHeader(QStringLiteral("USD → KHR Rate"), content));
    column->addWidget(settingsLabel(QStringLiteral("KHR per 1 USD"), "labelMedium", content));
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(settingsLabel(QStringLiteral("1 USD = "), "bodyLarge", content));
    rate_ = new QLineEdit(content);
    rate_->setObjectName(QStringLiteral("khrRate"));
    rate_->setAccessibleName(QStringLiteral("KHR per 1 USD"));
    rate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    rateRow->addWidget(rate_, 1);
    rateRow->addWidget(settingsLabel(QStringLiteral("  ៛"), "bodyLarge", content));
    column->addLayout(rateRow);
    auto *rateMessage = new QLabel(content);
    rateMessage->setObjectName(QStringLiteral("khrRateMessage"));
    column->addWidget(rateMessage);
    auto *rateInput = new NumberInput(rate_, currency_settings::rateRule(), rateMessage);
    // Text that is no number shows its message and keeps Save from running.
    connect(rateInput, &NumberInput::edited, this, [this](const TypedNumber &reading) {
        // Unreadable text leaves the last readable rate in the state. That is why the save button
        // has to check the field itself and cannot rely on the state alone.
        if (reading.value) edit({.usdToKhrRate = *reading.value});
    });
    // Starts empty; render fills it and hides it as long as no update time is known.
    lastUpdate_ = settingsLabel({}, "bodySmall", content);
    lastUpdate_->setObjectName(QStringLiteral("lastRateUpdate"));
    column->addWidget(lastUpdate_);
    column->addSpacing(8);
    column->addWidget(saveButton(content));
    error_ = settingsLabel({}, "bodyMedium", content);
    error_->setObjectName(QStringLiteral("currencyError"));
    error_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(AppColorScheme::light().error.name()));
    column->addWidget(error_);
    column->addStretch();
    ratesStack_->addWidget(tab);
    return ratesStack_;
}

QWidget *CurrencySettingsPage::buildDisplayTab() {
    auto *tab = new QWidget(this);
    auto *column = scrollingColumn(tab);
    QWidget *content = column->parentWidget();
    column->addWidget(settingsSectionHeader(QStringLiteral("Payment Display"), content));
    dual_ = new QCheckBox(QStringLiteral("Show dual currency in payment"), content);
    dual_->setObjectName(QStringLiteral("dualCurrency"));
    // The clicked signal is used because it is not sent by setChecked, which render calls on every
    // state.
    connect(dual_, &QCheckBox::clicked, this, [this](bool on) { edit({.showDualCurrency = on}); });
    column->addWidget(dual_);
    column->addWidget(settingsLabel(QStringLiteral("Displays secondary currency alongside base during checkout"), "bodySmall",
                                content));

    column->addWidget(settingsSectionHeader(QStringLiteral("KHR Rounding Step"), content));
    column->addWidget(settingsLabel(QStringLiteral("Round KHR amounts to the nearest:"), "bodyMedium", content));
    auto *stepRow = new QHBoxLayout;
    for (const qint64 step : kSettingsRoundingSteps) {
        auto *chip = new QPushButton(QString::number(step) + QStringLiteral(" ៛"), content);
        chip->setObjectName(QStringLiteral("roundingStep"));
        chip->setProperty("variant", QStringLiteral("chip"));
        // The chips are not grouped, so a click by itself would not release the one chosen before.
        // Render does that by checking only the chip whose step equals the setting.
        chip->setCheckable(true);
        // Also the chip already chosen: choosing counts as an edit.
        connect(chip, &QPushButton::clicked, this, [this, step] { edit({.khrRoundingStep = step}); });
        // Must be appended in the order of kSettingsRoundingSteps, as render looks up the step for
        // each chip by its position.
        steps_ << chip;
        stepRow->addWidget(chip);
    }
    stepRow->addStretch();
    column->addLayout(stepRow);

    column->addWidget(settingsSectionHeader(QStringLiteral("KHR Denomination Buttons"), content));
    column->addWidget(
        settingsLabel(QStringLiteral("These denominations appear in the cash payment pad:"), "bodyMedium", content));
    auto *denominations = new QGridLayout;
    for (int i = 0; i < kSettingsDenominations.size(); ++i) {
        auto *chip = settingsLabel(QStringLiteral("✓ ") + MoneyFormatter::formatNumber(double(kSettingsDenominations.at(i)), 0) +
                                   QStringLiteral(" ៛"),
                               "labelMedium", content);
        chip->setObjectName(QStringLiteral("denomination"));
        chip->setWordWrap(false);
        chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #BDBDBD; border-radius: 8px; padding: 4px 8px; }"));
        // Five chips to a row: index 7, which is 20000, lands in row 1 and column 2, counted from
        // 0. The ten values fill two rows.
        denominations->addWidget(chip, i / 5, i % 5);
    }
    column->addLayout(denominations);

    column->addWidget(settingsSectionHeader(QStringLiteral("Decimal Precision"), content));
    // Information only: the decimals come from the currency itself and are not part of the
    // settings.
    for (const auto currency : kSettingsCurrencies) {
        auto *row = new QHBoxLayout;
        row->addWidget(settingsLabel(settingsCodeAndSymbol(currency), "bodyMedium", content), 1);
        auto *places = settingsLabel(QString::number(currencyDecimals(currency)) + QStringLiteral(" decimals"), "bodyMedium",
                                 content);
        places->setWordWrap(false);
        row->addWidget(places);
        column->addLayout(row);
    }
    column->addSpacing(8);
    column->addWidget(saveButton(content));
    column->addStretch();
    return tab;
}

// Builds just the frame of the tab; the entries are put into auditList_ by renderAudit, first from
// the constructor's render call.
QWidget *CurrencySettingsPage::buildAuditTab() {
    auto *tab = new QWidget(this);
    auto *column = scrollingColumn(tab);
    QWidget *content = column->parentWidget();
    auto *top = new QHBoxLayout;
    top->addStretch();
    auto *refresh = new QPushButton(QStringLiteral("⟳ Refresh"), content);
    refresh->setObjectName(QStringLiteral("auditRefresh"));
    refresh->setProperty("variant", QStringLiteral("outlined"));
    // Reads the log again while the tab stays open, as the other trigger runs only on a switch to
    // this tab.
    connect(refresh, &QPushButton::clicked, this, [this] { detached(cubit_->loadAuditLog(), "[CurrencySettingsPage]"); });
    top->addWidget(refresh);
    column->addLayout(top);
    auditList_ = new QVBoxLayout;
    auditList_->setSpacing(0);
    // The list has to be part of the column before the first render, because renderAudit asks it
    // for its parent widget to create the rows.
    column->addLayout(auditList_);
    column->addStretch();
    return tab;
}

// Copies a whole state into the widgets and may run any number of times. The rate text and the
// audit list are guarded, since writing them again would disturb typing or rebuild rows for
// nothing.
void CurrencySettingsPage::render(const CurrencyState &state) {
    const auto &settings = state.settings;
    // Only loading hides the form; during a save or after an error it stays visible.
    ratesStack_->setCurrentIndex(state.status == CurrencyStatus::loading ? 0 : 1);
    // The first state that is not loading fills the field, and later ones leave it alone. Each
    // readable keystroke publishes a new state, and writing the formatted rate back would change
    // the text under the cursor.
    if (state.status != CurrencyStatus::loading && !rateFilled_) {
        rateFilled_ = true;
        rate_->setText(currency_settings::textOfRate(settings.usdToKhrRate));
    }
    {
        const QSignalBlocker quietBase(base_);
        const QSignalBlocker quietSecondary(secondary_);
        // A currency that is not in the list gives index -1, which leaves the box without a
        // selection.
        base_->setCurrentIndex(int(kSettingsCurrencies.indexOf(settings.baseCurrency)));
        secondary_->setCurrentIndex(int(kSettingsCurrencies.indexOf(settings.secondaryCurrency)));
    }
    if (settings.lastRateUpdateAt) {
        const QDateTime at = settings.lastRateUpdateAt->toLocalTime();
        // The month, day, hour and minute are padded, so 5 March at 9:07 ends in "-03-05 09:07"
        // after the year.
        lastUpdate_->setText(QStringLiteral("Last updated: %1-%2-%3 %4:%5")
                                 .arg(at.date().year())
                                 .arg(settingsTwoDigits(at.date().month()), settingsTwoDigits(at.date().day()), settingsTwoDigits(at.time().hour()),
                                      settingsTwoDigits(at.time().minute())));
    }
    lastUpdate_->setVisible(settings.lastRateUpdateAt.has_value());
    for (auto *button : saveButtons_) {
        // Follows the unsaved mark alone. A failed save keeps that mark, so the button stays
        // enabled for another try.
        button->setText(state.hasUnsavedChanges ? QStringLiteral("Save Changes") : QStringLiteral("No Changes"));
        button->setEnabled(state.hasUnsavedChanges);
    }
    // The status is tested along with the message because an edit sets the status back to loaded
    // without clearing the message; the error therefore disappears with the next edit.
    const bool failed = state.status == CurrencyStatus::error && state.errorMessage && !state.errorMessage->isEmpty();
    error_->setText(failed ? *state.errorMessage : QString());
    error_->setVisible(failed);

    dual_->setChecked(settings.showDualCurrency);
    // With a step of 100 only the second chip is checked; a stored step that is not among the four
    // leaves all of them unchecked.
    for (int i = 0; i < steps_.size(); ++i) steps_.at(i)->setChecked(kSettingsRoundingSteps.at(i) == settings.khrRoundingStep);
    // Rebuilds the list only when the entries differ from those shown. The auditShown_ flag covers
    // the first call, when both lists can be empty and equal and the "nothing recorded" text would
    // otherwise never be created.
    if (!auditShown_ || !(shownAudit_ == state.auditLog)) renderAudit(state.auditLog);
}

// Replaces all rows by new ones. What is shown is remembered first, so that the comparison in
// render holds on both ways out of this method.
void CurrencySettingsPage::renderAudit(const QList<CurrencyAuditLogEntry> &entries) {
    auditShown_ = true;
    shownAudit_ = entries;
    // Taking an item out of the layout makes it ours to delete, but its widget still belongs to
    // the parent and needs its own deletion. That happens later in the event loop, so the widget
    // is hidden at once to keep it from showing among the new rows.
    while (QLayoutItem *item = auditList_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QWidget *content = auditList_->parentWidget();
    if (entries.isEmpty()) {
        auto *empty = settingsLabel(QStringLiteral("No rate changes recorded yet."), "bodyMedium", content);
        empty->setObjectName(QStringLiteral("auditEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 48, 0, 48);
        auditList_->addWidget(empty);
        return;
    }
    for (int i = 0; i < entries.size(); ++i) {
        // Lines go between entries, not before the first or after the last: three entries give two
        // lines.
        if (i > 0) {
            auto *line = new QFrame(content);
            line->setFrameShape(QFrame::HLine);
            line->setProperty("divider", QStringLiteral("true"));
            auditList_->addWidget(line);
        }
        auditList_->addWidget(settingsAuditTile(entries.at(i), content));
    }
}

} // namespace pos

#include "moc_currency_settings_page.cpp"
