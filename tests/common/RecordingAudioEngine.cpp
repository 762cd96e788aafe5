#include "common/RecordingAudioEngine.h"

#include <QCoreApplication>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "audio/TimeText.h"

namespace velmora {

RecordingAudioEngine::RecordingAudioEngine(QObject* parent) : AudioEngineInterface(parent), m_log(&calls) {}

// Floats and doubles go through QString::number, so 1.5f logs as "1.5"; other values use toString.
// SetProperty(1, property 3, 80) logs "SetProperty(1,3,80)". Getters log too, which is why this is
// const: it appends through the m_log pointer.
void RecordingAudioEngine::record(const QString& name, const QList<QVariant>& args) const {
    QStringList parts;
    for (const QVariant& a : args) {
        if (a.typeId() == QMetaType::Float || a.typeId() == QMetaType::Double)
            parts << QString::number(a.toDouble());
        else
            parts << a.toString();
    }
    m_log->append(name + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')'));
}

void RecordingAudioEngine::queue(void (RecordingAudioEngine::*signal)(int), int p) {
    queueEvent([this, signal, p] { (this->*signal)(p); });
}

// With autoEvents off the event is dropped, not held for later. m_queued counts events posted but
// not yet run.
void RecordingAudioEngine::queueEvent(std::function<void()> emitEvent) {
    if (!autoEvents) return;
    ++m_queued;
    // The queued call runs on a later event-loop pass, or when deliverQueuedEvents sends the
    // posted meta-calls.
    QMetaObject::invokeMethod(
        this,
        [this, emitEvent = std::move(emitEvent)] {
            --m_queued;
            emitEvent();
        },
        Qt::QueuedConnection);
}

void RecordingAudioEngine::deliverQueuedEvents() {
    // Each pass leaves what the handlers queue meanwhile to the next one.
    while (m_queued > 0) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RecordingAudioEngine::emitSoundDone(int p) {
    // The status changes only for players 0 to kPlayers-1, but SoundDone is emitted for any index.
    if (p >= 0 && p < kPlayers) players[size_t(p)].status = PlayerStatus::Stopped;
    emit SoundDone(p);
}

bool RecordingAudioEngine::connectOutput() {
    record(QStringLiteral("connectOutput"), {});
    // A single field controls both steps: an initPlayersAnswer below 1 makes connecting and
    // InitPlayers fail alike.
    connected = initPlayersAnswer >= 1;
    return connected;
}

int RecordingAudioEngine::InitPlayers(int count, quintptr windowHandle, int d0, int d1, int d2, int d3) {
    record(QStringLiteral("InitPlayers"), {count, QVariant::fromValue<qulonglong>(windowHandle), d0, d1, d2, d3});
    // A failing answer is returned unchanged, leaving the players untouched.
    if (initPlayersAnswer < 1) return initPlayersAnswer;
    initialised = true;
    connected = true;
    const int devices[kPlayers] = {d0, d1, d2, d3};
    for (int p = 0; p < kPlayers; ++p) players[size_t(p)].device = devices[p];
    return initPlayersAnswer;
}

void RecordingAudioEngine::SetProperty(int p, PlayerProperty property, int value) {
    record(QStringLiteral("SetProperty"), {p, int(property), value});
    // An out-of-range player or unknown property is logged but stored nowhere; GetProperty then
    // answers 0.
    if (valid(p) && isKnownProperty(property)) player(p).properties[size_t(property)] = value;
}

int RecordingAudioEngine::GetProperty(int p, PlayerProperty property) const {
    record(QStringLiteral("GetProperty"), {p, int(property)});
    if (!valid(p) || !isKnownProperty(property)) return 0;
    return players[size_t(p)].properties[size_t(property)];
}

bool RecordingAudioEngine::LoadSound(int p, const QString& path) {
    record(QStringLiteral("LoadSound"), {p, path});
    if (!valid(p)) return false;
    Player& pl = player(p);
    pl.path = path;
    pl.position = 0;
    // A listed path leaves the player Empty with duration 0 and the error "Cannot open <path>",
    // and queues no SoundLoaded.
    if (failingPaths.contains(path)) {
        pl.status = PlayerStatus::Empty;
        pl.duration = 0;
        pl.lastError = QStringLiteral("Cannot open ") + path;
        return false;
    }
    pl.status = PlayerStatus::Stopped;
    // The duration comes from the durations map, else defaultDuration.
    pl.duration = durations.value(path, defaultDuration);
    pl.lastError.clear();
    queueEvent([this, p] { emit SoundLoaded(p, 0); });
    return true;
}

QString RecordingAudioEngine::LastError(int p) const {
    return (p >= 0 && p < kPlayers) ? players[size_t(p)].lastError : QString();
}

void RecordingAudioEngine::transport(const QString& name, int p, bool (*accepts)(PlayerStatus), PlayerStatus to,
                                     void (RecordingAudioEngine::*signal)(int)) {
    record(name, {p});
    // The status moves, and the signal is queued, only when `accepts` holds. PauseSound on a
    // Stopped player logs "PauseSound(0)" and changes nothing.
    if (!valid(p) || !accepts(player(p).status)) return;
    player(p).status = to;
    queue(signal, p);
}

void RecordingAudioEngine::PlaySound(int p) {
    transport(QStringLiteral("PlaySound"), p, [](PlayerStatus s) { return s == PlayerStatus::Stopped; },
              PlayerStatus::Playing, &RecordingAudioEngine::SoundPlaying);
}

void RecordingAudioEngine::ResumeSound(int p) {
    transport(QStringLiteral("ResumeSound"), p, [](PlayerStatus s) { return s == PlayerStatus::Paused; },
              PlayerStatus::Playing, &RecordingAudioEngine::SoundPlaying);
}

void RecordingAudioEngine::PauseSound(int p) {
    transport(QStringLiteral("PauseSound"), p, [](PlayerStatus s) { return s == PlayerStatus::Playing; },
              PlayerStatus::Paused, &RecordingAudioEngine::SoundPaused);
}

void RecordingAudioEngine::StopSound(int p) {
    // Any loaded status is accepted, so stopping an already stopped player queues SoundStopped
    // again.
    transport(QStringLiteral("StopSound"), p, [](PlayerStatus s) { return s != PlayerStatus::Empty; },
              PlayerStatus::Stopped, &RecordingAudioEngine::SoundStopped);
}

void RecordingAudioEngine::PlaySoundRange(int p, qint32 startMs, qint32 endMs) {
    record(QStringLiteral("PlaySoundRange"), {p, startMs, endMs});
    if (!valid(p) || player(p).status == PlayerStatus::Empty) return;
    Player& pl = player(p);
    // Both ends are clamped into 0..duration, so a 60000 ms sound asked for 59000..70000 plays
    // 59000..60000 from 59000. No status check beyond Empty applies, so even a Playing player
    // restarts.
    pl.rangeStart = std::clamp(startMs, 0, pl.duration);
    pl.rangeEnd = std::clamp(endMs, 0, pl.duration);
    pl.position = pl.rangeStart;
    pl.status = PlayerStatus::Playing;
    queue(&RecordingAudioEngine::SoundPlaying, p);
}

PlayerStatus RecordingAudioEngine::GetPlayerStatus(int p) const {
    record(QStringLiteral("GetPlayerStatus"), {p});
    return valid(p) ? players[size_t(p)].status : PlayerStatus::Empty;
}

qint32 RecordingAudioEngine::GetPosition(int p) const {
    record(QStringLiteral("GetPosition"), {p});
    return valid(p) ? players[size_t(p)].position : 0;
}

void RecordingAudioEngine::SetPosition(int p, qint32 ms) {
    record(QStringLiteral("SetPosition"), {p, ms});
    if (!valid(p) || player(p).status == PlayerStatus::Empty) return;
    // Clamped into the sound: -500 becomes 0.
    player(p).position = std::clamp(ms, 0, player(p).duration);
}

void RecordingAudioEngine::StepForward(int p) {
    record(QStringLiteral("StepForward"), {p});
    if (!valid(p) || player(p).status == PlayerStatus::Empty) return;
    // From 59500 in a 60000 ms sound, the step lands on 60000.
    player(p).position = std::clamp(player(p).position + 1000, 0, player(p).duration);
}

void RecordingAudioEngine::StepBack(int p) {
    record(QStringLiteral("StepBack"), {p});
    if (!valid(p) || player(p).status == PlayerStatus::Empty) return;
    player(p).position = std::clamp(player(p).position - 1000, 0, player(p).duration);
}

qint32 RecordingAudioEngine::GetDuration(int p) const {
    record(QStringLiteral("GetDuration"), {p});
    // An Empty player reports 0 whatever duration it last held.
    return valid(p) && players[size_t(p)].status != PlayerStatus::Empty ? players[size_t(p)].duration : 0;
}

QString RecordingAudioEngine::GetDurationText(int p) const {
    record(QStringLiteral("GetDurationText"), {p});
    if (!valid(p)) return QString();
    return audiotext::durationText(players[size_t(p)].status != PlayerStatus::Empty ? players[size_t(p)].duration : 0);
}

int RecordingAudioEngine::positionPart(const QString& name, int p, int audiotext::TimeParts::*part) const {
    record(name, {p});
    // The pointer to member picks one field of the split position, so the four getters below share
    // this code.
    return valid(p) ? audiotext::splitTime(players[size_t(p)].position).*part : 0;
}

int RecordingAudioEngine::GetPositionHours(int p) const {
    return positionPart(QStringLiteral("GetPositionHours"), p, &audiotext::TimeParts::hours);
}

int RecordingAudioEngine::GetPositionMinutes(int p) const {
    return positionPart(QStringLiteral("GetPositionMinutes"), p, &audiotext::TimeParts::minutes);
}

int RecordingAudioEngine::GetPositionSeconds(int p) const {
    return positionPart(QStringLiteral("GetPositionSeconds"), p, &audiotext::TimeParts::seconds);
}

int RecordingAudioEngine::GetPositionFraction(int p) const {
    return positionPart(QStringLiteral("GetPositionFraction"), p, &audiotext::TimeParts::tenths);
}

QString RecordingAudioEngine::FormatPositionText(int p, qint32 positionMs, qint32 a, qint32 b) const {
    record(QStringLiteral("FormatPositionText"), {p, positionMs, a, b});
    // Formats the positionMs argument, not the player's position; a and b are only logged.
    return valid(p) ? audiotext::positionText(positionMs) : QString();
}

void RecordingAudioEngine::SetVolume(int p, int volume) {
    record(QStringLiteral("SetVolume"), {p, volume});
    // Clamped to 0..100: 120 is stored as 100.
    if (valid(p)) player(p).volume = std::clamp(volume, 0, 100);
}

void RecordingAudioEngine::SetOutputVolume(int p, int volume) {
    record(QStringLiteral("SetOutputVolume"), {p, volume});
    if (valid(p)) player(p).outputVolume = std::clamp(volume, 0, 100);
}

int RecordingAudioEngine::GetOutputVolume(int p) const {
    record(QStringLiteral("GetOutputVolume"), {p});
    // An invalid player answers 50.
    return valid(p) ? players[size_t(p)].outputVolume : 50;
}

void RecordingAudioEngine::SetPitch(int p, float percent) {
    record(QStringLiteral("SetPitch"), {p, percent});
    // Pitch and tempo exclude each other: setting one resets the other to 0.
    if (valid(p)) player(p).pitch = playedSpeedPercent(percent), player(p).tempo = 0.0f;
}

void RecordingAudioEngine::SetTempo(int p, float percent) {
    record(QStringLiteral("SetTempo"), {p, percent});
    if (valid(p)) player(p).tempo = playedSpeedPercent(percent), player(p).pitch = 0.0f;
}

void RecordingAudioEngine::ResetSpeed(int p, int value) {
    record(QStringLiteral("ResetSpeed"), {p, value});
    // `value` is only logged; both speeds go back to 0.
    if (valid(p)) player(p).pitch = 0.0f, player(p).tempo = 0.0f;
}

void RecordingAudioEngine::SetupEQBand(int p, int band, qint32 centreHz, int bandwidth, qint32 reserved) {
    // Logged only; no band setup is kept.
    record(QStringLiteral("SetupEQBand"), {p, band, centreHz, bandwidth, reserved});
}

void RecordingAudioEngine::SetEQGain(int p, int band, int cutDb) {
    record(QStringLiteral("SetEQGain"), {p, band, cutDb});
    // Bands outside 1..10 are logged but ignored.
    if (valid(p) && band >= 1 && band <= 10) player(p).eqGains[size_t(band)] = cutDb;
}

int RecordingAudioEngine::GetOutputDeviceCount() const {
    record(QStringLiteral("GetOutputDeviceCount"), {});
    // The first name in deviceNames is not counted: 3 names give 2, an empty list gives 0, and so
    // does a player that is not connected.
    return connected ? std::max<int>(0, int(deviceNames.size()) - 1) : 0;
}

QString RecordingAudioEngine::GetOutputDeviceName(int index) const {
    record(QStringLiteral("GetOutputDeviceName"), {index});
    // The index covers the whole list, index 0 included.
    return (connected && index >= 0 && index < deviceNames.size()) ? deviceNames[index] : QString();
}

void RecordingAudioEngine::SetOutputDevice(int p, int device) {
    record(QStringLiteral("SetOutputDevice"), {p, device});
    if (valid(p)) player(p).device = device;
}

SpectrumViewInterface* RecordingAudioEngine::SpectrumView() {
    record(QStringLiteral("SpectrumView"), {});
    // Every call returns the same member view.
    return &m_spectrum;
}

OscilloscopeViewInterface* RecordingAudioEngine::OscilloscopeView() {
    record(QStringLiteral("OscilloscopeView"), {});
    return &m_oscilloscope;
}

}  // namespace velmora
