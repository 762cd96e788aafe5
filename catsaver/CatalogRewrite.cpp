#include "catsaver/CatalogRewrite.h"

#include "core/files/LineFormat.h"
#include "core/files/TextCodec.h"

namespace velmora::pellwick {

namespace {

QByteArrayView withoutCr(QByteArrayView line) {
    if (!line.isEmpty() && line.back() == '\r') line.chop(1);
    return line;
}

// Field `field` of a line (without its end), or a null view when the line is shorter.
QByteArrayView fieldOf(QByteArrayView line, const QByteArray& separator, int field) {
    qsizetype from = 0;
    for (int f = 0; f < field; ++f) {
        const qsizetype next = line.indexOf(separator, from);
        if (next < 0) return {};
        from = next + separator.size();
    }
    const qsizetype end = line.indexOf(separator, from);
    return line.sliced(from, (end < 0 ? line.size() : end) - from);
}

// The line whose id field is `trackId`: a match of separator + id + separator
// that starts a line, so the id is never taken from inside another field. Of
// several such lines (a catalogue edited by hand), the first that names the
// file `newLine` names: an edit never changes a track's file. Else the first.
bool findOldLine(QByteArrayView text, const QByteArray& separator, const QByteArray& trackId,
                 const QByteArray& newLine, QByteArrayView* oldLine) {
    const QByteArray key = separator + trackId + separator;
    const QByteArrayView file = fieldOf(newLine, separator, FieldFilePath);
    bool any = false;
    qsizetype pos = 0;
    while ((pos = text.indexOf(key, pos)) >= 0) {
        if (pos == 0 || text[pos - 1] == '\n') {
            qsizetype end = text.indexOf('\n', pos);
            if (end < 0) end = text.size();
            const QByteArrayView line = withoutCr(text.sliced(pos, end - pos));
            const QByteArrayView lineFile = fieldOf(line, separator, FieldFilePath);
            if (!file.isNull() && !lineFile.isNull() && lineFile == file) {
                *oldLine = line;
                return true;
            }
            if (!any) *oldLine = line;
            any = true;
            pos = end;
            continue;
        }
        ++pos;
    }
    return any;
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
        r.found = !r.trackId.isEmpty() && findOldLine(text, separator, r.trackId, r.newLine, &oldLine);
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
