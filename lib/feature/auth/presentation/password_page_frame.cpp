/*
 * Nests the pieces of a page from the outside in: page, background, scroll area, content, panel,
 * form. buildAuthPageFrame installs its own layout on the page, so the page must come without one.
 * The two label factories give their result to the parent passed in and leave its place in a
 * layout to the caller.
 */
#include "feature/auth/presentation/password_page_frame.h"

#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace auth {

void buildAuthPageFrame(QWidget *page, QWidget *form) {
    auto *background = new AuthPageBackground(page);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(background);

    auto *scroll = new QScrollArea(background);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the height of the viewport. Without it the content would keep its
    // own size and the stretches around the panel would have no spare room to share.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    backgroundLayout->addWidget(scroll);

    // The stretches keep the panel centred while the window is taller than the form.
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 24, 0, 24);
    contentLayout->addStretch(1);
    contentLayout->addWidget(new AuthResponsivePanel(form, content));
    contentLayout->addStretch(1);
    // The scroll area takes ownership of the content here and switches its autoFillBackground on,
    // so the flag has to be cleared after this call, not before.
    scroll->setWidget(content);
    // The scroll area fills the widget it is given; the background beneath must show through
    // it. A translucent attribute instead leaves the area unpainted, so the page below shows.
    content->setAutoFillBackground(false);
}

QLabel *makeAuthBadge(QChar symbol, QWidget *parent) {
    const AppColorScheme &c = authColorScheme(parent);
    auto *badge = new QLabel(parent);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setFixedSize(80, 80);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: 24px; }")
                             .arg(c.primaryContainer.name(QColor::HexArgb)));
    const QIcon icon = materialGlyphIcon(symbol, c.primary, 40);
    // Without an icon the badge stays a plain coloured square of the same size, so the page keeps
    // its layout.
    if (!icon.isNull()) badge->setPixmap(icon.pixmap(40, 40));
    auto *shadow = new QGraphicsDropShadowEffect(badge);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(authWithOpacity(c.primary, 0.18));
    badge->setGraphicsEffect(shadow);
    return badge;
}

QLabel *makeAuthCentredText(const QString &text, const char *textRole, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("textRole", QString::fromLatin1(textRole));
    return label;
}

} // namespace auth
