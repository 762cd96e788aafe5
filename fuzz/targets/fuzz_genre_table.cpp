// The genre table (Catalogs/Genres.gnr): any file either reads or gives the
// logged failure result, never an exception; a table read writes back to a
// file that reads as the same genres.
#include "FuzzCheck.h"
#include "catalogue/GenreTable.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

using namespace velmora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useOwnDataFolder();
    // The program makes the log folder at start-up.
    QDir().mkpath(logsFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile(genresFile(), fuzz::bytesOf(data, size));
    QFile::remove(errorLogFile());
    GenreNames genres;
    if (!ReadGenreTable(genres)) {
        // The failure was logged.
        FUZZ_CHECK(QFileInfo(errorLogFile()).size() > 0);
        return 0;
    }
    const GenreNames read = genres;
    QByteArray written;
    for (size_t i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(!read[i].contains(QLatin1Char('\n')) && !read[i].contains(kFieldSeparator));
        if (!read[i].isEmpty()) written += QByteArray::number(qulonglong(i)) + kFieldSeparator.toUtf8() + read[i].toUtf8() + "\r\n";
    }
    fuzz::putFile(genresFile(), written);
    genres.fill(QString());
    FUZZ_CHECK(ReadGenreTable(genres));
    FUZZ_CHECK(genres == read);
    return 0;
}
