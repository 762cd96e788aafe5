#pragma once
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <ostream>

#include "catalogue/ui/InstallSearchArea.h"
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
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l) *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}
QT_END_NAMESPACE

namespace velmora::test {

// One fixture track: the fields the search and the sort look at.
struct Track {
    int id;
    QString song;
    QString artist = QStringLiteral("Artist");
    QString category = QStringLiteral("House");
    QString rating = QStringLiteral("5");
    QString bpm = QStringLiteral("120");
};

inline QString trackLine(const Track& t) {
    return TrackRecord().id(trackId(t.id)).song(t.song).artist(t.artist).category(t.category).rating(t.rating)
        .dateAdded(QStringLiteral("1/2/2024 10:11:12")).filePath(QStringLiteral("/music/%1.mp3").arg(t.id)).bpm(t.bpm)
        .line();
}

inline void writeCatalogue(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + "\r\n";
    writeBytes(catalogueFile(), bytes);
}

inline QStringList writeTracks(const QList<Track>& tracks) {
    QStringList lines;
    for (const Track& t : tracks) lines << trackLine(t);
    writeCatalogue(lines);
    return lines;
}

// A console with the search area in it, rows made and modes listed, as after start-up.
struct ConsoleWithSearch {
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
        for (int r = 1; r <= ResultGrid::kRows; ++r) out << songCaption(r);
        return out;
    }
    QStringList resultSongs() {
        QStringList out;
        for (qsizetype i = 1; i < area->searchResults().size(); ++i) out << splitRecord(area->searchResults()[i]).value(FieldSongName);
        return out;
    }
};

}  // namespace velmora::test
