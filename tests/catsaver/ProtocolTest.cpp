// Pellwick's events as the console reads them: each line of the conversation,
// the lines the two programs write, and what is not such a line.
#include <gtest/gtest.h>

#include "catsaver/Protocol.h"

using namespace velmora::pellwick;

namespace {

// Expected reading of one line; the defaults (no index, zero wait, empty reason) let a short case
// such as {line, Event::Ready} require all of them.
struct EventCase {
    const char* line;
    Event::Kind kind;
    qint32 index = 0;
    bool hasIndex = false;
    qint32 waitMs = 0;
    const char* reason = "";
};

TEST(PellwickProtocol, EventLinesReadAsTheirKindAndFields) {
    // A failure may omit its index, and then hasIndex is false and index stays 0. A waiting event
    // needs ms as a non-negative whole number, so a missing ms, -1, 1.5 or the string "10000" each
    // read as Invalid.
    const EventCase cases[] = {
        {R"({"ev":"ready"})", Event::Ready},
        {R"({"ev":"saved","index":3,"detail":"x"})", Event::Saved, 3, true},
        {R"({"ev":"saved","detail":"x"})", Event::Invalid},  // a confirmation names its entry
        {R"({"ev":"failure","index":2,"trackId":"TRKID2","reason":"Entry Not Found"})", Event::Failure, 2, true, 0,
         "Entry Not Found"},
        {R"({"ev":"failure","reason":"Malformed message: no op"})", Event::Failure, 0, false, 0,
         "Malformed message: no op"},
        // Pellwick waits for the catalogue lock and says for how long.
        {R"({"ev":"waiting","ms":10000,"reason":"locked"})", Event::Waiting, 0, false, 10000, "locked"},
        {R"({"ev":"waiting","ms":0})", Event::Waiting},
        {R"({"ev":"waiting"})", Event::Invalid},
        {R"({"ev":"waiting","ms":-1})", Event::Invalid},
        {R"({"ev":"waiting","ms":1.5})", Event::Invalid},
        {R"({"ev":"waiting","ms":"10000"})", Event::Invalid},
        {R"({"ev":"sleeping","ms":10})", Event::Invalid},
        {"not json", Event::Invalid},
        {"[1,2]", Event::Invalid},
    };
    // SCOPED_TRACE attaches the input line to any failure, so a mismatch names the case it came
    // from.
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.line);
        const Event e = parseEvent(QByteArrayView(c.line));
        EXPECT_EQ(e.kind, c.kind);
        // Only the kind is compared for an Invalid line; its other fields are left unchecked.
        if (c.kind == Event::Invalid) continue;
        EXPECT_EQ(e.index, c.index);
        EXPECT_EQ(e.hasIndex, c.hasIndex);
        EXPECT_EQ(e.waitMs, c.waitMs);
        EXPECT_EQ(e.reason, QString::fromUtf8(c.reason));
    }
}

// What Pellwick writes reads back as what it meant, the older lines unchanged.
TEST(PellwickProtocol, WrittenLinesReadBack) {
    // Each written event is one JSON object followed by a newline, the line framing the reader
    // expects.
    EXPECT_EQ(readyEventLine(), QByteArray(R"({"ev":"ready"})" "\n"));
    EXPECT_EQ(waitingEventLine(10000, QStringLiteral("locked")),
              QByteArray(R"({"ev":"waiting","ms":10000,"reason":"locked"})" "\n"));
    // Writing and then parsing must keep ms and the free-text reason unchanged.
    const Event waiting = parseEvent(waitingEventLine(2500, QStringLiteral("the catalogue is locked")));
    EXPECT_EQ(waiting.kind, Event::Waiting);
    EXPECT_EQ(waiting.waitMs, 2500);
    EXPECT_EQ(waiting.reason, QStringLiteral("the catalogue is locked"));
    // The detail holds non-ASCII characters, so this checks they survive the UTF-8 round trip
    // intact.
    const Event saved = parseEvent(savedEventLine(7, QStringLiteral("¦²¦TRKID7¦²¦Ä")));
    EXPECT_EQ(saved.kind, Event::Saved);
    EXPECT_EQ(saved.index, 7);
    EXPECT_EQ(saved.detail, QStringLiteral("¦²¦TRKID7¦²¦Ä"));
    // A failure built from a SaveRequest carries that request's track id and reports that it has a
    // detail.
    const Event failure = parseEvent(failureEventLine(QStringLiteral("Disk full"), SaveRequest{4, "TRKID4", "d"}));
    EXPECT_EQ(failure.kind, Event::Failure);
    EXPECT_EQ(failure.trackId, QStringLiteral("TRKID4"));
    EXPECT_TRUE(failure.hasDetail);
    EXPECT_EQ(failure.reason, QStringLiteral("Disk full"));
}

}  // namespace
