#pragma once
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "common/TestEnv.h"

namespace velmora::test {

// The 128 bytes of an ID3v1 tag: each text cut or NUL-padded to its width.
inline QByteArray id3v1Record(const QByteArray& title, const QByteArray& artist, quint8 genre,
                              const QByteArray& album = {}, const QByteArray& year = {},
                              const QByteArray& comment = {}, const QByteArray& marker = "TAG") {
    auto field = [](const QByteArray& v, int width) {
        QByteArray f = v.left(width);
        f.append(QByteArray(width - f.size(), '\0'));
        return f;
    };
    QByteArray r = field(marker, 3) + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
                   field(comment, 30);
    r.append(char(genre));
    return r;
}

// A stand-in MP3 for the catalogue tools (they never decode it): `bodySize`
// bytes of frame-like filler, then the tag when one is given.
inline void writeMp3Stub(const QString& path, const QByteArray& tag = {}, int bodySize = 417) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray body(bodySize, '\x55');
    if (bodySize >= 2) {
        body[0] = char(0xFF);
        body[1] = char(0xFB);
    }
    writeBytes(path, body + tag);
}

}  // namespace velmora::test
