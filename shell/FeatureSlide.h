#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velmora {

// The slide of the feature area: the equaliser panel and the jingle panel move
// together through the area, one out and the other in, in steps driven by a
// timer on the event loop (nothing waits or yields inside a handler). A slide
// that is running refuses a second one; the deck clocks and every other timer
// keep running through it. When a step fails, or the slide is cut short, both
// panels go straight to their resting places.
class FeatureSlide : public QObject {
    Q_OBJECT
public:
    // Twips the panels move per step, and the time between steps.
    static constexpr int kStepTwips = 40;
    static constexpr int kStepMs = 15;
    // Panel size and resting places, twips.
    static constexpr int kPanelWidth = 11350;
    static constexpr int kPanelHeight = 1330;

    FeatureSlide(QWidget* eqPanel, QWidget* jinglePanel, QObject* parent = nullptr);

    // Starts the slide to panel `index` (0 equaliser, 1 jingles); false, and
    // nothing moves, while a slide runs.
    bool start(int index);
    bool sliding() const { return m_timer.isActive(); }
    // The panel the slide goes to.
    int target() const { return m_target; }
    // One step of the slide (what the timer runs); the last places the panels.
    void step();
    // Ends the slide at once with the panels at rest for the target.
    void finish();
    // Where the slide has got to, twips (0 at the start).
    int progress() const { return m_progress; }

    // The distance of each slide: to the jingles 1331 twips, back 1360.
    static int distance(int index) { return index == 1 ? 1331 : 1360; }

signals:
    // The panels are at rest with `index` in view.
    void finished(int index);

private:
    void place(QWidget* w, int left, int top);

    QPointer<QWidget> m_eq;
    QPointer<QWidget> m_jingles;
    QTimer m_timer;
    int m_target = 0;
    int m_progress = 0;
};

}  // namespace velmora
