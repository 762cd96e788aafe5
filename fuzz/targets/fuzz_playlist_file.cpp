// The playlist file (PlayLists/<name>.plt) against a catalogue: every id line
// becomes an entry, holding that id's catalogue line or, for an id the
// catalogue lacks, no line (counted missing, kept so no write loses it);
// nothing but the documented Failure leaves the reader. What was read, saved
// under another name by the playlist writer, reads back as the same entries.
#include <algorithm>

#include "FuzzCheck.h"
#include "catalogue/CatalogClass.h"
#include "core/ModuleState.h"
#include "core/Trap.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "core/files/TextCodec.h"
#include "core/files/TextFile.h"
#include "playlists/PlaylistModel.h"

using namespace velmora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useOwnDataFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = fuzz::partsOf(fuzz::bytesOf(data, size), 2);
    fuzz::putFile(playlistFilePath(QStringLiteral("Set")), parts.at(0));
    fuzz::putFile(catalogueFile(), parts.at(1));
    std::vector<PlayListEntry> entries;
    int missing = -1;
    try {
        entries = ReadPlaylistFile(QStringLiteral("Set"), &missing);
    } catch (const Failure& failure) {
        FUZZ_CHECK(!failure.description().isEmpty());
        return 0;
    } catch (...) {
        FUZZ_CHECK(!"the playlist reader threw something other than a Failure");
    }
    // Blanks and byte-order marks left inside the file (two files joined) are no part of an id.
    const auto stray = [](QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; };
    int named = 0;
    for (const QString& line : splitLines(decodeText(parts.at(0)).text))
        if (!std::all_of(line.begin(), line.end(), stray)) ++named;
    FUZZ_CHECK(int(entries.size()) == named);
    int withoutLine = 0;
    for (const PlayListEntry& entry : entries) {
        FUZZ_CHECK(!entry.TrackID.isEmpty() && !entry.Played);
        FUZZ_CHECK(!stray(entry.TrackID.front()) && !stray(entry.TrackID.back()));
        if (!HasCatalogueLine(entry)) {
            ++withoutLine;
            continue;
        }
        FUZZ_CHECK(trackIdOfLine(entry.Detail) == entry.TrackID);
        FUZZ_CHECK(!entry.Detail.contains(QLatin1Char('\n')));
    }
    FUZZ_CHECK(withoutLine == missing);

    QStringList ids;
    for (const PlayListEntry& entry : entries) ids << entry.TrackID;
    // The writer turns a CR, an LF or a field separator inside an id into a
    // space (and logs it), as every field value is cleaned, so such an id is
    // not expected to come back. (A lone CR inside a line reaches an id here.)
    for (const QString& id : ids) {
        bool cleaned = false;
        sanitizeFieldValue(id, &cleaned);
        if (cleaned) return 0;
    }
    SavePL(QStringLiteral("Saved"), ids);
    int missingAfter = -1;
    std::vector<PlayListEntry> reread;
    try {
        reread = ReadPlaylistFile(QStringLiteral("Saved"), &missingAfter);
    } catch (const Failure&) {
        FUZZ_CHECK(!"a saved playlist did not read back");
    }
    FUZZ_CHECK(missingAfter == missing);
    FUZZ_CHECK(reread.size() == entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(reread[i].TrackID == entries[i].TrackID);
        FUZZ_CHECK(reread[i].Detail == entries[i].Detail);
    }
    return 0;
}
