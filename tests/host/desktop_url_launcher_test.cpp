/*
 * Checks when a web address counts as openable by controlling what the launcher can find. The
 * fixture points PATH at an empty temporary folder and unsets BROWSER, and the test then adds
 * programs one at a time and asks again. The steps build on each other, because a program once
 * added stays for the rest of the test.
 */
#include "desktop_url_launcher.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// PATH and BROWSER of one test, put back after it.
class LauncherEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid());
        savedPath = qgetenv("PATH");
        savedBrowser = qgetenv("BROWSER");
        // Kept apart from the value, so that a BROWSER that was unset is unset again and not left
        // set to an empty text.
        hadBrowser = qEnvironmentVariableIsSet("BROWSER");
        qputenv("PATH", bin.path().toUtf8());
        qunsetenv("BROWSER");
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        if (hadBrowser) qputenv("BROWSER", savedBrowser);
        else qunsetenv("BROWSER");
    }
    void addProgram(const QString &name) {
        QFile file(bin.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir bin;
    QByteArray savedPath;
    QByteArray savedBrowser;
    bool hadBrowser = false;
};

TEST_F(LauncherEnvironment, AWebAddressNeedsSomethingToOpenIt) {
    // Nothing on the path: opening would end in "no method available", so it is refused here.
    EXPECT_FALSE(DesktopUrlLauncher::hasSchemeHandler(QStringLiteral("https")));
    EXPECT_FALSE(DesktopUrlLauncher().openUrl(QUrl(QStringLiteral("https://example.test/bot?startgroup=v1"))));
    EXPECT_FALSE(DesktopUrlLauncher::hasSchemeHandler(QStringLiteral("tg")));

    // The value carries an option, so the lookup has to be for `my-browser` alone; the file added
    // below has just that name.
    qputenv("BROWSER", "my-browser --new-tab");
    EXPECT_FALSE(DesktopUrlLauncher::hasSchemeHandler(QStringLiteral("http")));  // named, but not there
    addProgram(QStringLiteral("my-browser"));
    EXPECT_TRUE(DesktopUrlLauncher::hasSchemeHandler(QStringLiteral("http")));
    qunsetenv("BROWSER");
    EXPECT_FALSE(DesktopUrlLauncher::hasSchemeHandler(QStringLiteral("https")));
    // With BROWSER unset again, `my-browser` no longer counts though it is still on the path,
    // while `w3m` is found by its own name.
    addProgram(QStringLiteral("w3m"));
    EXPECT_TRUE(DesktopUrlLauncher::hasSchemeHandler(QStringLiteral("https")));
    EXPECT_FALSE(DesktopUrlLauncher::hasSchemeHandler(QStringLiteral("tg")));  // a browser is no messenger
}

} // namespace
