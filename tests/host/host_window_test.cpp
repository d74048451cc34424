/*
 * Checks what the host process sets up around the application's content: the main window's size,
 * title and icon, the command line that tells a further window from the main one, and the
 * preferences file that the processes share. The icon tests compare against Qt's own rendering of
 * the icon files, the command line is checked as a table of cases, and the preferences are written
 * and read through two instances on one file.
 */
#include "host_arguments.h"
#include "main_host_window.h"
#include "settings_preferences.h"

#include "core/widgets/app_icon.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class LargeContent : public QWidget {
public:
    QSize sizeHint() const override { return {2400, 1600}; }
};

TEST(MainHostWindow, OpensWithItsOwnFrameNotTheContentsPreferredSize) {
    MainHostWindow window;
    // The content asks for 2400 x 1600, so a window that followed its size hint would miss the
    // 1280 x 800 expected below. The main window takes ownership of the widget.
    window.setCentralWidget(new LargeContent);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane Inventory"));
    EXPECT_EQ(window.size(), QSize(1280, 800));
}

// The window has no icon of its own, so the one the program gives the application once the
// first frame is out reaches a window already on the screen.
TEST(MainHostWindow, ShowsTheApplicationIconDrawnInEverySize) {
    MainHostWindow window;
    window.show();
    // QWidget::windowIcon falls back to the application's icon, so a null icon here means that
    // neither is set yet.
    ASSERT_TRUE(window.windowIcon().isNull());
    QApplication::setWindowIcon(applicationIcon());
    // The native window exists once show() has run. Its icon also falls back to the application's,
    // so it has to be fetched before the next line clears that one for the tests that follow.
    const QIcon shown = window.windowHandle()->icon();
    QApplication::setWindowIcon(QIcon());
    const QList<QSize> available = shown.availableSizes();
    for (int size : applicationIconSizes()) {
        EXPECT_TRUE(QFile::exists(applicationIconFile(size))) << size;
        EXPECT_TRUE(available.contains(QSize(size, size))) << size;
    }
    EXPECT_EQ(shown.pixmap(QSize(48, 48)).size(), QSize(48, 48));
}

// The icon reads its files itself; each size it is asked for must come out pixel for pixel as
// Qt's own icon of the file it picks draws it, scaled where no file has that size.
TEST(ApplicationIcon, DrawsEachSizeAsQtsIconOfThePickedFile) {
    struct Case {
        int asked;
        int file;
    };
    QList<Case> cases;
    for (int size : applicationIconSizes()) cases.append({size, size});
    // Sizes without a file of their own: 24 and 120 take the next larger file, 32 and 128, and
    // 1000, above them all, takes 512.
    cases << Case{24, 32} << Case{120, 128} << Case{1000, 512};
    const QIcon icon = applicationIcon();
    for (const Case &c : cases) {
        const QSize asked(c.asked, c.asked);
        // The ratio of 1.0 keeps a scaled screen from changing the number of pixels on either side
        // of the comparison.
        const QImage expected = QIcon(applicationIconFile(c.file)).pixmap(asked, 1.0).toImage();
        ASSERT_FALSE(expected.isNull()) << c.file;
        EXPECT_EQ(icon.pixmap(asked, 1.0).toImage(), expected) << c.asked;
    }
}

// An empty `parsed` means the command line is refused; a default HostArguments means the main
// window is to open.
struct ArgumentsCase {
    const char *name;
    QStringList arguments;
    std::optional<HostArguments> parsed;
};

class HostArgumentsParsing : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(HostArgumentsParsing, ReadsTheWindowOptions) {
    // The program's name goes first, as in a real argument list, so the parser must not take it
    // for an option.
    EXPECT_EQ(parseHostArguments(QStringList{QStringLiteral("orvane_inventory")} + GetParam().arguments), GetParam().parsed);
}

const QString kDisplay = QStringLiteral(R"({"type":"customer_display"})");

// A further window needs a number that is not negative and a server; launch text without a window
// number is refused too. Options the host does not know are passed over without an error.
INSTANTIATE_TEST_SUITE_P(
    Host, HostArgumentsParsing,
    ::testing::Values(
        ArgumentsCase{"main_window", {}, HostArguments{}},
        ArgumentsCase{"unknown_options_left_alone", {QStringLiteral("--verbose"), QStringLiteral("x")}, HostArguments{}},
        ArgumentsCase{"further_window",
                      {"--window-id", "2", "--window-args", kDisplay, "--window-server", "/run/user/1/s.sock"},
                      HostArguments{2, kDisplay, "/run/user/1/s.sock"}},
        ArgumentsCase{"equals_form", {"--window-id=3", "--window-args=" + kDisplay, "--window-server=s"},
                      HostArguments{3, kDisplay, "s"}},
        // The launch text is taken as one argument even when it looks like an option.
        ArgumentsCase{"args_like_an_option", {"--window-id", "1", "--window-args", "--window-id", "--window-server", "s"},
                      HostArguments{1, "--window-id", "s"}},
        ArgumentsCase{"value_missing", {"--window-id", "1", "--window-server"}, std::nullopt},
        ArgumentsCase{"id_not_a_number", {"--window-id", "two", "--window-server", "s"}, std::nullopt},
        ArgumentsCase{"id_negative", {"--window-id", "-1", "--window-server", "s"}, std::nullopt},
        ArgumentsCase{"further_window_without_server", {"--window-id", "1", "--window-args", kDisplay}, std::nullopt},
        ArgumentsCase{"args_without_window_id", {"--window-args", kDisplay}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsPreferences, KeepTextsExactlyAndShareThemBetweenInstances) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orvane_inventory.ini"));
    SettingsPreferences writer(file);
    SettingsPreferences reader(file);  // as the other window's process would
    // Texts that an INI file could alter: quotes, semicolons, a leading @, commas that could split
    // into a list, and line breaks. The empty text must come back as a present, empty value, since
    // an absent one would not compare equal to it.
    const QList<QPair<QString, QString>> values{
        {"pos_shift_v1", R"({"id":"s1","opening_float":10.0,"notes":"a, b; \"c\" = d"})"},
        {"locale", "km"},
        {"khmer", "សួស្ដី"},
        {"leading_at", "@Variant(not a variant)"},
        {"comma_list", "a,b,c"},
        {"lines", "one\ntwo"},
        {"empty", ""},
    };
    // All values are written before the first is read, so a later write that damaged an earlier
    // entry would show.
    for (const auto &[key, value] : values) ASSERT_TRUE(writer.setString(key, value)) << key.toStdString();
    for (const auto &[key, value] : values) EXPECT_EQ(reader.getString(key), value) << key.toStdString();

    EXPECT_TRUE(reader.contains(QStringLiteral("locale")));
    // The removal goes the other way, from the reader to the writer, so neither instance may
    // answer from an outdated copy.
    EXPECT_TRUE(reader.remove(QStringLiteral("locale")));
    EXPECT_FALSE(writer.contains(QStringLiteral("locale")));
    EXPECT_EQ(writer.getString(QStringLiteral("locale")), std::nullopt);
}

TEST(SettingsPreferences, AFailedWriteIsReported) {
    QTemporaryDir dir;
    // An ordinary file stands where the folder would have to be, so the settings file cannot be
    // created whatever rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("not_a_folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsPreferences preferences(dir.filePath(QStringLiteral("not_a_folder/orvane_inventory.ini")));
    EXPECT_FALSE(preferences.setString(QStringLiteral("locale"), QStringLiteral("en")));
}

} // namespace
