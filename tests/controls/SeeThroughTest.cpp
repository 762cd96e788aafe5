/*
 * Checks two things. First, the faders paint only their grooves and knobs, so a window beneath
 * them stays visible. Second, the skin's and the console's mouse-button and modifier masks agree,
 * and image buttons carry them. A Ground widget fills itself with one loud colour, each control is
 * placed on it at kAt, and pixels of a screenshot of the ground are compared with that colour. The
 * mask tests are tables checked against both mask definitions, then against the signals of a live
 * ImageButton.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <memory>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/ImageButton.h"
#include "controls/MouseMasks.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A window ground in one loud colour, standing for the marks the console paints
// beneath its faders.
class Ground : public QWidget {
public:
    using QWidget::QWidget;
    // Static and shared, so every probe compares a screenshot pixel with exactly the colour the
    // ground filled.
    static QColor colour() { return QColor(255, 0, 255); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour()); }
};

// Points in a control's own coordinates are shifted by this offset to find them in the ground's
// screenshot.
constexpr QPoint kAt(10, 10);  // where each control stands on the ground

}  // namespace

// The faders draw only their grooves and knobs: whatever the window painted
// beneath them (graduations, cross-fade ramps, equaliser centre lines) shows
// everywhere else, while the knob still covers it.
TEST(SeeThrough, FadersShowTheWindowBeneathAroundGroovesAndKnobs) {
    // One row per control kind: how to build it, where the ground must show through it, and a
    // point its knob must cover.
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        std::vector<QPoint> groundPoints;  // control pixels left to the window
        // Returns a point in control coordinates that the knob is expected to cover; some cases
        // shift it away from the knob rectangle's centre.
        std::function<QPoint(QWidget*)> knobCentre;
    };
    const std::vector<Case> cases = {
        {"HFader",
         [](QWidget* p) {
             // A fixed value puts the knob at a known place, so the ground points are chosen to
             // lie clear of it.
             auto* f = new HFader(p);
             f->setCurrPitch(0);
             return f;
         },
         {{1, 2}, {1, 18}, {100, 18}, {300, 1}},
         [](QWidget* w) { return static_cast<HFader*>(w)->knobRect().center().toPoint(); }},
        {"VFader",
         [](QWidget* p) {
             auto* f = new VFader(p);
             f->setCurrVolume(50);
             return f;
         },
         {{31, 0}, {31, 120}, {31, 240}, {2, 2}},
         [](QWidget* w) { return static_cast<VFader*>(w)->knobRect().center().toPoint() + QPoint(0, -4); }},
        {"DualHFader",
         [](QWidget* p) {
             auto* f = new DualHFader(p);
             f->setCurrVolume(0, 50);
             f->setCurrVolume(1, 50);
             return f;
         },
         {{1, 5}, {1, 57}, {150, 57}, {300, 5}},
         [](QWidget* w) { return static_cast<DualHFader*>(w)->knobRect(0).center().toPoint() + QPoint(-6, 0); }},
        {"VEQFader",
         [](QWidget* p) {
             auto* f = new VEQFader(p);
             f->setCurrGain(0);
             return f;
         },
         {{15, 1}, {15, 40}, {1, 1}},
         [](QWidget* w) { return static_cast<VEQFader*>(w)->knobRect().center().toPoint() + QPoint(0, -6); }},
    };
    for (const Case& c : cases) {
        Ground ground;
        ground.resize(400, 320);
        // Built as a child of the ground, the control is painted over the ground inside the same
        // screenshot.
        QWidget* control = c.make(&ground);
        control->move(kAt);
        // The ground is shown before the screenshot is taken.
        ground.show();
        const QImage img = shot(ground);
        for (const QPoint& pt : c.groundPoints) {
            // A probe outside the control would pass trivially, so this guards that each ground
            // point really lies on the control.
            ASSERT_TRUE(control->rect().contains(pt)) << c.name;
            EXPECT_EQ(img.pixelColor(kAt + pt), Ground::colour())
                << c.name << " hides the window at " << pt.x() << "," << pt.y();
        }
        const QPoint knob = c.knobCentre(control);
        // If the knob pixel matched the ground colour, the control would be drawing nothing at
        // all.
        EXPECT_NE(img.pixelColor(kAt + knob), Ground::colour()) << c.name << " lost its knob";
    }
}

// The image buttons and the skinned controls read one definition of the masks.
TEST(MouseMasks, ButtonsAndKeysGiveTheConsolesBitMasks) {
    struct Case {
        Qt::MouseButtons buttons;
        int mask;
    };
    // Only left, right and middle count: the back button adds nothing, so Left plus Back still
    // gives 1.
    const Case buttons[] = {{Qt::NoButton, 0},
                            {Qt::LeftButton, 1},
                            {Qt::RightButton, 2},
                            {Qt::MiddleButton, 4},
                            {Qt::LeftButton | Qt::RightButton, 3},
                            {Qt::LeftButton | Qt::RightButton | Qt::MiddleButton, 7},
                            {Qt::BackButton, 0},
                            {Qt::LeftButton | Qt::BackButton, 1}};
    for (const Case& c : buttons) {
        // Both the skin's definition and the console's must give the same mask for each row.
        EXPECT_EQ(skin::buttonMask(c.buttons), c.mask) << int(c.buttons);
        EXPECT_EQ(velmora::buttonMask(c.buttons), c.mask) << int(c.buttons);
    }
    EXPECT_EQ(velmora::buttonMask(Qt::RightButton), 2);

    struct Keys {
        Qt::KeyboardModifiers keys;
        int mask;
    };
    // Meta has no bit: Meta plus Shift gives 1, the same as Shift alone.
    const Keys keys[] = {{Qt::NoModifier, 0},
                         {Qt::ShiftModifier, 1},
                         {Qt::ControlModifier, 2},
                         {Qt::AltModifier, 4},
                         {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7},
                         {Qt::MetaModifier | Qt::ShiftModifier, 1}};
    for (const Keys& k : keys) EXPECT_EQ(skin::shiftMask(k.keys), k.mask) << int(k.keys);

    // A press or release names the one button that changed; a move every button held.
    const QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                            Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    const QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                           Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(skin::eventButtonMask(&press), 2);
    EXPECT_EQ(skin::eventButtonMask(&move), 3);
}

// An image button reports the same masks through its signals.
TEST(MouseMasks, ImageButtonSignalsCarryTheSharedMasks) {
    ImageButton button;
    button.resize(20, 20);
    std::vector<std::pair<int, int>> seen;
    // Each signal records its (button mask, shift mask) pair in arrival order.
    QObject::connect(&button, &ImageButton::mouseDown, [&](int b, int s, QPoint) { seen.emplace_back(b, s); });
    QObject::connect(&button, &ImageButton::mouseMove, [&](int b, int s, QPoint) { seen.emplace_back(b, s); });
    QObject::connect(&button, &ImageButton::mouseUp, [&](int b, int s, QPoint) { seen.emplace_back(b, s); });
    const auto send = [&](QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers k) {
        sendMouse(button, t, QPointF(5, 5), b, held, k);
    };
    send(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, Qt::ShiftModifier | Qt::AltModifier);
    send(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton | Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::LeftButton, Qt::NoModifier);
    // A Middle press with Shift and Alt gives (4, 1+4=5). A move holding Middle and Left with
    // Control gives (1+4=5, 2). Releasing Middle while Left stays held gives (4, 0): the released
    // button, not the held ones.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{4, 5}, {5, 2}, {4, 0}}));
}
