// The jingle-set file: a set reads, or raises the documented Failure; a set
// read writes back to a file that reads as the same ten slots.
#include "FuzzCheck.h"
#include "core/Trap.h"
#include "jingles/JingleSetFile.h"

using namespace velmora;

namespace {
// Slots count as equal when path, start, stop and volume all match.
bool sameSlot(const JingleSlot& a, const JingleSlot& b) {
    return a.Path == b.Path && a.Start == b.Start && a.Stop == b.Stop && a.Vol == b.Vol;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input bytes are decoded as UTF-8 before parsing.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    JingleSetReading reading;
    try {
        reading = parseJingleSet(text);
    } catch (const Failure& failure) {
        FUZZ_CHECK(!failure.description().isEmpty());
        return 0;
    } catch (...) {
        // Negating a string literal is always false, so any other exception aborts with this
        // message.
        FUZZ_CHECK(!"the jingle-set reader threw something other than a Failure");
    }
    // Every slot read must keep these ranges: volume at most 100, start not negative, and stop
    // either 0 or not before start.
    for (const JingleSlot& slot : reading.table) {
        FUZZ_CHECK(slot.Vol <= 100);
        FUZZ_CHECK(slot.Start >= 0);
        FUZZ_CHECK(slot.Stop == 0 || slot.Stop >= slot.Start);
    }
    const QString written = formatJingleSet(reading.table);
    // The writer ends each of the kJingleSlotCount slots with CR LF.
    FUZZ_CHECK(written.count(QStringLiteral("\r\n")) == kJingleSlotCount);
    JingleSetReading again;
    try {
        again = parseJingleSet(written);
    } catch (...) {
        FUZZ_CHECK(!"a written jingle set did not read back");
    }
    for (int i = 0; i < kJingleSlotCount; ++i) FUZZ_CHECK(sameSlot(reading.table[i], again.table[i]));
    // A set the writer produced must read back with no corrections, so the writer emits only
    // values the reader takes unchanged.
    FUZZ_CHECK(again.corrections.isEmpty());
    return 0;
}
