/*
 * Decodes an MP3 on a worker thread and feeds it to a tempo analyzer, with one running job per
 * player. start cancels a player's previous job and parks its thread in m_finished, joined at a
 * later start once its done flag is set, or by the destructor. Results are queued to the context
 * unless cancelled.
 */
#include "audio/analysis/TempoJobs.h"

#include <mpg123.h>

#include <QFile>

#include "audio/analysis/BpmAnalyzer.h"
#include "audio/engine/Mp3Decoder.h"

namespace velmora {

double analyseTempo(const QString& path, const std::atomic<bool>& cancel) {
    mpg123_handle* mh = newMp3Decoder();
    if (!mh) return 0;
    double bpm = 0;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(mh, QFile::encodeName(path).constData()) == MPG123_OK &&
        mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK) {
        BpmAnalyzer analyzer{int(rate)};
        // A full read fills 32768 bytes, fed as 32768 / 8 = 4096 stereo frames.
        std::vector<float> buf(4096 * 2);
        while (!cancel.load() && analyzer.wantsMore()) {
            size_t bytes = 0;
            const int r = mpg123_read(mh, reinterpret_cast<unsigned char*>(buf.data()), buf.size() * sizeof(float), &bytes);
            // Decoded samples are fed before the return code is checked, so a final partial read
            // still counts.
            if (bytes > 0) analyzer.feed(buf.data(), bytes / (2 * sizeof(float)));
            // A format change is not an error; reading continues.
            if (r == MPG123_NEW_FORMAT) continue;
            if (r != MPG123_OK) break;
        }
        bpm = analyzer.result();
    }
    deleteMp3Decoder(mh);
    return bpm;
}

TempoJobs::TempoJobs(QObject* context, int players, Result onResult)
    : m_context(context), m_onResult(std::move(onResult)), m_running(size_t(players)) {}

TempoJobs::~TempoJobs() {
    for (Job& job : m_running) {
        if (job.cancel) job.cancel->store(true);
        if (job.thread.joinable()) job.thread.join();
    }
    for (Job& job : m_finished)
        if (job.thread.joinable()) job.thread.join();
}

int TempoJobs::threadsHeld() const {
    int n = int(m_finished.size());
    for (const Job& job : m_running) n += job.thread.joinable() ? 1 : 0;
    return n;
}

int TempoJobs::threadsRunning() const {
    int n = 0;
    // A slot without a done flag never started a job.
    for (const Job& job : m_running) n += job.done && !job.done->load() ? 1 : 0;
    for (const Job& job : m_finished) n += job.done->load() ? 0 : 1;
    return n;
}

void TempoJobs::start(int player, uint32_t serial, const QString& path) {
    // Joins only threads that set done, so starting never waits on a running analysis.
    std::erase_if(m_finished, [](Job& old) {
        if (!old.done->load()) return false;
        old.thread.join();
        return true;
    });
    Job& job = m_running[size_t(player)];
    if (job.cancel) job.cancel->store(true);
    // The moved-from slot thread is no longer joinable, so it can take the new job.
    if (job.thread.joinable()) m_finished.push_back(std::move(job));
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    job.cancel = cancel;
    job.done = done;
    job.thread = std::thread([context = m_context, onResult = m_onResult, player, serial, path, cancel, done] {
        // Marks the end however the thread leaves.
        struct DoneOnExit {
            std::atomic<bool>& flag;
            ~DoneOnExit() { flag.store(true); }
        } doneOnExit{*done};
        const double bpm = analyseTempo(path, *cancel);
        // A job cancelled before this point reports nothing.
        if (cancel->load()) return;
        // Dropped by Qt if the context is gone by then.
        QMetaObject::invokeMethod(context, [onResult, player, serial, bpm] { onResult(player, serial, float(bpm)); },
                                  Qt::QueuedConnection);
    });
}

}  // namespace velmora
