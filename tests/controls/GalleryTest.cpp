// Lays the eight skinned controls out on one panel in a few states, like a
// two-deck console, and writes controls_gallery.png into the test pictures folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/CheckLabel.h"
#include "controls/DigitalNumeric.h"
#include "controls/DualHFader.h"
#include "controls/HFader.h"
#include "controls/ProgMeter.h"
#include "controls/VEQFader.h"
#include "controls/VFader.h"
#include "controls/VUMeter.h"
#include "core/Units.h"

using namespace velmora;

namespace {

// The console's backdrop: a brushed dark panel with the marks the console paints
// beneath its faders (channel-fader ticks, pitch marks, cross-fade ramps), which
// show through the faders.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(58, 60, 66));
        g.setColorAt(1, QColor(24, 25, 28));
        p.fillRect(rect(), g);
        p.setPen(QColor(90, 92, 98));
        p.drawLine(width() / 2, 8, width() / 2, height() - 8);
        for (int x0 : {0, 450}) {
            p.setPen(QColor(100, 0, 0));
            for (int y = 60; y <= 280; y += 5) p.drawLine(x0 + 403, y, x0 + 423, y);
            p.setPen(QColor(200, 200, 200));
            for (int i = 0; i <= 30; ++i) {
                const int l = (i % 15 == 0) ? 7 : 0;
                p.drawLine(x0 + 60 + 10 * i, 182 - l, x0 + 60 + 10 * i, 195 + l);
            }
        }
        p.setPen(QColor(0, 100, 0));
        const int left = (width() - 321) / 2 + 7, right = left + 306;
        for (int k = 0; k <= 76; ++k) {
            p.drawLine(left + 4 * k, 327, left + 4 * k, 327 + k * 2 / 3);
            p.drawLine(right - 4 * k, 327, right - 4 * k, 327 + k * 2 / 3);
        }
    }
};

QLabel* caption(QWidget* parent, const QString& text, int x, int y, int size = 8) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: rgb(190,200,210); font: bold %1pt 'Liberation Sans';").arg(size));
    l->adjustSize();
    l->move(x, y);
    l->show();
    return l;
}

// A black time panel holding a row of digits at the console's twip offsets.
QWidget* digitRow(QWidget* parent, int x, int y, const QString& digits, qint32 colour, std::vector<QWidget*>& all) {
    static const int lefts[] = {0, 180, 420, 600, 840, 1020, 1260};
    const int widthTwips = digits.size() == 7 ? 1395 : 1215;
    auto* box = new QWidget(parent);
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, Qt::black);
    box->setPalette(pal);
    box->setGeometry(x, y, twipsToPixels(widthTwips), twipsToPixels(195));
    box->show();
    for (int i = 0; i < digits.size(); ++i) {
        auto* d = new DigitalNumeric(box);
        d->ReadProperties({});
        d->setGeometry(twipsToPixels(lefts[i]), 0, twipsToPixels(120), twipsToPixels(195));
        d->show();
        d->SetNumberValue(colour, digits.mid(i, 1));
        all.push_back(d);
    }
    return box;
}

}  // namespace

TEST(ControlsGallery, AllEightControlsOnOneConsole) {
    Panel panel;
    panel.resize(900, 430);
    panel.show();  // children are shown as they are made, so each gets its real size at once
    std::vector<QWidget*> controls;

    for (int deck = 0; deck < 2; ++deck) {
        const int x0 = deck == 0 ? 0 : 450;
        const bool warning = deck == 1;
        caption(&panel, deck == 0 ? QStringLiteral("A") : QStringLiteral("B"), x0 + 12, 6, 14);

        // Position and length rows: deck B is inside its end-of-track warning.
        digitRow(&panel, x0 + 40, 12, warning ? QStringLiteral("0003417") : QStringLiteral("0001083"),
                 warning ? DigitalNumeric::kRed : DigitalNumeric::kBlue, controls);
        digitRow(&panel, x0 + 150, 12, warning ? QStringLiteral("000345") : QStringLiteral("000512"),
                 DigitalNumeric::kBlue, controls);
        caption(&panel, QStringLiteral("P O S"), x0 + 72, 27, 6);
        caption(&panel, QStringLiteral("LE N"), x0 + 178, 27, 6);

        // Progress over the track; deck B shows an armed glide range.
        auto* meter = new ProgMeter(&panel);
        meter->move(x0 + 40, 44);
        meter->show();
        meter->InitializeComponent(qint16(deck));
        const qint32 length = warning ? 225000 : 312000;
        meter->SetMeterParams(length, 0x352900, 0xFFFF64, 200, length - 30000);
        meter->Prog(warning ? 221700 : 68300);
        if (warning) {
            meter->setArmedQuery([] { return true; });
            test::press(meter, {60, 6});
            test::release(meter, {150, 6});
            meter->setArmedQuery(nullptr);
        }
        controls.push_back(meter);

        // Level meters, channel fader and pitch fader.
        for (int side = 0; side < 2; ++side) {
            auto* vu = new VUMeter(&panel);
            vu->move(x0 + 40 + side * 18, 72);
            vu->show();
            qint16 level = qint16(deck == 0 ? (side == 0 ? 88 : 70) : (side == 0 ? 120 : 112));
            vu->VU(level, false, 0, 0, 0);
            controls.push_back(vu);
        }
        auto* channel = new VFader(&panel);
        channel->move(x0 + 400, 44);
        channel->show();
        channel->setCurrVolume(deck == 0 ? 80 : 45);
        controls.push_back(channel);

        auto* pitch = new HFader(&panel);
        pitch->move(x0 + 40, 180);
        pitch->show();
        pitch->setCurrPitch(deck == 0 ? 0.f : 12.5f);
        pitch->Highlight(deck == 1);
        controls.push_back(pitch);
        caption(&panel, QStringLiteral("PITCH"), x0 + 40, 166, 6);

        // Ten-band equaliser: a gentle smile on deck A, a cut on deck B.
        caption(&panel, QStringLiteral("EQ"), x0 + 90, 58, 7);
        static const qint16 smile[] = {70, 45, 20, 0, -15, -15, 0, 25, 50, 80};
        static const qint16 cut[] = {-100, -60, -30, 0, 10, 30, 0, -20, -45, -90};
        for (int band = 0; band < 10; ++band) {
            auto* eq = new VEQFader(&panel);
            eq->move(x0 + 90 + band * 22, 72);
            eq->show();
            eq->setCurrGain(deck == 0 ? smile[band] : cut[band]);
            controls.push_back(eq);
        }
    }

    // The cross-fader in the middle, knobs apart.
    auto* xfade = new DualHFader(&panel);
    xfade->move((panel.width() - xfade->width()) / 2, 320);
    xfade->show();
    xfade->setCurrVolume(0, 70);
    xfade->setCurrVolume(1, 40);
    controls.push_back(xfade);
    caption(&panel, QStringLiteral("X-FADE"), panel.width() / 2 - 20, 304, 7);

    // Check boxes: selected, cleared, processed and selected, processed and cleared.
    const QString labels[] = {QStringLiteral("Hard disks"), QStringLiteral("CD-ROM"), QStringLiteral("LAN (done)"),
                              QStringLiteral("Tag (done)")};
    for (int i = 0; i < 4; ++i) {
        auto* check = new CheckLabel(&panel);
        check->move(20 + i * 100, 400);
        check->show();
        check->setSelected(i % 2 == 0);
        check->Processed(i >= 2);
        caption(&panel, labels[i], 42 + i * 100, 403, 7);
        controls.push_back(check);
    }

    QCoreApplication::processEvents();
    const QImage image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = test::picturePath(QStringLiteral("controls_gallery.png"));
    ASSERT_TRUE(image.save(path));

    // Every control painted something of its own: its area is not one flat colour.
    ASSERT_EQ(controls.size(), 26u + 2u + 4u + 2u + 2u + 20u + 1u + 4u);
    for (QWidget* w : controls) {
        const QRect r(w->mapTo(&panel, QPoint(0, 0)), w->size());
        QSet<QRgb> colours;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) colours.insert(image.pixel(x, y));
        EXPECT_GE(colours.size(), 2) << w->metaObject()->className() << " at " << r.x() << "," << r.y();
    }
    // Lit digits: deck A blue somewhere in its position row, deck B red in its own.
    auto hasColour = [&](QRect r, QColor c) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                    std::abs(p.blue() - c.blue()) < 40)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasColour(QRect(40, 12, 93, 13), QColor(0, 255, 255)));
    EXPECT_TRUE(hasColour(QRect(490, 12, 93, 13), QColor(255, 0, 0)));
    EXPECT_FALSE(hasColour(QRect(40, 12, 93, 13), QColor(255, 0, 0)));
}
