// The console as a DJ plays it: the whole program (its own assembly, the sound
// server backend at the configured latency) on the display it is given, a track
// on each deck loaded from the playlist, both decks time-stretched (deck 1 at
// +6 %, deck 2 at -4 %, the stretch speed method) and started with the decks'
// own play buttons, both to PA_Out, for the given seconds while the caller
// moves the pointer. PA_Out's monitor is recorded beside it. Prints what the engine
// counted and what the recording shows:
//   underflows: N            (the engine's own count on PA_Out)
//   silent_blocks: N         (blocks the engine left silent, decoding late)
//   latency_ms: N            (PA_Out's latency at the end)
//   recording_gaps: N        (runs of 2 ms or more of silence in the recording)
//   longest_gap_ms: N
// and, as it plays, a line each time PA_Out's buffer length changes:
//   latency at 12.3 s: 250 ms (longest stall of the last minutes 87 ms)
// Usage: bench_dropouts [seconds]  (default 300). Run by bench/console/dropouts.sh.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/Program.h"
#include "app/wiring/ServiceFactories.h"
#include "app/wiring/ShellConsoleSurface.h"
#include "audio/AudioEngine.h"
#include "core/SettingsRecords.h"
#include "decks/Decks.h"
#include "decks/PitchControl.h"
#include "common/Mp3Fixture.h"
#include "controls/ImageButton.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "playlists/PlaylistModel.h"
#include "playlists/PlaylistViews.h"
#include "playlists/Playlists.h"
#include "shell/ConsoleWindow.h"

namespace {

constexpr int kRate = 44100;

bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A track line for the catalogue.
QString trackLine(const QString& id, const QString& title, const QString& path) {
    return velmora::joinRecord({"", id, title, "Bench", "Test", "", "3", "01/01/2026", path, "75", "0",
                                "0~0~0~0~0~0~0~0~0~0", "0~0~0~0~0~0~0~0~0~0"});
}

struct Gaps {
    int count = 0;
    double longestMs = 0;
    QStringList where;  // "at 12.3 s: 45 ms"
};

// Runs of at least 2 ms where both channels are silent, in a float stereo
// recording, leaving out its first and last seconds (the start and the end of play).
Gaps findGaps(const QString& path) {
    QFile f(path);
    Gaps g;
    if (!f.open(QIODevice::ReadOnly)) return g;
    const QByteArray raw = f.readAll();
    const long frames = long(raw.size() / qsizetype(2 * sizeof(float)));
    const float* s = reinterpret_cast<const float*>(raw.constData());
    long run = 0;
    for (long i = 3 * kRate; i < frames - kRate; ++i) {
        if (std::fabs(s[2 * i]) < 1e-4f && std::fabs(s[2 * i + 1]) < 1e-4f) {
            ++run;
            continue;
        }
        if (run >= kRate / 500) {
            ++g.count;
            g.longestMs = std::max(g.longestMs, 1000.0 * double(run) / kRate);
            g.where << QStringLiteral("at %1 s: %2 ms").arg(double(i - run) / kRate, 0, 'f', 1).arg(1000.0 * double(run) / kRate, 0, 'f', 0);
        }
        run = 0;
    }
    return g;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);
    const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 300;

    // Two tones the recording can tell from silence at every sample run.
    const QString home = QDir(qEnvironmentVariable("VELMORA_HOME")).absolutePath();
    const QString one = home + QStringLiteral("/deck1.mp3"), two = home + QStringLiteral("/deck2.mp3");
    // Deck 1 plays 6 % fast: the tracks outlast the run at that speed too.
    const int trackSeconds = seconds * 11 / 10 + 30;
    std::printf("making two %d s tracks...\n", trackSeconds);
    std::fflush(stdout);
    velmora::test::Mp3Spec spec;
    spec.quality = 9;
    if (!velmora::test::writeMp3(one, velmora::test::sineSignal(kRate, 440, 0.25, long(trackSeconds) * kRate), spec) ||
        !velmora::test::writeMp3(two, velmora::test::sineSignal(kRate, 554, 0.25, long(trackSeconds) * kRate), spec)) {
        std::printf("cannot write the tracks\n");
        return 1;
    }
    writeFile(velmora::catalogueFile(),
              (trackLine("TRKID1", "Bench One", one) + "\r\n" + trackLine("TRKID2", "Bench Two", two) + "\r\n").toUtf8());
    writeFile(velmora::playlistFilePath(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))), "TRKID1\r\nTRKID2\r\n");

    velmora::ProgramServices services = velmora::ProgramServices::standard();
    velmora::addStandardFactories(services);
    services.exitProgram = [](int) {};
    velmora::Program program(QStringList{}, services);
    program.Main();
    if (program.ended() || !runUntil([&] { return program.firstActivationDone(); }, 30000)) {
        std::printf("the console did not come up\n");
        return 1;
    }
    auto* surface = dynamic_cast<velmora::ShellConsoleSurface*>(program.console());
    auto* engine = dynamic_cast<velmora::AudioEngine*>(program.engine());
    velmora::PlaylistViews* views = surface && surface->playlists() ? surface->playlists()->views() : nullptr;
    if (!surface || !engine || !views) {
        std::printf("not the program's own console and engine\n");
        return 1;
    }
    auto both = [&](velmora::PlayerStatus st) { return engine->GetPlayerStatus(0) == st && engine->GetPlayerStatus(1) == st; };
    // The first row in view 1 loads deck 1, the second in view 2 deck 2.
    QTest::mouseClick(views->songCell(0, 0), Qt::LeftButton);
    QTest::mouseClick(views->songCell(1, 1), Qt::LeftButton);
    if (!runUntil([&] { return both(velmora::PlayerStatus::Stopped); }, 30000)) {
        std::printf("the decks did not load\n");
        return 1;
    }

    // Both decks stretched, as two beat-matched tracks of different tempi play.
    velmora::gSpeedMethod = velmora::SpeedStretch;
    velmora::PitchControl& pitch = surface->decks()->pitch();
    pitch.applyPercent(0, 6.0f);
    pitch.applyPercent(1, -4.0f);

    const QString recording = home + QStringLiteral("/pa_out.raw");
    QProcess parec;
    parec.setStandardOutputFile(recording);
    parec.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=500"), QStringLiteral("--format=float32le"),
                                           QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                           QStringLiteral("-d"), QStringLiteral("pa_out.monitor")});
    parec.waitForStarted(5000);

    QTest::mouseClick(surface->decks()->controls().deck[0].play, Qt::LeftButton);
    QTest::mouseClick(surface->decks()->controls().deck[1].play, Qt::LeftButton);
    if (!runUntil([&] { return both(velmora::PlayerStatus::Playing); }, 10000)) {
        std::printf("the decks did not start\n");
        return 1;
    }
    std::printf("playing for %d s from %s\n", seconds, qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    std::fflush(stdout);
    // PA_Out's buffer length over the run, each change with its time.
    QElapsedTimer playing;
    playing.start();
    int shownLatency = -1;
    QTimer latencyWatch;
    QObject::connect(&latencyWatch, &QTimer::timeout, [&] {
        const velmora::OutputCounts now = engine->outputCounts(0);
        if (now.latencyMs == shownLatency) return;
        shownLatency = now.latencyMs;
        std::printf("latency at %.1f s: %d ms (longest stall of the last minutes %d ms)\n", playing.elapsed() / 1000.0,
                    now.latencyMs, now.stallMs);
        std::fflush(stdout);
    });
    latencyWatch.start(100);
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    latencyWatch.stop();

    const bool bothPlaying = both(velmora::PlayerStatus::Playing);
    const velmora::OutputCounts counts = engine->outputCounts(0);  // the default output, PA_Out
    parec.terminate();
    parec.waitForFinished(5000);
    program.endSession();
    QCoreApplication::processEvents();

    const Gaps gaps = findGaps(recording);
    if (!bothPlaying) std::printf("warning: a deck stopped before the end\n");
    std::printf("underflows: %u\n", counts.underflows);
    std::printf("silent_blocks: %u\n", counts.silentBlocks);
    std::printf("latency_ms: %d\n", counts.latencyMs);
    std::printf("longest_stall_ms: %d (of the last minutes)\n", counts.stallMs);
    std::printf("recording_gaps: %d\n", gaps.count);
    std::printf("longest_gap_ms: %.1f\n", gaps.longestMs);
    if (!gaps.where.isEmpty()) std::printf("gaps in the recording %s\n", qPrintable(gaps.where.join(QStringLiteral(", "))));
    return 0;
}
