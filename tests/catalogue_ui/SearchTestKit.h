/*
 * Builds a console window with the search area installed, its result rows loaded and its modes
 * listed, as after start-up, so each test starts from a fresh module state. The playlist hook is
 * replaced so that added tracks land in `added` rather than anywhere else. The helpers drive a
 * search the way the mode list, criteria box and Search key would, and read back grid captions and
 * result song names.
 */
#pragma once
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <ostream>

#include "catalogue/ui/InstallSearchArea.h"
#include "common/CatalogueFixture.h"
#include "common/CatalogueLine.h"
#include "common/Mouse.h"
#include "common/ErrorLog.h"
#include "common/TestEnv.h"
#include "core/ModuleState.h"
#include "core/Units.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "shell/ConsoleWindow.h"

// Readable failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// These sit in Qt's namespace so googletest finds them by argument-dependent lookup even when Qt
// is built inside a namespace.
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l) *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}
QT_END_NAMESPACE

namespace velmora::test {

// A console with the search area in it, rows made and modes listed, as after start-up.
struct ConsoleWithSearch {
    // Declared first, so it is built before the console and destroyed after it.
    TempHome home;
    std::unique_ptr<ConsoleWindow> console = std::make_unique<ConsoleWindow>();
    SearchArea* area = nullptr;
    QStringList added;  // what reached the playlist's AddTrackToPlayList

    ConsoleWithSearch() {
        ResetModuleState();
        area = installSearchArea(*console);
        area->LoadResultLabels();
        area->PopulateSearchMethodCombo();
        area->hooks().addTrackToPlayList = [this](const QString& record) { added << record; };
    }
    ~ConsoleWithSearch() { ResetModuleState(); }

    void search(int modeItem, const QString& criteria) {
        area->searchModeList()->setCurrentIndex(modeItem);
        area->criteriaBox()->setText(criteria);
        area->cmdSearch_Click(0);
    }
    ResultCell* cell(int column, int row) { return area->grid().cell(column, row); }
    QString songCaption(int row) { return cell(ResultGrid::ColSong, row)->text(); }
    QStringList songCaptions() {
        QStringList out;
        // Row 0 is the header, so data rows run from 1 to kRows.
        for (int r = 1; r <= ResultGrid::kRows; ++r) out << songCaption(r);
        return out;
    }
    QStringList resultSongs() {
        QStringList out;
        // Starts at 1 because slot 0 of the results holds no hit: 12 hits give 13 entries.
        for (qsizetype i = 1; i < area->searchResults().size(); ++i) out << splitRecord(area->searchResults()[i]).value(FieldSongName);
        return out;
    }
};

}  // namespace velmora::test
