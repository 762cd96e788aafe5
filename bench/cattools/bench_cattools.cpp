// Two yardsticks for the catalogue tools, on a generated tree of 50 000 files
// (5 000 MP3s with ID3v1 tags, some named .MP3, the rest other files) in 500
// nested folders:
// - the add-tracks wizard's scan, from "Begin Scan" to its end, with the
//   wizard's own finder, tag reading, catalogue look-up, found list and event-loop
//   yields, against `find DIR -iname '*.mp3'` listing the same files;
// - the catalogue check's walk, from the timer's tick to its summary (catalogue
//   read, field split, file look-ups, yields), over a 100 000-line catalogue
//   whose files all exist, against a plain stat() loop over the same paths.
// - the add-tracks wizard's add run, from "Add Tracks" to its end (tag or own
//   values, appends under the catalogue lock, marks, progress line, yields): 1 000
//   new tracks onto that 100 000-line catalogue, against writing the same 1 000
//   lines with a plain append loop (open, write, close per line).
// Medians of repeated rounds after a warm-up round, so both sides read a warm
// cache; each round runs both sides, one after the other.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/common/BenchCatalogue.h"
#include "catalogue/mp3files/Id3v1.h"
#include "catalogue/wizard/AddTracksWizard.h"
#include "catalogue/wizard/CatalogueCheckWindow.h"
#include "controls/LabelButton.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"

using namespace velmora;
using velmora::bench::median;

namespace {

constexpr int kTopFolders = 50, kSubFolders = 10, kFilesPerFolder = 100, kMp3Every = 10;
constexpr int kFiles = kTopFolders * kSubFolders * kFilesPerFolder;
constexpr int kMp3s = kFiles / kMp3Every;
constexpr int kCatalogueLines = 100000;
constexpr int kRuns = 9;

QByteArray tagRecord(int n) {
    QByteArray r("TAG");
    auto field = [&r](const QByteArray& v, int width) { r += v.left(width) + QByteArray(width - qMin(width, int(v.size())), '\0'); };
    field("Title " + QByteArray::number(n), 30);
    field("Artist " + QByteArray::number(n % 97), 30);
    field("Album", 30);
    field("2024", 4);
    field("", 30);
    r += char(n % 80);
    return r;
}

// Writes the tree; returns every file's path.
std::vector<std::string> makeTree(const QString& root) {
    std::vector<std::string> paths;
    paths.reserve(kFiles);
    int n = 0;
    const QByteArray body(600, '\x55');
    for (int t = 0; t < kTopFolders; ++t) {
        for (int s = 0; s < kSubFolders; ++s) {
            const QString folder = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(t).arg(s);
            QDir().mkpath(folder);
            for (int f = 0; f < kFilesPerFolder; ++f, ++n) {
                const bool mp3 = n % kMp3Every == 0;
                const QString name = mp3 ? QStringLiteral("%1 track.%2").arg(f).arg(n % 20 == 0 ? "MP3" : "mp3")
                                         : QStringLiteral("%1 cover.%2").arg(f).arg(f % 2 ? "jpg" : "txt");
                const QString path = folder + QLatin1Char('/') + name;
                QFile out(path);
                if (!out.open(QIODevice::WriteOnly)) return {};
                out.write(mp3 ? body + tagRecord(n) : QByteArray("not music\n"));
                paths.push_back(QFile::encodeName(path).toStdString());
            }
        }
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    const QString tree = work.path() + QStringLiteral("/drive");
    const std::vector<std::string> files = makeTree(tree);
    if (files.size() != size_t(kFiles)) {
        std::printf("could not write the tree under %s\n", qPrintable(tree));
        return 1;
    }
    QTemporaryDir home;
    // The catalogue: every file of the tree named twice, so every line's file exists.
    QByteArray catalogue;
    catalogue.reserve(qsizetype(kCatalogueLines) * 200);
    for (int i = 0; i < kCatalogueLines; ++i)
        catalogue += makeNewTrackLine(i + 1, QStringLiteral("Song %1").arg(i), QStringLiteral("Artist"),
                                      QStringLiteral("Pop"), QString(), QStringLiteral("01/02/2024 10:11:12"),
                                      QFile::decodeName(QByteArray::fromStdString(files[size_t(i) % files.size()])))
                         .toUtf8() +
                     "\r\n";
    if (!bench::prepareDataFolder(home, QByteArray())) return 1;
    QFile table(work.path() + QStringLiteral("/mounts"));
    if (!table.open(QIODevice::WriteOnly)) return 1;
    table.write("/dev/bench " + QFile::encodeName(tree) + " ext4 rw 0 0\n");
    table.close();
    qputenv("VELMORA_MOUNT_TABLE", QFile::encodeName(table.fileName()));
    ResetModuleState();
    gGlobalColors.MenuForeCol = 0xFFFFFF;

    // find(1) on the tree and the wizard's scan, from its "Begin Scan" to its end,
    // one after the other in each round, so that both meet the same machine load.
    std::vector<double> findTimes, scanTimes;
    for (int run = 0; run <= kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        QProcess find;
        find.start(QStringLiteral("find"), {tree, QStringLiteral("-iname"), QStringLiteral("*.mp3")});
        find.waitForFinished(-1);
        const QByteArray out = find.readAllStandardOutput();
        const double findMs = timer.nsecsElapsed() / 1e6;
        if (out.count('\n') != kMp3s) {
            std::printf("find listed %lld files; expected %d\n", static_cast<long long>(out.count('\n')), kMp3s);
            return 1;
        }

        AddTracksWizard wizard;
        wizard.show();
        QApplication::processEvents();
        wizard.lblAddBy_Click(0);
        timer.restart();
        wizard.lblScan_Click(0);
        const double scanMs = timer.nsecsElapsed() / 1e6;
        if (wizard.foundTracks().size() != size_t(kMp3s) || wizard.foundTracks().back().TagMarker != "TAG") {
            std::printf("the wizard found %zu files; expected %d, tagged\n", wizard.foundTracks().size(), kMp3s);
            return 1;
        }
        if (run > 0) {
            findTimes.push_back(findMs);
            scanTimes.push_back(scanMs);
        }
    }

    // The check's walk against a stat() loop over the same paths.
    QFile out(catalogueFile());
    if (!out.open(QIODevice::WriteOnly) || out.write(catalogue) != catalogue.size()) return 1;
    out.close();
    std::vector<std::string> paths;
    paths.reserve(kCatalogueLines);
    for (int i = 0; i < kCatalogueLines; ++i) paths.push_back(files[size_t(i) % files.size()]);
    std::vector<double> walkTimes, statTimes;
    for (int run = 0; run <= kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        int present = 0;
        for (const std::string& p : paths) {
            struct stat st {};
            if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++present;
        }
        const double statMs = timer.nsecsElapsed() / 1e6;
        if (present != kCatalogueLines) return 1;

        CatalogueCheckWindow check;
        check.show();
        QApplication::processEvents();
        check.tmrStart().stop();
        timer.restart();
        check.CheckMP3FileExistense();
        const double walkMs = timer.nsecsElapsed() / 1e6;
        if (!check.missingTracks().isEmpty() ||
            !check.lblProgress(1)->text().endsWith(QStringLiteral("Done, there are no missing MP3 files."))) {
            std::printf("the check said \"%s\"\n", qPrintable(check.lblProgress(1)->text()));
            return 1;
        }
        if (run > 0) {
            statTimes.push_back(statMs);
            walkTimes.push_back(walkMs);
        }
    }

    // The wizard's add run against a plain append loop, each round on a fresh
    // copy of the 100 000-line catalogue: 1 000 new tagged MP3s on a drive of
    // their own, scanned and taken to the selection page before the clock starts.
    constexpr int kAdded = 1000;
    const QString newTree = work.path() + QStringLiteral("/new");
    QDir().mkpath(newTree);
    for (int i = 0; i < kAdded; ++i) {
        QFile mp3(newTree + QStringLiteral("/new %1.mp3").arg(i));
        if (!mp3.open(QIODevice::WriteOnly)) return 1;
        mp3.write(QByteArray(600, '\x55') + tagRecord(i));
    }
    QFile newTable(work.path() + QStringLiteral("/new-mounts"));
    if (!newTable.open(QIODevice::WriteOnly)) return 1;
    newTable.write("/dev/bench2 " + QFile::encodeName(newTree) + " ext4 rw 0 0\n");
    newTable.close();
    qputenv("VELMORA_MOUNT_TABLE", QFile::encodeName(newTable.fileName()));
    std::vector<double> addTimes, appendTimes;
    for (int run = 0; run <= kRuns; ++run) {
        QFile reset(catalogueFile());
        if (!reset.open(QIODevice::WriteOnly) || reset.write(catalogue) != catalogue.size()) return 1;
        reset.close();
        AddTracksWizard wizard;
        wizard.setQuestion([](const QString&, const QString&) { return true; });
        wizard.show();
        QApplication::processEvents();
        wizard.lblAddBy_Click(0);
        wizard.lblScan_Click(0);
        wizard.lblScan_Click(0);  // "Next >>"
        if (wizard.foundTracks().size() != size_t(kAdded)) return 1;
        QElapsedTimer timer;
        timer.start();
        wizard.lblSelectionSum_Click(0);
        const double addMs = timer.nsecsElapsed() / 1e6;
        QFile check(catalogueFile());
        if (!check.open(QIODevice::ReadOnly)) return 1;
        const QByteArray added = check.readAll();
        check.close();
        if (added.count('\n') != kCatalogueLines + kAdded ||
            !added.contains("TRKID" + QByteArray::number(kCatalogueLines + kAdded))) {
            std::printf("the add run left %lld lines (%s)\n", static_cast<long long>(added.count('\n')),
                        qPrintable(wizard.lblRunSummary()->text()));
            return 1;
        }
        // The same lines, written by a plain append loop onto a fresh copy.
        const QList<QByteArray> newLines = added.mid(catalogue.size()).split('\n');
        if (!reset.open(QIODevice::WriteOnly) || reset.write(catalogue) != catalogue.size()) return 1;
        reset.close();
        timer.restart();
        for (int i = 0; i < kAdded; ++i) {
            QFile out(catalogueFile());
            if (!out.open(QIODevice::Append)) return 1;
            out.write(newLines[i] + '\n');
            out.close();
        }
        const double appendMs = timer.nsecsElapsed() / 1e6;
        if (run > 0) {
            addTimes.push_back(addMs);
            appendTimes.push_back(appendMs);
        }
    }

    const double find = median(findTimes), scan = median(scanTimes);
    const double stat = median(statTimes), walk = median(walkTimes);
    std::printf("tree: %d files in %d folders, %d MP3s with ID3v1 tags; %d runs each after a warm-up, medians\n",
                kFiles, kTopFolders * (kSubFolders + 1) + 1, kMp3s, kRuns);
    std::printf("find_iname_ms: %.2f\n", find);
    std::printf("wizard_scan_ms: %.2f (tag reading, catalogue look-up and found list included)\n", scan);
    std::printf("wizard_scan_vs_find_ratio: %.2f (target at most 2)\n", find > 0 ? scan / find : 0.0);
    std::printf("catalogue: %d lines, every file present\n", kCatalogueLines);
    std::printf("stat_loop_ms: %.2f\n", stat);
    std::printf("check_walk_ms: %.2f (catalogue read, field split, look-ups and window updates included)\n", walk);
    std::printf("check_walk_vs_stat_ratio: %.2f (target under 3)\n", stat > 0 ? walk / stat : 0.0);
    const double add = median(addTimes), append = median(appendTimes);
    std::printf("plain_append_loop_ms: %.2f (%d lines onto %d)\n", append, kAdded, kCatalogueLines);
    std::printf("add_run_ms: %.2f (%d tracks through the wizard)\n", add, kAdded);
    std::printf("add_run_vs_plain_append_ratio: %.2f (target at most 3)\n", append > 0 ? add / append : 0.0);
    return 0;
}
