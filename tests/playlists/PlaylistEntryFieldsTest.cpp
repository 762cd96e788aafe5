// One field of a track line set as the decks' detail edits set it on the deck's
// line and its playlist entry: numbers in the C locale, the line kept whole.
#include <gtest/gtest.h>

#include <QLocale>

#include "common/CatalogueLine.h"
#include "core/Clock.h"
#include "core/Trap.h"
#include "core/files/LineFormat.h"
#include "playlists/PlaylistModel.h"

using namespace velmora;

TEST(RecordField, ReplacesOneFieldAndKeepsTheLineWhole) {
    const QString line = test::catalogueLine("TRKID1", {"Title", "Artist"});
    setRegionalLocaleForTesting(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        TrackField field;
        QVariant value;
        QString expected;
        bool sanitized;
    };
    const Case cases[] = {
        {FieldSongName, QStringLiteral("New Title"), test::catalogueLine("TRKID1", {"New Title", "Artist"}), false},
        {FieldSongName, 128.5, test::catalogueLine("TRKID1", {"128.5", "Artist"}), false},
        {FieldSongName, 0.25f, test::catalogueLine("TRKID1", {"0.25", "Artist"}), false},
        // CR, LF and the separator's first character would split or shift the line.
        {FieldArtistName, QStringLiteral("A\r\nB\u00A6\u00B2\u00A6C"), test::catalogueLine("TRKID1", {"Title", "A  B \u00B2 C"}), true},
    };
    for (const Case& c : cases) {
        bool sanitized = !c.sanitized;
        EXPECT_EQ(SetRecordField(line, c.field, c.value, &sanitized), c.expected);
        EXPECT_EQ(sanitized, c.sanitized);
    }
    setRegionalLocaleForTesting(QLocale::c());

    // A field the line does not have, and an empty line, which has none.
    for (const auto& [record, field] : {std::pair{line, 4}, std::pair{line, -1}, std::pair{QString(), 0}}) {
        bool raised = false;
        try {
            SetRecordField(record, TrackField(field), 5);
        } catch (const Failure&) {
            raised = true;
        }
        EXPECT_TRUE(raised) << field;
    }
}
