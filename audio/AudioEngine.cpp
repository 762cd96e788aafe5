/*
 * Drives a fixed set of players for the console: the UI thread keeps a record per player, sends
 * each change as a command to a real-time mixer through a command sender, and a decode worker
 * fills the decoded tracks the mixer reads while an output backend pulls audio from the mixer.
 * Transport commands raise the player's generation and jumps return a sequence number, so later
 * reads can tell whether the audio thread has applied them yet. Mixer events and local transport
 * events gather in m_pending, and a 5 ms timer turns them into signals. When nothing plays, that
 * timer stops and a one-second timer rests the outputs. connectOutput, normally reached through
 * InitPlayers, must succeed before routing, events or rendering do anything.
 */
#include "audio/AudioEngine.h"

#include <algorithm>
#include <cmath>

#include "audio/TimeText.h"
#include "audio/analysis/TempoJobs.h"
#include "audio/engine/DecodeWorker.h"
#include "audio/engine/DecodedTrack.h"
#include "audio/engine/NullBackends.h"
#include "audio/engine/PulseBackend.h"
#include "audio/rt/RtMixer.h"
#include "audio/views/ViewSets.h"
#include "core/ErrorLog.h"
#include "core/Trap.h"

namespace velmora {

namespace {

const QString kModule = QStringLiteral("AudioEngine");
// A playing position never reads back by less than this: the output's timing
// wavers by a few milliseconds, and a loop going round is far longer.
constexpr int kPositionJitterMs = 100;
constexpr int kPoolChunks = 256;  // 256 x 128 KiB: the bound on decoded audio held
// Band centres in Hz copied into every player's ten bands at construction. SetupEQBand replaces
// them one band at a time.
constexpr double kDefaultCentres[10] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// VELMORA_AUDIO is trimmed and lower-cased, so " NULL " picks the null backend. Anything other
// than null or offline gives the Pulse backend. Its latency comes from VELMORA_LATENCY_MS, and an
// unparsable value or one outside 5..1000 falls back to 40, so "2000" gives 40.
std::unique_ptr<OutputBackend> backendFromEnvironment() {
    const QByteArray kind = qgetenv("VELMORA_AUDIO").trimmed().toLower();
    if (kind == "null") return std::make_unique<NullBackend>();
    if (kind == "offline") return std::make_unique<OfflineBackend>();
    bool ok = false;
    int latency = qEnvironmentVariableIntValue("VELMORA_LATENCY_MS", &ok);
    if (!ok || latency < 5 || latency > 1000) latency = 40;
    return std::make_unique<PulseBackend>(latency);
}

}  // namespace

AudioEngine::AudioEngine(QObject* parent) : AudioEngine(backendFromEnvironment(), parent) {}

// m_send is built on *m_mixer and m_routing on *m_backend, so each referent has to exist when they
// are made.
AudioEngine::AudioEngine(std::unique_ptr<OutputBackend> backend, QObject* parent)
    : AudioEngineInterface(parent),
      m_mixer(std::make_unique<rt::RtMixer>(kMixRate)),
      m_send(*m_mixer),
      m_backend(std::move(backend)),
      m_routing(*m_backend) {
    // The worker shares the mixer's read positions, hazards and clock, which is how it knows what
    // to decode ahead of each player.
    m_worker = std::make_unique<DecodeWorker>(kPlayers, kPoolChunks, m_mixer->readFrames(), m_mixer->hazards(),
                                              m_mixer->useClock());
    // The callback is a plain function with the worker as context. Whenever the mixer invokes it,
    // all it does is wake the worker.
    m_mixer->setMissCallback([](void* w) { static_cast<DecodeWorker*>(w)->wake(); }, m_worker.get());
    m_backend->uiContext = this;
    // Device changes reported by the backend come back through onOutputsChanged, which reroutes
    // affected players.
    m_backend->outputsChanged = [this] { onOutputsChanged(); };
    for (Player& pl : m_players)
        for (int b = 0; b < 10; ++b) pl.bands[size_t(b)].centre = kDefaultCentres[b];
    // A tempo result whose serial no longer matches the player's loadSerial belongs to a replaced
    // track and is dropped. Unlike queue(), this starts the timer even before InitPlayers. The
    // serial is checked again on delivery, because another load can come in between.
    m_tempo = std::make_unique<TempoJobs>(this, kPlayers, [this](int p, uint32_t serial, float bpm) {
        if (serial != m_players[size_t(p)].loadSerial) return;  // the track was replaced
        Pending pe{Pending::Bpm, p, serial};
        pe.bpm = bpm;
        m_pending.push_back(pe);
        if (!m_timer.isActive()) m_timer.start();
    });
    // The poll period for turning mixer events into signals. settle() stops the timer whenever
    // there is nothing to do.
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &AudioEngine::deliverEvents);
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(1000);  // past the last fade and the output's buffer
    connect(&m_quietTimer, &QTimer::timeout, this, &AudioEngine::quietenIfIdle);
    m_watch = std::make_unique<OutputWatch>(*m_backend, *m_mixer);
    // Every command pushed runs afterCommand, which applies it at once while the outputs rest and
    // restarts the event timer.
    m_send.afterPush = [this] { afterCommand(); };
}

AudioEngine::~AudioEngine() {
    // The timers stop first, so no deliverEvents or quietenIfIdle runs on a half-destroyed engine.
    m_timer.stop();
    m_quietTimer.stop();
    // Tempo jobs go before anything else, because their callback captures this and writes
    // m_players and m_pending.
    m_tempo.reset();
    m_spectrum.reset();
    m_oscilloscope.reset();
    // The audio thread stops before the tracks it reads go away.
    m_backend.reset();
    // Tracks give their chunks back to the worker's pool, so they go first.
    m_retired.clear();
    for (Player& pl : m_players) pl.track.reset();
    m_worker.reset();
}

// ---- output and devices ----------------------------------------------------

bool AudioEngine::connectOutput() {
    // Idempotent once started. A start failure is sticky: later calls return false without
    // retrying. It is logged under "InitPlayers", the usual caller.
    if (m_backendStarted) return true;
    if (m_backendFailed) return false;
    QString error;
    if (!m_backend->start(m_mixer.get(), &error)) {
        m_backendFailed = true;
        LogError(kModule, QStringLiteral("InitPlayers"), ErrAudio, error);
        return false;
    }
    m_backendStarted = true;
    // Only a real-time backend gets a decode thread. Offline rendering services the worker inline
    // in renderOffline instead.
    if (m_backend->realTime()) m_worker->startThread();
    m_routing.refreshDevices();
    return true;
}

// Resolves the player's device index to an output id and then to a mixer slot. An absent output
// gives kNoSlot, which silences the player, and is logged on every call. The command goes out only
// when the slot changes or force is set. For example, a player already on kNoSlot whose device is
// still missing sends nothing unless forced.
void AudioEngine::route(int p, bool force) {
    Player& pl = m_players[size_t(p)];
    const QString id = m_routing.resolve(pl.device);
    int slot = OutputDevices::kNoSlot;
    if (m_routing.present(id)) slot = m_routing.slotFor(id);
    else
        LogError(kModule, QStringLiteral("SetOutputDevice"), ErrAudio,
                 QStringLiteral("Output of device %1 (%2) is not available; player %3 is silenced")
                     .arg(pl.device)
                     .arg(id.isEmpty() ? QStringLiteral("none") : id)
                     .arg(p));
    if (slot == pl.slot && !force) return;
    pl.slot = slot;
    m_send.route(p, slot);
}

// Runs on the backend's device-change callback and does nothing before the output has started.
void AudioEngine::onOutputsChanged() {
    trapped(kModule, QStringLiteral("OutputsChanged"), [&] {
        if (!m_backendStarted) return;
        m_routing.refreshDevices();
        // A mix whose output went away is closed; its players fall silent below.
        const std::vector<int> closed = m_routing.closeVanished();
        std::array<bool, kPlayers> lost{};
        for (int p = 0; p < kPlayers; ++p) {
            Player& pl = m_players[size_t(p)];
            if (std::find(closed.begin(), closed.end(), pl.slot) == closed.end()) continue;
            lost[size_t(p)] = true;
            pl.slot = OutputDevices::kNoSlot;
        }
        // Before InitPlayers, players have no chosen devices, so nothing is rerouted.
        if (!m_initialised) return;
        for (int p = 0; p < kPlayers; ++p) {
            const Player& pl = m_players[size_t(p)];
            if (lost[size_t(p)]) {
                // Forced because the slot is already kNoSlot here. Without force, a lost player
                // whose output is still absent would leave the mixer on the closed slot.
                route(p, true);
                continue;
            }
            // The default output moved, or a player's missing output came back.
            const QString id = m_routing.resolve(pl.device);
            const QString current = pl.slot >= 0 ? m_routing.slotOutput(pl.slot) : QString();
            // A player with no slot whose output is still missing is skipped, so it is not
            // relogged on every device change. Anyone whose resolved output differs from its
            // slot's output is rerouted.
            if (id != current && (m_routing.present(id) || pl.slot != OutputDevices::kNoSlot)) route(p);
        }
    });
}

int AudioEngine::GetOutputDeviceCount() const { return m_routing.deviceCount(); }

QString AudioEngine::GetOutputDeviceName(int index) const {
    // Names are empty until the backend has started and the device list has been read.
    return m_backendStarted ? m_routing.deviceName(index) : QString();
}

// An unknown player is ignored silently. An unknown device is logged and the player keeps its
// previous device.
void AudioEngine::SetOutputDevice(int p, int device) {
    if (!valid(p)) return;
    if (!m_routing.validDevice(device)) {
        LogError(kModule, QStringLiteral("SetOutputDevice"), ErrInvalidArgument,
                 QStringLiteral("No output device %1").arg(device));
        return;
    }
    m_players[size_t(p)].device = device;
    route(p);
}

// ---- players -----------------------------------------------------------------

void AudioEngine::sendGain(int p) {
    const Player& pl = m_players[size_t(p)];
    // Both volumes are percentages and multiply, so volume 80 with output volume 50 sends a gain
    // of 0.4.
    m_send.gain(p, (pl.volume / 100.0) * (pl.outputVolume / 100.0));
}

void AudioEngine::sendSpeed(int p, rt::SpeedMode mode, double speed) {
    Player& pl = m_players[size_t(p)];
    pl.speedMode = mode;
    pl.speed = speed;
    m_send.speed(p, speed, mode);
}

void AudioEngine::sendBand(int p, int band) {
    const Band& b = m_players[size_t(p)].bands[size_t(band)];
    // The band width, held in semitones, is passed divided by 12, so a width of 6 becomes 0.5.
    m_send.eqBand(p, band, rt::peakingBand(kMixRate, b.centre, b.semitones / 12.0, b.gainDb));
}

// Returns 0 when count < 1 or the output cannot start. Otherwise every player is routed and given
// its gain, whatever count is, and the result is count capped at kPlayers. The quintptr argument
// is unused.
int AudioEngine::InitPlayers(int count, quintptr, int device0, int device1, int device2, int device3) {
    int made = 0;
    trapped(kModule, QStringLiteral("InitPlayers"), [&] {
        if (count < 1) return;
        if (!connectOutput()) return;
        // Set before routing, so commands pushed below find the engine initialised in afterCommand
        // and queue.
        m_initialised = true;
        const int devices[kPlayers] = {device0, device1, device2, device3};
        for (int p = 0; p < kPlayers; ++p) {
            int d = devices[p];
            if (!m_routing.validDevice(d)) {
                LogError(kModule, QStringLiteral("InitPlayers"), ErrInvalidArgument,
                         QStringLiteral("No output device %1 for player %2; the default output is used").arg(d).arg(p));
                // A bad device index does not fail the call: the player falls back to the default
                // output.
                d = OutputDevices::kDefaultDevice;
            }
            m_players[size_t(p)].device = d;
            route(p);
            sendGain(p);
        }
        m_timer.start();
        made = std::min(count, int(kPlayers));
    });
    return made;
}

// Unknown players and properties are ignored. Looping is sent as on for any non-zero value, but
// level reports only for exactly 1, so storing 2 keeps reports off.
void AudioEngine::SetProperty(int p, PlayerProperty property, int value) {
    if (!valid(p) || !isKnownProperty(property)) return;
    m_players[size_t(p)].properties[size_t(property)] = value;
    if (property == PlayerProperty::Looping) m_send.loop(p, value != 0);
    if (property == PlayerProperty::LevelReports) m_send.levels(p, value == 1);
}

int AudioEngine::GetProperty(int p, PlayerProperty property) const {
    if (!valid(p) || !isKnownProperty(property)) return 0;
    return m_players[size_t(p)].properties[size_t(property)];
}

// Remembers the sequence number and target frame of the latest jump. Position reads answer with
// the target until the audio thread acknowledges that sequence. The rounded position parts restart
// as well.
void AudioEngine::jumpedTo(int p, uint32_t seq, qint64 frame) {
    Player& pl = m_players[size_t(p)];
    pl.posSeq = seq;
    pl.posTarget = frame;
    pl.parts.restart();
}

// The load is sent with a raised generation first, so its sequence number is known. The old track
// then waits in m_retired until the mixer's trackSeq reaches that number. Raising loadSerial makes
// tempo results for the old track stale.
void AudioEngine::setTrack(int p, std::shared_ptr<DecodedTrack> track) {
    Player& pl = m_players[size_t(p)];
    const uint32_t seq = m_send.setTrack(p, ++pl.gen, track.get());
    jumpedTo(p, seq, 0);
    if (pl.track) m_retired.push_back({pl.track, p, seq});
    pl.track = std::move(track);
    m_worker->setTrack(p, pl.track);
    ++pl.loadSerial;
}

bool AudioEngine::LoadSound(int p, const QString& path) {
    if (!valid(p)) return false;
    bool ok = false;
    trapped(kModule, QStringLiteral("LoadSound"), [&] {
        Player& pl = m_players[size_t(p)];
        QString error;
        std::shared_ptr<DecodedTrack> track = DecodedTrack::open(path, m_worker->pool(), &error);
        // A failed open empties the player: the track is cleared, the status becomes Empty and the
        // error is kept for LastError.
        if (!track) {
            setTrack(p, nullptr);
            pl.status = PlayerStatus::Empty;
            pl.lastError = error;
            // An empty name is how a caller empties the player (the deck does so
            // for a file it refuses and logs why): nothing to report here.
            if (!path.isEmpty()) LogError(kModule, QStringLiteral("LoadSound"), ErrAudio, error);
            return;
        }
        setTrack(p, track);
        pl.status = PlayerStatus::Stopped;
        pl.lastError.clear();
        // Loaded is only queued; SoundLoaded goes out on the next timer tick.
        queue(Pending::Loaded, p);
        // The decks' tracks are analysed for their tempo.
        if (p <= 1) m_tempo->start(p, pl.loadSerial, path);
        ok = true;
    });
    return ok;
}

QString AudioEngine::LastError(int p) const { return valid(p) ? m_players[size_t(p)].lastError : QString(); }

// Raises the generation, sends the given command and sets the status at once, so later calls see
// it before the audio thread acts. The event is queued for delivery.
uint32_t AudioEngine::transport(int p, uint32_t (CommandSender::*command)(int, uint32_t), PlayerStatus to,
                                Pending::Kind event) {
    Player& pl = m_players[size_t(p)];
    const uint32_t seq = (m_send.*command)(p, ++pl.gen);
    pl.status = to;
    queue(event, p);
    return seq;
}

// Only from Stopped, which statusOf also reports for a play the audio thread has ended. The
// outputs are woken before the command, so it reaches a running output.
void AudioEngine::PlaySound(int p) {
    if (!valid(p) || statusOf(p) != PlayerStatus::Stopped) return;
    wakeOutputs();
    transport(p, &CommandSender::play, PlayerStatus::Playing, Pending::Playing);
}

void AudioEngine::ResumeSound(int p) {
    if (!valid(p) || statusOf(p) != PlayerStatus::Paused) return;
    wakeOutputs();
    transport(p, &CommandSender::resume, PlayerStatus::Playing, Pending::Playing);
}

void AudioEngine::PauseSound(int p) {
    if (valid(p) && statusOf(p) == PlayerStatus::Playing)
        transport(p, &CommandSender::pause, PlayerStatus::Paused, Pending::Paused);
}

// Any loaded player can be stopped, even one already stopped, and it then emits SoundStopped
// again.
void AudioEngine::StopSound(int p) {
    if (valid(p) && statusOf(p) != PlayerStatus::Empty)
        transport(p, &CommandSender::stop, PlayerStatus::Stopped, Pending::Stopped);
}

// Both bounds are clamped to the track. At 44100 Hz, startMs 1500 gives frame 66150. Works from
// any non-empty status and leaves the player Playing. The worker is hinted to decode from the
// start frame.
void AudioEngine::PlaySoundRange(int p, qint32 startMs, qint32 endMs) {
    if (!valid(p) || statusOf(p) == PlayerStatus::Empty) return;
    Player& pl = m_players[size_t(p)];
    const qint64 total = pl.track->totalFrames();
    const qint64 a = std::clamp<qint64>(msToFrames(p, startMs), 0, total);
    const qint64 b = std::clamp<qint64>(msToFrames(p, endMs), 0, total);
    wakeOutputs();
    jumpedTo(p, m_send.range(p, ++pl.gen, a, b), a);
    m_worker->addHint(p, a);
    pl.status = PlayerStatus::Playing;
    queue(Pending::Playing, p);
}

// A play the audio thread has ended is stopped, even before its event is delivered.
PlayerStatus AudioEngine::statusOf(int p) const {
    const Player& pl = m_players[size_t(p)];
    // pl.gen + 1 changes with every transport command, so an end the mixer published before the
    // latest command never matches.
    if (pl.status == PlayerStatus::Playing &&
        m_mixer->published(p).endedGen.load(std::memory_order_acquire) == pl.gen + 1)
        return PlayerStatus::Stopped;
    return pl.status;
}

PlayerStatus AudioEngine::GetPlayerStatus(int p) const { return valid(p) ? statusOf(p) : PlayerStatus::Empty; }

// ---- position ----------------------------------------------------------------

qint64 AudioEngine::msToFrames(int p, qint64 ms) const {
    const auto& t = m_players[size_t(p)].track;
    // Uses the file's own rate and truncates. With no track it gives 0.
    return t ? ms * t->fileRate() / 1000 : 0;
}

qint64 AudioEngine::framesToMs(int p, qint64 frames) const {
    const auto& t = m_players[size_t(p)].track;
    // Truncates toward zero, so 44099 frames at 44100 Hz read as 999 ms.
    return t ? frames * 1000 / t->fileRate() : 0;
}

qint32 AudioEngine::durationMs(int p) const {
    const auto& t = m_players[size_t(p)].track;
    // Saturates at INT32_MAX for tracks too long for a qint32 of milliseconds.
    return t ? qint32(std::min<qint64>(framesToMs(p, t->totalFrames()), INT32_MAX)) : 0;
}

qint64 AudioEngine::currentFrames(int p) const {
    const Player& pl = m_players[size_t(p)];
    if (!pl.track) return 0;
    PositionQuery q;
    q.totalFrames = pl.track->totalFrames();
    q.jumpSeq = pl.posSeq;
    q.jumpTarget = pl.posTarget;
    q.playing = statusOf(p) == PlayerStatus::Playing;
    q.realTime = m_backend->realTime();
    const int64_t heard = heardFrame(m_mixer->published(p), q);
    if (!q.realTime) return heard;  // offline, what is heard is exact
    // Real-time reads go through heldPosition, with a tolerance of kPositionJitterMs in file
    // frames: 4800 frames at 48000 Hz.
    return pl.heldPosition.answer(heard, q.jumpSeq, pl.track.get(), q.playing,
                                  pl.track->fileRate() * kPositionJitterMs / 1000);
}

qint64 AudioEngine::positionFrames(int p) const { return valid(p) ? currentFrames(p) : 0; }

qint64 AudioEngine::renderedFrames(int p) const {
    if (!valid(p) || !m_players[size_t(p)].track) return 0;
    const Player& pl = m_players[size_t(p)];
    const rt::PlayerPublished& pub = m_mixer->published(p);
    // Sequence numbers are compared by signed 32-bit difference so wrap-around works. With ackSeq
    // 5 and posSeq 6 the jump is not yet applied and its target is returned.
    if (int32_t(pub.ackSeq.load(std::memory_order_acquire) - pl.posSeq) < 0) return pl.posTarget;
    return std::clamp<int64_t>(pub.position.load(std::memory_order_acquire), 0, pl.track->totalFrames());
}

qint32 AudioEngine::GetPosition(int p) const {
    if (!valid(p)) return 0;
    return qint32(framesToMs(p, currentFrames(p)));
}

void AudioEngine::SetPosition(int p, qint32 ms) {
    if (!valid(p) || !m_players[size_t(p)].track) return;
    Player& pl = m_players[size_t(p)];
    // Negative times become 0 and times past the end land on the last frame. A seek sends a
    // sequence number but does not raise the generation, so a play in force stays in force.
    const qint64 frame = std::clamp<qint64>(msToFrames(p, std::max<qint64>(ms, 0)), 0, pl.track->totalFrames());
    jumpedTo(p, m_send.seek(p, frame), frame);
    m_worker->addHint(p, frame);
}

void AudioEngine::StepForward(int p) {
    // Going past the end is clamped by SetPosition.
    if (valid(p)) SetPosition(p, GetPosition(p) + 1000);
}

void AudioEngine::StepBack(int p) {
    if (valid(p)) SetPosition(p, std::max(0, GetPosition(p) - 1000));
}

qint32 AudioEngine::GetDuration(int p) const { return valid(p) ? durationMs(p) : 0; }

QString AudioEngine::GetDurationText(int p) const {
    if (!valid(p)) return QString();
    return audiotext::durationText(durationMs(p));
}

int AudioEngine::positionPart(int p, PositionRound::Part part) const {
    // The rounded parts are computed from the monotonic clock, and GetPosition is only called when
    // the parts need it.
    return m_players[size_t(p)].parts.part(part, monotonicNs(), [&] { return GetPosition(p); });
}

int AudioEngine::GetPositionHours(int p) const { return valid(p) ? positionPart(p, PositionRound::Hours) : 0; }
int AudioEngine::GetPositionMinutes(int p) const { return valid(p) ? positionPart(p, PositionRound::Minutes) : 0; }
int AudioEngine::GetPositionSeconds(int p) const { return valid(p) ? positionPart(p, PositionRound::Seconds) : 0; }
int AudioEngine::GetPositionFraction(int p) const { return valid(p) ? positionPart(p, PositionRound::Tenths) : 0; }

// Only positionMs is formatted; the last two arguments are ignored.
QString AudioEngine::FormatPositionText(int p, qint32 positionMs, qint32, qint32) const {
    return valid(p) ? audiotext::positionText(positionMs) : QString();
}

// ---- volume, speed, equaliser ------------------------------------------------

void AudioEngine::SetVolume(int p, int volume) {
    if (!valid(p)) return;
    m_players[size_t(p)].volume = std::clamp(volume, 0, 100);
    sendGain(p);
}

void AudioEngine::SetOutputVolume(int p, int volume) {
    if (!valid(p)) return;
    m_players[size_t(p)].outputVolume = std::clamp(volume, 0, 100);
    sendGain(p);
}

// An unknown player reads 50.
int AudioEngine::GetOutputVolume(int p) const { return valid(p) ? m_players[size_t(p)].outputVolume : 50; }

void AudioEngine::SetPitch(int p, float percent) {
    if (!valid(p)) return;
    const float v = playedSpeedPercent(percent);
    // Zero pitch runs in Normal mode. Otherwise the speed is 1 + v/100, so v = 8 gives 1.08 in
    // Pitch mode.
    sendSpeed(p, v == 0.0f ? rt::SpeedMode::Normal : rt::SpeedMode::Pitch, 1.0 + v / 100.0);
}

void AudioEngine::SetTempo(int p, float percent) {
    if (!valid(p)) return;
    // 0 % is a tempo too: see RtMixer::reconfigure
    sendSpeed(p, rt::SpeedMode::Tempo, 1.0 + playedSpeedPercent(percent) / 100.0);
}

void AudioEngine::ResetSpeed(int p, int) {
    if (valid(p)) sendSpeed(p, rt::SpeedMode::Normal, 1.0);
}

// Bands are numbered 1..10. The centre is capped at 0.45 of the mix rate, just under half of it. A
// band at 0 dB is not resent; its new shape goes out with the next SetEQGain. The last argument is
// unused.
void AudioEngine::SetupEQBand(int p, int band, qint32 centreHz, int bandwidth, qint32) {
    if (!valid(p)) return;
    if (band < 1 || band > 10 || centreHz <= 0 || bandwidth <= 0) {
        LogError(kModule, QStringLiteral("SetupEQBand"), ErrInvalidArgument,
                 QStringLiteral("Band %1 refused: centre %2 Hz, bandwidth %3").arg(band).arg(centreHz).arg(bandwidth));
        return;
    }
    Band& b = m_players[size_t(p)].bands[size_t(band - 1)];
    b.centre = std::min<double>(centreHz, 0.45 * kMixRate);
    b.semitones = bandwidth;
    if (b.gainDb != 0) sendBand(p, band - 1);
}

void AudioEngine::SetEQGain(int p, int band, int cutDb) {
    if (!valid(p) || band < 1 || band > 10) return;
    // The console sends the fader's gain negated.
    m_players[size_t(p)].bands[size_t(band - 1)].gainDb = std::clamp(-double(cutDb), -15.0, 15.0);
    sendBand(p, band - 1);
}

double AudioEngine::eqGainDb(int p, int band) const {
    if (!valid(p) || band < 1 || band > 10) return 0;
    return m_players[size_t(p)].bands[size_t(band - 1)].gainDb;
}

// ---- views -------------------------------------------------------------------

namespace {

// A family of views, made on first use and woken by every play.
template <typename Set, typename View>
View* viewSet(std::unique_ptr<View>& views, AudioEngine* engine, const VisualFeed* feed) {
    if (!views) {
        auto set = std::make_unique<Set>(feed);
        QObject::connect(engine, &AudioEngineInterface::SoundPlaying, set.get(), &ViewSetBase::wake);
        views = std::move(set);
    }
    return views.get();
}

}  // namespace

SpectrumViewInterface* AudioEngine::SpectrumView() { return viewSet<SpectrumViewSet>(m_spectrum, this, this); }

OscilloscopeViewInterface* AudioEngine::OscilloscopeView() {
    return viewSet<OscilloscopeViewSet>(m_oscilloscope, this, this);
}

// The mixer's visual ring holds kVisualFrames samples. The last n written are copied oldest first,
// with n the smallest of frames, samples written so far and the ring size. With 10 written and 4
// asked, slots 6..9 are copied.
int AudioEngine::copyRecentSamples(int p, float* dst, int frames) const {
    if (p < 0 || p >= kPlayers || frames <= 0) return 0;
    const rt::PlayerPublished& pub = m_mixer->published(p);
    const uint64_t w = pub.visualWrite.load(std::memory_order_acquire);
    const int n = int(std::min<uint64_t>({uint64_t(frames), w, uint64_t(rt::kVisualFrames)}));
    for (int i = 0; i < n; ++i) dst[i] = pub.visual[(w - uint64_t(n) + uint64_t(i)) % rt::kVisualFrames].load(std::memory_order_relaxed);
    return n;
}

bool AudioEngine::isPlayerPlaying(int p) const { return valid(p) && statusOf(p) == PlayerStatus::Playing; }

// ---- events ------------------------------------------------------------------

void AudioEngine::queue(Pending::Kind kind, int p, uint32_t tag) {
    m_pending.push_back({kind, p, tag});
    if (m_initialised && !m_timer.isActive()) m_timer.start();
}

// ---- outputs at rest and their health ----------------------------------------

// After every command: while the outputs rest no audio thread reads the ring,
// so the command is applied here and now; the timer that turns what the audio
// thread reports into signals runs again.
void AudioEngine::afterCommand() {
    if (m_quiet) {
        m_backend->applyCommandsWhileQuiet();
        sendWaiting();
    }
    if (m_initialised && !m_timer.isActive()) m_timer.start();
}

// Flushes waiting commands. While the outputs rest, each batch is applied straight away and
// flushing goes on for as long as flush reports true. When they are running, flush is called once.
void AudioEngine::sendWaiting() {
    while (m_send.flush() && m_quiet) m_backend->applyCommandsWhileQuiet();
}

// Uses statusOf, so plays the audio thread has already ended do not count.
bool AudioEngine::anyPlayer(bool pausedToo) const {
    for (int p = 0; p < kPlayers; ++p) {
        const PlayerStatus st = statusOf(p);
        if (st == PlayerStatus::Playing || (pausedToo && st == PlayerStatus::Paused)) return true;
    }
    return false;
}

// Stops a pending rest so the outputs are not quietened under a play that is about to start.
void AudioEngine::wakeOutputs() {
    m_worker->wake();  // a play head is about to move
    m_quietTimer.stop();
    if (!m_quiet) return;
    m_quiet = false;
    m_backend->setQuiet(false);
}

// Checks again when the timer fires, since a player may have been paused or resumed in the
// meantime. Events still queued are delivered once the outputs rest.
void AudioEngine::quietenIfIdle() {
    if (!m_initialised || m_quiet || anyPlayer(true)) return;
    m_quiet = true;
    m_backend->setQuiet(true);  // also applies what is still queued
    deliverEvents();
}

// After the timer's work: with no player playing and nothing left to deliver
// the timer stops; with none playing or paused the outputs go to rest soon.
void AudioEngine::settle() {
    // The timer runs on while retired tracks await release, mixer events are unread or commands
    // are unsent, so none of them is stranded.
    if (!anyPlayer(false) && m_pending.empty() && m_retired.empty() && !m_mixer->eventsWaiting() && !m_send.waiting())
        m_timer.stop();
    if (anyPlayer(true)) m_quietTimer.stop();
    else if (!m_quiet && !m_quietTimer.isActive() && m_initialised) m_quietTimer.start();
}

OutputCounts AudioEngine::outputCounts(int deviceIndex) const {
    return m_watch->counts(m_routing.openSlotOf(m_routing.resolve(deviceIndex)));
}

// Logs what went wrong on the outputs in use, by their readable names.
void AudioEngine::watchOutputs() {
    std::array<QString, OutputWatch::kSlots> names;
    for (int s = 0; s < OutputWatch::kSlots && s < OutputDevices::kSlots; ++s) {
        const QString id = m_routing.slotOutput(s);
        if (id.isEmpty()) continue;
        names[size_t(s)] = id;
        for (int d = 1; d <= m_routing.deviceCount(); ++d)
            if (m_routing.resolve(d) == id) names[size_t(s)] = m_routing.deviceName(d);
    }
    m_watch->poll(names);
}

void AudioEngine::deliverEvents() {
    // The order matters: waiting commands are flushed, mixer events are drained, tracks are
    // released, then signals go out.
    if (m_delivering) return;  // a handler that spins the event loop must not re-enter
    m_delivering = true;
    trapped(kModule, QStringLiteral("DeliverEvents"), [&] {
        sendWaiting();
        rt::Event e;
        while (m_mixer->nextEvent(e)) {
            // Any mixer event that is not Done is taken as a level report.
            Pending pe{e.type == rt::Event::Done ? Pending::Done : Pending::Levels, e.player, e.gen, e.left, e.right};
            m_pending.push_back(pe);
        }
        // Tracks the audio thread no longer reads can go: their player has
        // applied the load that replaced them. Any other command's number says
        // nothing about that load.
        std::erase_if(m_retired, [&](const Retired& r) {
            // Signed difference so wrap-around works. The track is released only once that
            // player's trackSeq has reached the load that replaced it.
            return int32_t(m_mixer->published(r.player).trackSeq.load(std::memory_order_acquire) - r.seq) >= 0;
        });
        while (!m_pending.empty()) {
            const Pending pe = m_pending.front();
            m_pending.pop_front();
            Player& pl = m_players[size_t(pe.player)];
            switch (pe.kind) {
            case Pending::Loaded: emit SoundLoaded(pe.player, 0); break;
            case Pending::Playing: emit SoundPlaying(pe.player); break;
            case Pending::Paused: emit SoundPaused(pe.player); break;
            case Pending::Stopped: emit SoundStopped(pe.player); break;
            case Pending::Done:
                // Only the end of the play that is still in force counts.
                if (pe.tag != pl.gen) break;
                // A Done for the current generation moves Playing to Stopped. A player stopped or
                // paused by command has a newer generation and never gets here.
                if (pl.status == PlayerStatus::Playing) pl.status = PlayerStatus::Stopped;
                if (pl.status != PlayerStatus::Stopped) break;
                emit SoundDone(pe.player);
                break;
            case Pending::Levels:
                // Levels from an earlier generation or a player no longer playing are dropped, so
                // meters do not flicker after a stop.
                if (pe.tag == pl.gen && statusOf(pe.player) == PlayerStatus::Playing)
                    emit VUMeterValueChange(pe.player, pe.left, pe.right);
                break;
            case Pending::Bpm:
                if (pe.tag == pl.loadSerial) emit BPMAvailable(pe.player, pe.bpm);
                break;
            }
        }
        // Each tick logs output trouble and then decides whether the timer and the outputs can
        // rest.
        watchOutputs();
        settle();
    });
    m_delivering = false;
}

int AudioEngine::analysisThreadsHeld() const { return m_tempo->threadsHeld(); }
int AudioEngine::analysisThreadsRunning() const { return m_tempo->threadsRunning(); }

// ---- offline rendering -------------------------------------------------------

OfflineBackend* AudioEngine::offlineBackend() const {
    return m_backend->realTime() ? nullptr : static_cast<OfflineBackend*>(m_backend.get());
}

// Only for non-real-time backends, and the output is connected first if needed. Output is
// interleaved stereo, two floats per frame. Steps of 1024 cover 2500 frames as 1024, 1024 and 452.
bool AudioEngine::renderOffline(int deviceIndex, float* out, int frames) {
    if (m_backend->realTime() || !connectOutput()) return false;
    const int slot = m_routing.openSlotOf(m_routing.resolve(deviceIndex));
    // Rendered in short steps, each after the decoder has caught up, so the
    // result does not depend on timing.
    constexpr int kStep = 1024;
    for (int off = 0; off < frames; off += kStep) {
        const int n = std::min(kStep, frames - off);
        if (static_cast<OfflineBackend*>(m_backend.get())->decodeFirst()) m_worker->serviceNow();
        if (slot >= 0) {
            m_mixer->renderSlot(slot, out + 2 * off, n);
            m_mixer->publishAudible(slot, static_cast<OfflineBackend*>(m_backend.get())->outputLatency(), 0);
        } else {
            // Without an open slot the commands are still drained so player state moves on, and
            // the step is filled with silence.
            m_mixer->drainCommands();
            std::fill(out + 2 * off, out + 2 * (off + n), 0.0f);
        }
    }
    return true;
}

}  // namespace velmora
