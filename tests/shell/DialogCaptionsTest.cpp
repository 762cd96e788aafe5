// Every caption of the console's dialogs is readable with the fonts this
// machine has: each text fits its label or button, and no label lies over a slider.
#include <gtest/gtest.h>

#include "common/RecordingAudioEngine.h"
#include "common/CaptionFit.h"
#include "common/TestEnv.h"
#include "core/SettingsRecords.h"
#include "shell/AboutBox.h"
#include "shell/OptionsDialog.h"
#include "shell/VUSettingsDialog.h"

using namespace velmora;
namespace t = velmora::test;

TEST(DialogCaptions, EveryCaptionFitsItsLabelAndNoLabelCoversASlider) {
    t::TempHome home;
    resetSettingsRecords();
    RecordingAudioEngine engine;
    engine.deviceNames = {QStringLiteral("Default output"), QStringLiteral("PA_Out"), QStringLiteral("Monitor_Out")};
    engine.connectOutput();

    QStringList problems;
    {
        OptionsDialog options(engine, {});
        options.show();
        problems << t::captionProblems(options);
    }
    {
        VUSettingsDialog vu({});
        for (const VUFamily family : {WaveLevelMeters, VolumeMeters}) {
            vu.DisplayVUSettings(family);
            problems << t::captionProblems(vu);
        }
    }
    {
        AboutBox about;
        about.show();
        problems << t::captionProblems(about);
    }
    problems.removeDuplicates();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    resetSettingsRecords();
}
