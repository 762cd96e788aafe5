#pragma once
#include <QHash>
#include <QSet>
#include <QStringList>
#include <array>
#include <functional>

#include "audio/AudioEngineInterface.h"
#include "audio/TimeText.h"

namespace velmora {

// A stand-in for the audio engine in console tests: it records every call as a
// text line in `calls` (e.g. "LoadSound(0,/path)", "SetVolume(1,50)"), keeps a
// simple model of each player, and raises events only when a test asks for them
// (emitSoundLoaded ...), or, with `autoEvents` on, queued after each accepted
// command, the way the real engine does.
// The views of the recording engine: each call is noted in the engine's
// `viewCalls` as "Spectrum.EnableView(0,1)", "Oscilloscope.ClearView(1)".
class RecordingView : public SpectrumViewInterface, public OscilloscopeViewInterface {
public:
    RecordingView(QString name, QStringList& log) : m_name(std::move(name)), m_log(&log) {}
    void AttachWindow(int player, QWidget*) override { note("AttachWindow", player); }
    void EnableView(int player, int enabled) override { note("EnableView", player, enabled); }
    void SetBackColour(int player, qint32 bgr) override { note("SetBackColour", player, bgr); }
    void ClearView(int player) override { note("ClearView", player); }
    void SetDisplayMode(int player, int mode) override { note("SetDisplayMode", player, mode); }
    void SetBarColour(int player, qint32 bgr) override { note("SetBarColour", player, bgr); }
    void SetPeakColour(int player, qint32 bgr) override { note("SetPeakColour", player, bgr); }
    void SetLineColour(int player, qint32 bgr) override { note("SetLineColour", player, bgr); }

private:
    void note(const char* what, int player) { *m_log << QStringLiteral("%1.%2(%3)").arg(m_name, QLatin1String(what)).arg(player); }
    void note(const char* what, int player, qint32 value) {
        *m_log << QStringLiteral("%1.%2(%3,%4)").arg(m_name, QLatin1String(what)).arg(player).arg(value);
    }
    QString m_name;
    QStringList* m_log;
};

class RecordingAudioEngine : public AudioEngineInterface {
    Q_OBJECT
public:
    static constexpr int kPlayers = 4;

    struct Player {
        PlayerStatus status = PlayerStatus::Empty;
        qint32 position = 0;
        qint32 duration = 0;
        int volume = 100;
        int outputVolume = 50;
        int device = 0;
        float pitch = 0.0f;
        float tempo = 0.0f;
        std::array<int, 5> properties{};
        std::array<int, 11> eqGains{};  // index 1..10: the cut in dB as sent
        QString path;
        QString lastError;
        qint32 rangeStart = 0;
        qint32 rangeEnd = 0;
    };

    explicit RecordingAudioEngine(QObject* parent = nullptr);

    // What tests read and set.
    QStringList calls;
    QStringList viewCalls;  // the views' calls, apart from `calls`
    int initPlayersAnswer = 4;
    QStringList deviceNames{QStringLiteral("Default output"), QStringLiteral("Monitor_Out"), QStringLiteral("PA_Out")};
    qint32 defaultDuration = 180000;      // length given to a loaded file not in `durations`
    QHash<QString, qint32> durations;     // path -> length in ms
    QSet<QString> failingPaths;           // LoadSound fails for these
    bool autoEvents = false;
    std::array<Player, kPlayers> players{};
    bool initialised = false;
    // Like the engine, it lists `deviceNames` only once connected (connectOutput
    // or InitPlayers); connecting fails when `initPlayersAnswer` is below 1.
    bool connected = false;

    Player& player(int p) { return players[size_t(p)]; }
    void clearCalls() { calls.clear(); }
    // Delivers now the events `autoEvents` queued, and those their handlers
    // queue in turn, as the event loop would (without running anything else).
    void deliverQueuedEvents();
    bool hasCall(const QString& line) const { return calls.contains(line); }

    void emitSoundLoaded(int p) { emit SoundLoaded(p, 0); }
    void emitSoundPlaying(int p) { emit SoundPlaying(p); }
    void emitSoundPaused(int p) { emit SoundPaused(p); }
    void emitSoundStopped(int p) { emit SoundStopped(p); }
    // Ends the track the way the engine does: Stopped, then the event.
    void emitSoundDone(int p);
    void emitVUMeterValueChange(int p, int left, int right) { emit VUMeterValueChange(p, left, right); }
    void emitBPMAvailable(int p, float bpm) { emit BPMAvailable(p, bpm); }

    bool connectOutput() override;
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

private:
    bool valid(int p) const { return initialised && p >= 0 && p < kPlayers; }
    void record(const QString& name, const QList<QVariant>& args) const;
    void queue(void (RecordingAudioEngine::*signal)(int), int p);
    // With `autoEvents` on, runs `emitEvent` from the event loop, after the call.
    void queueEvent(std::function<void()> emitEvent);
    // Records the call; when the player's status is one `accepts`, moves it to
    // `to` and queues `signal`.
    void transport(const QString& name, int p, bool (*accepts)(PlayerStatus), PlayerStatus to,
                   void (RecordingAudioEngine::*signal)(int));
    // Records the call and answers one part of the position.
    int positionPart(const QString& name, int p, int audiotext::TimeParts::*part) const;
    int m_queued = 0;  // events queued and not yet delivered
    mutable QStringList* m_log;  // points at `calls`, so const getters can record too
    RecordingView m_spectrum{QStringLiteral("Spectrum"), viewCalls};
    RecordingView m_oscilloscope{QStringLiteral("Oscilloscope"), viewCalls};
};

}  // namespace velmora
