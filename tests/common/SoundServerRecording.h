#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <vector>

namespace velmora::test {

// True when the test command started the private sound server (outputs
// "PA_Out" and "Monitor_Out"); tests that need it skip otherwise.
bool soundServerAvailable();

// Records one output's monitor source ("pa_out.monitor") as stereo float at
// 44.1 kHz while the event loop runs; the recorder ends with the object.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const QString& source);
    ~MonitorRecorder();
    bool started();
    // Forgets what was recorded so far.
    void drain();
    // The interleaved stereo frames recorded since the last take or drain,
    // without the first `skipFrames` (a monitor can miss a little around a move).
    std::vector<float> take(long skipFrames = 0);

private:
    QProcess m_proc;
};

}  // namespace velmora::test
