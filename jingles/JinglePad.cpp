#include "jingles/JinglePad.h"

#include <algorithm>

#include "audio/AudioEngineInterface.h"
#include "controls/ImageButton.h"
#include "controls/MeterLevel.h"
#include "core/ErrorLog.h"
#include "core/SettingsRecords.h"
#include "core/Trap.h"
#include "core/Units.h"
#include "jingles/JingleContext.h"
#include "jingles/JingleEdit.h"
#include "jingles/JinglePanel.h"
#include "jingles/JingleProcess.h"
#include "jingles/JingleSlots.h"
#include "jingles/ScaledPicture.h"
#include "shell/ConsolePanels.h"

namespace velmora {
namespace {
const QString kModule = QStringLiteral("frmMain");
const QString kPads = QStringLiteral("imgJing");
constexpr int kIdle = 0, kHover = 1, kPlaying = 2;
const QColor kLevelColour = colorFromBgr(0x0000C8);

void checkSlot(int index) {
    if (index < 0 || index >= kJingleSlotCount)
        raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: jingle pad %1").arg(index));
}
}  // namespace

JinglePad::JinglePad(JingleContext& ctx) : m_ctx(ctx) {
    // Jingles can be long (a whole track may be cut): the end is timed precisely.
    m_tmrStopJingle.setTimerType(Qt::PreciseTimer);
    m_tmrStopJingle.setSingleShot(true);
    connect(&m_tmrStopJingle, &QTimer::timeout, this, [this] { tmrStopJingle_Timer(); });
}

JinglePad::~JinglePad() { m_tmrStopJingle.stop(); }

bool JinglePad::playing(int index) const {
    return m_ctx.padPlays(index);
}

void JinglePad::imgJingle_MouseDown(int index) {
    trapped(kModule, QStringLiteral("imgJingle_MouseDown"), [&] {
        checkSlot(index);
        ImageButton* pad = m_ctx.panel->pad(index);
        StopOtherJingle(index);
        m_tmrStopJingle.stop();
        if (m_ctx.padPlays(index)) {
            // A second press stops it; the pad keeps its playing picture until the mouse moves.
            PlayJingle(index, false);
            m_ctx.playingPad.reset();
            m_ctx.endActiveJingle();
            return;
        }
        if (m_ctx.editor) m_ctx.editor->StopPlayback();
        const JingleSlot slot = m_ctx.jingleSlots[size_t(index)];
        if (jingleSlotIsEmpty(slot)) {
            // An empty pad ends a jingle that another pad was playing.
            if (m_ctx.activeJingle) m_ctx.endActiveJingle();
            return;
        }
        m_ctx.playingPad = index;
        pad->showPicture(kPads, kPlaying);
        AudioEngineInterface& dj = m_ctx.dj();
        if (!dj.LoadSound(kJinglePlayer, slot.Path)) {
            m_ctx.playingPad.reset();
            pad->showPicture(kPads, kIdle);
            m_ctx.endActiveJingle();
            raise(ErrInvalidArgument, QStringLiteral("Cannot load %1: %2").arg(slot.Path, dj.LastError(kJinglePlayer)));
        }
        m_trackEnd = dj.GetDuration(kJinglePlayer);
        const qint32 stop = playedStop(slot);
        if (stop < slot.Stop) reportStretchBeyondEnd(slot);
        // The replaced jingle's level strip goes dark with it.
        if (m_ctx.activeJingle) ClearJingleLevels();
        // The new object is made before the old one goes, so the old one clears its own box.
        m_ctx.activeJingle = std::make_unique<JingleProcess>(m_ctx);
        m_ctx.activeJingle->Index = index;
        PlayJingle(index, true);
        m_tmrStopJingle.start();
        dj.SetVolume(kJinglePlayer, slot.Vol);
        m_ctx.activeJingle->BeginJingle(m_ctx.panel->progressBox(index), stop - slot.Start);
    });
}

void JinglePad::PlayJingle(int index, bool play) {
    trapped(kModule, QStringLiteral("PlayJingle"), [&] {
        checkSlot(index);
        if (!play) {
            m_ctx.dj().StopSound(kJinglePlayer);
            return;
        }
        const JingleSlot& slot = m_ctx.jingleSlots[size_t(index)];
        const qint32 stop = playedStop(slot);
        m_ctx.dj().PlaySoundRange(kJinglePlayer, slot.Start, stop);
        // A length of 0 or less ends at once; any positive length is timed in full.
        m_tmrStopJingle.setInterval(int(std::max<qint64>(0, qint64(stop) - qint64(slot.Start))));
    });
}

qint32 JinglePad::playedStop(const JingleSlot& slot) const {
    // A track whose length is not known yet plays the stretch as stored.
    return m_trackEnd > 0 ? std::min(slot.Stop, m_trackEnd) : slot.Stop;
}

void JinglePad::reportStretchBeyondEnd(const JingleSlot& slot) {
    // Sets written by other programs, or for files encoded again, can differ by a few
    // milliseconds: the slot is kept, plays to the track's end and is logged
    // the first time only, however often the pad is pressed.
    const QString key = slot.Path + QLatin1Char('\n') + QString::number(slot.Stop);
    if (m_reportedBeyondEnd.contains(key)) return;
    m_reportedBeyondEnd.insert(key);
    LogError(kModule, QStringLiteral("imgJingle_MouseDown"), ErrInvalidArgument,
             QStringLiteral("The stretch %1..%2 ms lies beyond the end of %3 (%4 ms); it plays to the end of the track")
                 .arg(slot.Start)
                 .arg(slot.Stop)
                 .arg(slot.Path)
                 .arg(m_trackEnd));
}

void JinglePad::StopOtherJingle(int index) {
    trapped(kModule, QStringLiteral("StopOtherJingle"), [&] {
        for (int i = 0; i < kJingleSlotCount; ++i) {
            if (i == index) continue;
            if (m_ctx.padPlays(i)) m_ctx.playingPad.reset();
            m_ctx.panel->pad(i)->showPicture(kPads, kIdle);
            if (m_ctx.dj().GetPlayerStatus(kJinglePlayer) == PlayerStatus::Playing) m_ctx.dj().StopSound(kJinglePlayer);
        }
    });
}

// A playing pad keeps its picture whether forced or not, so `force` changes nothing.
void JinglePad::ResetJingleButtons(int index, bool /*force*/) {
    trapped(kModule, QStringLiteral("ResetJingleButtons"), [&] {
        for (int i = 0; i < kJingleSlotCount; ++i) {
            if (i == index) continue;
            if (!m_ctx.padPlays(i)) m_ctx.panel->pad(i)->showPicture(kPads, kIdle);
        }
    });
}

void JinglePad::tmrStopJingle_Timer() {
    trapped(kModule, QStringLiteral("tmrStopJingle_Timer"), [&] {
        StopOtherJingle(-1);
        m_tmrStopJingle.stop();
        m_ctx.endActiveJingle();
    });
}

void JinglePad::imgJingle_MouseMove(int index, int buttons) {
    trapped(kModule, QStringLiteral("imgJingle_MouseMove"), [&] {
        checkSlot(index);
        ImageButton* pad = m_ctx.panel->pad(index);
        if (buttons == 1 || m_ctx.padPlays(index)) return;
        ResetJingleButtons(index, false);
        pad->showPicture(kPads, kHover);
    });
}

void JinglePad::setVolumeFromWedge(int index, double x) {
    checkSlot(index);
    const auto v = quint8(std::clamp(vbRound(x), 0, 100));
    JingleProcess wedge(m_ctx);
    wedge.SetJingleVol(index, v);
    m_ctx.jingleSlots[size_t(index)].Vol = v;
}

void JinglePad::picJingleVol_MouseDown(int index, int button, double x) {
    trapped(kModule, QStringLiteral("picJingleVol_MouseDown"), [&] {
        if (button == 1) setVolumeFromWedge(index, x);
    });
}

void JinglePad::picJingleVol_MouseMove(int index, int buttons, double x) {
    trapped(kModule, QStringLiteral("picJingleVol_MouseMove"), [&] {
        // A drag past either end keeps the last value inside.
        const int v = vbRound(x);
        if (buttons == 1 && v >= 0 && v <= 100) setVolumeFromWedge(index, x);
    });
}

void JinglePad::routeTo(bool monitor) {
    m_ctx.window->ResetHighlights();
    ImageButton* chosen = monitor ? m_ctx.panel->outputMon() : m_ctx.panel->outputPA();
    ImageButton* other = monitor ? m_ctx.panel->outputPA() : m_ctx.panel->outputMon();
    if (m_ctx.onMonitor == monitor) return;
    m_ctx.onMonitor = monitor;
    chosen->showPicture(monitor ? QStringLiteral("imgOutputMon") : QStringLiteral("imgOutputPA"), 2);
    other->showPicture(monitor ? QStringLiteral("imgOutputPA") : QStringLiteral("imgOutputMon"), 0);
    m_ctx.dj().SetVolume(kJinglePlayer, m_ctx.hooks.MonitorVolume ? m_ctx.hooks.MonitorVolume() : qint16(100));
    // Back on the PA, the playing pad's own volume returns.
    if (!monitor)
        for (int i = 0; i < kJingleSlotCount; ++i)
            if (playing(i)) m_ctx.dj().SetVolume(kJinglePlayer, m_ctx.jingleSlots[size_t(i)].Vol);
    m_ctx.dj().SetOutputDevice(kJinglePlayer, monitor ? gHardware.OutputMonitor : gHardware.OutputJinglePA);
}

bool JinglePad::onMonitor() const { return m_ctx.onMonitor; }

void JinglePad::imgJingleOutputMon_MouseDown() {
    trapped(kModule, QStringLiteral("imgJingleOutputMon_MouseDown"), [&] { routeTo(true); });
}

void JinglePad::imgJingleOutputPA_MouseDown() {
    trapped(kModule, QStringLiteral("imgJingleOutputPA_MouseDown"), [&] { routeTo(false); });
}

void JinglePad::picJingleLoop_MouseMove() {
    trapped(kModule, QStringLiteral("picJingleLoop_MouseMove"), [&] {
        m_ctx.window->ResetHighlights();
        if (m_loopMoveCount == 0) ResetJingleButtons(-1, false);
        m_loopMoveCount = m_loopMoveCount >= 3 ? 0 : qint16(m_loopMoveCount + 1);
    });
}

void JinglePad::picJingVU_MouseMove() {
    trapped(kModule, QStringLiteral("picJingVU_MouseMove"), [&] { ResetJingleButtons(-1, true); });
}

void JinglePad::DJ_VUMeterValueChange(int player, int left, int right) {
    trapped(kModule, QStringLiteral("DJ_VUMeterValueChange"), [&] {
        if (player != kJinglePlayer || !m_ctx.activeJingle) return;
        const int index = m_ctx.activeJingle->Index;
        checkSlot(index);
        const double s = meterLevel(left) + meterLevel(right);  // 0..200
        ScaledPicture* strip = m_ctx.panel->levelStrip(index);
        strip->clear();
        strip->fillBox(127 - s / 2, 0, 127 + s / 2, 50, kLevelColour);
    });
}

void JinglePad::ClearJingleLevels() {
    trapped(kModule, QStringLiteral("ClearJingleLevels"), [&] {
        if (!m_ctx.panel) return;  // the window is gone
        for (int i = 0; i < kJingleSlotCount; ++i) m_ctx.panel->levelStrip(i)->clear();
    });
}

}  // namespace velmora
