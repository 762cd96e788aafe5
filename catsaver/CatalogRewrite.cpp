#include "catsaver/CatalogRewrite.h"

#include "core/files/LineFormat.h"
#include "core/files/TextCodec.h"

namespace velmora::pellwick {

namespace {

QByteArrayView withoutCr(QByteArrayView line) {
    if (!line.isEmpty() && line.back() == '\r') line.chop(1);
    return line;
}

// The line whose id field is `trackId`: a match of separator + id + separator
// that starts a line, so the id is never taken from inside another field.
bool findOldLine(QByteArrayView text, const QByteArray& separator, const QByteArray& trackId, QByteArrayView* oldLine) {
    const QByteArray key = separator + trackId + separator;
    qsizetype pos = 0;
    while ((pos = text.indexOf(key, pos)) >= 0) {
        if (pos == 0 || text[pos - 1] == '\n') {
            qsizetype end = text.indexOf('\n', pos);
            if (end < 0) end = text.size();
            *oldLine = withoutCr(text.sliced(pos, end - pos));
            return true;
        }
        ++pos;
    }
    return false;
}

}  // namespace

QByteArray rewriteCatalogueText(QByteArrayView text, std::vector<LineReplacement>& replacements) {
    static const QByteArray separator = kFieldSeparator.toUtf8();
    text = withoutByteOrderMark(text);

    struct Found {
        QByteArrayView oldLine;
        const QByteArray* newLine;
    };
    std::vector<Found> found;
    for (LineReplacement& r : replacements) {
        QByteArrayView oldLine;
        r.found = !r.trackId.isEmpty() && findOldLine(text, separator, r.trackId, &oldLine);
        if (r.found && oldLine.contains('\r')) {
            r.found = false;
            r.bareCarriageReturn = true;
        }
        if (r.found) found.push_back({oldLine, &r.newLine});
    }

    QByteArray out;
    out.reserve(text.size() + text.size() / 64 + 64);
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0) end = text.size();
        const QByteArrayView line = withoutCr(text.sliced(pos, end - pos));
        const QByteArray* replacement = nullptr;
        for (const Found& f : found) {
            if (f.oldLine.size() == line.size() && f.oldLine == line) {
                replacement = f.newLine;
                break;
            }
        }
        if (replacement) out += *replacement;
        else out += line;
        out += "\r\n";
        pos = next;
    }
    return out;
}

}  // namespace velmora::pellwick
