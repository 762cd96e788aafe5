/*
 * Records a sound server output's monitor through a parec child process that writes raw stereo
 * float32 at kRate, and measures what came. Reads run inside QTest::qWaitFor so the event loop
 * turns while data arrives; framesOf turns bytes into floats and heardIn measures level and pitch.
 */
#include "common/SoundServerRecording.h"

#include <QTest>
#include <algorithm>
#include <cstring>

#include "audio/AudioEngineInterface.h"
#include "common/SignalMeasure.h"

namespace velmora::test {

namespace {

// One frame is a left and a right float, 8 bytes.
constexpr long kFrameBytes = 2 * sizeof(float);

std::vector<float> framesOf(const QByteArray& data, long skipFrames) {
    const long frames = long(data.size() / kFrameBytes);
    // A partial trailing frame is dropped by the integer division above; nothing left after the
    // skip gives an empty vector.
    if (frames <= skipFrames) return {};
    std::vector<float> out(size_t(frames - skipFrames) * 2);
    std::memcpy(out.data(), data.constData() + skipFrames * kFrameBytes, out.size() * sizeof(float));
    return out;
}

Heard heardIn(const std::vector<float>& s, long skipFrames) {
    const long frames = long(s.size() / 2) - skipFrames;
    // Less than 4410 frames (0.1 s) after the skip gives a zeroed Heard; this also covers a skip
    // longer than the recording, where frames goes negative.
    if (frames < MonitorRecorder::kRate / 10) return {};
    const float* from = s.data() + 2 * skipFrames;
    return {rms(from, frames), medianCycleFrequency(from, frames, MonitorRecorder::kRate)};
}

}  // namespace

bool soundServerAvailable() {
    return qgetenv("VELMORA_TEST_SOUND_SERVER") == "1" && !qgetenv("PULSE_SERVER").isEmpty();
}

int deviceNamed(const AudioEngineInterface& engine, const QString& name) {
    for (int i = 1; i <= engine.GetOutputDeviceCount(); ++i)
        if (engine.GetOutputDeviceName(i) == name) return i;
    return -1;
}

MonitorRecorder::MonitorRecorder(const QString& source) {
    // The format, channel and rate arguments must match kFrameBytes and kRate, which every reader
    // here assumes.
    m_proc.start(QStringLiteral("parec"), {QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                                           QStringLiteral("--channels=2"), QStringLiteral("--rate=%1").arg(kRate),
                                           QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), source});
}

MonitorRecorder::~MonitorRecorder() {
    m_proc.kill();
    m_proc.waitForFinished(2000);
}

bool MonitorRecorder::started() { return m_proc.waitForStarted(3000); }

void MonitorRecorder::drain() { m_proc.readAllStandardOutput(); }

std::vector<float> MonitorRecorder::take(long skipFrames) { return framesOf(m_proc.readAllStandardOutput(), skipFrames); }

std::vector<float> MonitorRecorder::takeFrames(long frames, int deadlineMs) {
    QByteArray data;
    // The caller judges what came by the deadline, so the wait's own answer is not needed.
    (void)QTest::qWaitFor(
        [&] {
            data += m_proc.readAllStandardOutput();
            return data.size() >= frames * kFrameBytes;
        },
        deadlineMs);
    return framesOf(data, 0);
}

double MonitorRecorder::waitForLevel(double level, int deadlineMs) {
    // At 44100 Hz the skip is 8820 frames (0.2 s) and the window 35280 frames (0.8 s).
    constexpr long kSkip = kRate / 5;
    constexpr long kWindow = kRate * 4 / 5;
    // Each look sees only what came since the one before (a few milliseconds),
    // so the window is gathered across looks.
    drain();
    QByteArray data;
    long skip = kSkip;
    double highest = 0;
    (void)QTest::qWaitFor(
        [&] {
            data += m_proc.readAllStandardOutput();
            const long frames = long(data.size() / kFrameBytes);
            // Nothing is measured until the skip plus a whole window has come; after the first
            // measure skip is 0, so later looks need only a whole window.
            if (frames < skip + kWindow) return false;
            // Only the latest kWindow frames are kept, which drops the skipped opening on the
            // first pass and older audio afterwards.
            data.remove(0, (frames - kWindow) * kFrameBytes);
            skip = 0;
            highest = std::max(highest, rms(framesOf(data, 0).data(), kWindow));
            return highest > level;
        },
        deadlineMs);
    return highest;
}

std::pair<Heard, Heard> listen(MonitorRecorder& first, MonitorRecorder& second) {
    // At 44100 Hz each source gives 26460 settle frames plus 52920 window frames; heardIn then
    // leaves the settle part out.
    constexpr long kSettle = MonitorRecorder::kRate * 3 / 5;
    constexpr long kWindow = MonitorRecorder::kRate * 6 / 5;
    first.drain();
    second.drain();
    // The second recorder's output waits in its pipe while the first is read.
    const std::vector<float> a = first.takeFrames(kSettle + kWindow);
    const std::vector<float> b = second.takeFrames(kSettle + kWindow);
    return {heardIn(a, kSettle), heardIn(b, kSettle)};
}

}  // namespace velmora::test
