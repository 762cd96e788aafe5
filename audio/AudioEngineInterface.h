#pragma once
#include <QObject>
#include <QString>
#include <algorithm>
#include <cmath>

#include "audio/PlayerState.h"

class QWidget;

namespace velmora {

// The speed a player plays at for a SetPitch or SetTempo percentage: within
// -90 to +100 % of normal speed, a percentage beyond taking the nearer end, and
// normal speed for one that is not a number.
inline constexpr float kMinSpeedPercent = -90.0f;
inline constexpr float kMaxSpeedPercent = 100.0f;
inline float playedSpeedPercent(float percent) {
    return std::isfinite(percent) ? std::clamp(percent, kMinSpeedPercent, kMaxSpeedPercent) : 0.0f;
}

// A live view of one player's sound (spectrum or oscilloscope) drawn into a host
// widget. Members take the player index first; colours are 0xBBGGRR.
class AudioView {
public:
    virtual ~AudioView() = default;
    virtual void AttachWindow(int player, QWidget* host) = 0;
    virtual void EnableView(int player, int enabled) = 0;  // 0 off, 1 on
    virtual void SetBackColour(int player, qint32 bgr) = 0;
    // Blanks the player's view now (the view draws again at its next refresh
    // while its player plays).
    virtual void ClearView(int player) = 0;
};

class SpectrumViewInterface : public AudioView {
public:
    virtual void SetDisplayMode(int player, int mode) = 0;
    virtual void SetBarColour(int player, qint32 bgr) = 0;
    virtual void SetPeakColour(int player, qint32 bgr) = 0;
};

class OscilloscopeViewInterface : public AudioView {
public:
    virtual void SetLineColour(int player, qint32 bgr) = 0;
};

// Everything the console asks of the audio engine ("DJ"). Players: 0 deck 1,
// 1 deck 2, 2 jingle, 3 monitor. Called from the UI thread only; events arrive
// as signals on the UI thread, in order, never inside the call that caused them.
// Calls with an unknown player, or before InitPlayers, do nothing and answer 0
// or "" (GetPlayerStatus answers Empty, GetOutputVolume 50). Times are track milliseconds.
class AudioEngineInterface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioEngineInterface() override = default;

    // Connects to the sound output and lists its devices, so that they can be
    // chosen by name before the players are made; InitPlayers connects too.
    // True once connected; a failed connection is logged once.
    virtual bool connectOutput() = 0;
    // Creates `count` players on the given output devices; answers the number of
    // players made, 0 or less when no output can be opened.
    virtual int InitPlayers(int count, quintptr windowHandle, int device0, int device1, int device2, int device3) = 0;
    // Stored per-player settings (see PlayerProperty); an unknown one is ignored
    // and answers 0.
    virtual void SetProperty(int player, PlayerProperty property, int value) = 0;
    virtual int GetProperty(int player, PlayerProperty property) const = 0;

    // Opens and measures the file before it returns; true on success (Stopped,
    // position 0, SoundLoaded queued). On failure Empty and LastError says why.
    virtual bool LoadSound(int player, const QString& path) = 0;
    virtual QString LastError(int player) const = 0;
    virtual void PlaySound(int player) = 0;
    virtual void ResumeSound(int player) = 0;
    virtual void PauseSound(int player) = 0;
    virtual void StopSound(int player) = 0;
    virtual void PlaySoundRange(int player, qint32 startMs, qint32 endMs) = 0;
    virtual PlayerStatus GetPlayerStatus(int player) const = 0;

    virtual qint32 GetPosition(int player) const = 0;
    virtual void SetPosition(int player, qint32 ms) = 0;
    virtual void StepForward(int player) = 0;
    virtual void StepBack(int player) = 0;
    virtual qint32 GetDuration(int player) const = 0;
    virtual QString GetDurationText(int player) const = 0;
    virtual int GetPositionHours(int player) const = 0;
    virtual int GetPositionMinutes(int player) const = 0;
    virtual int GetPositionSeconds(int player) const = 0;
    virtual int GetPositionFraction(int player) const = 0;  // tenths of a second
    virtual QString FormatPositionText(int player, qint32 positionMs, qint32 a, qint32 b) const = 0;

    virtual void SetVolume(int player, int volume) = 0;        // 0..100
    virtual void SetOutputVolume(int player, int volume) = 0;  // 0..100
    virtual int GetOutputVolume(int player) const = 0;

    virtual void SetPitch(int player, float percent) = 0;  // speed and pitch together
    virtual void SetTempo(int player, float percent) = 0;  // time-stretch, pitch kept
    virtual void ResetSpeed(int player, int value) = 0;    // member 75: back to normal speed

    virtual void SetupEQBand(int player, int band, qint32 centreHz, int bandwidthSemitones, qint32 reserved) = 0;
    virtual void SetEQGain(int player, int band, int cutDb) = 0;

    // Devices 0..count are valid; they are listed once the engine is connected
    // to its output (connectOutput, InitPlayers), none before.
    virtual int GetOutputDeviceCount() const = 0;
    virtual QString GetOutputDeviceName(int index) const = 0;
    virtual void SetOutputDevice(int player, int device) = 0;

    virtual SpectrumViewInterface* SpectrumView() = 0;
    virtual OscilloscopeViewInterface* OscilloscopeView() = 0;

signals:
    void SoundLoaded(int player, int value);
    void SoundPlaying(int player);
    void SoundPaused(int player);
    void SoundStopped(int player);
    void SoundDone(int player);
    void VUMeterValueChange(int player, int left, int right);
    void BPMAvailable(int player, float bpm);
};

}  // namespace velmora
