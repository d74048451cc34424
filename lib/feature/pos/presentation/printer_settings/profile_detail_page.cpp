/*
 * Shows one printer profile and keeps it in step with two state holders. A change in the profile
 * holder goes to render, which resolves the profile to show, stores it in shown_, and either
 * brings up the not-found label or fills the tabs. A change in the printer holder goes to
 * onPrinterState, which repaints the connection dot and turns a finished job into a message. Both
 * paths use renderTitle, which reads shown_ and the printer's current state, so shown_ must be up
 * to date before it runs.
 */
#include "feature/pos/presentation/printer_settings/profile_detail_page.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"
#include "feature/pos/presentation/printer_settings/profile_detail_tabs.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {
QString pageText(const char *key) { return i18n(QStringLiteral("printer_detail.") + QLatin1String(key)); }
} // namespace

ProfileDetailPage::ProfileDetailPage(std::shared_ptr<PrinterProfileCubit> profiles,
                                     std::shared_ptr<PrinterCubit> printer, QString profileId, QWidget *parent)
    : QWidget(parent), profiles_(std::move(profiles)), printer_(std::move(printer)), profileId_(std::move(profileId)) {
    setObjectName(QStringLiteral("ProfileDetailPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new CustomAppBar(pageText("title"), {}, nullptr, this);
    // renderTitle sets markup for the coloured dot, which a plain text format would show as raw
    // tags.
    bar_->titleLabel()->setTextFormat(Qt::RichText);
    column->addWidget(bar_);
    body_ = new QStackedWidget(this);
    notFound_ = new QLabel(pageText("not_found"), body_);
    notFound_->setObjectName(QStringLiteral("profileNotFound"));
    notFound_->setAlignment(Qt::AlignCenter);
    body_->addWidget(notFound_);
    column->addWidget(body_, 1);

    profiles_->listen(this, [this](const PrinterProfileState &, const PrinterProfileState &now) { render(now); });
    printer_->listen(this, [this](const PrinterState &previous, const PrinterState &now) { onPrinterState(previous, now); });
    render(profiles_->state());
}

ProfileDetailPage::~ProfileDetailPage() = default;

std::optional<PrinterProfileEntity> ProfileDetailPage::resolveProfile(const PrinterProfileState &state,
                                                                      const QString &profileId) {
    // A list with entries gives some profile in the end, so no result means an empty list with
    // nothing selected. With id b, entries a and c and no selection, the page shows a.
    if (state.profiles.isEmpty()) return state.selectedProfile;
    for (const auto &profile : state.profiles)
        if (profile.id == profileId) return profile;
    if (state.selectedProfile) return state.selectedProfile;
    return state.profiles.first();
}

void ProfileDetailPage::render(const PrinterProfileState &state) {
    shown_ = resolveProfile(state, profileId_);
    if (!shown_) {
        body_->setCurrentWidget(notFound_);
        renderTitle();
        return;
    }
    // The tabs need a profile to be built, so they wait for the first one found. Later states go
    // through setProfile on the same widgets, which keeps the open tab and leaves it to each tab
    // what happens to unsaved edits.
    if (!tabs_) {
        tabs_ = new QTabWidget(body_);
        tabs_->setObjectName(QStringLiteral("profileDetailTabs"));
        const QColor grey(0x61, 0x61, 0x61);
        configure_ = new ProfileConfigureTab(profiles_, printer_, *shown_, tabs_);
        connection_ = new ProfileConnectionTab(profiles_, printer_, *shown_, tabs_);
        template_ = new ProfileTemplateTab(profiles_, *shown_, tabs_);
        tabs_->addTab(configure_, detail_ui::glyphIcon(detail_ui::glyph::tune, grey, 18), pageText("tab_configure"));
        tabs_->addTab(connection_, detail_ui::glyphIcon(detail_ui::glyph::cable, grey, 18), pageText("tab_connection"));
        tabs_->addTab(template_, detail_ui::glyphIcon(detail_ui::glyph::receipt, grey, 18), pageText("tab_template"));
        body_->addWidget(tabs_);
    } else {
        configure_->setProfile(*shown_);
        connection_->setProfile(*shown_);
        template_->setProfile(*shown_);
    }
    body_->setCurrentWidget(tabs_);
    renderTitle();
}

void ProfileDetailPage::renderTitle() {
    if (!shown_) {
        bar_->setTitle(pageText("title"));
        return;
    }
    const bool connected = printer_->state().isConnected;
    setProperty("printerConnected", connected);
    const QColor dot = connected ? detail_ui::kGreen : detail_ui::kRed;
    // The name is escaped because the title is rich text: A<B would otherwise be read as the start
    // of a tag. arg works on the literal alone, so a name holding %1 stays as it is.
    bar_->setTitle(shown_->name.toHtmlEscaped() +
                   QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1;font-size:13px;\">&#9679;</span>").arg(dot.name()));
}

void ProfileDetailPage::onPrinterState(const PrinterState &previous, const PrinterState &now) {
    if (previous.isConnected != now.isConnected) renderTitle();
    // A state that alters only the device lists while status stays at success ends here, so the
    // outcome's message is not repeated.
    if (previous.status == now.status) return;
    if (now.status == PrinterJobStatus::success) {
        AppMessage::success(this, pageText("operation_success"));
    } else if (now.status == PrinterJobStatus::error) {
        AppMessage::error(this, now.errorMessage && !now.errorMessage->isEmpty() ? *now.errorMessage
                                                                                 : pageText("operation_failed"));
    } else {
        return;
    }
    // Reset once every listener has seen the outcome, unless a new job began meanwhile. The
    // shared printer holder owns the reset: a page closed at once must not leave it at an outcome.
    QTimer::singleShot(0, printer_.get(), [printer = printer_.get()] {
        // The captured raw pointer needs no check: the holder is also the timer's context object,
        // and Qt drops the call if that object is destroyed first.
        const auto status = printer->state().status;
        if (status == PrinterJobStatus::success || status == PrinterJobStatus::error) printer->resetStatus();
    });
}

} // namespace pos

#include "moc_profile_detail_page.cpp"
