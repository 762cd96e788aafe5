#pragma once
#include <QByteArray>
#include <QString>

namespace velmora::test {

// Every byte of the upper half of Windows-1252, 0x80 to 0xFF in order.
inline QByteArray cp1252UpperHalfBytes() {
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += char(b);
    return bytes;
}

// What those bytes stand for, from the code page's published table. The five
// bytes it leaves undefined (81, 8D, 8F, 90, 9D) are read as the control
// characters of the same number, as Windows' own converter reads them.
inline QString cp1252UpperHalfText() {
    static const char16_t k80to9F[32] = {
        u'€', 0x0081, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x008D, u'Ž', 0x008F,
        0x0090, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x009D, u'ž', u'Ÿ'};
    QString text;
    for (char16_t c : k80to9F) text += QChar(c);
    for (int b = 0xA0; b <= 0xFF; ++b) text += QChar(char16_t(b));  // from NBSP on, as Latin-1
    return text;
}

}  // namespace velmora::test
