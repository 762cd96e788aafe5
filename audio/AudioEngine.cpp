#include "audio/AudioEngine.h"

#include <mpg123.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/TimeText.h"
#include "audio/engine/DecodeWorker.h"
#include "audio/engine/DecodedTrack.h"
#include "audio/engine/NullBackends.h"
#include "audio/engine/PulseBackend.h"
#include "audio/rt/RtMixer.h"
#include "core/ErrorLog.h"
#include "core/Trap.h"

#if VELMORA_HAVE_BPM
#include "audio/analysis/BpmAnalyzer.h"
#endif
#if VELMORA_HAVE_VIEWS
#include "audio/views/ViewSets.h"
#endif

namespace velmora {

namespace {

const QString kModule = QStringLiteral("AudioEngine");
constexpr int kPoolChunks = 256;  // 256 x 128 KiB: the bound on decoded audio held
const char* const kDefaultDeviceName = "Default output";
constexpr double kDefaultCentres[10] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

std::unique_ptr<OutputBackend> backendFromEnvironment() {
    const QByteArray kind = qgetenv("VELMORA_AUDIO").trimmed().toLower();
    if (kind == "null") return std::make_unique<NullBackend>();
    if (kind == "offline") return std::make_unique<OfflineBackend>();
    bool ok = false;
    int latency = qEnvironmentVariableIntValue("VELMORA_LATENCY_MS", &ok);
    if (!ok || latency < 5 || latency > 1000) latency = 40;
    return std::make_unique<PulseBackend>(latency);
}

float cleanPercent(float v) { return std::isfinite(v) ? std::clamp(v, -90.0f, 100.0f) : 0.0f; }

}  // namespace

AudioEngine::AudioEngine(QObject* parent) : AudioEngine(backendFromEnvironment(), parent) {}

AudioEngine::AudioEngine(std::unique_ptr<OutputBackend> backend, QObject* parent)
    : AudioEngineInterface(parent), m_mixer(std::make_unique<rt::RtMixer>(kMixRate)), m_backend(std::move(backend)) {
    m_worker = std::make_unique<DecodeWorker>(kPlayers, kPoolChunks, m_mixer->readFrames(), m_mixer->hazards(),
                                              m_mixer->useClock());
    m_mixer->setMissCallback([](void* w) { static_cast<DecodeWorker*>(w)->wake(); }, m_worker.get());
    m_backend->uiContext = this;
    m_backend->outputsChanged = [this] { onOutputsChanged(); };
    for (Player& pl : m_players)
        for (int b = 0; b < 10; ++b) pl.bands[size_t(b)].centre = kDefaultCentres[b];
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &AudioEngine::deliverEvents);
}

AudioEngine::~AudioEngine() {
    m_timer.stop();
    for (BpmJob& job : m_bpm) {
        if (job.cancel) job.cancel->store(true);
        if (job.thread.joinable()) job.thread.join();
    }
    for (BpmJob& job : m_finishedBpm)
        if (job.thread.joinable()) job.thread.join();
    m_spectrum.reset();
    m_oscilloscope.reset();
    // The audio thread stops before the tracks it reads go away.
    m_backend.reset();
    // Tracks give their chunks back to the worker's pool, so they go first.
    m_retired.clear();
    for (Player& pl : m_players) pl.track.reset();
    m_worker.reset();
}

// ---- backend and devices ---------------------------------------------------

bool AudioEngine::ensureBackend() const {
    if (m_backendStarted) return true;
    if (m_backendFailed) return false;
    QString error;
    if (!m_backend->start(m_mixer.get(), &error)) {
        m_backendFailed = true;
        m_backendError = error;
        LogError(kModule, QStringLiteral("InitPlayers"), ErrAudio, error);
        return false;
    }
    m_backendStarted = true;
    if (m_backend->realTime()) m_worker->startThread();
    refreshDevices();
    return true;
}

// Devices 1.. are the outputs sorted by server name at first sight; outputs
// seen later are added at the end, so an index never changes within a run.
void AudioEngine::refreshDevices() const {
    QList<OutputInfo> outs = m_backend->outputs();
    std::sort(outs.begin(), outs.end(), [](const OutputInfo& a, const OutputInfo& b) { return a.id < b.id; });
    for (const OutputInfo& o : outs) {
        const bool known = std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.id == o.id; });
        if (known) continue;
        QString base = o.description.trimmed().isEmpty() ? o.id : o.description.trimmed();
        QString name = base;
        auto taken = [&](const QString& n) {
            return n.compare(QLatin1String(kDefaultDeviceName), Qt::CaseInsensitive) == 0 ||
                   std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.name == n; });
        };
        for (int k = 2; taken(name); ++k) name = base + QStringLiteral(" (%1)").arg(k);
        m_devices.append({o.id, name});
    }
}

QString AudioEngine::resolve(int device) const {
    if (device == 0) return m_backend->defaultOutput();
    if (device >= 1 && device <= m_devices.size()) return m_devices[device - 1].id;
    return QString();
}

bool AudioEngine::outputPresent(const QString& id) const {
    if (id.isEmpty()) return false;
    const QList<OutputInfo> outs = m_backend->outputs();
    return std::any_of(outs.begin(), outs.end(), [&](const OutputInfo& o) { return o.id == id; });
}

int AudioEngine::slotFor(const QString& id) {
    for (int s = 0; s < int(m_slotIds.size()); ++s)
        if (m_slotIds[size_t(s)] == id) return s;
    for (int s = 0; s < int(m_slotIds.size()); ++s) {
        if (!m_slotIds[size_t(s)].isEmpty()) continue;
        if (!m_backend->openSlot(s, id)) {
            LogError(kModule, QStringLiteral("SetOutputDevice"), ErrAudio, QStringLiteral("Cannot open output ") + id);
            return -1;
        }
        m_slotIds[size_t(s)] = id;
        return s;
    }
    LogError(kModule, QStringLiteral("SetOutputDevice"), ErrAudio, QStringLiteral("Too many outputs in use"));
    return -1;
}

// Sends the player to the mix of the output its device resolves to; a player
// whose output is gone is silenced, never moved elsewhere.
void AudioEngine::route(int p) {
    Player& pl = m_players[size_t(p)];
    const QString id = resolve(pl.device);
    int slot = -1;
    if (outputPresent(id)) slot = slotFor(id);
    else
        LogError(kModule, QStringLiteral("SetOutputDevice"), ErrAudio,
                 QStringLiteral("Output of device %1 (%2) is not available; player %3 is silenced")
                     .arg(pl.device)
                     .arg(id.isEmpty() ? QStringLiteral("none") : id)
                     .arg(p));
    if (slot == pl.slot) return;
    pl.slot = slot;
    send(p, rt::Command::Route, 0, 0, 0, 0, slot);
}

void AudioEngine::onOutputsChanged() {
    trapped(kModule, QStringLiteral("OutputsChanged"), [&] {
        if (!m_backendStarted) return;
        refreshDevices();
        // A mix whose output went away is closed; its players fall silent below.
        for (int s = 0; s < int(m_slotIds.size()); ++s) {
            if (m_slotIds[size_t(s)].isEmpty() || outputPresent(m_slotIds[size_t(s)])) continue;
            LogError(kModule, QStringLiteral("OutputsChanged"), ErrAudio,
                     QStringLiteral("Output ") + m_slotIds[size_t(s)] + QStringLiteral(" disappeared"));
            m_backend->closeSlot(s);
            m_slotIds[size_t(s)].clear();
            for (int p = 0; p < kPlayers; ++p)
                if (m_players[size_t(p)].slot == s) m_players[size_t(p)].slot = -2;  // forces a new route below
        }
        if (!m_initialised) return;
        for (int p = 0; p < kPlayers; ++p) {
            Player& pl = m_players[size_t(p)];
            const QString id = resolve(pl.device);
            const int current = pl.slot >= 0 ? pl.slot : -1;
            const QString currentId = current >= 0 ? m_slotIds[size_t(current)] : QString();
            if (pl.slot == -2 || id != currentId) {
                if (pl.slot == -2) pl.slot = -3;  // differs from every real answer, so route() sends
                if (outputPresent(id) || pl.slot != -1) route(p);
            }
        }
    });
}

int AudioEngine::GetOutputDeviceCount() const {
    if (!ensureBackend()) return 0;
    return int(m_devices.size());
}

QString AudioEngine::GetOutputDeviceName(int index) const {
    if (!ensureBackend()) return QString();
    if (index == 0) return QLatin1String(kDefaultDeviceName);
    if (index >= 1 && index <= m_devices.size()) return m_devices[index - 1].name;
    return QString();
}

void AudioEngine::SetOutputDevice(int p, int device) {
    if (!valid(p)) return;
    if (device < 0 || device > m_devices.size()) {
        LogError(kModule, QStringLiteral("SetOutputDevice"), ErrInvalidArgument,
                 QStringLiteral("No output device %1").arg(device));
        return;
    }
    m_players[size_t(p)].device = device;
    route(p);
}

// ---- commands --------------------------------------------------------------

uint32_t AudioEngine::send(int p, int type, uint32_t gen, qint64 a, qint64 b, double x, int index) {
    rt::Command c;
    c.type = rt::Command::Type(type);
    c.player = p;
    c.seq = ++m_seq;
    c.gen = gen;
    c.a = a;
    c.b = b;
    c.x = x;
    c.index = index;
    if (!m_mixer->send(c))
        LogError(kModule, QStringLiteral("Send"), ErrAudio, QStringLiteral("Audio command queue full; command dropped"));
    return c.seq;
}

void AudioEngine::sendGain(int p) {
    const Player& pl = m_players[size_t(p)];
    send(p, rt::Command::Gain, 0, 0, 0, (pl.volume / 100.0) * (pl.outputVolume / 100.0));
}

void AudioEngine::sendSpeed(int p) {
    const Player& pl = m_players[size_t(p)];
    send(p, rt::Command::Speed, 0, 0, 0, pl.speed, pl.speedMode);
}

void AudioEngine::sendBand(int p, int band) {
    const Band& b = m_players[size_t(p)].bands[size_t(band)];
    rt::Command c;
    c.type = rt::Command::EqBand;
    c.player = p;
    c.seq = ++m_seq;
    c.a = band;
    c.band = rt::peakingBand(kMixRate, b.centre, b.semitones / 12.0, b.gainDb);
    if (!m_mixer->send(c))
        LogError(kModule, QStringLiteral("SetEQGain"), ErrAudio, QStringLiteral("Audio command queue full; command dropped"));
}

int AudioEngine::InitPlayers(int count, quintptr, int device0, int device1, int device2, int device3) {
    int made = 0;
    trapped(kModule, QStringLiteral("InitPlayers"), [&] {
        if (count < 1) return;
        if (!ensureBackend()) return;
        m_initialised = true;
        const int devices[kPlayers] = {device0, device1, device2, device3};
        for (int p = 0; p < kPlayers; ++p) {
            int d = devices[p];
            if (d < 0 || d > m_devices.size()) {
                LogError(kModule, QStringLiteral("InitPlayers"), ErrInvalidArgument,
                         QStringLiteral("No output device %1 for player %2; the default output is used").arg(d).arg(p));
                d = 0;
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

void AudioEngine::SetProperty(int p, PlayerProperty property, int value) {
    if (!valid(p) || !isKnownProperty(property)) return;
    m_players[size_t(p)].properties[size_t(property)] = value;
    if (property == PlayerProperty::Looping) send(p, rt::Command::Loop, 0, 0, 0, 0, value != 0);
    if (property == PlayerProperty::LevelReports) send(p, rt::Command::Levels, 0, 0, 0, 0, value == 1);
}

int AudioEngine::GetProperty(int p, PlayerProperty property) const {
    if (!valid(p) || !isKnownProperty(property)) return 0;
    return m_players[size_t(p)].properties[size_t(property)];
}

void AudioEngine::setTrack(int p, std::shared_ptr<DecodedTrack> track) {
    Player& pl = m_players[size_t(p)];
    rt::Command c;
    c.type = rt::Command::SetTrack;
    c.player = p;
    c.seq = ++m_seq;
    c.gen = ++pl.gen;
    c.track = track.get();
    if (!m_mixer->send(c)) LogError(kModule, QStringLiteral("LoadSound"), ErrAudio, QStringLiteral("Audio command queue full"));
    pl.posSeq = c.seq;
    pl.posTarget = 0;
    pl.partsRead = 0xF;
    if (pl.track) m_retired.push_back({pl.track, p, c.seq});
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
        if (!track) {
            setTrack(p, nullptr);
            pl.status = PlayerStatus::Empty;
            pl.lastError = error;
            LogError(kModule, QStringLiteral("LoadSound"), ErrAudio, error);
            return;
        }
        setTrack(p, track);
        pl.status = PlayerStatus::Stopped;
        pl.lastError.clear();
        queue(Pending::Loaded, p);
        if (p <= 1) startBpm(p, path);
        ok = true;
    });
    return ok;
}

QString AudioEngine::LastError(int p) const { return valid(p) ? m_players[size_t(p)].lastError : QString(); }

void AudioEngine::PlaySound(int p) {
    if (!valid(p) || GetPlayerStatus(p) != PlayerStatus::Stopped) return;
    Player& pl = m_players[size_t(p)];
    send(p, rt::Command::Play, ++pl.gen);
    pl.status = PlayerStatus::Playing;
    queue(Pending::Playing, p);
}

void AudioEngine::ResumeSound(int p) {
    if (!valid(p) || GetPlayerStatus(p) != PlayerStatus::Paused) return;
    Player& pl = m_players[size_t(p)];
    send(p, rt::Command::Resume, ++pl.gen);
    pl.status = PlayerStatus::Playing;
    queue(Pending::Playing, p);
}

void AudioEngine::PauseSound(int p) {
    if (!valid(p) || GetPlayerStatus(p) != PlayerStatus::Playing) return;
    Player& pl = m_players[size_t(p)];
    send(p, rt::Command::Pause, ++pl.gen);
    pl.status = PlayerStatus::Paused;
    queue(Pending::Paused, p);
}

void AudioEngine::StopSound(int p) {
    if (!valid(p) || GetPlayerStatus(p) == PlayerStatus::Empty) return;
    Player& pl = m_players[size_t(p)];
    send(p, rt::Command::Stop, ++pl.gen);
    pl.status = PlayerStatus::Stopped;
    queue(Pending::Stopped, p);
}

void AudioEngine::PlaySoundRange(int p, qint32 startMs, qint32 endMs) {
    if (!valid(p) || GetPlayerStatus(p) == PlayerStatus::Empty) return;
    Player& pl = m_players[size_t(p)];
    const qint64 total = pl.track->totalFrames();
    const qint64 a = std::clamp<qint64>(msToFrames(p, startMs), 0, total);
    const qint64 b = std::clamp<qint64>(msToFrames(p, endMs), 0, total);
    const uint32_t seq = send(p, rt::Command::Range, ++pl.gen, a, b);
    pl.posSeq = seq;
    pl.posTarget = a;
    pl.partsRead = 0xF;
    m_worker->addHint(p, a);
    pl.status = PlayerStatus::Playing;
    queue(Pending::Playing, p);
}

PlayerStatus AudioEngine::GetPlayerStatus(int p) const {
    if (!valid(p)) return PlayerStatus::Empty;
    Player& pl = m_players[size_t(p)];
    // The audio thread ended the play this status belongs to: it is stopped now.
    if (pl.status == PlayerStatus::Playing && m_mixer->published(p).endedGen.load(std::memory_order_acquire) == pl.gen + 1)
        pl.status = PlayerStatus::Stopped;
    return pl.status;
}

qint64 AudioEngine::msToFrames(int p, qint64 ms) const {
    const auto& t = m_players[size_t(p)].track;
    return t ? ms * t->fileRate() / 1000 : 0;
}

qint64 AudioEngine::framesToMs(int p, qint64 frames) const {
    const auto& t = m_players[size_t(p)].track;
    return t ? frames * 1000 / t->fileRate() : 0;
}

qint32 AudioEngine::durationMs(int p) const {
    const auto& t = m_players[size_t(p)].track;
    return t ? qint32(std::min<qint64>(framesToMs(p, t->totalFrames()), INT32_MAX)) : 0;
}

qint64 AudioEngine::currentFrames(int p) const {
    const Player& pl = m_players[size_t(p)];
    if (!pl.track) return 0;
    const rt::PlayerPublished& pub = m_mixer->published(p);
    // Until the audio thread has applied the last jump, the jump's target is the answer.
    if (int32_t(pub.ackSeq.load(std::memory_order_acquire) - pl.posSeq) < 0) return pl.posTarget;
    const qint64 rendered = std::clamp<qint64>(pub.position.load(std::memory_order_acquire), 0, pl.track->totalFrames());
    // While it plays, the answer is what is heard now, which trails what was
    // rendered by the output's latency: the audio thread's last reading, moved
    // on by the time since (real-time outputs only), never past what was rendered.
    if (GetPlayerStatus(p) != PlayerStatus::Playing) return rendered;
    const rt::AudibleSnapshot heard = rt::readAudible(pub);
    if (!heard.valid) return rendered;
    // The audio thread applies a jump before it next publishes what is heard;
    // a reading from before the jump would put the position back where it was.
    if (int32_t(heard.ack - pl.posSeq) < 0) return pl.posTarget;
    double frame = heard.frame;
    if (m_backend->realTime() && heard.rate > 0) {
        const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        const double age = double(now - heard.ns) * 1e-9;
        if (age < 0 || age > 0.5) return rendered;  // stale: the output is not being fed
        frame += heard.rate * age;
    }
    return std::clamp<qint64>(qint64(std::floor(frame + 1e-6)), 0, rendered);
}

qint64 AudioEngine::positionFrames(int p) const { return valid(p) ? currentFrames(p) : 0; }

qint32 AudioEngine::GetPosition(int p) const {
    if (!valid(p)) return 0;
    return qint32(framesToMs(p, currentFrames(p)));
}

void AudioEngine::SetPosition(int p, qint32 ms) {
    if (!valid(p) || !m_players[size_t(p)].track) return;
    Player& pl = m_players[size_t(p)];
    const qint64 frame = std::clamp<qint64>(msToFrames(p, std::max<qint64>(ms, 0)), 0, pl.track->totalFrames());
    pl.posSeq = send(p, rt::Command::Seek, 0, frame);
    pl.posTarget = frame;
    pl.partsRead = 0xF;
    m_worker->addHint(p, frame);
}

void AudioEngine::StepForward(int p) {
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

// The console reads the four parts one after another while the track plays;
// answering each from its own reading could give 0:59 then 1:00 as "0:00".
// A round of parts shares one reading: a part asked a second time, or a
// reading older than a second, or any jump starts a new one.
qint32 AudioEngine::positionPart(int p, int part) const {
    Player& pl = m_players[size_t(p)];
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    if ((pl.partsRead & (1 << part)) || now - pl.partsTakenNs > 1'000'000'000) {
        pl.partsMs = GetPosition(p);
        pl.partsRead = 0;
        pl.partsTakenNs = now;
    }
    pl.partsRead |= 1 << part;
    const audiotext::TimeParts t = audiotext::splitTime(pl.partsMs);
    const int parts[4] = {t.hours, t.minutes, t.seconds, t.tenths};
    return parts[part];
}

int AudioEngine::GetPositionHours(int p) const { return valid(p) ? positionPart(p, 0) : 0; }
int AudioEngine::GetPositionMinutes(int p) const { return valid(p) ? positionPart(p, 1) : 0; }
int AudioEngine::GetPositionSeconds(int p) const { return valid(p) ? positionPart(p, 2) : 0; }
int AudioEngine::GetPositionFraction(int p) const { return valid(p) ? positionPart(p, 3) : 0; }

QString AudioEngine::FormatPositionText(int p, qint32 positionMs, qint32, qint32) const {
    return valid(p) ? audiotext::positionText(positionMs) : QString();
}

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

int AudioEngine::GetOutputVolume(int p) const { return valid(p) ? m_players[size_t(p)].outputVolume : 50; }

void AudioEngine::SetPitch(int p, float percent) {
    if (!valid(p)) return;
    const float v = cleanPercent(percent);
    m_players[size_t(p)].speedMode = v == 0.0f ? int(rt::SpeedMode::Normal) : int(rt::SpeedMode::Pitch);
    m_players[size_t(p)].speed = 1.0 + v / 100.0;
    sendSpeed(p);
}

void AudioEngine::SetTempo(int p, float percent) {
    if (!valid(p)) return;
    const float v = cleanPercent(percent);
    m_players[size_t(p)].speedMode = int(rt::SpeedMode::Tempo);  // 0 % too: see RtMixer::reconfigure
    m_players[size_t(p)].speed = 1.0 + v / 100.0;
    sendSpeed(p);
}

void AudioEngine::ResetSpeed(int p, int) {
    if (!valid(p)) return;
    m_players[size_t(p)].speedMode = int(rt::SpeedMode::Normal);
    m_players[size_t(p)].speed = 1.0;
    sendSpeed(p);
}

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

SpectrumViewInterface* AudioEngine::SpectrumView() {
#if VELMORA_HAVE_VIEWS
    if (!m_spectrum) m_spectrum = std::make_unique<SpectrumViewSet>(static_cast<const VisualFeed*>(this));
#endif
    return m_spectrum.get();
}

OscilloscopeViewInterface* AudioEngine::OscilloscopeView() {
#if VELMORA_HAVE_VIEWS
    if (!m_oscilloscope) m_oscilloscope = std::make_unique<OscilloscopeViewSet>(static_cast<const VisualFeed*>(this));
#endif
    return m_oscilloscope.get();
}

int AudioEngine::copyRecentSamples(int p, float* dst, int frames) const {
    if (p < 0 || p >= kPlayers || frames <= 0) return 0;
    const rt::PlayerPublished& pub = m_mixer->published(p);
    const uint64_t w = pub.visualWrite.load(std::memory_order_acquire);
    const int n = int(std::min<uint64_t>({uint64_t(frames), w, uint64_t(rt::kVisualFrames)}));
    for (int i = 0; i < n; ++i) dst[i] = pub.visual[(w - uint64_t(n) + uint64_t(i)) % rt::kVisualFrames].load(std::memory_order_relaxed);
    return n;
}

bool AudioEngine::isPlayerPlaying(int p) const { return valid(p) && GetPlayerStatus(p) == PlayerStatus::Playing; }

// ---- events ----------------------------------------------------------------

void AudioEngine::queue(Pending::Kind kind, int p, uint32_t tag) { m_pending.push_back({kind, p, tag}); }

void AudioEngine::deliverEvents() {
    if (m_delivering) return;  // a handler that spins the event loop must not re-enter
    m_delivering = true;
    trapped(kModule, QStringLiteral("DeliverEvents"), [&] {
        rt::Event e;
        while (m_mixer->nextEvent(e)) {
            Pending pe{e.type == rt::Event::Done ? Pending::Done : Pending::Levels, e.player, e.gen, e.left, e.right};
            m_pending.push_back(pe);
        }
        // Tracks the audio thread no longer reads can go.
        std::erase_if(m_retired, [&](const Retired& r) {
            return int32_t(m_mixer->published(r.player).ackSeq.load(std::memory_order_acquire) - r.seq) >= 0;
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
                if (pl.status == PlayerStatus::Playing) pl.status = PlayerStatus::Stopped;
                if (pl.status != PlayerStatus::Stopped) break;
                emit SoundDone(pe.player);
                break;
            case Pending::Levels:
                if (pe.tag == pl.gen && GetPlayerStatus(pe.player) == PlayerStatus::Playing)
                    emit VUMeterValueChange(pe.player, pe.left, pe.right);
                break;
            case Pending::Bpm:
                if (pe.tag == pl.loadSerial) emit BPMAvailable(pe.player, pe.bpm);
                break;
            }
        }
    });
    m_delivering = false;
}

// ---- tempo analysis --------------------------------------------------------

int AudioEngine::analysisThreadsHeld() const {
    int n = int(m_finishedBpm.size());
    for (const BpmJob& job : m_bpm) n += job.thread.joinable() ? 1 : 0;
    return n;
}

void AudioEngine::startBpm(int p, const QString& path) {
#if VELMORA_HAVE_BPM
    // Analyses that were superseded and have ended are joined now, so a long
    // session of loads does not pile up finished threads.
    std::erase_if(m_finishedBpm, [](BpmJob& old) {
        if (!old.done->load()) return false;
        old.thread.join();
        return true;
    });
    BpmJob& job = m_bpm[size_t(p)];
    if (job.cancel) job.cancel->store(true);
    if (job.thread.joinable()) m_finishedBpm.push_back(std::move(job));
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    job.cancel = cancel;
    job.done = done;
    const uint32_t serial = m_players[size_t(p)].loadSerial;
    const QByteArray native = QFile::encodeName(path);
    job.thread = std::thread([this, p, serial, native, cancel, done] {
        // Marks the end however the thread leaves.
        struct DoneOnExit {
            std::atomic<bool>& flag;
            ~DoneOnExit() { flag.store(true); }
        } doneOnExit{*done};
        double bpm = 0;
        int err = 0;
        mpg123_handle* mh = mpg123_new(nullptr, &err);
        if (mh) {
            mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
            mpg123_format_none(mh);
            const long* rates = nullptr;
            size_t count = 0;
            mpg123_rates(&rates, &count);
            for (size_t i = 0; i < count; ++i) mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
            long rate = 0;
            int ch = 0, enc = 0;
            if (mpg123_open(mh, native.constData()) == MPG123_OK && mpg123_getformat(mh, &rate, &ch, &enc) == MPG123_OK) {
                BpmAnalyzer analyzer{int(rate)};
                std::vector<float> buf(4096 * 2);
                while (!cancel->load() && analyzer.wantsMore()) {
                    size_t done = 0;
                    const int r = mpg123_read(mh, reinterpret_cast<unsigned char*>(buf.data()), buf.size() * sizeof(float), &done);
                    if (done > 0) analyzer.feed(buf.data(), done / (2 * sizeof(float)));
                    if (r == MPG123_NEW_FORMAT) continue;
                    if (r != MPG123_OK) break;
                }
                bpm = analyzer.result();
            }
            mpg123_close(mh);
            mpg123_delete(mh);
        }
        if (cancel->load()) return;
        QMetaObject::invokeMethod(
            this,
            [this, p, serial, bpm] {
                if (serial != m_players[size_t(p)].loadSerial) return;  // the track was replaced
                Pending pe{Pending::Bpm, p, serial};
                pe.bpm = float(bpm);
                m_pending.push_back(pe);
            },
            Qt::QueuedConnection);
    });
#else
    Q_UNUSED(p);
    Q_UNUSED(path);
#endif
}

}  // namespace velmora

namespace velmora {

OfflineBackend* AudioEngine::offlineBackend() const {
    return m_backend->realTime() ? nullptr : static_cast<OfflineBackend*>(m_backend.get());
}

bool AudioEngine::renderOffline(int deviceIndex, float* out, int frames) {
    if (m_backend->realTime() || !ensureBackend()) return false;
    const QString id = resolve(deviceIndex);
    int slot = -1;
    for (int s = 0; s < int(m_slotIds.size()); ++s)
        if (!id.isEmpty() && m_slotIds[size_t(s)] == id) slot = s;
    // Rendered in short steps, each after the decoder has caught up, so the
    // result does not depend on timing.
    constexpr int kStep = 1024;
    for (int off = 0; off < frames; off += kStep) {
        const int n = std::min(kStep, frames - off);
        m_worker->serviceNow();
        if (slot >= 0) {
            m_mixer->renderSlot(slot, out + 2 * off, n);
            m_mixer->publishAudible(slot, static_cast<OfflineBackend*>(m_backend.get())->outputLatency(), 0);
        } else {
            m_mixer->drainCommands();
            std::fill(out + 2 * off, out + 2 * (off + n), 0.0f);
        }
    }
    return true;
}

}  // namespace velmora
