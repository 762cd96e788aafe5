#pragma once
// What every fuzz target shares: a property check that stops the run (so
// libFuzzer keeps the input) and the input seen as text.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace velmora::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Splits the input at its first NUL bytes into up to `count` parts (the rest empty):
// how a target takes several values from one input.
inline QList<QByteArray> partsOf(const QByteArray& bytes, int count) {
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (int i = 0; i < count - 1; ++i) {
        const qsizetype nul = bytes.indexOf('\0', from);
        if (nul < 0) break;
        parts.append(bytes.mid(from, nul - from));
        from = nul + 1;
    }
    parts.append(bytes.mid(from));
    while (parts.size() < count) parts.append(QByteArray());
    return parts;
}

}  // namespace velmora::fuzz

namespace velmora::fuzz {

// A data folder of the fuzz run's own (VELMORA_HOME), for the readers that
// take their files from there.
inline QString useOwnDataFolder() {
    char path[] = "/tmp/velmora-fuzz-home.XXXXXX";
    if (!mkdtemp(path)) std::abort();
    qputenv("VELMORA_HOME", path);
    return QString::fromLocal8Bit(path);
}

// Writes a whole file, creating its folder.
inline void putFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
}

}  // namespace velmora::fuzz
