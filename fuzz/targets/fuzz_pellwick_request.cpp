// Pellwick's request lines and the console's reading of its events: what is
// understood writes back to a line that reads the same; what is not gives the
// documented Invalid result with a reason.
#include "FuzzCheck.h"
#include "catsaver/Protocol.h"

using namespace velmora::pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Command command = parseCommand(line);
        switch (command.kind) {
        case Command::Init: {
            FUZZ_CHECK(!command.catalogFile.isEmpty());
            const QByteArray written = initCommandLine(command.catalogFile);
            FUZZ_CHECK(written.endsWith('\n') && written.count('\n') == 1);
            const Command again = parseCommand(written);
            FUZZ_CHECK(again.kind == Command::Init && again.catalogFile == command.catalogFile);
            break;
        }
        case Command::Save: {
            FUZZ_CHECK(command.hasIndex && command.hasTrackId);
            const QByteArray written = saveCommandLine(command.request);
            FUZZ_CHECK(written.endsWith('\n') && written.count('\n') == 1);
            const Command again = parseCommand(written);
            FUZZ_CHECK(again.kind == Command::Save);
            FUZZ_CHECK(again.request.index == command.request.index);
            FUZZ_CHECK(again.request.trackId == command.request.trackId);
            FUZZ_CHECK(again.request.detail == command.request.detail);
            // Pellwick's answer about this request reads back as such.
            const Event failure = parseEvent(failureEventLine(QStringLiteral("x"), command.request));
            FUZZ_CHECK(failure.kind == Event::Failure && failure.hasIndex && failure.index == command.request.index);
            FUZZ_CHECK(failure.trackId == command.request.trackId && failure.detail == command.request.detail);
            break;
        }
        case Command::Invalid: {
            FUZZ_CHECK(!command.error.isEmpty());
            // The failure event about a partly read request is still one line.
            const QByteArray written = failureEventLine(command.error, command);
            FUZZ_CHECK(written.endsWith('\n') && written.count('\n') == 1);
            FUZZ_CHECK(parseEvent(written).kind == Event::Failure);
            break;
        }
        }

        const Event event = parseEvent(line);
        if (event.kind == Event::Saved) {
            const Event again = parseEvent(savedEventLine(event.index, event.detail));
            FUZZ_CHECK(again.kind == Event::Saved && again.index == event.index && again.detail == event.detail);
        }
    } catch (...) {
        FUZZ_CHECK(!"an exception left the protocol reader");
    }
    return 0;
}
