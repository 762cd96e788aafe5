// Measures pellwick's save latency (request to "saved", less its 100 ms batching
// delay) on a 100 000-line catalogue, and a durable copy of the same file (copy
// plus fdatasync) as the yardstick. Prints medians of repeated runs.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "catsaver/Protocol.h"
#include "core/files/LineFormat.h"

namespace {

// Catalogue size in lines, and the number of timed runs on each side; an odd count of 15 makes
// each median a single middle sample.
constexpr int kLines = 100000;
constexpr int kRuns = 15;
// Subtracted from every measured save below, so the figure compares only pellwick's own work with
// durableCopy.
constexpr double kBatchDelayMs = 100.0;

// The line starts with a separator, so its first field is empty; n keeps ID, artist and path
// unique, and only the title differs between the original and an edited line.
QString lineFor(int n, const QString& title) {
    const QString sep = velmora::kFieldSeparator;
    return sep + QStringLiteral("TRKID%1").arg(n) + sep + title + sep + QStringLiteral("Artist %1").arg(n) + sep +
           QStringLiteral("Dance") + sep + sep + QStringLiteral("3") + sep + QStringLiteral("01.01.2024") + sep +
           QStringLiteral("/home/dj/Music/Some Folder/Track number %1 - a typical title.mp3").arg(n) + sep +
           QStringLiteral("75") + sep + QStringLiteral("128.5") + sep + QStringLiteral("0~0~0~0~0~0~0~0~0~0") + sep +
           QStringLiteral("0~0~0~0~0~0~0~0~0~0");
}

// Takes the vector by value so sorting leaves the caller's order alone; an even count averages the
// two middle values, e.g. {4,1,3,2} sorts to 1,2,3,4 and gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// Reads the whole source into memory, then writes it with POSIX calls, looping over partial
// writes; true only if every byte went out and fdatasync succeeded.
bool durableCopy(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A failed or zero-byte write ends the loop; the short count then makes the result false.
        if (n <= 0) break;
        done += n;
    }
    const bool ok = done == bytes.size() && ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

// Waits for the next event line from pellwick.
bool nextEvent(QProcess& p, QByteArray& buffer, velmora::pellwick::Event* event, int timeoutMs) {
    // One deadline covers the whole wait, however many reads it takes.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // One read can bring several lines; whatever follows the first newline stays in the buffer
        // for the next call.
        const qsizetype nl = buffer.indexOf('\n');
        if (nl >= 0) {
            *event = velmora::pellwick::parseEvent(QByteArrayView(buffer).first(nl));
            buffer.remove(0, nl + 1);
            return true;
        }
        // The remainder is clamped to at least 1 ms, so an almost-expired deadline still makes a
        // positive wait.
        if (deadline.hasExpired() || !p.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) return false;
        buffer += p.readAllStandardOutput();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString catalogue = dir.path() + QStringLiteral("/MP3Tracks.clg");
    {
        QByteArray bytes;
        for (int n = 1; n <= kLines; ++n) bytes += lineFor(n, QStringLiteral("Title %1").arg(n)).toUtf8() + "\r\n";
        QFile f(catalogue);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
        std::printf("catalogue: %d lines, %.1f MB\n", kLines, bytes.size() / 1e6);
    }

    std::vector<double> copyMs;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        // Every run overwrites the same copy.clg, because the file is opened with O_TRUNC.
        if (!durableCopy(catalogue, dir.path() + QStringLiteral("/copy.clg"))) return 1;
        copyMs.push_back(t.nsecsElapsed() / 1e6);
    }

    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/pellwick"));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start();
    QByteArray buffer;
    velmora::pellwick::Event event;
    // pellwick must announce Ready before it is sent init.
    if (!p.waitForStarted(5000) || !nextEvent(p, buffer, &event, 5000) || event.kind != velmora::pellwick::Event::Ready) {
        std::fprintf(stderr, "pellwick did not start\n");
        return 1;
    }
    // No reply to init is awaited, so the first timed save may also include time pellwick still
    // spends on it.
    p.write(velmora::pellwick::initCommandLine(catalogue));
    std::vector<double> saveMs;
    for (int i = 0; i < kRuns; ++i) {
        // Spreads the edits over the file: i=1 gives 6152, and i=14 gives 1 + 86114 = 86115.
        const int n = 1 + (i * 6151) % kLines;  // spread over the file
        const QString line = lineFor(n, QStringLiteral("Edited title %1").arg(i));
        QElapsedTimer t;
        t.start();
        p.write(velmora::pellwick::saveCommandLine({i, QStringLiteral("TRKID%1").arg(n), line}));
        p.waitForBytesWritten(1000);
        if (!nextEvent(p, buffer, &event, 10000) || event.kind != velmora::pellwick::Event::Saved) {
            std::fprintf(stderr, "save %d failed: %s\n", i, qPrintable(event.reason));
            return 1;
        }
        saveMs.push_back(t.nsecsElapsed() / 1e6 - kBatchDelayMs);
    }
    // Closing stdin ends pellwick's input, so it can exit.
    p.closeWriteChannel();
    p.waitForFinished(5000);

    const double save = median(saveMs);
    const double copy = median(copyMs);
    std::printf("save_latency_ms: %.2f\n", save);
    std::printf("durable_copy_ms: %.2f\n", copy);
    // A value above 1 means a save takes longer than the durable copy.
    std::printf("save_ratio: %.2f\n", save / copy);
    return 0;
}
