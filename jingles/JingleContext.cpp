#include "jingles/JingleContext.h"

#include <QElapsedTimer>

#include "core/Trap.h"
#include "jingles/JingleEdit.h"
#include "jingles/JinglePad.h"
#include "jingles/JingleProcess.h"

namespace velmora {

AudioEngineInterface& JingleContext::dj() const {
    if (!engine) raise(ErrObjectNotSet, QStringLiteral("Object variable not set: DJ"));
    return *engine;
}

qint64 JingleContext::now() const {
    if (clock) return clock();
    static QElapsedTimer sinceStart = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return sinceStart.elapsed();
}

void JingleContext::endActiveJingle() {
    activeJingle.reset();
    // No level reports reach the strip of an ended jingle: it is cleared here.
    if (pad) pad->ClearJingleLevels();
    if (editor) editor->ReLoadSound();
}

}  // namespace velmora
