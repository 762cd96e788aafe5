#pragma once
#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <memory>

#include "common/CatalogueLine.h"
#include "common/Mouse.h"
#include "common/RecordingAudioEngine.h"
#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "jingles/JingleEdit.h"
#include "jingles/JinglePad.h"
#include "jingles/JinglePanel.h"
#include "jingles/JingleProcess.h"
#include "jingles/JingleSlots.h"
#include "jingles/Jingles.h"
#include "jingles/ScaledPicture.h"
#include "shell/ConsoleWindow.h"

// Colours print as "#rrggbb" in failures.
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }

namespace velmora::test {

// A catalogue line as the result list drags it: fields 1..12.
inline QString jingleTrackLine(const QString& song, const QString& artist, const QString& path) {
    return TrackRecord().id(trackId(9)).song(song).artist(artist).filePath(path).line();
}

// The console window with the jingles built in, on a recording engine and a
// clock the test moves by hand. Input box answers come from `answers`; notices
// and search-box focus moves are counted.
class JinglesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        resetSettingsRecords();
        gHardware = {2, 2, 2, 1};
        ASSERT_EQ(engine.InitPlayers(4, 0, 2, 2, 2, 1), 4);
        engine.clearCalls();
        window = std::make_unique<ConsoleWindow>();
        JingleHooks hooks;
        hooks.GetInput = [this](QString& value, const QString&, const QString&) {
            if (answers.isEmpty()) return 2;
            value = answers.takeFirst().trimmed();
            return 1;
        };
        hooks.Notice = [this](const QString& message) { notices << message; };
        hooks.FocusSearch = [this] { ++searchFocus; };
        hooks.MonitorVolume = [this] { return monitorVolume; };
        jingles = installJingles(*window, engine, hooks);
        jingles->context().clock = [this] { return clockMs; };
    }
    void TearDown() override {
        jingles.reset();
        window.reset();
        ResetModuleState();
        resetSettingsRecords();
    }

    // The jingle panel in view, with its editor.
    void showPanel() {
        window->imgFeatSel_MouseDown(1);
        window->featureSlide().finish();
        ASSERT_NE(jingles->editor(), nullptr);
    }
    JinglePanel& panel() const { return jingles->panel(); }
    ImageButton* pad(int i) const { return panel().pad(i); }
    void pressPad(int i, Qt::MouseButton button = Qt::LeftButton) {  // a press and its release
        click(pad(i), button, QPoint(5, 5));
    }
    bool playing(int i) const { return jingles->pad().playing(i); }
    // The calls recorded since the last clear, without the status queries.
    QStringList commands() const {
        QStringList out;
        for (const QString& c : engine.calls)
            if (!c.startsWith(QLatin1String("GetPlayerStatus")) && !c.startsWith(QLatin1String("GetDuration"))) out << c;
        return out;
    }

    TempHome home;
    RecordingAudioEngine engine;
    std::unique_ptr<ConsoleWindow> window;
    std::unique_ptr<Jingles> jingles;
    qint64 clockMs = 1000000;
    QStringList answers;
    QStringList notices;
    int searchFocus = 0;
    qint16 monitorVolume = 60;  // what the monitor knob answers the jingles
};

}  // namespace velmora::test
