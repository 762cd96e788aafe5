// How the console reads Pellwick's end when it did not ask for it: a clean end
// after a signal that reached both programs is a release; a death is logged.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include "common/PellwickHarness.h"
#include "catsaver/RuskelCat.h"
#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/ModuleState.h"
#include "core/files/DataFolder.h"

using namespace velmora;
using namespace velmora::test;

namespace {


// A stand-in server that says ready, takes the init and one request, and ends
// cleanly without answering it.
QString silentServer(const TempHome& home) {
    const QString path = home.file("silent-pellwick.sh");
    writeBytes(path, "#!/bin/sh\necho '{\"ev\":\"ready\"}'\nread init\nread request\nexit 0\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(RuskelCatEnd, SignalledPellwickWritesItsRequestAndEndsWithoutAFailureRecord) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempHome home;
        const QString line1 = catalogueLine("TRKID1", {"One"});
        writeBytes(catalogueFile(), utf8Lines({line1}));
        RuskelCat cat(nullptr, pellwickPath());
        ASSERT_TRUE(cat.InitializeRuskel(catalogueFile()));
        const QString edited = catalogueLine("TRKID1", {"One (edit)"});
        QSignalSpy saved(&cat, &RuskelCat::CatalogSaved);
        cat.SaveCatalog(1, "TRKID1", edited);
        ASSERT_TRUE(saved.wait(kGenerousWaitMs));
        const std::vector<pid_t> running = runningChildren("pellwick");
        ASSERT_EQ(running.size(), 1u);

        ::kill(running[0], sig);
        ASSERT_TRUE(test::waitUntil([&] { return !cat.isRunning(); }));
        cat.Release();
        EXPECT_FALSE(errorLog().contains("Pellwick")) << errorLog().toStdString();
        EXPECT_EQ(readBytes(catalogueFile()), utf8Lines({edited}));

        // It was an end, not a loss: the next save starts a new Pellwick.
        RuskelCat again(nullptr, pellwickPath());
        ASSERT_TRUE(again.InitializeRuskel(catalogueFile()));
        QSignalSpy savedAgain(&again, &RuskelCat::CatalogSaved);
        again.SaveCatalog(1, "TRKID1", line1);
        ASSERT_TRUE(savedAgain.wait(kGenerousWaitMs));
        again.Release();
    }
}

// While the console runs, the change is tried once more and then given up and
// told; while it ends, the change stays waiting for the release.
TEST(RuskelCatEnd, CleanEndWithUnansweredRequestsIsLoggedUnlessTheConsoleIsEnding) {
    for (const bool consoleEnding : {false, true}) {
        SCOPED_TRACE(consoleEnding ? "console ending" : "console running");
        TempHome home;
        writeBytes(catalogueFile(), utf8Lines({catalogueLine("TRKID1", {"One"})}));
        RuskelCat cat(nullptr, silentServer(home));
        QSignalSpy notSaved(&cat, &RuskelCat::ChangeNotSaved);
        ASSERT_TRUE(cat.InitializeRuskel(catalogueFile()));
        cat.setShuttingDown(consoleEnding);
        ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
        cat.SaveCatalog(1, "TRKID1", catalogueLine("TRKID1", {"One (edit)"}));
        ASSERT_TRUE(test::waitUntil([&] {
            return !cat.isRunning() && runningChildren("silent-pellwick.sh").empty() &&
                   (consoleEnding || notSaved.size() == 1);
        }));
        EXPECT_EQ(errorLog().contains("Pellwick ended with exit code 0 (1 unanswered request(s))"), !consoleEnding)
            << errorLog().toStdString();
        EXPECT_EQ(notSaved.size(), consoleEnding ? 0 : 1);
        cat.Release();
        EXPECT_EQ(errorLog().contains("1 catalogue change(s) were not confirmed by Pellwick"), consoleEnding)
            << errorLog().toStdString();
    }
}

TEST(RuskelCatEnd, KilledPellwickIsStillLoggedWhileTheConsoleIsEnding) {
    TempHome home;
    writeBytes(catalogueFile(), utf8Lines({catalogueLine("TRKID1", {"One"})}));
    RuskelCat cat(nullptr, pellwickPath());
    ASSERT_TRUE(cat.InitializeRuskel(catalogueFile()));
    ASSERT_TRUE(test::waitUntil([&] { return cat.isRunning(); }));
    cat.setShuttingDown(true);
    const std::vector<pid_t> running = runningChildren("pellwick");
    ASSERT_EQ(running.size(), 1u);
    ::kill(running[0], SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return !cat.isRunning(); }));
    EXPECT_TRUE(errorLog().contains("Pellwick stopped unexpectedly")) << errorLog().toStdString();
}

}  // namespace
