/*
 * Moves jingle slots between the shared context's table, the slot boxes above the pads and the set
 * files. Each change to m_ctx.jingleSlots is followed by showSlot or ApplyJingles, so the boxes
 * and wedges match the table. The handlers run their work inside trapped, and the bool methods
 * return its result as success. BuildJingleSet replaces the table only after readJingleSetFile has
 * returned a complete reading.
 */
#include "jingles/JingleSlots.h"

#include "core/Trap.h"
#include "jingles/JingleContext.h"
#include "jingles/JingleEdit.h"
#include "jingles/JinglePanel.h"
#include "jingles/JingleProcess.h"
#include "jingles/JingleSetFile.h"

namespace velmora {
namespace {
const QString kMenuModule = QStringLiteral("frmPopUpMenus");
const QString kModule = QStringLiteral("frmMain");
}  // namespace

JingleSlots::JingleSlots(JingleContext& ctx) : m_ctx(ctx) {}

void JingleSlots::showSlot(int index) {
    // The index is not checked here; the callers in this file pass 0..kJingleSlotCount-1.
    JingleDetailBox* box = m_ctx.panel->detail(index);
    const JingleSlot& slot = m_ctx.jingleSlots[size_t(index)];
    box->setText(slot.Path);
    box->setCursorPosition(int(slot.Path.size()));  // a long path shows its file name
    box->setToolTip(jingleToolTip(slot));
}

void JingleSlots::ApplyJingles() {
    trapped(kModule, QStringLiteral("ApplyJingles"), [&] {
        JingleProcess wedges(m_ctx);  // one object draws the ten wedges
        for (int i = 0; i < kJingleSlotCount; ++i) {
            showSlot(i);
            wedges.SetJingleVol(i, m_ctx.jingleSlots[size_t(i)].Vol);
        }
    });
}

void JingleSlots::txtJingleDetail_Click(int index) {
    trapped(kModule, QStringLiteral("txtJingleDetail_Click"), [&] {
        if (index < 0 || index >= kJingleSlotCount)
            raise(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range: jingle slot %1").arg(index));
        JingleEdit* editor = m_ctx.editor.get();
        // With no editor (panel hidden) or with apply mode off, a click changes nothing.
        if (!editor || !editor->applyMode()) return;
        JingleSlot& slot = m_ctx.jingleSlots[size_t(index)];
        slot.Path = editor->msMP3File();
        slot.Start = editor->mlStart();
        slot.Stop = editor->mlEnd();
        // Each assignment resets the slot's volume to kAssignedJingleVolume, whatever it was
        // before.
        slot.Vol = kAssignedJingleVolume;
        // A temporary object that only draws the wedge; it never begins a jingle, so it starts no
        // timer.
        JingleProcess(m_ctx).SetJingleVol(index, kAssignedJingleVolume);
        showSlot(index);
        // Apply mode goes off after one assignment, so a further click stores nothing until it is
        // turned on again.
        editor->setApplyMode(false);
    });
}

void JingleSlots::txtJingleDetail_MouseUp(int index) {
    // Out-of-range indices are ignored quietly here, while the click handler raises for them.
    if (index < 0 || index >= kJingleSlotCount) return;
    m_ctx.panel->detail(index)->deselect();
    if (m_ctx.hooks.FocusSearch) m_ctx.hooks.FocusSearch();
}

bool JingleSlots::BuildJingleSet(const QString& setName) {
    return trapped(kMenuModule, QStringLiteral("BuildJingleSet"), [&] {
        const JingleSetReading reading = readJingleSetFile(setName);
        // Corrections do not stop the load; each one is logged with the set's file path.
        for (const QString& note : reading.corrections)
            LogError(kMenuModule, QStringLiteral("BuildJingleSet"), ErrInvalidArgument,
                     QStringLiteral("%1: %2").arg(jingleSetFilePath(setName), note));
        // This is reached only if the read did not raise, so a failed read leaves both the table
        // and the current name as they were.
        m_ctx.jingleSlots = reading.table;
        m_currentSetName = setName;
        ApplyJingles();
    });
}

bool JingleSlots::SaveJingle(const QString& setName) {
    return trapped(kMenuModule, QStringLiteral("SaveJingle"), [&] {
        const QString problem = jingleSetNameProblem(setName);
        // The name is checked here as well as in writeJingleSetFile so that the user gets a
        // notice; raising then makes the save return false.
        if (!problem.isEmpty()) {
            if (m_ctx.hooks.Notice) m_ctx.hooks.Notice(problem);
            raise(ErrInvalidArgument, problem);
        }
        try {
            writeJingleSetFile(setName, m_ctx.jingleSlots);
        } catch (const Failure& f) {
            // The set then lives only in the slots, until Velmora closes: the user hears of it.
            if (m_ctx.hooks.Notice)
                m_ctx.hooks.Notice(
                    QStringLiteral("The jingle set \"%1\" could not be saved: %2").arg(setName, f.description()));
            // Rethrown so that trapped still sees the failure and SaveJingle returns false.
            throw;
        }
    });
}

bool JingleSlots::SaveJingleAs(const QString& setName) {
    // The current name changes only after a successful write, so a failed save-as leaves the
    // previous set current.
    if (!SaveJingle(setName)) return false;
    m_currentSetName = setName;
    return true;
}

}  // namespace velmora
