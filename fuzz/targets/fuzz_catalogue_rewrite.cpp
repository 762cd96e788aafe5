// Pellwick's catalogue rewrite: no line is lost or split, every line ends in
// CR LF, the replaced line is there, and rewriting the result changes nothing.
#include "FuzzCheck.h"
#include "catsaver/CatalogRewrite.h"
#include "core/files/LineFormat.h"
#include "core/files/TextCodec.h"

using namespace velmora;
using namespace velmora::pellwick;

namespace {
qsizetype lineCount(QByteArrayView text) {
    if (text.isEmpty()) return 0;
    return text.count('\n') + (text.endsWith('\n') ? 0 : 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = fuzz::partsOf(fuzz::bytesOf(data, size), 3);
    const QByteArray& text = parts.at(0);
    QByteArray trackId = parts.at(1);
    // The new line is a catalogue line for that id, as the console sends it.
    QByteArray newLine = parts.at(2);
    newLine.replace('\r', ' ').replace('\n', ' ');
    newLine = kFieldSeparator.toUtf8() + trackId + kFieldSeparator.toUtf8() + newLine;
    if (trackId.contains('\n') || trackId.contains('\r')) trackId.clear();

    std::vector<LineReplacement> replacements{{trackId, newLine}};
    const QByteArray out = rewriteCatalogueText(text, replacements);
    const LineReplacement& r = replacements.front();
    FUZZ_CHECK(!(r.found && r.bareCarriageReturn));
    if (trackId.isEmpty()) FUZZ_CHECK(!r.found);

    // One output line per input line, each ended by CR LF.
    const QByteArrayView body = withoutByteOrderMark(text);
    FUZZ_CHECK(lineCount(out) == lineCount(body));
    FUZZ_CHECK(out.isEmpty() || out.endsWith("\r\n"));
    FUZZ_CHECK(out.count('\n') == out.count("\r\n"));
    if (r.found) FUZZ_CHECK(out.startsWith(newLine + "\r\n") || out.contains("\n" + newLine + "\r\n"));
    else if (!out.startsWith("\xEF\xBB\xBF")) {
        // Nothing replaced: only line ends changed.
        QByteArray plain = body.toByteArray();
        if (!plain.isEmpty() && !plain.endsWith('\n')) plain += '\n';
        QByteArray outPlain = out;
        outPlain.replace("\r\n", "\n");
        plain.replace("\r\n", "\n");
        FUZZ_CHECK(outPlain == plain);
    }

    // The rewrite is settled: a second pass without replacements keeps it.
    if (!out.startsWith("\xEF\xBB\xBF")) {
        std::vector<LineReplacement> none;
        FUZZ_CHECK(rewriteCatalogueText(out, none) == out);
    }
    return 0;
}
