#include "main_window_channel.h"
#include "screens_channel.h"

#include "support/async.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using testing_support::await;

namespace {

struct FrameCase {
    const char *name;
    QList<ScreenFrame> bottomLeft;
    QList<ScreenFrame> topLeft;
};

class BottomLeftFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BottomLeftFrames, BecomeTopLeftFramesMeasuredFromTheFirstScreen) {
    EXPECT_EQ(topLeftFramesFromBottomLeft(GetParam().bottomLeft), GetParam().topLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, BottomLeftFrames,
    ::testing::Values(
        FrameCase{"one_screen", {{0, 0, 1440, 900}}, {{0, 0, 1440, 900}}},
        FrameCase{"second_to_the_right_bottoms_aligned",
                  {{0, 0, 1440, 900}, {1440, 0, 1920, 1080}},
                  {{0, 0, 1440, 900}, {1440, -180, 1920, 1080}}},
        FrameCase{"second_above", {{0, 0, 1440, 900}, {0, 900, 1440, 900}}, {{0, 0, 1440, 900}, {0, -900, 1440, 900}}},
        FrameCase{"second_below_and_left", {{0, 0, 1440, 900}, {-1280, -1024, 1280, 1024}},
                  {{0, 0, 1440, 900}, {-1280, 900, 1280, 1024}}},
        FrameCase{"no_screens", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QtScreenGeometries, AreTakenRelativeToThePrimaryScreensTopLeftCorner) {
    // The same layout as "second to the right, bottoms aligned", as Qt reports it.
    EXPECT_EQ(framesFromQtGeometries({QRect(0, 0, 1440, 900), QRect(1440, -180, 1920, 1080)}),
              (QList<ScreenFrame>{{0, 0, 1440, 900}, {1440, -180, 1920, 1080}}));
    // A primary screen away from the desktop origin still sits at (0, 0).
    EXPECT_EQ(framesFromQtGeometries({QRect(1920, 100, 1440, 900), QRect(0, 0, 1920, 1080)}),
              (QList<ScreenFrame>{{0, 0, 1440, 900}, {-1920, -100, 1920, 1080}}));
}

ScreensChannel twoScreens() {
    return ScreensChannel([] { return QList<ScreenFrame>{{0, 0, 1440, 900}, {1440, -180, 1920, 1080}}; });
}

TEST(ScreensChannelMethods, AnswerCountAndFramesWithDecimalNumbers) {
    const auto channel = twoScreens();
    const Json count = channel.handle(QStringLiteral("getScreenCount"), Json());
    EXPECT_TRUE(count.is_number_integer());
    EXPECT_EQ(count, 2);

    const Json frames = channel.handle(QStringLiteral("getScreenFrames"), Json{{"ignored", true}});
    EXPECT_EQ(frames.dump(), R"([{"x":0.0,"y":0.0,"width":1440.0,"height":900.0},)"
                             R"({"x":1440.0,"y":-180.0,"width":1920.0,"height":1080.0}])");
}

class OtherMethodNames : public ::testing::TestWithParam<const char *> {};

TEST_P(OtherMethodNames, AreNotImplemented) {
    try {
        twoScreens().handle(QString::fromUtf8(GetParam()), Json());
        FAIL() << "answered " << GetParam();
    } catch (const WindowCallError &e) {
        EXPECT_EQ(e.code(), QString::fromUtf8(window_call::kNotImplemented));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, OtherMethodNames,
                         ::testing::Values("getscreencount", "GetScreenCount", "GETSCREENFRAMES", "getScreenFrame",
                                           " getScreenCount", ""));

TEST(ScreensChannelOnTheMainWindow, IsOfferedUnderItsNameWithTheLiveScreens) {
    MainWindowChannel main(QStringLiteral("unused"));
    installScreensChannel(main);
    const Json count = await(main.invokeChannel(QStringLiteral("orvane_inventory/screens"), QStringLiteral("getScreenCount"), Json()));
    EXPECT_EQ(count, QGuiApplication::screens().size());
    const Json frames = await(main.invokeChannel(QStringLiteral("orvane_inventory/screens"), QStringLiteral("getScreenFrames"), Json()));
    ASSERT_FALSE(frames.empty());
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(frames.at(0), (Json{{"x", 0.0}, {"y", 0.0}, {"width", double(primary.width())}, {"height", double(primary.height())}}));

    try {
        await(main.invokeChannel(QStringLiteral("orvane_inventory/Screens"), QStringLiteral("getScreenCount"), Json()));
        FAIL() << "a channel answered under another name";
    } catch (const WindowCallError &e) {
        EXPECT_EQ(e.code(), QString::fromUtf8(window_call::kChannelNotFound));
    }
}

} // namespace
