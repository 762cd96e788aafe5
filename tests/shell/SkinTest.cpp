#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <QPainter>
#include <QSignalSpy>

#include "common/Mouse.h"
#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "skin/console/ConsoleSkin.h"

using namespace velmora;

namespace {

struct SetSpec {
    const char* name;
    int count;
    int w, h;
};

// Every picture set of the console with its element count and size in pixels.
const SetSpec kSets[] = {
    {"imgButtImg", 15, 29, 23},      {"imgMin", 3, 22, 22},          {"imgClose", 3, 22, 22},
    {"cmdSearchIMG", 3, 56, 19},     {"cmdAddIMG", 3, 56, 19},       {"imgFeatEQ", 3, 56, 19},
    {"imgJing", 3, 56, 19},          {"imgElip", 4, 29, 12},         {"imgElipSml", 3, 15, 12},
    {"imgFade", 6, 60, 23},          {"imgSpeedMinusIMG", 2, 15, 14}, {"imgSpeedPlusIMG", 2, 15, 14},
    {"imgJogLIMG", 2, 25, 12},       {"imgJogRIMG", 2, 25, 12},      {"imgCueLIMG", 2, 25, 12},
    {"imgCueRIMG", 2, 25, 12},       {"imgCueElipIMG", 2, 25, 12},   {"imgFlat", 2, 25, 12},
    {"imgEQElipses", 2, 25, 12},     {"imgSpec", 2, 25, 12},         {"imgOsc", 2, 25, 12},
    {"imgDefBPMIMG", 2, 52, 14},     {"imgBPMTapImg", 2, 52, 14},    {"imgAequalsB", 2, 31, 14},
    {"imgBequalsA", 2, 31, 14},      {"imgElipsSml", 2, 25, 8},      {"imgFlatElips", 2, 25, 19},
    {"imgJingPlay", 2, 25, 13},      {"imgJingStop", 2, 25, 13},     {"imgJingZIn", 2, 25, 13},
    {"imgJingZOut", 2, 25, 13},      {"imgJingApply", 2, 25, 13},    {"imgOutputPA", 3, 29, 23},
    {"imgOutputMon", 3, 29, 23},     {"imgOutputLEDIMG", 3, 29, 10}, {"imgPlayIcon", 2, 65, 71},
    {"imgPauseIcon", 2, 65, 71},     {"imgStopIcon", 2, 65, 71},     {"imgApplyJingIcon", 1, 32, 32},
};

bool samePicture(const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); }

}  // namespace

TEST(ConsoleSkin, EverySetHasItsCountAndSizes) {
    const ConsoleSkin& skin = ConsoleSkin::instance();
    EXPECT_EQ(skin.setNames().size(), int(std::size(kSets)));
    for (const SetSpec& s : kSets) {
        SCOPED_TRACE(s.name);
        const auto& set = skin.set(QString::fromLatin1(s.name));
        ASSERT_EQ(set.size(), s.count);
        for (int i = 0; i < s.count; ++i) {
            // The pressed Play picture is the one that is a pixel wider.
            const int w = (QLatin1String(s.name) == QLatin1String("imgButtImg") && i == 2) ? 30 : s.w;
            EXPECT_EQ(set[i].size(), QSize(w, s.h)) << "element " << i;
        }
    }
    EXPECT_TRUE(skin.set(QStringLiteral("imgNoSuchSet")).isEmpty());
    EXPECT_TRUE(skin.picture(QStringLiteral("imgMin"), 3).isNull());
    EXPECT_TRUE(skin.picture(QStringLiteral("imgMin"), -1).isNull());
}

TEST(ConsoleSkin, SplashIconAndPointers) {
    const ConsoleSkin& skin = ConsoleSkin::instance();
    EXPECT_EQ(skin.splash().size(), QSize(360, 288));
    EXPECT_EQ(skin.windowIcon().size(), QSize(32, 32));
    EXPECT_EQ(skin.handCursorPicture().size(), QSize(32, 32));
    EXPECT_EQ(skin.handCursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(skin.applyJingleCursor().pixmap().size(), QSize(32, 32));
    // The pointers are drawn, not blank.
    const QImage hand = skin.handCursorPicture().toImage();
    EXPECT_GT(qAlpha(hand.pixel(9, 10)), 0);
    EXPECT_EQ(qAlpha(hand.pixel(31, 0)), 0);
}

TEST(ConsoleSkin, LooksOfASetDiffer) {
    const ConsoleSkin& skin = ConsoleSkin::instance();
    // Normal, hover and pressed (or selected) are told apart at a glance.
    for (const char* name : {"imgMin", "imgClose", "cmdSearchIMG", "cmdAddIMG", "imgFeatEQ", "imgJing", "imgElipSml"}) {
        SCOPED_TRACE(name);
        const auto& set = skin.set(QString::fromLatin1(name));
        EXPECT_FALSE(samePicture(set[0], set[1]));
        EXPECT_FALSE(samePicture(set[1], set[2]));
        EXPECT_FALSE(samePicture(set[0], set[2]));
    }
    // The five transport keys show five different glyphs.
    const auto& transport = skin.set(QStringLiteral("imgButtImg"));
    for (int a = 0; a < 15; a += 3)
        for (int b = a + 3; b < 15; b += 3) EXPECT_FALSE(samePicture(transport[a], transport[b])) << a << " " << b;
    // Lamps: off, lit and the refusal flash; unlit and lit status lamps.
    const auto& led = skin.set(QStringLiteral("imgOutputLEDIMG"));
    EXPECT_FALSE(samePicture(led[0], led[1]));
    EXPECT_FALSE(samePicture(led[1], led[2]));
    for (const char* name : {"imgPlayIcon", "imgPauseIcon", "imgStopIcon", "imgDefBPMIMG", "imgOutputPA"}) {
        const auto& set = skin.set(QString::fromLatin1(name));
        EXPECT_FALSE(samePicture(set[0], set.last())) << name;
    }
    // Auto-fade: element d is deck d's own key.
    const auto& fade = skin.set(QStringLiteral("imgFade"));
    EXPECT_FALSE(samePicture(fade[0], fade[1]));
    EXPECT_FALSE(samePicture(fade[0], fade[2]));
}

// Deck d's auto-fade key fades the mix over to deck d, so its arrow must point at
// that deck's letter: left ("A") on deck 1's key, right ("B") on deck 2's. The two
// keys differ only in the arrow; the arrow's base is where its ink is widest, so
// an arrow pointing left has its ink's centre right of the centre of the
// differing columns, and one pointing right has it left of that centre.
TEST(ConsoleSkin, AutoFadeArrowsPointAtTheDeckTheyFadeTo) {
    const auto& fade = ConsoleSkin::instance().set(QStringLiteral("imgFade"));
    ASSERT_EQ(fade.size(), 6);
    for (int look = 0; look < 3; ++look) {
        SCOPED_TRACE(look);
        const QImage deck1 = fade[2 * look].toImage().convertToFormat(QImage::Format_RGB32);
        const QImage deck2 = fade[2 * look + 1].toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(deck1.size(), deck2.size());
        // Ink of a key: pixels of the arrow area where that key is the brighter one
        // (the caption is lighter than the key's face in every look).
        double x1 = 0, n1 = 0, x2 = 0, n2 = 0;
        int left = deck1.width(), right = -1;
        for (int y = 0; y < deck1.height(); ++y)
            for (int x = 0; x < deck1.width(); ++x) {
                const int g1 = qGray(deck1.pixel(x, y)), g2 = qGray(deck2.pixel(x, y));
                if (std::abs(g1 - g2) < 40) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                if (g1 > g2) x1 += x, ++n1;
                else x2 += x, ++n2;
            }
        ASSERT_GT(n1, 5);
        ASSERT_GT(n2, 5);
        const double centre = (left + right) / 2.0;
        EXPECT_GT(x1 / n1, centre) << "deck 1's key must point left, at A";
        EXPECT_LT(x2 / n2, centre) << "deck 2's key must point right, at B";
    }
}

TEST(ImageButton, TakesThePictureSizeUnlessItStretches) {
    ImageButton b;
    b.resize(5, 5);
    b.showPicture(QStringLiteral("imgButtImg"), 0);
    EXPECT_EQ(b.size(), QSize(29, 23));
    b.showPicture(QStringLiteral("imgButtImg"), 2);
    EXPECT_EQ(b.size(), QSize(30, 23));
    EXPECT_EQ(b.pictureSet(), QStringLiteral("imgButtImg"));
    EXPECT_EQ(b.pictureIndex(), 2);
    // An unknown picture changes nothing.
    b.showPicture(QStringLiteral("imgButtImg"), 15);
    b.showPicture(QStringLiteral("nothing"), 0);
    EXPECT_EQ(b.pictureIndex(), 2);
    EXPECT_EQ(b.size(), QSize(30, 23));

    ImageButton lamp;
    lamp.setStretch(true);
    lamp.resize(17, 17);
    lamp.showPicture(QStringLiteral("imgPlayIcon"), 1);
    EXPECT_EQ(lamp.size(), QSize(17, 17));
}

TEST(ImageButton, ReportsButtonsAsMasks) {
    ImageButton b;
    b.showPicture(QStringLiteral("imgMin"), 0);
    QSignalSpy down(&b, &ImageButton::mouseDown), move(&b, &ImageButton::mouseMove), up(&b, &ImageButton::mouseUp),
        clicked(&b, &ImageButton::clicked);
    test::hover(&b);
    test::sendMouse(&b, QEvent::MouseMove, {3, 3}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    test::click(&b, Qt::RightButton);
    test::click(&b, Qt::LeftButton);
    ASSERT_EQ(move.size(), 2);
    EXPECT_EQ(move[0][0].toInt(), 0);
    EXPECT_EQ(move[1][0].toInt(), 3);
    ASSERT_EQ(down.size(), 2);
    EXPECT_EQ(down[0][0].toInt(), 2);
    EXPECT_EQ(up[1][0].toInt(), 1);
    // Only the left button clicks.
    EXPECT_EQ(clicked.size(), 1);
    // A release outside the button is no click.
    test::sendMouse(&b, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(&b, QEvent::MouseButtonRelease, {200, 2}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked.size(), 1);
}

TEST(ConsoleSkin, ContactSheetForTheEye) {
    // Every picture of every set, one set to a row, then the splash and icons:
    // saved beside the test program for a look at the artwork.
    const ConsoleSkin& skin = ConsoleSkin::instance();
    QImage sheet(760, 900, QImage::Format_RGB32);
    sheet.fill(QColor(0x40, 0x40, 0x40));
    QPainter p(&sheet);
    int y = 4;
    int x = 4;
    int rowHeight = 0;
    for (const QString& name : skin.setNames()) {
        int width = 0;
        for (const QPixmap& pm : skin.set(name)) width += pm.width() + 3;
        if (x + width > 756) {
            x = 4;
            y += rowHeight + 6;
            rowHeight = 0;
        }
        for (const QPixmap& pm : skin.set(name)) {
            p.drawPixmap(x, y, pm);
            x += pm.width() + 3;
            rowHeight = qMax(rowHeight, pm.height());
        }
        x += 12;
    }
    y += rowHeight + 10;
    p.drawPixmap(4, y, skin.splash());
    p.drawPixmap(380, y, skin.windowIcon());
    p.drawPixmap(420, y, skin.handCursorPicture());
    p.end();
    EXPECT_TRUE(sheet.copy(0, 0, 760, y + 300).save(test::picturePath(QStringLiteral("console-skin.png"))));
}
