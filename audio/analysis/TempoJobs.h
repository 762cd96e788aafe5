#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace velmora {

// The tempo analysis of loaded tracks, one worker thread per analysis: a new
// analysis of a player cancels the one running for it. A result reaches
// `onResult` on the thread of `context`, queued; a cancelled analysis reports
// nothing. Threads that were superseded and have ended are joined at the next
// start, so a long session of loads holds few of them.
class TempoJobs {
public:
    using Result = std::function<void(int player, uint32_t serial, float bpm)>;
    TempoJobs(QObject* context, int players, Result onResult);
    ~TempoJobs();  // cancels every analysis and waits for its thread
    TempoJobs(const TempoJobs&) = delete;
    TempoJobs& operator=(const TempoJobs&) = delete;

    // Analyses the MP3 file `path` for `player`; `serial` comes back with the result.
    void start(int player, uint32_t serial, const QString& path);
    // Threads not yet joined.
    int threadsHeld() const;
    // Analyses whose thread has not ended yet; once none has, every result
    // they will ever give is queued on `context`.
    int threadsRunning() const;

private:
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> done;  // set by the thread as it ends
    };
    QObject* m_context;
    Result m_onResult;
    std::vector<Job> m_running;   // one per player
    std::vector<Job> m_finished;  // superseded, joined once they end
};

// Decodes the MP3 file `path` until the analyzer has enough, or `cancel` is set;
// the tempo in beats per minute, 0 when the file cannot be read or has no beat.
double analyseTempo(const QString& path, const std::atomic<bool>& cancel);

}  // namespace velmora
