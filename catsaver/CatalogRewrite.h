#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace velmora::pellwick {

// One line replacement within a catalogue text, all in UTF-8.
struct LineReplacement {
    QByteArray trackId;
    QByteArray newLine;   // without a line end
    bool found = false;   // set by rewriteCatalogueText
    // Set instead of `found` when the old line holds a bare CR: a file whose
    // lines end in CR alone reads as one line, and replacing it would drop
    // every track after the first.
    bool bareCarriageReturn = false;
};

// Rewrites a UTF-8 catalogue text: for each replacement, the old line is the
// first line whose id field (right after the leading separator) is the track id
// and whose file is the new line's, else the first line of that id; every whole
// line identical to it becomes the new line. An old line holding a
// bare CR is left as it is. A leading byte-order
// mark is dropped and every line, the last included, ends with CR LF.
QByteArray rewriteCatalogueText(QByteArrayView text, std::vector<LineReplacement>& replacements);

}  // namespace velmora::pellwick
