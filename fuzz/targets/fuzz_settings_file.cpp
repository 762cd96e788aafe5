// The settings file: read and written back byte for byte; a value set reads
// back as set, and every other value stays as it was.
#include "FuzzCheck.h"
#include "core/SettingsFile.h"

using namespace velmora;

namespace {
// A section or key name the program itself uses: letters and digits only.
QString nameFrom(const QByteArray& bytes, const char* fallback) {
    QString name;
    for (char c : bytes)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += QLatin1Char(c);
    return name.isEmpty() ? QString::fromLatin1(fallback) : name.left(16);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = fuzz::partsOf(fuzz::bytesOf(data, size), 4);
    try {
        const QByteArray& file = parts.at(0);
        SettingsFile settings = SettingsFile::parse(file);
        FUZZ_CHECK(settings.bytes() == file);
        for (const SettingsFile::Problem& p : settings.problems()) FUZZ_CHECK(p.line >= 1 && !p.what.isEmpty());

        const QString section = nameFrom(parts.at(1), "Options");
        const QString key = nameFrom(parts.at(2), "Value");
        const QString value = QString::fromUtf8(parts.at(3));
        const std::optional<QString> before = settings.value(section, key);
        settings.setValue(section, key, value);
        const QByteArray written = settings.bytes();
        if (before == value) FUZZ_CHECK(written == file);

        const SettingsFile reread = SettingsFile::parse(written);
        FUZZ_CHECK(reread.bytes() == written);
        FUZZ_CHECK(reread.value(section, key) == value);
    } catch (...) {
        FUZZ_CHECK(!"an exception left the settings reader");
    }
    return 0;
}
