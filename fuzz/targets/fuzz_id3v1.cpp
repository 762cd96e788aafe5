// The ID3v1 reader on a file of any content and length: a tag only where the
// last 128 bytes start with "TAG", every field cleaned and at its width; else
// the tag left as it was.
#include "FuzzCheck.h"
#include "catalogue/mp3files/Id3v1.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace velmora;

namespace {
// The folder is created once per process and its descriptor is cached in the static. Every input
// then overwrites track.mp3 inside it through openat, so no path is rebuilt per run.
int folder() {
    static int fd = [] {
        char path[] = "/tmp/velmora-fuzz-id3.XXXXXX";
        if (!mkdtemp(path)) std::abort();
        return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }();
    return fd;
}

// A read field must be exactly its width and hold no NUL, and unless it is blank it must not start
// with a space.
void checkField(const QString& text, int width) {
    FUZZ_CHECK(text.size() == width);
    FUZZ_CHECK(!text.contains(QChar(0)));
    if (!text.trimmed().isEmpty()) FUZZ_CHECK(!text.startsWith(QLatin1Char(' ')));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int dir = folder();
    FUZZ_CHECK(dir >= 0);
    const int fd = openat(dir, "track.mp3", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
    close(fd);

    Id3v1Tag tag;
    // Title and genre are preset to marked values so a file without a tag can be shown to leave
    // them as they were.
    tag.Title = fixedWidth(QStringLiteral("untouched"), Id3v1Tag::kTitleWidth);
    tag.Genre = 7;
    const Id3v1Tag before = tag;
    const bool read = ReadID3TagAt(dir, "track.mp3", tag);
    // The expected answer comes from the raw bytes alone: a file shorter than a tag never has one,
    // and a long enough file has one only when its last kSize bytes begin with "TAG".
    const bool hasTag = size >= Id3v1Tag::kSize && std::memcmp(data + size - Id3v1Tag::kSize, "TAG", 3) == 0;
    FUZZ_CHECK(read == hasTag);
    if (!read) {
        FUZZ_CHECK(tag.Title == before.Title && tag.Genre == before.Genre && tag.Artist == before.Artist &&
                   tag.Marker == before.Marker && tag.Comment == before.Comment);
        return 0;
    }
    FUZZ_CHECK(tag.Marker == QLatin1String("TAG"));
    // The genre must be the file's last byte taken as unsigned.
    FUZZ_CHECK(tag.Genre == data[size - 1]);
    checkField(tag.Title, Id3v1Tag::kTitleWidth);
    checkField(tag.Artist, Id3v1Tag::kArtistWidth);
    checkField(tag.Album, Id3v1Tag::kAlbumWidth);
    checkField(tag.Year, Id3v1Tag::kYearWidth);
    checkField(tag.Comment, Id3v1Tag::kCommentWidth);
    return 0;
}
