#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "common/Pictures.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/Units.h"

using namespace velmora;
using namespace velmora::test;

// Paints the faders, the cross-fader and the meters in a few states side by side
// into controls_a_gallery.png in the test pictures folder, to look at the skin.
TEST(KnobControlsGallery, WritesAPictureOfTheFadersAndMetersInSeveralStates) {
    QImage sheet(760, 300, QImage::Format_RGB32);
    sheet.fill(QColor(70, 72, 76));
    QPainter p(&sheet);
    // Rendered without a window ground: the faders have none of their own, so the sheet shows through.
    const auto place = [&p](QWidget& w, int x, int y) { w.render(&p, QPoint(x, y), QRegion(), QWidget::DrawChildren); };

    // Wave-level meters (200 x 950 twips) at three levels, and a volume meter.
    const qint16 levels[] = {50, 90, 120};
    int x = 10;
    std::vector<std::unique_ptr<VUMeter>> meters;
    for (qint16 level : levels) {
        auto m = std::make_unique<VUMeter>();
        m->SetMeterBackgroundColor(0x352900);
        m->SetLEDSize(20);
        m->VU(level, false, 0, 0, 0);
        place(*m, x, 10);
        x += 20;
        meters.push_back(std::move(m));
    }
    VUMeter volume;
    volume.resize(10, 210);
    volume.SetMeterBackgroundColor(0x352900);
    volume.SetLEDSize(60);
    qint16 v = 95;
    volume.VU(v, false, 0, 0, 0);
    place(volume, 80, 10);

    // Channel faders at 75 and 0.
    VFader high, low;
    high.setCurrVolume(75);
    low.setCurrVolume(0);
    place(high, 110, 10);
    place(low, 150, 10);

    // Pitch faders: centred and highlighted, and at -30; a master fader at 49.
    HFader pitch, pitch2, master;
    pitch.setCurrPitch(0);
    pitch.Highlight(true);
    pitch2.setCurrPitch(-30);
    pitch2.Highlight(false);
    master.resize(twipsToPixels(1635), master.height());
    master.setCurrPitch(49);
    place(pitch, 200, 10);
    place(pitch2, 200, 40);
    place(master, 200, 70);

    // The cross-fader at 50/50 and fully over to deck 2.
    DualHFader mid, right;
    mid.setCurrVolume(0, 50);
    mid.setCurrVolume(1, 50);
    right.setCurrVolume(0, 0);
    right.setCurrVolume(1, 100);
    place(mid, 200, 110);
    place(right, 200, 180);
    p.end();

    const QString path = picturePath(QStringLiteral("controls_a_gallery.png"));
    ASSERT_TRUE(sheet.save(path));
    const QImage back(path);
    ASSERT_EQ(back.size(), sheet.size());
    // The 120 meter shows all three zones; the 50 meter only green.
    EXPECT_EQ(rgbAt(back, 55, 10 + 61), rgb(0, 255, 0));
    EXPECT_EQ(rgbAt(back, 55, 10 + 10), rgb(255, 0, 0));
    EXPECT_EQ(rgbAt(back, 15, 10 + 15), rgb(0x00, 0x29, 0x35));
    EXPECT_EQ(rgbAt(back, 15, 10 + 52), rgb(0, 255, 0));
}
