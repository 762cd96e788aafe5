// Decoding a file's bytes: byte-order mark, UTF-8, Windows-1252 and files that
// mix both line by line.
#include "FuzzCheck.h"
#include "core/files/TextCodec.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const char* raw = bytes.constData();

    // The vectorised check and the portable one agree, and agree with Qt.
    const bool valid = isValidUtf8(raw, bytes.size());
    FUZZ_CHECK(valid == isValidUtf8Portable(raw, bytes.size()));
    FUZZ_CHECK(valid == QUtf8StringView(bytes).isValidUtf8());

    const QByteArrayView body = withoutByteOrderMark(bytes);
    FUZZ_CHECK(body.size() == bytes.size() || (body.size() == bytes.size() - 3 && bytes.startsWith("\xEF\xBB\xBF")));

    const DecodedText decoded = decodeText(bytes);
    const bool bodyValid = isValidUtf8(body.data(), body.size());
    if (bodyValid) {
        FUZZ_CHECK(!decoded.legacy && !decoded.mixed);
        FUZZ_CHECK(decoded.text == QString::fromUtf8(body));
    } else if (!decoded.mixed) {
        FUZZ_CHECK(decoded.legacy);
        FUZZ_CHECK(decoded.text == decodeWindows1252(body.toByteArray()));
    }

    // Whatever was read, its UTF-8 form reads back as the same text.
    const QByteArray utf8 = decoded.text.toUtf8();
    FUZZ_CHECK(isValidUtf8(utf8));
    if (!decoded.text.startsWith(QChar(0xFEFF))) {
        const DecodedText again = decodeText(utf8);
        FUZZ_CHECK(!again.legacy && again.text == decoded.text);
    }

    // Per-line decoding always gives UTF-8, and one line per line.
    const QByteArray mixed = decodeMixedLines(bytes);
    FUZZ_CHECK(isValidUtf8(mixed));
    FUZZ_CHECK(mixed.count('\n') == bytes.count('\n'));

    // Made UTF-8 for a write: one line per line, each readable line UTF-8 and
    // read as before, each unreadable one kept byte for byte; a second pass
    // changes nothing.
    const QByteArray kept = utf8KeepingUnreadableLines(bytes);
    FUZZ_CHECK(kept.count('\n') == body.count('\n'));
    FUZZ_CHECK(decodeMixedLines(kept) == decodeMixedLines(body.toByteArray()));
    FUZZ_CHECK(utf8KeepingUnreadableLines(kept) == kept || kept.startsWith("\xEF\xBB\xBF"));
    qsizetype from = 0, keptFrom = 0;
    while (from < body.size()) {
        qsizetype end = body.indexOf('\n', from);
        end = end < 0 ? body.size() : end + 1;
        qsizetype keptEnd = kept.indexOf('\n', keptFrom);
        keptEnd = keptEnd < 0 ? kept.size() : keptEnd + 1;
        const QByteArrayView line = body.sliced(from, end - from);
        const QByteArrayView keptLine = QByteArrayView(kept).sliced(keptFrom, keptEnd - keptFrom);
        const QByteArrayView content = line.endsWith('\n') ? line.first(line.size() - 1) : line;
        if (isUnreadableLine(content)) FUZZ_CHECK(keptLine == line);
        else FUZZ_CHECK(isValidUtf8(keptLine.data(), keptLine.size()));
        from = end;
        keptFrom = keptEnd;
    }
    return 0;
}
