/*
 * Moves the equaliser and jingle panels through the feature area in 40-twip steps on a 15 ms
 * timer. start sets both panels' opening places and starts the timer, and each tick runs step.
 * finish stops the timer, puts both panels at rest and emits finished. sliding() is simply whether
 * that timer is running.
 */
#include "shell/FeatureSlide.h"

#include "core/Trap.h"
#include "core/Units.h"

namespace velmora {

FeatureSlide::FeatureSlide(QWidget* eqPanel, QWidget* jinglePanel, QObject* parent)
    : QObject(parent), m_eq(eqPanel), m_jingles(jinglePanel) {
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
}

void FeatureSlide::place(QWidget* w, int left, int top) {
    if (w) w->setGeometry(twipsRect(left, top, kPanelWidth, kPanelHeight));
}

bool FeatureSlide::start(int index) {
    if (sliding() || (index != 0 && index != 1)) return false;
    m_target = index;
    m_progress = 0;
    // The panel going out steps 30 twips in from its corner, as the slide starts.
    if (index == 1) {
        place(m_eq, 30, 30);
        place(m_jingles, 0, -kPanelHeight);
    } else {
        place(m_jingles, 30, 30);
        place(m_eq, 30, 30 + 1331);
    }
    m_timer.start();
    return true;
}

void FeatureSlide::step() {
    if (!sliding()) return;
    const bool placed = trapped(QStringLiteral("frmMain"), QStringLiteral("ShowFeatureScroll"), [&] {
        // Clamped so the last step lands exactly on the distance: the 1331 twips to the jingles
        // take 34 ticks, and the 34th moves only 11.
        m_progress = qMin(m_progress + kStepTwips, distance(m_target));
        if (m_target == 1) {
            place(m_eq, 30, 30 + m_progress);
            place(m_jingles, 0, -kPanelHeight + m_progress);
        } else {
            place(m_jingles, 30, 30 - m_progress);
            place(m_eq, 30, 30 + 1331 - m_progress);
        }
    });
    // A trapped failure while placing also ends the slide, so the panels do not stay part-way.
    if (!placed || m_progress >= distance(m_target)) finish();
}

void FeatureSlide::finish() {
    m_timer.stop();
    m_progress = distance(m_target);
    if (m_target == 1) {
        place(m_eq, 30, 30 + 1331);
        place(m_jingles, 0, 0);
    } else {
        place(m_jingles, 30, 30 - 1360);
        place(m_eq, 0, 0);
    }
    emit finished(m_target);
}

}  // namespace velmora
