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
};

// Rewrites a UTF-8 catalogue text: for each replacement, the old line is the
// first line whose id field (right after the leading separator) is the track id;
// every whole line identical to it becomes the new line. A leading byte-order
// mark is dropped and every line, the last included, ends with CR LF.
QByteArray rewriteCatalogueText(QByteArrayView text, std::vector<LineReplacement>& replacements);

}  // namespace velmora::pellwick
