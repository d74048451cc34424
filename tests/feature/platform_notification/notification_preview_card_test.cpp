// The preview card on its own: placeholders, the app name in capitals, at most two buttons, the
// picture frame only with an address (a failing one shows the broken-image area), and the
// category's colour on the badge and the button labels.

#include "core/widgets/app_network_image.h"
#include "feature/platform_notification/presentation/notification_preview_card.h"
#include "support/async.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace platform_notification;

namespace notification_preview_card_test {

// Turns the labels into plain texts, so that number, order and wording are compared in one check.
QStringList labelTexts(const QList<QLabel *> &labels) {
    QStringList out;
    for (auto *label : labels) out << label->text();
    return out;
}

} // namespace notification_preview_card_test

using notification_preview_card_test::labelTexts;

TEST(NotificationPreviewCardContent, PlaceholdersCapitalsAndButtons) {
    struct Case {
        QString title, message;
        QStringList buttons;
        QString shownTitle, shownMessage;
        QStringList shownButtons;
    };
    const QString blanks = QStringLiteral("   ");
    // The first case has nothing filled in and gets both placeholders; the third has three
    // buttons, of which A and B are shown and C is dropped.
    const Case cases[] = {
        {{}, {}, {}, QStringLiteral("Notification title"), QStringLiteral("Notification message preview…"), {}},
        // Blanks are not empty: shown unchanged.
        {blanks, QStringLiteral("Hi"), {QStringLiteral("Open")}, blanks, QStringLiteral("Hi"), {QStringLiteral("Open")}},
        {QStringLiteral("Sale"), QStringLiteral("Today"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
         QStringLiteral("Sale"), QStringLiteral("Today"), {QStringLiteral("A"), QStringLiteral("B")}},
    };
    // One card serves all the cases, so setContent has to replace what the previous case left
    // behind: "Open" must be gone when A and B are shown.
    NotificationPreviewCard card;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shownTitle.toStdString());
        card.setContent({.category = PlatformNotificationCategory::promotional, .appName = QStringLiteral("Orvane Mall"),
                         .title = c.title, .message = c.message, .imageUrl = std::nullopt, .buttonLabels = c.buttons});
        // The name was passed as "Orvane Mall"; the capitals come from the card, so callers give
        // the normal spelling.
        EXPECT_EQ(card.appNameLabel()->text(), QStringLiteral("ORVANE MALL"));
        EXPECT_EQ(card.titleLabel()->text(), c.shownTitle);
        EXPECT_EQ(card.messageLabel()->text(), c.shownMessage);
        EXPECT_EQ(labelTexts(card.buttonLabels()), c.shownButtons);
        // The button row itself must be missing when there are no buttons, not just be empty.
        EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("previewButtons")) != nullptr, !c.shownButtons.isEmpty());
        EXPECT_EQ(card.pictureFrame(), nullptr);
    }
}

TEST(NotificationPreviewCardContent, PictureFrameAndCategoryColour) {
    // The address here is set but empty, unlike the std::nullopt in the test above; both have to
    // end without a picture frame. The content goes in through the constructor, which must fill
    // the card just as setContent does.
    NotificationPreviewCard card({.category = PlatformNotificationCategory::promotional, .appName = QStringLiteral("Orvane Store"),
                                  .title = {}, .message = {}, .imageUrl = QString(), .buttonLabels = {QStringLiteral("Go")}});
    EXPECT_EQ(card.appNameLabel()->text(), QStringLiteral("ORVANE STORE"));
    EXPECT_EQ(card.pictureFrame(), nullptr) << "an empty address shows no picture area";
    const QString promoStyle = card.buttonLabels().first()->styleSheet();
    EXPECT_TRUE(promoStyle.contains(PlatformNotificationCategoryX::color(PlatformNotificationCategory::promotional).name()));

    // A copy of the card's content with two fields changed. The rest, such as the "Go" button,
    // stays, so what differs afterwards comes from the new category and address.
    PreviewContent content = card.content();
    content.category = PlatformNotificationCategory::systemAlert;
    content.imageUrl = QStringLiteral("http://127.0.0.1:9/missing.png");  // nothing listens there
    card.setContent(content);
    const QString alert = PlatformNotificationCategoryX::color(PlatformNotificationCategory::systemAlert).name();
    // The label is fetched again after setContent, as the earlier one may have been replaced.
    EXPECT_TRUE(card.buttonLabels().first()->styleSheet().contains(alert));
    // The text stops after the blue value, so the check fixes the badge's colour but leaves its
    // opacity open.
    EXPECT_TRUE(card.badge()->styleSheet().contains(QStringLiteral("rgba(%1,%2,%3,")
                                                        .arg(QColor(alert).red()).arg(QColor(alert).green()).arg(QColor(alert).blue())));
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Notification title"));
    ASSERT_TRUE(card.pictureFrame());
    card.resize(360, 400);
    card.show();
    // The frame keeps its width at twice its height: 300 wide asks for 150 high.
    EXPECT_EQ(card.pictureFrame()->heightForWidth(300), 150);
    // The load fails some time after setContent has returned, so the phase is polled; the
    // broken-image area is looked for once the failure is in.
    ASSERT_TRUE(testing_support::waitUntil([&] { return card.picture()->phase() == AppNetworkImage::Phase::failed; }));
    EXPECT_TRUE(card.picture()->findChild<QWidget *>(QStringLiteral("previewBrokenImage")));
}
