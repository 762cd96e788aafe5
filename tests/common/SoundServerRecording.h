#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <utility>
#include <vector>

namespace velmora {
class AudioEngineInterface;
}

namespace velmora::test {

// True when the test command started the private sound server (outputs
// "PA_Out" and "Monitor_Out"); tests that need it skip otherwise.
bool soundServerAvailable();

// The number of the engine's output named `name`, or -1.
int deviceNamed(const AudioEngineInterface& engine, const QString& name);

// Records one output's monitor source ("pa_out.monitor") as stereo float at
// 44.1 kHz while the event loop runs; the recorder ends with the object.
class MonitorRecorder {
public:
    static constexpr int kRate = 44100;

    explicit MonitorRecorder(const QString& source);
    ~MonitorRecorder();
    bool started();
    // Forgets what was recorded so far.
    void drain();
    // The interleaved stereo frames recorded since the last take or drain,
    // without the first `skipFrames` (a monitor can miss a little around a move).
    std::vector<float> take(long skipFrames = 0);
    // Records until at least `frames` frames have come since the last take or
    // drain, or `deadlineMs` pass, and returns all that came. The window is
    // counted in recorded frames, so a busy machine cannot shorten it.
    std::vector<float> takeFrames(long frames, int deadlineMs = 10000);
    // Records from now until the level (RMS) of the latest 0.8 s, leaving out
    // the first 0.2 s, is over `level`, or `deadlineMs` pass. Returns the
    // highest level measured (0 when no whole window came).
    double waitForLevel(double level, int deadlineMs = 10000);

private:
    QProcess m_proc;
};

// What an output played: its level (RMS) and pitch (Hz), both 0 when less
// than 0.1 s was recorded.
struct Heard {
    double level = 0;
    double hz = 0;
};

// What two outputs play over the next 1.2 s of recording, once 0.6 s has
// passed for what they were playing before.
std::pair<Heard, Heard> listen(MonitorRecorder& first, MonitorRecorder& second);

}  // namespace velmora::test
