#pragma once
#include <QList>
#include <QTimer>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "audio/AudioEngineInterface.h"
#include "audio/engine/CommandSender.h"
#include "audio/engine/OutputBackend.h"
#include "audio/engine/OutputDevices.h"
#include "audio/engine/OutputWatch.h"
#include "audio/engine/PlayerPosition.h"
#include "audio/views/VisualFeed.h"

namespace velmora {

class DecodedTrack;
class DecodeWorker;
class OfflineBackend;
class TempoJobs;

// The console's audio engine: four players mixed into one stream per output in
// use. Commands come from the UI thread and reach the audio thread through a
// lock-free ring; what the audio thread reports is turned into signals by a
// timer on the UI thread, in order, never inside the call that caused them.
class AudioEngine final : public AudioEngineInterface, public VisualFeed {
    Q_OBJECT
public:
    static constexpr int kPlayers = 4;
    static constexpr int kMixRate = 44100;

    // Chooses the backend from the environment: VELMORA_AUDIO=null gives the
    // clocked null output, otherwise the sound server.
    explicit AudioEngine(QObject* parent = nullptr);
    AudioEngine(std::unique_ptr<OutputBackend> backend, QObject* parent = nullptr);
    ~AudioEngine() override;

    // Connects to the sound output (the sound server, or the null or offline
    // output the engine was made with) and lists its devices; InitPlayers does
    // it too. Until then the device list is empty. True once connected; a
    // failed connection is logged once and not tried again.
    bool connectOutput() override;

    // Offline rendering (tests, bench): with an offline backend, renders `frames`
    // of the mix of output device `deviceIndex` into `out` (interleaved stereo),
    // decoding what it needs first. False with any other backend.
    bool renderOffline(int deviceIndex, float* out, int frames);
    OfflineBackend* offlineBackend() const;
    // Turns what the audio thread reported into signals now (the timer's work).
    void deliverEvents();
    // Track frames of the player's position (exact, for tests).
    qint64 positionFrames(int player) const;
    // Track frames the player has rendered so far (for tests): what is heard
    // runs behind it by the output's latency.
    qint64 renderedFrames(int player) const;
    // The gain in dB band 1..10 of the player boosts by (the negated cut it was
    // sent), for tests; 0 for an unknown player or band.
    double eqGainDb(int player, int band) const;
    // Tempo-analysis threads not yet joined (for tests: finished ones are
    // joined at the next load, so this stays small).
    int analysisThreadsHeld() const;
    // Tempo analyses still running (for tests: once none is, every tempo they
    // found is queued for the next delivery of events).
    int analysisThreadsRunning() const;
    // What went wrong so far on the output of device `deviceIndex` while it was
    // in use (zeros for an output never used).
    OutputCounts outputCounts(int deviceIndex) const;
    // The outputs rest (see OutputBackend::setQuiet) once no player has played
    // or paused for a moment; this is the moment's end (the idle timer's work).
    void quietenIfIdle();
    bool outputsQuiet() const { return m_quiet; }
    // For tests: commands waiting for room in the ring, tracks a load replaced
    // that are not freed yet, and whether the timer that delivers events runs.
    size_t commandsWaiting() const { return m_send.waiting(); }
    int tracksAwaitingRelease() const { return int(m_retired.size()); }
    bool deliveryTimerActive() const { return m_timer.isActive(); }

    int InitPlayers(int count, quintptr windowHandle, int device0, int device1, int device2, int device3) override;
    void SetProperty(int player, PlayerProperty property, int value) override;
    int GetProperty(int player, PlayerProperty property) const override;
    bool LoadSound(int player, const QString& path) override;
    QString LastError(int player) const override;
    void PlaySound(int player) override;
    void ResumeSound(int player) override;
    void PauseSound(int player) override;
    void StopSound(int player) override;
    void PlaySoundRange(int player, qint32 startMs, qint32 endMs) override;
    PlayerStatus GetPlayerStatus(int player) const override;
    qint32 GetPosition(int player) const override;
    void SetPosition(int player, qint32 ms) override;
    void StepForward(int player) override;
    void StepBack(int player) override;
    qint32 GetDuration(int player) const override;
    QString GetDurationText(int player) const override;
    int GetPositionHours(int player) const override;
    int GetPositionMinutes(int player) const override;
    int GetPositionSeconds(int player) const override;
    int GetPositionFraction(int player) const override;
    QString FormatPositionText(int player, qint32 positionMs, qint32 a, qint32 b) const override;
    void SetVolume(int player, int volume) override;
    void SetOutputVolume(int player, int volume) override;
    int GetOutputVolume(int player) const override;
    void SetPitch(int player, float percent) override;
    void SetTempo(int player, float percent) override;
    void ResetSpeed(int player, int value) override;
    void SetupEQBand(int player, int band, qint32 centreHz, int bandwidthSemitones, qint32 reserved) override;
    void SetEQGain(int player, int band, int cutDb) override;
    int GetOutputDeviceCount() const override;
    QString GetOutputDeviceName(int index) const override;
    void SetOutputDevice(int player, int device) override;
    SpectrumViewInterface* SpectrumView() override;
    OscilloscopeViewInterface* OscilloscopeView() override;

    // VisualFeed
    int copyRecentSamples(int player, float* dst, int frames) const override;
    bool isPlayerPlaying(int player) const override;
    int sampleRate() const override { return kMixRate; }

private:
    struct Band {
        double centre = 1000;
        double semitones = 12;
        double gainDb = 0;
    };
    struct Player {
        PlayerStatus status = PlayerStatus::Empty;
        std::shared_ptr<DecodedTrack> track;
        QString lastError;
        int volume = 100;
        int outputVolume = 100;
        int device = OutputDevices::kDefaultDevice;
        int slot = OutputDevices::kNoSlot;
        std::array<int, 5> properties{0, 0, 0, 0, 1};
        rt::SpeedMode speedMode = rt::SpeedMode::Normal;
        double speed = 1.0;
        uint32_t gen = 0;        // transport generation: bumped by every accepted transport command
        uint32_t posSeq = 0;     // seq of the last command that set the position
        qint64 posTarget = 0;    // that position, in track frames
        uint32_t loadSerial = 0;
        std::array<Band, 10> bands{};
        // The reading the four position parts are answered from.
        mutable PositionRound parts;
        // The last position answered while playing, which jitter never takes back.
        mutable ForwardHold heldPosition;
    };
    struct Pending {
        enum Kind { Loaded, Playing, Paused, Stopped, Done, Levels, Bpm } kind;
        int player;
        uint32_t tag;  // gen (Done, Levels) or load serial (Bpm)
        int left = 0, right = 0;
        float bpm = 0;
    };
    // A track a load replaced: freed once the audio thread has applied that
    // load on that player (or a later load there, which replaced it too).
    struct Retired {
        std::shared_ptr<DecodedTrack> track;
        int player;
        uint32_t seq;  // the replacing SetTrack's number
    };

    bool valid(int p) const { return m_initialised && p >= 0 && p < kPlayers; }
    // Sends the player to the mix of the output its device resolves to; a
    // player whose output is gone is silenced, never moved elsewhere. `force`
    // sends the route even when the slot did not change.
    void route(int p, bool force = false);
    void onOutputsChanged();
    // An accepted transport command: a new generation, the command, the new
    // status and its event.
    uint32_t transport(int p, uint32_t (CommandSender::*command)(int, uint32_t), PlayerStatus to, Pending::Kind event);
    PlayerStatus statusOf(int p) const;
    void sendGain(int p);
    void sendSpeed(int p, rt::SpeedMode mode, double speed);
    void sendBand(int p, int band);
    void setTrack(int p, std::shared_ptr<DecodedTrack> track);
    void jumpedTo(int p, uint32_t seq, qint64 frame);
    qint64 msToFrames(int p, qint64 ms) const;
    qint64 framesToMs(int p, qint64 frames) const;
    qint32 durationMs(int p) const;
    qint64 currentFrames(int p) const;
    int positionPart(int p, PositionRound::Part part) const;
    void queue(Pending::Kind kind, int p, uint32_t tag = 0);
    void afterCommand();
    // Moves commands waiting for room into the ring; while the outputs rest,
    // applies them here until none waits.
    void sendWaiting();
    void wakeOutputs();
    void settle();
    bool anyPlayer(bool pausedToo) const;
    void watchOutputs();

    std::unique_ptr<rt::RtMixer> m_mixer;
    CommandSender m_send;
    std::unique_ptr<DecodeWorker> m_worker;
    std::unique_ptr<OutputBackend> m_backend;
    OutputDevices m_routing;
    bool m_backendStarted = false;
    bool m_backendFailed = false;
    bool m_initialised = false;
    std::array<Player, kPlayers> m_players{};
    std::deque<Pending> m_pending;
    bool m_delivering = false;
    std::vector<Retired> m_retired;
    std::unique_ptr<TempoJobs> m_tempo;
    QTimer m_timer;       // runs while a player plays or events wait
    QTimer m_quietTimer;  // single shot: the outputs rest when it ends
    bool m_quiet = false;
    std::unique_ptr<OutputWatch> m_watch;
    std::unique_ptr<SpectrumViewInterface> m_spectrum;
    std::unique_ptr<OscilloscopeViewInterface> m_oscilloscope;
};

}  // namespace velmora
