#pragma once
#include <QString>
#include <array>

namespace velmora {

// The ID3v1 genre names by number, 0 to 79; a number the table has no line for
// stays empty. The add-tracks wizard names a track's genre from its tag with it.
using GenreNames = std::array<QString, 80>;

// Reads Catalogs/Genres.gnr under the data folder (the table built into the
// program when the folder has none) into `names`: one "number¦²¦name" a line, a
// later line for a number replacing an earlier one. Stops at the first bad line
// or a missing file, keeping the names read before it; the failure is logged
// under "StartupProcs", "StartupProcedures". False after a failure.
bool ReadGenreTable(GenreNames& names);

}  // namespace velmora
