/*
 * Paints every button picture set of the console skin with QPainter and keeps the sets in a table
 * keyed by control name, together with a splash picture, a window icon and a hand picture. Each
 * set is a list of pictures indexed by the state the control shows. Most are built by keyPicture
 * from one glyph function in a normal, hover, pressed or selected look. The one skin object is
 * built on the first instance() call; after that set and picture only look up, and answer an
 * unknown name or index with an empty result.
 */
#include "skin/console/ConsoleSkin.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace velmora {
namespace {

// The look of one picture of a button set.
enum class Look { Normal, Hover, Pressed, Selected };

const QColor kGlyph(208, 208, 208);
const QColor kGlyphHover(90, 215, 255);
const QColor kGlyphPressed(255, 170, 40);
const QColor kAccent(40, 170, 230);

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Selected glyphs are plain white against the accent-coloured face; Normal falls through to the
// default grey.
QColor glyphColour(Look look) {
    switch (look) {
    case Look::Hover: return kGlyphHover;
    case Look::Pressed: return kGlyphPressed;
    case Look::Selected: return QColor(255, 255, 255);
    default: return kGlyph;
    }
}

// A small rounded console key with a brushed face; hover brightens its rim,
// pressed sinks it, selected lights it in the accent colour.
QPixmap keyPicture(int w, int h, Look look, const Glyph& glyph) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel rim on pixel centres, so the antialiased outline
    // stays sharp and inside the pixmap.
    const QRectF r(0.5, 0.5, w - 1.0, h - 1.0);
    QLinearGradient face(0, 0, 0, h);
    switch (look) {
    case Look::Normal:
        face.setColorAt(0, QColor(74, 74, 78));
        face.setColorAt(1, QColor(28, 28, 30));
        break;
    case Look::Hover:
        face.setColorAt(0, QColor(96, 100, 108));
        face.setColorAt(1, QColor(38, 40, 44));
        break;
    case Look::Pressed:
        face.setColorAt(0, QColor(14, 14, 16));
        face.setColorAt(1, QColor(46, 46, 50));
        break;
    case Look::Selected:
        face.setColorAt(0, kAccent.lighter(120));
        face.setColorAt(1, kAccent.darker(200));
        break;
    }
    p.setBrush(face);
    p.setPen(QPen(look == Look::Hover ? kGlyphHover : QColor(10, 10, 10), 1));
    // The corner radius is 3 pixels unless a quarter of the shorter side is less: a 25x8 key gets
    // 2, and every key here at least 12 high gets 3.
    const qreal radius = qMin(3.0, qMin(w, h) / 4.0);
    p.drawRoundedRect(r, radius, radius);
    // A faint top highlight goes on raised looks only; pressed keys and keys 8 pixels high or less
    // get none.
    if (look != Look::Pressed && h > 8) {
        p.setPen(QColor(255, 255, 255, 40));
        p.drawLine(QPointF(2, 1.5), QPointF(w - 2, 1.5));
    }
    QRectF inner = r.adjusted(1.5, 1.5, -1.5, -1.5);
    // The pressed glyph moves half a pixel down and right, which together with the face's dark top
    // makes the key look sunk.
    if (look == Look::Pressed) inner.translate(0.5, 0.5);
    if (glyph) glyph(p, inner, glyphColour(look));
    return pm;
}

Glyph textGlyph(const QString& text, qreal pixelSize = 0) {
    return [text, pixelSize](QPainter& p, const QRectF& r, const QColor& c) {
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        // Without a fixed size the text takes 62% of the glyph box height, at least 6 pixels. On a
        // 23-pixel key the inner box is 19 high, giving 11 pixels.
        f.setPixelSize(int(pixelSize > 0 ? pixelSize : qMax(6.0, r.height() * 0.62)));
        p.setFont(f);
        p.setPen(c);
        p.drawText(r, Qt::AlignCenter, text);
    };
}

QPolygonF triangle(const QRectF& r, bool pointRight) {
    // The pointing side meets the box's vertical middle; the opposite edge is the base.
    if (pointRight) return QPolygonF({r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()});
    return QPolygonF({r.topRight(), QPointF(r.left(), r.center().y()), r.bottomRight()});
}

QRectF centredBox(const QRectF& r, qreal w, qreal h) {
    return QRectF(r.center().x() - w / 2, r.center().y() - h / 2, w, h);
}

Glyph transportGlyph(int kind) {
    return [kind](QPainter& p, const QRectF& r, const QColor& c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The glyph fills a centred square whose side is 55% of the box height; play's triangle is
        // shifted right by a tenth of that side.
        const qreal s = r.height() * 0.55;
        const QRectF b = centredBox(r, s, s);
        switch (kind) {
        case 0: p.drawPolygon(triangle(b.adjusted(s * 0.1, 0, s * 0.1, 0), true)); break;  // play
        case 1: p.drawRect(b.adjusted(1, 1, -1, -1)); break;                                  // stop
        case 2:                                                                               // pause
            p.drawRect(QRectF(b.left() + 1, b.top(), s * 0.3, s));
            p.drawRect(QRectF(b.right() - 1 - s * 0.3, b.top(), s * 0.3, s));
            break;
        case 3:  // rewind
            // Rewind and fast forward each draw two triangles 0.6 of the side wide, the second
            // starting where the first ends.
            p.drawPolygon(triangle(QRectF(b.left() - s * 0.25, b.top(), s * 0.6, s), false));
            p.drawPolygon(triangle(QRectF(b.left() + s * 0.35, b.top(), s * 0.6, s), false));
            break;
        default:  // fast forward
            p.drawPolygon(triangle(QRectF(b.left() - s * 0.05, b.top(), s * 0.6, s), true));
            p.drawPolygon(triangle(QRectF(b.left() + s * 0.55, b.top(), s * 0.6, s), true));
            break;
        }
    };
}

Glyph dotsGlyph() {
    return [](QPainter& p, const QRectF& r, const QColor& c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The dot diameter is 28% of the box height, at least 1.6 pixels, with centres 1.9
        // diameters apart. On a 12-high key the box is 8 high, so dots of 2.24 pixels sit 4.26
        // apart.
        const qreal d = qMax(1.6, r.height() * 0.28);
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(r.center().x() + i * d * 1.9, r.center().y()), d / 2, d / 2);
    };
}

Glyph chromeGlyph(bool close) {
    return [close](QPainter& p, const QRectF& r, const QColor& c) {
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF b = centredBox(r, r.width() * 0.5, r.height() * 0.5);
        if (close) {
            p.drawLine(b.topLeft(), b.bottomRight());
            p.drawLine(b.topRight(), b.bottomLeft());
        } else {
            // When not close, a single bar runs along the bottom of the half-size box as the
            // minimise sign.
            p.drawLine(QPointF(b.left(), b.bottom()), b.bottomRight());
        }
    };
}

Glyph arrowGlyph(bool right, bool bar) {
    return [right, bar](QPainter& p, const QRectF& r, const QColor& c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const qreal s = r.height() * 0.75;
        const QRectF b = centredBox(r, s, s);
        p.drawPolygon(triangle(b, right));
        // The 1.5-pixel bar sits just past the triangle's tip, which makes a jog arrow into a cue
        // arrow.
        if (bar) p.drawRect(right ? QRectF(b.right(), b.top(), 1.5, s) : QRectF(b.left() - 1.5, b.top(), 1.5, s));
    };
}

QVector<QPixmap> threeLooks(int w, int h, const Glyph& g, Look third = Look::Pressed) {
    // The element order is the state index the controls use: 0 normal, 1 hover, 2 the third look.
    return {keyPicture(w, h, Look::Normal, g), keyPicture(w, h, Look::Hover, g), keyPicture(w, h, third, g)};
}
QVector<QPixmap> twoLooks(int w, int h, const Glyph& g, Look second = Look::Hover) {
    return {keyPicture(w, h, Look::Normal, g), keyPicture(w, h, second, g)};
}

// A routing lamp: a dark lens, lit green, or red for a refused switch.
QPixmap ledPicture(int w, int h, const QColor& lens, bool glow) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(12, 12, 12));
    p.setPen(QColor(70, 70, 70));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2, 2);
    // The lens sits 3 pixels in from the sides and 2.5 from top and bottom. A lit lens is
    // lightened more at its top and gets a bright rim; an unlit one gets a dark rim.
    QRectF lensRect(3, 2.5, w - 6, h - 5);
    QLinearGradient g(0, lensRect.top(), 0, lensRect.bottom());
    g.setColorAt(0, lens.lighter(glow ? 160 : 110));
    g.setColorAt(1, lens);
    p.setBrush(g);
    p.setPen(glow ? lens.lighter(180) : QColor(30, 30, 30));
    p.drawRoundedRect(lensRect, 1.5, 1.5);
    return pm;
}

// A deck status lamp: the glyph dark on black when unlit, glowing when lit.
QPixmap statusLamp(int kind, bool lit) {
    const int w = 65, h = 71;
    QPixmap pm(w, h);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Kind picks the colour and the glyph: 0 is a green play triangle, 1 amber pause bars, 2 a red
    // rounded square. Every lamp is 65x71 on black.
    const QColor colours[] = {QColor(40, 230, 90), QColor(255, 190, 30), QColor(240, 50, 40)};
    const QColor on = colours[kind];
    const QColor c = lit ? on : QColor(45, 45, 48);
    if (lit) {
        // Only a lit lamp gets the soft radial halo, which reaches 55% of the width from the
        // centre.
        QRadialGradient glow(QPointF(w / 2.0, h / 2.0), w * 0.55);
        glow.setColorAt(0, QColor(on.red(), on.green(), on.blue(), 90));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(pm.rect(), glow);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QRectF b = centredBox(QRectF(0, 0, w, h), 38, 38);
    if (kind == 0) {
        p.drawPolygon(triangle(b.adjusted(4, 0, 4, 0), true));
    } else if (kind == 1) {
        p.drawRect(QRectF(b.left() + 3, b.top(), 12, 38));
        p.drawRect(QRectF(b.right() - 15, b.top(), 12, 38));
    } else {
        p.drawRoundedRect(b.adjusted(2, 2, -2, -2), 3, 3);
    }
    return pm;
}

void drawVinyl(QPainter& p, const QPointF& c, qreal radius, const QColor& label) {
    p.setPen(Qt::NoPen);
    QRadialGradient disc(c, radius);
    disc.setColorAt(0, QColor(40, 40, 44));
    disc.setColorAt(0.95, QColor(12, 12, 14));
    disc.setColorAt(1, QColor(60, 60, 64));
    p.setBrush(disc);
    p.drawEllipse(c, radius, radius);
    p.setBrush(Qt::NoBrush);
    // Grooves run from 45% to 95% of the radius, spaced radius/14 but never under 1.5 pixels. That
    // is 6.57 pixels on the splash's 92-pixel disc and 1.5 on the icon's 15.
    for (qreal g = radius * 0.45; g < radius * 0.95; g += qMax(1.5, radius / 14)) {
        p.setPen(QPen(QColor(70, 70, 76, 110), 0.6));
        p.drawEllipse(c, g, g);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(label);
    // The label is 34% of the radius; the spindle hole is 5%, but at least 1 pixel.
    p.drawEllipse(c, radius * 0.34, radius * 0.34);
    p.setBrush(QColor(10, 10, 10));
    p.drawEllipse(c, qMax(1.0, radius * 0.05), qMax(1.0, radius * 0.05));
}

QPixmap paintSplash() {
    QPixmap pm(360, 288);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 288);
    bg.setColorAt(0, QColor(34, 36, 42));
    bg.setColorAt(1, QColor(8, 8, 10));
    p.fillRect(pm.rect(), bg);
    drawVinyl(p, QPointF(250, 120), 92, kAccent);
    QRadialGradient shine(QPointF(215, 80), 70);
    shine.setColorAt(0, QColor(255, 255, 255, 36));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawEllipse(QPointF(250, 120), 92, 92);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(40);
    p.setFont(f);
    // The title is drawn twice, first in translucent black 2 pixels down and right as a drop
    // shadow.
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QRectF(22, 152, 330, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELMORA"));
    p.setPen(QColor(235, 235, 240));
    p.drawText(QRectF(20, 150, 330, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELMORA"));
    f.setPixelSize(13);
    f.setBold(false);
    p.setFont(f);
    p.setPen(kGlyphHover);
    p.drawText(QRectF(22, 198, 330, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Trenholt  \u2022  DJ mixing station"));
    // A strip of level bars along the bottom, above the status line.
    for (int i = 0; i < 32; ++i) {
        // Heights follow 4 + (i x 37 mod 23) and lie between 4 and 26: bar 0 is 4 high, bar 1 is
        // 18. The bars stand on y 236 at a 10-pixel pitch, green for the first 20, yellow for the
        // next 7 and red for the last 5.
        const int bar = 4 + ((i * 37) % 23);
        p.fillRect(QRectF(22 + i * 10, 236 - bar, 7, bar), i < 20 ? QColor(40, 200, 90) : (i < 27 ? QColor(230, 200, 40) : QColor(230, 60, 40)));
    }
    p.setPen(QColor(80, 80, 86));
    p.drawRect(QRectF(0.5, 0.5, 359, 287));
    return pm;
}

QPixmap paintIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawVinyl(p, QPointF(16, 16), 15, kAccent);
    return pm;
}

// A pointing hand, white with a black rim, finger tip at (9, 2).
QPixmap paintHand() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    hand.moveTo(7, 4);
    hand.quadTo(9, 0.5, 11, 4);
    hand.lineTo(11, 12);
    hand.quadTo(13, 10, 15, 12.5);
    hand.quadTo(17, 10.5, 19, 13);
    hand.quadTo(21, 11.5, 23, 14);
    hand.lineTo(23, 21);
    hand.quadTo(22, 27, 18, 28);
    hand.lineTo(11, 28);
    hand.quadTo(8, 25, 3, 18);
    hand.quadTo(3, 15, 7, 17);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.setPen(QPen(Qt::black, 0.8));
    // Two short strokes at x 15 and 19 separate the fingers.
    p.drawLine(QPointF(15, 13), QPointF(15, 18));
    p.drawLine(QPointF(19, 14), QPointF(19, 18));
    return pm;
}

// The apply-mode pointer: a cross hair with a small jingle pad beside it.
QPixmap paintApplyCursor() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Each arm is drawn black at width 3, then white at width 1.2 on top, so the cross shows on
    // light and dark backgrounds. The arms leave a 6-pixel gap around the centre at (16, 16).
    for (const auto& [pen, width] : {std::pair{QColor(Qt::black), 3.0}, std::pair{QColor(Qt::white), 1.2}}) {
        p.setPen(QPen(pen, width));
        p.drawLine(QPointF(16, 3), QPointF(16, 13));
        p.drawLine(QPointF(16, 19), QPointF(16, 29));
        p.drawLine(QPointF(3, 16), QPointF(13, 16));
        p.drawLine(QPointF(19, 16), QPointF(29, 16));
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kGlyphPressed);
    // The pad in the lower right corner uses the pressed-glyph orange.
    p.drawRoundedRect(QRectF(21, 21, 9, 9), 2, 2);
    return pm;
}

}  // namespace

const ConsoleSkin& ConsoleSkin::instance() {
    // The function-local static is built once, on the first call, and its initialisation is
    // thread-safe. Since it paints QPixmaps, the first call needs a QGuiApplication to exist.
    static const ConsoleSkin skin;
    return skin;
}

void ConsoleSkin::add(const QString& name, QVector<QPixmap> pictures) {
    // m_order keeps the names in insertion order; m_sets maps each name to its pictures.
    m_order << name;
    m_sets.insert(name, std::move(pictures));
}

ConsoleSkin::ConsoleSkin() {
    // Transport keys: Play, Stop, Pause, Rewind, Fast forward, each normal, hover,
    // pressed. The pressed Play picture is one pixel wider, as the deck expects.
    QVector<QPixmap> transport;
    for (int kind = 0; kind < 5; ++kind) {
        const Glyph g = transportGlyph(kind);
        // There are 15 pictures, three per kind, at element kind x 3 + look, so stop's hover
        // picture is element 4.
        transport << keyPicture(29, 23, Look::Normal, g) << keyPicture(29, 23, Look::Hover, g)
                  << keyPicture(kind == 0 ? 30 : 29, 23, Look::Pressed, g);
    }
    add(QStringLiteral("imgButtImg"), transport);
    add(QStringLiteral("imgMin"), threeLooks(22, 22, chromeGlyph(false)));
    add(QStringLiteral("imgClose"), threeLooks(22, 22, chromeGlyph(true)));
    add(QStringLiteral("cmdSearchIMG"), threeLooks(56, 19, textGlyph(QStringLiteral("SEARCH"), 10)));
    add(QStringLiteral("cmdAddIMG"), threeLooks(56, 19, textGlyph(QStringLiteral("ADD"), 10)));
    add(QStringLiteral("imgFeatEQ"), threeLooks(56, 19, textGlyph(QStringLiteral("EQ"), 10), Look::Selected));
    add(QStringLiteral("imgJing"), threeLooks(56, 19, textGlyph(QStringLiteral("JINGLES"), 10), Look::Selected));
    {
        auto elip = threeLooks(29, 12, dotsGlyph());
        elip << elip[0];  // element 3 is never shown
        add(QStringLiteral("imgElip"), elip);
    }
    add(QStringLiteral("imgElipSml"), threeLooks(15, 12, dotsGlyph()));
    {
        // Auto-fade keys: element d normal, d + 2 hover, d + 4 pressed, for deck d.
        // Deck d's key fades the mix over to deck d, so its arrow points at
        // that deck's letter: deck 1's key at "A", deck 2's at "B".
        const Glyph toA = textGlyph(QStringLiteral("A \u25C0 B"), 10);
        const Glyph toB = textGlyph(QStringLiteral("A \u25B6 B"), 10);
        QVector<QPixmap> fade;
        for (Look look : {Look::Normal, Look::Hover, Look::Pressed})
            fade << keyPicture(60, 23, look, toA) << keyPicture(60, 23, look, toB);
        add(QStringLiteral("imgFade"), fade);
    }
    add(QStringLiteral("imgSpeedMinusIMG"), twoLooks(15, 14, textGlyph(QStringLiteral("\u2212"), 11)));
    add(QStringLiteral("imgSpeedPlusIMG"), twoLooks(15, 14, textGlyph(QStringLiteral("+"), 11)));
    add(QStringLiteral("imgJogLIMG"), twoLooks(25, 12, arrowGlyph(false, false)));
    add(QStringLiteral("imgJogRIMG"), twoLooks(25, 12, arrowGlyph(true, false)));
    add(QStringLiteral("imgCueLIMG"), twoLooks(25, 12, arrowGlyph(false, true)));
    add(QStringLiteral("imgCueRIMG"), twoLooks(25, 12, arrowGlyph(true, true)));
    add(QStringLiteral("imgCueElipIMG"), twoLooks(25, 12, dotsGlyph()));
    add(QStringLiteral("imgFlat"), twoLooks(25, 12, textGlyph(QStringLiteral("FLAT"), 7)));
    add(QStringLiteral("imgEQElipses"), twoLooks(25, 12, dotsGlyph()));
    add(QStringLiteral("imgSpec"), twoLooks(25, 12, textGlyph(QStringLiteral("SPEC"), 7)));
    add(QStringLiteral("imgOsc"), twoLooks(25, 12, textGlyph(QStringLiteral("OSC"), 7)));
    add(QStringLiteral("imgDefBPMIMG"), twoLooks(52, 14, textGlyph(QStringLiteral("RESET"), 9), Look::Selected));
    add(QStringLiteral("imgBPMTapImg"), twoLooks(52, 14, textGlyph(QStringLiteral("TAP"), 9), Look::Pressed));
    add(QStringLiteral("imgAequalsB"), twoLooks(31, 14, textGlyph(QStringLiteral("A=B"), 9)));
    add(QStringLiteral("imgBequalsA"), twoLooks(31, 14, textGlyph(QStringLiteral("B=A"), 9)));
    add(QStringLiteral("imgElipsSml"), twoLooks(25, 8, dotsGlyph()));
    add(QStringLiteral("imgFlatElips"), twoLooks(25, 19, dotsGlyph()));
    add(QStringLiteral("imgJingPlay"), twoLooks(25, 13, transportGlyph(0), Look::Pressed));
    add(QStringLiteral("imgJingStop"), twoLooks(25, 13, transportGlyph(1), Look::Pressed));
    add(QStringLiteral("imgJingZIn"), twoLooks(25, 13, textGlyph(QStringLiteral("+"), 11), Look::Pressed));
    add(QStringLiteral("imgJingZOut"), twoLooks(25, 13, textGlyph(QStringLiteral("\u2212"), 11), Look::Pressed));
    add(QStringLiteral("imgJingApply"), twoLooks(25, 13, textGlyph(QStringLiteral("SET"), 7), Look::Pressed));
    {
        // Routing keys: 0 not selected, 2 selected; element 1 is never shown.
        for (const auto& [name, text] : {std::pair{QStringLiteral("imgOutputPA"), QStringLiteral("PA")},
                                         std::pair{QStringLiteral("imgOutputMon"), QStringLiteral("MON")}}) {
            const Glyph g = textGlyph(text, 10);
            const QPixmap off = keyPicture(29, 23, Look::Normal, g);
            // Element 1 repeats the off picture so the set still fills three slots.
            add(name, {off, off, keyPicture(29, 23, Look::Selected, g)});
        }
    }
    // Lamp states: 0 dark, 1 lit green, 2 lit red.
    add(QStringLiteral("imgOutputLEDIMG"), {ledPicture(29, 10, QColor(40, 46, 40), false),
                                            ledPicture(29, 10, QColor(40, 220, 80), true),
                                            ledPicture(29, 10, QColor(235, 40, 30), true)});
    // Status lamps: element 0 unlit, element 1 lit.
    add(QStringLiteral("imgPlayIcon"), {statusLamp(0, false), statusLamp(0, true)});
    add(QStringLiteral("imgPauseIcon"), {statusLamp(1, false), statusLamp(1, true)});
    add(QStringLiteral("imgStopIcon"), {statusLamp(2, false), statusLamp(2, true)});
    add(QStringLiteral("imgApplyJingIcon"), {paintApplyCursor()});

    m_splash = paintSplash();
    m_icon = paintIcon();
    m_hand = paintHand();
}

const QVector<QPixmap>& ConsoleSkin::set(const QString& name) const {
    // Unknown names get a reference to one shared empty vector, so the returned reference stays
    // valid.
    static const QVector<QPixmap> none;
    const auto it = m_sets.constFind(name);
    return it == m_sets.constEnd() ? none : it.value();
}

QPixmap ConsoleSkin::picture(const QString& name, int index) const {
    const auto& pictures = set(name);
    // An index out of range or an unknown name gives a null QPixmap rather than failing.
    return index >= 0 && index < pictures.size() ? pictures.at(index) : QPixmap();
}

// The hot spot is at (16, 16), the centre of the painted cross hair.
QCursor ConsoleSkin::applyJingleCursor() const { return QCursor(picture(QStringLiteral("imgApplyJingIcon"), 0), 16, 16); }

}  // namespace velmora
