// The real pellwick program fed damaged input: bytes that are no JSON, invalid
// UTF-8, an endless line, and catalogues whose lines are not what they seem. It
// answers every bad line with a failure, keeps running, and never writes more
// than the one line a request names.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/PellwickHarness.h"
#include "common/TestEnv.h"

using namespace velmora;
using namespace velmora::test;
using velmora::pellwick::Event;

namespace {

const QByteArray kSep("\xC2\xA6\xC2\xB2\xC2\xA6");

class PellwickHostile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString catalogue() const { return dir.path() + QStringLiteral("/MP3Tracks.clg"); }
};

TEST_F(PellwickHostile, GarbledLinesAreRefusedOneByOneAndTheServerGoesOn) {
    const QByteArray original = utf8Lines({catalogueLine("TRKID1", {"One"}), catalogueLine("TRKID2", {"Two"})});
    writeBytes(catalogue(), original);
    const QByteArray refused[] = {
        "{\"op\":\"save\",\"index\":1,\"trackId\":\"TRKID1\",\"detail\":\"\xC2\xA6\xC2\xB2\xC2\xA6TRKID1\xFF\xFE\"}\n",
        QByteArray("{\"op\":\"save\",") + '\0' + "\"index\":1}\n",
        "\xEF\xBB\xBF\xFF\xFF\xFF\n",
        QByteArray(20000, '[') + "\n",
        "{\"op\":\"save\",\"index\":1e400,\"trackId\":\"TRKID1\",\"detail\":\"x\"}\n",
        "{\"op\":\"save\",\"index\":-2147483649,\"trackId\":\"TRKID1\",\"detail\":\"x\"}\n",
        "{\"op\":\"save\",\"index\":1,\"trackId\":[\"TRKID1\"],\"detail\":\"x\"}\n",
        "{\"op\":\"init\",\"catalogFile\":7}\n",
        "\n",
        "{}\n",
        "{\"op\":\"save\"\n",
    };
    PellwickHarness p;
    ASSERT_TRUE(p.start());
    p.init(catalogue());
    for (const QByteArray& line : refused) p.send(line);
    // A line past the limit, sent in pieces, is one failure and is skipped whole,
    // even where a piece of it looks like a request.
    const QByteArray good = pellwick::saveCommandLine({1, "TRKID1", catalogueLine("TRKID1", {"hidden in a long line"})});
    p.send(QByteArray(3 * 1024 * 1024, ' '));
    p.send(good.chopped(1));
    p.send(QByteArray(3 * 1024 * 1024, ' ') + "\n");
    ASSERT_TRUE(p.waitForEvents(std::size(refused) + 2, 20000)) << p.answers().size();
    const auto answers = p.answers();
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i].kind, Event::Failure);
        EXPECT_TRUE(answers[i].reason.startsWith(QStringLiteral("Malformed message"))) << answers[i].reason.toStdString();
    }
    EXPECT_EQ(readBytes(catalogue()), original);

    // Still serving: the next request is written.
    const QString fixed = catalogueLine("TRKID2", {"Two, fixed"});
    p.save(5, "TRKID2", fixed);
    ASSERT_TRUE(p.waitForEvents(std::size(refused) + 3));
    EXPECT_EQ(p.answers().back().kind, Event::Saved);
    EXPECT_EQ(readBytes(catalogue()), utf8Lines({catalogueLine("TRKID1", {"One"}), fixed}));
    EXPECT_TRUE(p.closeAndWait());
    EXPECT_EQ(p.process().exitCode(), 0);
}

// Lines that old Mac editors end with a bare CR look like one long line; a save
// of the first track must not replace the whole file with its one new line.
TEST_F(PellwickHostile, ALineHoldingBareCarriageReturnsIsNeverReplacedWhole) {
    const QByteArray crOnly = kSep + "TRKID1" + kSep + "One\r" + kSep + "TRKID2" + kSep + "Two\r" + kSep + "TRKID3" +
                              kSep + "Three\r";
    const QByteArray nulInside = utf8Lines({catalogueLine("TRKID4", {"Four"})}) + kSep + "TRKID5" + kSep +
                                 QByteArray("Fi\0ve\r\n", 7) + kSep + "TRKID6" + kSep + "Six\r\n";
    struct Case {
        QByteArray bytes;
        QString trackId;
        bool saved;
    };
    const Case cases[] = {{crOnly, "TRKID1", false}, {crOnly, "TRKID2", false}, {nulInside, "TRKID6", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackId.toStdString());
        writeBytes(catalogue(), c.bytes);
        PellwickHarness p;
        ASSERT_TRUE(p.start());
        p.init(catalogue());
        const QString detail = catalogueLine(c.trackId, {"New"});
        p.save(1, c.trackId, detail);
        ASSERT_TRUE(p.waitForEvents(2));
        const QByteArray after = readBytes(catalogue());
        if (c.saved) {
            EXPECT_EQ(p.answers()[0].kind, Event::Saved);
            EXPECT_EQ(after, QByteArray(c.bytes).replace(kSep + "TRKID6" + kSep + "Six", detail.toUtf8()));
        } else {
            EXPECT_EQ(p.answers()[0].kind, Event::Failure) << "the line cannot be told apart from its neighbours";
            EXPECT_EQ(after, c.bytes) << "every track is kept";
        }
        EXPECT_TRUE(p.closeAndWait());
    }
}

// A catalogue of UTF-8 lines with a Windows-1252 line and lines that read in
// neither encoding (bytes of no text, a UTF-8 line with a stray byte): the
// rewrite converts the Windows-1252 line alone (whole, the file's UTF-8
// separators would break) and keeps the unreadable lines byte for byte.
TEST_F(PellwickHostile, MixedEncodingCatalogueKeepsUnreadableLinesAndConvertsTheRest) {
    const QByteArray garbage = test::unreadableLine();
    const QByteArray stray = catalogueLine("TRKID4", {"Four"}).toUtf8() + "\xff";
    const QByteArray head = utf8Lines({catalogueLine("TRKID1", {"Caf\u00E9"})}) + garbage + "\r\n";
    writeBytes(catalogue(), head + utf8Lines({catalogueLine("TRKID2", {"Two"})}) +
                                "\xA6\xB2\xA6TRKID3\xA6\xB2\xA6Na\xEFve\r\n" + stray + "\r\n");
    PellwickHarness p;
    ASSERT_TRUE(p.start());
    p.init(catalogue());
    const QString fixed = catalogueLine("TRKID2", {"Two, fixed"});
    p.save(1, "TRKID2", fixed);
    ASSERT_TRUE(p.waitForEvents(2));
    EXPECT_EQ(p.answers()[0].kind, Event::Saved) << p.answers()[0].reason.toStdString();
    EXPECT_EQ(readBytes(catalogue()), head + utf8Lines({fixed, catalogueLine("TRKID3", {"Na\u00EFve"})}) + stray + "\r\n");
    EXPECT_TRUE(p.closeAndWait());
}

}  // namespace
