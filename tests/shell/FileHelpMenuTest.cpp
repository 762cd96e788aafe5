/*
 * Exercises the File and Help menus opened from the console's menu bar, the About box and the
 * system information launcher. A menu item's action runs after its click has returned, so the
 * tests check the state right after the click and then wait on the event loop for the menu to go
 * and for the dialog, the console close or the notice to follow. TempHome gives each test its own
 * home, so the error log read there is the test's own. PATH is replaced in the system information
 * tests to decide which program can be found.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/MenuItem.h"
#include "common/Mouse.h"
#include "common/ScopedEnv.h"
#include "controls/LabelButton.h"
#include "common/TestEnv.h"
#include "core/files/DataFolder.h"
#include "shell/AboutBox.h"
#include "shell/ConsoleWindow.h"
#include "shell/PopUpMenuWindow.h"

using namespace velmora;
namespace t = velmora::test;

namespace {
// PATH set for one test.
struct ScopedPath : t::ScopedEnv {
    explicit ScopedPath(const QString& path) : t::ScopedEnv("PATH", path.toUtf8()) {}
};

// Takes the label getter as a member pointer, so one helper opens any menu; it returns whatever
// lastMenu reports, null if the click opened nothing.
PopUpMenuWindow* openMenu(ConsoleWindow& w, LabelButton* (ConsoleWindow::*label)() const) {
    t::click((w.*label)());
    return w.lastMenu();
}
}  // namespace

// "Quit", released with any button, closes the menu and then asks the console
// to close, as its close button does (the program answers that request).
TEST(FileMenu, QuitClosesTheMenuAndThenTheConsole) {
    t::TempHome home;
    ConsoleWindow w;
    w.show();
    QPointer<PopUpMenuWindow> menu = openMenu(w, &ConsoleWindow::fileMenuLabel);
    ASSERT_TRUE(menu);
    // Item 0 of the File menu is Quit; a right-button press and release still trigger it.
    t::press(test::menuItem(*menu, QStringLiteral("lblFileMenItem"), 0), Qt::RightButton);
    t::release(test::menuItem(*menu, QStringLiteral("lblFileMenItem"), 0), Qt::RightButton);
    EXPECT_TRUE(w.isVisible()) << "the console closes once the menu has gone";
    EXPECT_TRUE(t::waitUntil([&] { return menu.isNull() && !w.isVisible(); }));
}

TEST(HelpMenu, AboutOpensTheAboutBoxAndClosesTheMenu) {
    t::TempHome home;
    ConsoleWindow w;
    w.show();
    QPointer<PopUpMenuWindow> menu = openMenu(w, &ConsoleWindow::helpMenuLabel);
    ASSERT_TRUE(menu);
    // Item 1 of the Help menu is About; item 0 opens the help page.
    t::click(test::menuItem(*menu, QStringLiteral("lblHelp"), 1));
    EXPECT_EQ(w.findChild<AboutBox*>(), nullptr) << "the box opens once the menu's click has returned";
    ASSERT_TRUE(t::waitUntil([&] { return w.findChild<AboutBox*>() != nullptr; }));
    AboutBox* about = w.findChild<AboutBox*>();
    EXPECT_TRUE(about->isVisible());
    // Application modality blocks the console while the box is open.
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(t::waitUntil([&] { return menu.isNull(); }));
    QPointer<AboutBox> alive = about;
    t::click(about->okButton());
    EXPECT_TRUE(t::waitUntil([&] { return alive.isNull(); }));
}

TEST(HelpMenu, AMissingHelpPageShowsNothingAndIsLogged) {
    t::TempHome home;
    ConsoleWindow w;
    w.show();
    QPointer<PopUpMenuWindow> menu = openMenu(w, &ConsoleWindow::helpMenuLabel);
    // The fresh home holds no help page, so this item finds none and writes to the error log.
    t::click(test::menuItem(*menu, QStringLiteral("lblHelp"), 0));
    EXPECT_TRUE(t::waitUntil([&] { return menu.isNull(); }));
    EXPECT_TRUE(t::readBytes(errorLogFile()).contains("No help page at"));
    // No modal window is left behind by the missing page.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AboutBox, ShowsTheBuildsVersionAndTheLicence) {
    AboutBox about;
    // Three dot-separated numbers after "Version ", and the text matches versionText exactly.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+$")).match(about.versionLabel()->text()).hasMatch())
        << about.versionLabel()->text().toStdString();
    EXPECT_EQ(about.versionLabel()->text(), versionText());
    EXPECT_TRUE(about.disclaimer()->text().contains(QStringLiteral("GNU General Public License")));
    EXPECT_TRUE(about.disclaimer()->text().contains(QStringLiteral("NO WARRANTY")));
}

TEST(AboutBox, SystemInfoWithNoProgramOnThePathShowsTheMessage) {
    QTemporaryDir empty;
    // An empty directory as the whole PATH means no system information program can be found.
    ScopedPath path(empty.path());
    AboutBox about;
    QStringList notices;
    about.setNotice([&](const QString& text) { notices << text; });
    t::click(about.sysInfoButton());
    EXPECT_TRUE(notices.isEmpty()) << "the notice waits for the click to return";
    ASSERT_TRUE(t::waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{QStringLiteral("System Information Is Unavailable At This Time")});
}

TEST(AboutBox, SystemInfoStartsTheFirstProgramFoundOnThePath) {
    QTemporaryDir bin;
    const QString ran = bin.filePath(QStringLiteral("ran"));
    // A stand-in for the second program of the list; it leaves a mark when it runs.
    const QString fake = bin.filePath(systemInfoPrograms().at(1));
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes its argument count, $#, to the marker file, so 0 there means it was
    // started with no arguments.
    f.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(ran).toUtf8());
    f.close();
    // Owner execute permission is what lets the PATH search run the script.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedPath path(bin.path() + QStringLiteral(":/bin:/usr/bin"));
    QStringList notices;
    // StartSysInfo returns the path of the program it started, and a successful start raises no
    // notice.
    EXPECT_EQ(StartSysInfo([&](const QString& text) { notices << text; }), fake);
    EXPECT_TRUE(t::waitUntil([&] { return QFile::exists(ran) && !t::readBytes(ran).isEmpty(); }));
    EXPECT_EQ(t::readBytes(ran).trimmed(), QByteArray("0")) << "started with no arguments";
    EXPECT_TRUE(notices.isEmpty());
}
