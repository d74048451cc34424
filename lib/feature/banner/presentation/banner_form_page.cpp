/*
 * Shows the form for a new or existing banner and sends it through the shared cubit. Choices and
 * picked files collect in values_, while the three texts stay in their fields, which the page
 * moves from body to body. layOut builds a body for the current window class and fills it from
 * values_; the body's callbacks write back there or start a picker. submit checks the input,
 * builds a request and awaits the cubit, while onState follows formStatus to drive the button and
 * show errors. Coroutines hold a QPointer to the page, because it can be destroyed while they
 * wait.
 */
#include "feature/banner/presentation/banner_form_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/utils/date_helpers.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "feature/banner/presentation/banner_cubit.h"
#include "feature/banner/presentation/widgets/banner_form_body.h"
#include "feature/banner/presentation/widgets/banner_form_parts.h"
#include "shared/date_picker.h"
#include "shared/gallery_image_picker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace banner {

namespace {

constexpr const char *kBannerFormLog = "[BannerFormPage]";
constexpr int kImageQuality = 90;
constexpr int kDaysBack = 365;
constexpr int kDaysAhead = 1095;

// The widest the form body may grow, in pixels. Mobile leaves the switch for QWIDGETSIZE_MAX, Qt's
// own default maximum, which amounts to no limit.
int maxBodyWidth(WindowClass windowClass) {
    switch (windowClass) {
    case WindowClass::desktop: return 960;
    case WindowClass::tablet: return 720;
    case WindowClass::mobile: break;
    }
    return QWIDGETSIZE_MAX;
}

// A field left empty or holding only spaces becomes none, so the request leaves it out instead of
// carrying an empty text.
std::optional<QString> trimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Dates are held as instants and become text only when a request is built. Local midnight on the
// 10th, two hours ahead of UTC, is 22:00 UTC on the 9th.
std::optional<QString> apiText(const std::optional<QDateTime> &value) {
    if (!value) return std::nullopt;
    return toApiUtcString(*value);
}

} // namespace

DatePickPlan datePickPlan(bool start, const std::optional<QDateTime> &startsAt, const std::optional<QDateTime> &endsAt,
                          const QDateTime &now) {
    // Today is the local calendar day, since the dialog offers days and not instants. The span
    // ahead is 3 times 365 days, so a leap day inside it makes the last day fall one short of the
    // same date three years on.
    const QDate today = now.toLocalTime().date();
    DatePickPlan plan{today.addDays(-kDaysBack), today.addDays(kDaysAhead), today};
    std::optional<QDateTime> opening;
    if (start) opening = startsAt;
    else if (endsAt) opening = endsAt;
    else if (startsAt) opening = startsAt->addDays(7);
    // An invalid time is passed over and today stays. With no end and a start 400 days ago, the
    // end would open 393 days ago, and the clamp moves it to 365 days ago, the first day offered.
    if (opening && opening->isValid()) plan.initial = std::clamp(opening->toLocalTime().date(), plan.first, plan.last);
    return plan;
}

// --- ApplyButton ---

ApplyButton::ApplyButton(QString text, QWidget *parent) : QPushButton(text, parent), text_(std::move(text)) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(36);
    setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1565C0; border: none; border-radius: 18px;"
                                 " padding: 0 18px; font-weight: 600; }"
                                 " QPushButton:disabled { background: rgba(255,255,255,0.7); }"));
    turn_ = new QTimer(this);
    turn_->setInterval(16);
    connect(turn_, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms take 45 ticks for a full turn, about 0.7 seconds. The remainder
        // brings 352 + 8 back to 0, so the angle stays below 360.
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void ApplyButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    setEnabled(!busy);
    // The width stays as it was with the text, so the bar does not jump.
    setMinimumWidth(busy ? width() : 0);
    // The button's own text is emptied while busy, so text_ is what brings the label back
    // afterwards.
    setText(busy ? QString() : text_);
    if (busy) turn_->start();
    else turn_->stop();
    update();
}

void ApplyButton::paintEvent(QPaintEvent *event) {
    QPushButton::paintEvent(event);
    if (!busy_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres an 18 pixel ring: in a button 100 wide and 36 high its corner lies at 41, 9.
    const QRectF ring((width() - 18) / 2.0, (height() - 18) / 2.0, 18, 18);
    paintSpinnerArc(painter, ring, QColor(0x15, 0x65, 0xC0), 2, angle_);
}

// --- BannerFormPage ---

BannerFormPage::BannerFormPage(std::shared_ptr<BannerCubit> cubit, std::optional<BannerModel> banner, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), banner_(std::move(banner)) {
    setObjectName(QStringLiteral("BannerFormPage"));
    // Must come before layOut, which fills the first body from values_. The image and thumbnail
    // stay unset here: values_ holds newly chosen files, while the saved pictures reach the body
    // as URLs from banner_.
    if (banner_) {
        values_.linkType = banner_->linkType;
        values_.placement = banner_->placement;
        values_.platform = banner_->platform;
        values_.isActive = banner_->isActive;
        values_.startsAt = banner_->startsAt;
        values_.endsAt = banner_->endsAt;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    apply_ = new ApplyButton(i18n(QStringLiteral("common.apply")));
    apply_->setObjectName(QStringLiteral("bannerApply"));
    QPointer<BannerFormPage> self(this);
    connect(apply_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->submit(), kBannerFormLog);
    });
    column->addWidget(new CustomAppBar(i18n(isEdit() ? QStringLiteral("banner.edit_title") : QStringLiteral("banner.create_title")),
                                       {apply_}, nullptr, this));

    title_ = formTextField(i18n(QStringLiteral("banner.field.title")), true, this);
    title_->setObjectName(QStringLiteral("bannerTitleField"));
    subtitle_ = formTextField(i18n(QStringLiteral("banner.field.subtitle")), false, this);
    subtitle_->setObjectName(QStringLiteral("bannerSubtitleField"));
    linkRef_ = formTextField(i18n(QStringLiteral("banner.field.link_ref")), false, this);
    linkRef_->setObjectName(QStringLiteral("bannerLinkRefField"));
    // These texts have no copy in values_; from here on the fields themselves hold them, and
    // submit reads them there.
    if (banner_) {
        title_->setText(banner_->title);
        subtitle_->setText(banner_->subtitle.value_or(QString()));
        linkRef_->setText(banner_->linkRef.value_or(QString()));
    }

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("bannerFormScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *stage = new QWidget(scroll_);
    auto *stageRow = new QHBoxLayout(stage);
    stageRow->setContentsMargins(16, 16, 16, 24);
    frame_ = new QWidget(stage);
    auto *frameColumn = new QVBoxLayout(frame_);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    // Centred: the frame takes the width up to its maximum, the two stretches the rest.
    stageRow->addStretch(1);
    // With a factor of 1000 against 1 on either side, the stretches get almost nothing until the
    // frame reaches the maximum width that layOut sets.
    stageRow->addWidget(frame_, 1000);
    stageRow->addStretch(1);
    scroll_->setWidget(stage);
    column->addWidget(scroll_, 1);

    // Registered once apply_ exists, because onState uses the button without a null check.
    cubit_->listen(this, [this](const BannerState &previous, const BannerState &now) { onState(previous, now); });
    layOut(true);
}

BannerFormPage::~BannerFormPage() = default;

void BannerFormPage::layOut(bool force) {
    // The class comes from the width of the whole window, not of this page, so a page that fills
    // just part of a wide window still gets the wide layout. Without a parent, the page is its own
    // window.
    const WindowClass windowClass = windowClassFor(window() ? window()->width() : width());
    // Resizing within one class keeps the body; a rebuild happens when the class changes, or when
    // forced.
    if (!force && int(windowClass) == layoutClass_) return;
    layoutClass_ = int(windowClass);
    const bool twoColumns = windowClass == WindowClass::desktop;
    frame_->setMaximumWidth(maxBodyWidth(windowClass));
    frame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The text fields belong to the page and move into the new body.
    for (CustomTextField *field : {title_, subtitle_, linkRef_}) {
        // A widget still inside the old body would be destroyed along with it, leaving title_,
        // subtitle_ or linkRef_ dangling. Taking them back first also keeps their typed text.
        field->hide();
        field->setParent(this);
    }
    if (body_) {
        body_->hide();
        // Deletion waits for the event loop, so a handler of the old body that is still running
        // can finish first. It is hidden at once because the new body takes its place right away.
        body_->deleteLater();
    }

    QPointer<BannerFormPage> self(this);
    BannerFormBodyParts parts;
    parts.title = title_;
    parts.subtitle = subtitle_;
    parts.linkRef = linkRef_;
    // What the old body had reported was written to values_, so the new one starts from the user's
    // latest choices, not from the banner as it was opened.
    parts.image = values_.image;
    parts.imageUrl = banner_ ? std::optional<QString>(banner_->imageUrl) : std::nullopt;
    parts.thumbnail = values_.thumbnail;
    parts.thumbnailUrl = banner_ ? banner_->thumbnailUrl : std::nullopt;
    parts.linkType = values_.linkType;
    parts.placement = values_.placement;
    parts.platform = values_.platform;
    parts.isActive = values_.isActive;
    parts.startsAt = values_.startsAt;
    parts.endsAt = values_.endsAt;
    parts.onPickImage = [self] {
        if (self) detached(self->pickImage(false), kBannerFormLog);
    };
    // With one column this callback stays empty. A thumbnail chosen earlier in the two-column body
    // remains in values_ and is still sent.
    if (twoColumns)
        parts.onPickThumbnail = [self] {
            if (self) detached(self->pickImage(true), kBannerFormLog);
        };
    parts.onLinkType = [self](BannerLinkType type) {
        if (self) self->values_.linkType = type;
    };
    parts.onPlacement = [self](BannerPlacement placement) {
        if (self) self->values_.placement = placement;
    };
    parts.onPlatform = [self](std::optional<BannerPlatform> platform) {
        if (self) self->values_.platform = platform;
    };
    parts.onActive = [self](bool on) {
        if (self) self->values_.isActive = on;
    };
    parts.onPickStart = [self] {
        if (self) detached(self->pickDate(true), kBannerFormLog);
    };
    parts.onPickEnd = [self] {
        if (self) detached(self->pickDate(false), kBannerFormLog);
    };
    body_ = new BannerFormBody(std::move(parts), twoColumns, frame_);
    frame_->layout()->addWidget(body_);
    body_->show();
}

void BannerFormPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut(false);
}

void BannerFormPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The page may have been given a parent since the constructor ran, so window() can now be a
    // different widget with another width class.
    layOut(false);
}

QCoro::Task<> BannerFormPage::pickImage(bool thumbnail) {
    QPointer<BannerFormPage> self(this);
    GalleryImageRequest request;
    request.quality = kImageQuality;
    request.label = i18n(thumbnail ? QStringLiteral("banner.field.thumbnail") : QStringLiteral("banner.field.image"));
    auto picking = pickGalleryImage(std::move(request));
    const GalleryImage image = co_await std::move(picking);
    // From here on members are reached through self, as the page may have gone while the picker
    // was open.
    if (!self) co_return;
    if (image.errorKey) {
        AppMessage::error(self, galleryImageErrorText(image));
        co_return;
    }
    // Neither an error nor a path means nothing was chosen, and an earlier choice stays in place.
    if (!image.path) co_return;
    if (thumbnail) self->values_.thumbnail = image.path;
    else self->values_.image = image.path;
    // body_ is read after the wait, because a resize in the meantime may have put a new body in
    // place.
    if (self->body_) self->body_->showImages(self->values_.image, self->values_.thumbnail);
}

QCoro::Task<> BannerFormPage::pickDate(bool start) {
    QPointer<BannerFormPage> self(this);
    const DatePickPlan plan = datePickPlan(start, values_.startsAt, values_.endsAt, QDateTime::currentDateTime());
    auto asking = showDatePicker(this, plan.first, plan.last, plan.initial);
    const std::optional<QDate> day = co_await std::move(asking);
    // No day means no change: the date held before stays.
    if (!self || !day) co_return;
    // The picked calendar day at local midnight; a time the banner had is dropped.
    const QDateTime midnight(*day, QTime(0, 0), Qt::LocalTime);
    if (start) self->values_.startsAt = midnight;
    else self->values_.endsAt = midnight;
    if (self->body_) self->body_->showDates(self->values_.startsAt, self->values_.endsAt);
}

QCoro::Task<> BannerFormPage::submit() {
    QPointer<BannerFormPage> self(this);
    // saving_ covers this page's own save up to its return, and done_ the time after a success.
    // The form status adds a save started elsewhere on the shared cubit. saving_ is needed beside
    // it because the cubit reports success, which enables the button again, before its list reload
    // has finished.
    if (saving_ || done_ || cubit_->state().formStatus == BannerStatus::loading) co_return;
    if (!title_->validate()) co_return;
    // A new banner needs a chosen file, and the dereference in the create request relies on this
    // check. An existing banner may be saved without one.
    if (!banner_ && !values_.image) {
        AppMessage::error(this, i18n(QStringLiteral("banner.image_required")));
        co_return;
    }
    const QString title = title_->text().trimmed();
    const std::optional<QString> subtitle = trimmedOrNone(subtitle_->text());
    const std::optional<QString> linkRef = trimmedOrNone(linkRef_->text());
    // The holder outlives this page if the page goes while the save runs.
    std::shared_ptr<BannerCubit> cubit = cubit_;
    // Set after the checks, so an early return for a bad title or missing image does not block the
    // next try.
    saving_ = true;
    bool saved = false;
    if (!banner_) {
        BannerCreateRequest request{.image = *values_.image, .thumbnail = values_.thumbnail, .title = title,
                                    .subtitle = subtitle, .linkType = values_.linkType, .linkRef = linkRef,
                                    .placement = values_.placement, .platform = values_.platform,
                                    .isActive = values_.isActive, .startsAt = apiText(values_.startsAt),
                                    .endsAt = apiText(values_.endsAt)};
        auto creating = cubit->createBanner(std::move(request));
        saved = co_await std::move(creating);
    } else {
        // Here image is optional: unless a new file was picked, the request carries none.
        BannerUpdateRequest request{.image = values_.image, .thumbnail = values_.thumbnail, .title = title,
                                    .subtitle = subtitle, .linkType = values_.linkType, .linkRef = linkRef,
                                    .placement = values_.placement, .platform = values_.platform,
                                    .isActive = values_.isActive, .startsAt = apiText(values_.startsAt),
                                    .endsAt = apiText(values_.endsAt)};
        auto updating = cubit->updateBanner(banner_->id, std::move(request));
        saved = co_await std::move(updating);
    }
    if (!self) co_return;
    self->saving_ = false;
    // After a failed save the page stays open with its values for another try; onState shows the
    // message.
    if (!saved || self->done_) co_return;
    // Set before the signal, so a slot that calls submit again is turned away.
    self->done_ = true;
    Q_EMIT self->finished(true);
    if (Navigator *navigator = Navigator::of(self)) navigator->removePage(self);
}

void BannerFormPage::onState(const BannerState &previous, const BannerState &state) {
    // List loads and deletes change the same state and arrive here too; they leave formStatus
    // alone and are ignored. Two failed saves in a row each show their message, because loading
    // comes between them.
    if (previous.formStatus == state.formStatus) return;
    apply_->setBusy(state.formStatus == BannerStatus::loading);
    if (state.formStatus == BannerStatus::failure && state.formErrorMessage)
        AppMessage::error(this, *state.formErrorMessage);
}

} // namespace banner

#include "moc_banner_form_page.cpp"
