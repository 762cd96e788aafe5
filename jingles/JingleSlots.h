#pragma once
#include <QObject>
#include <QString>

namespace velmora {

struct JingleContext;

// The slot displays (the text box above each pad): their refresh from the
// current set, the assignment of the editor's selection to a slot, and reading
// and writing set files into and out of the slots.
class JingleSlots : public QObject {
    Q_OBJECT
public:
    explicit JingleSlots(JingleContext& ctx);

    // Shows all ten slots in their boxes and wedges.
    void ApplyJingles();
    // Shows one slot's path and tool tip in its box.
    void showSlot(int index);

    // A click on a slot box stores the editor's selection there while the
    // editor's apply mode is on; otherwise it does nothing.
    void txtJingleDetail_Click(int index);
    void txtJingleDetail_MouseUp(int index);

    // Reads a set into the slots and makes it the current set. Nothing changes
    // unless the whole file is good. Returns whether it was read.
    bool BuildJingleSet(const QString& setName);
    // Writes the slots to a set file; a name that cannot be a file name is
    // refused with a notice, and a write that fails is told the same way.
    // Returns whether it was written.
    bool SaveJingle(const QString& setName);
    // Writes the slots under a new name and, once written, makes it the current
    // set, so that the next plain save writes there and not over the set read before.
    bool SaveJingleAs(const QString& setName);

    // The name of the current set (the jingle panel's Tag): the set last read or
    // saved under a new name; "" until then.
    QString currentSetName() const { return m_currentSetName; }

private:
    JingleContext& m_ctx;
    QString m_currentSetName;
};

}  // namespace velmora
