#include "common/SoundServerRecording.h"

#include <cstring>

namespace velmora::test {

bool soundServerAvailable() {
    return qgetenv("VELMORA_TEST_SOUND_SERVER") == "1" && !qgetenv("PULSE_SERVER").isEmpty();
}

MonitorRecorder::MonitorRecorder(const QString& source) {
    m_proc.start(QStringLiteral("parec"), {QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                                           QStringLiteral("--channels=2"), QStringLiteral("--rate=44100"),
                                           QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), source});
}

MonitorRecorder::~MonitorRecorder() {
    m_proc.kill();
    m_proc.waitForFinished(2000);
}

bool MonitorRecorder::started() { return m_proc.waitForStarted(3000); }

void MonitorRecorder::drain() { m_proc.readAllStandardOutput(); }

std::vector<float> MonitorRecorder::take(long skipFrames) {
    const QByteArray data = m_proc.readAllStandardOutput();
    const long frames = long(data.size() / 8);
    if (frames <= skipFrames) return {};
    std::vector<float> out(size_t(frames - skipFrames) * 2);
    std::memcpy(out.data(), data.constData() + skipFrames * 8, out.size() * sizeof(float));
    return out;
}

}  // namespace velmora::test
