#include "feature/app_update/presentation/update_prompt_dialog.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/app_update/data/app_update_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app_update {

namespace {

constexpr QChar kShieldGlyph{0xF132};  // "FA" shield
constexpr QChar kRocketGlyph{0xF135};  // "FA" rocket
constexpr QChar kArrowGlyph{0xF061};   // "FA" arrow-right

QString rgb(const QColor &c) { return c.name(QColor::HexRgb); }

QLabel *label(const QString &text, const QString &objectName, int pixelSize, int weight, const QColor &color,
              QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgb(color)));
    return l;
}

QWidget *versionTile(const QString &caption, const QString &version, bool highlight, const AppColorScheme &colors,
                     QWidget *parent) {
    auto *tile = new QFrame(parent);
    tile->setObjectName(highlight ? QStringLiteral("latestTile") : QStringLiteral("installedTile"));
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                            .arg(tile->objectName(), rgb(colors.surfaceContainerHigh)));
    auto *box = new QVBoxLayout(tile);
    box->setContentsMargins(12, 10, 12, 10);
    box->setSpacing(2);
    auto *top = label(caption, QStringLiteral("caption"), 12, 500, colors.onSurfaceVariant, tile);
    auto *value = label(version, QStringLiteral("version"), 16, highlight ? 800 : 600,
                        highlight ? colors.primary : colors.onSurface, tile);
    top->setAlignment(Qt::AlignCenter);
    value->setAlignment(Qt::AlignCenter);
    box->addWidget(top);
    box->addWidget(value);
    return tile;
}

QPushButton *textButton(const QString &text, const QString &objectName, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

std::function<void()> &UpdatePromptDialog::quitHandler() {
    static std::function<void()> handler;
    return handler;
}

UpdatePromptDialog::UpdatePromptDialog(UpdateCheckResult result, std::shared_ptr<AppUpdateService> service,
                                       QWidget *parent)
    : QWidget(parent), result_(std::move(result)), service_(std::move(service)) {
    setObjectName(QStringLiteral("UpdatePromptDialog"));
    const auto colors = AppColorScheme::light();
    const bool forced = isForced();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);

    // Header band with the round badge.
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("updateHeader"));
    header->setFixedHeight(96);
    header->setStyleSheet(QStringLiteral("QFrame#updateHeader { background: %1; border-top-left-radius: 24px;"
                                         " border-top-right-radius: 24px; }")
                              .arg(rgb(colors.primary)));
    auto *headerBox = new QHBoxLayout(header);
    auto *badge = new QLabel(QString(forced ? kShieldGlyph : kRocketGlyph), header);
    badge->setObjectName(forced ? QStringLiteral("shieldBadge") : QStringLiteral("rocketBadge"));
    badge->setFixedSize(60, 60);
    badge->setAlignment(Qt::AlignCenter);
    QFont iconFont(iconFontFamily());
    iconFont.setPixelSize(28);
    badge->setFont(iconFont);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 30px;")
                             .arg(rgb(colors.onPrimary), rgb(colors.primary)));
    headerBox->addWidget(badge, 0, Qt::AlignCenter);
    column->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 18, 24, 0);
    body->setSpacing(8);
    column->addLayout(body);

    auto *title = label(forced ? QStringLiteral("Update Required") : QStringLiteral("Update Available"),
                        QStringLiteral("updateTitle"), 20, 800, colors.onSurface, this);
    title->setAlignment(Qt::AlignCenter);
    body->addWidget(title);
    auto *line = label(forced ? QStringLiteral("Please update to keep using the Seller app.")
                              : QStringLiteral("A new version of the Seller app is ready."),
                       QStringLiteral("updateMessage"), 14, 400, colors.onSurfaceVariant, this);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    body->addWidget(line);

    auto *versions = new QHBoxLayout;
    versions->setSpacing(12);
    versions->addWidget(versionTile(QStringLiteral("You have"), result_.installedVersion, false, colors, this), 1);
    auto *arrow = new QLabel(QString(kArrowGlyph), this);
    QFont arrowFont(iconFontFamily());
    arrowFont.setPixelSize(18);
    arrow->setFont(arrowFont);
    arrow->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(colors.onSurfaceVariant)));
    versions->addWidget(arrow);
    versions->addWidget(versionTile(QStringLiteral("Latest"), result_.latestVersion.value_or(QStringLiteral("-")), true,
                                    colors, this),
                        1);
    body->addSpacing(6);
    body->addLayout(versions);

    const QString notes = result_.releaseNotes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        body->addSpacing(6);
        body->addWidget(label(QStringLiteral("What's new"), QStringLiteral("whatsNewHeading"), 14, 700, colors.onSurface,
                              this));
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("releaseNotes"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setMaximumHeight(160);
        auto *text = label(notes, QStringLiteral("releaseNotesText"), 13, 400, colors.onSurfaceVariant, scroll);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        scroll->setWidget(text);
        body->addWidget(scroll);
    }

    body->addSpacing(10);
    updateButton_ = new QPushButton(QStringLiteral("Update Now"), this);
    updateButton_->setObjectName(QStringLiteral("updateNow"));
    updateButton_->setProperty("variant", QStringLiteral("filled"));
    updateButton_->setMinimumHeight(48);
    updateButton_->setCursor(Qt::PointingHandCursor);
    body->addWidget(updateButton_);
    // Shown once "Update Now" finds no download address to open.
    unavailable_ = label(i18n(QStringLiteral("app_update.no_download_address"),
                              {{QStringLiteral("version"), result_.latestVersion.value_or(QString())}}),
                         QStringLiteral("updateUnavailable"), 13, 500, colors.onSurfaceVariant, this);
    unavailable_->setWordWrap(true);
    unavailable_->setAlignment(Qt::AlignCenter);
    unavailable_->hide();
    body->addWidget(unavailable_);
    connect(updateButton_, &QPushButton::clicked, this, [this] { detached(updateNow(), "[UpdatePromptDialog]"); });

    if (!forced) {
        auto *later = textButton(QStringLiteral("Remind me later"), QStringLiteral("remindLater"), this);
        auto *skip = textButton(QStringLiteral("Don't show again for this version"), QStringLiteral("skipVersion"), this);
        body->addWidget(later);
        body->addWidget(skip);
        connect(later, &QPushButton::clicked, this, [this] { closePrompt(); });
        connect(skip, &QPushButton::clicked, this, [this] { detached(skipThisVersion(), "[UpdatePromptDialog]"); });
    } else {
        // Without a download address the one way on from a required update is to leave.
        auto *quit = textButton(QStringLiteral("Quit"), QStringLiteral("quit"), this);
        body->addWidget(quit);
        connect(quit, &QPushButton::clicked, this, [] {
            if (auto &handler = quitHandler()) handler();
            else QCoreApplication::quit();
        });
    }
}

void UpdatePromptDialog::closePrompt() {
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
}

QCoro::Task<> UpdatePromptDialog::updateNow() {
    QPointer<UpdatePromptDialog> self(this);
    auto service = service_;
    auto launching = service->launchStore();
    const bool opened = co_await std::move(launching);
    if (!self || opened) co_return;
    // Nothing could be opened: say so, and leave the choice to the prompt's other buttons.
    self->unavailable_->show();
}

QCoro::Task<> UpdatePromptDialog::skipThisVersion() {
    QPointer<UpdatePromptDialog> self(this);
    auto service = service_;
    const QString latest = result_.latestVersion.value_or(QString());
    if (!latest.isEmpty()) {
        bool stored = true;
        try {
            auto skipping = service->skipVersion(latest);
            co_await std::move(skipping);
        } catch (const std::exception &e) {
            stored = false;
            qWarning().noquote() << "[UpdatePromptDialog] Skipped version not stored:" << e.what();
        }
        if (!stored) co_return;  // the prompt stays so the choice can be made again
    }
    if (self) self->closePrompt();
}

QCoro::Task<> UpdatePromptDialog::show(QWidget *context, UpdateCheckResult result,
                                       std::shared_ptr<AppUpdateService> service) {
    const bool forced = result.decision == UpdateDecision::force;
    auto *prompt = new UpdatePromptDialog(std::move(result), std::move(service));
    ModalSheet::Options options;
    options.kind = ModalSheet::Kind::bottomSheet;
    options.dismissible = !forced;
    options.dragToDismiss = !forced;
    options.scrollControlled = true;
    options.cornerRadius = 24;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, prompt, options);
    if (!sheet) co_return;

    auto closing = sheet->result();
    co_await std::move(closing);
}

} // namespace app_update

#include "moc_update_prompt_dialog.cpp"
