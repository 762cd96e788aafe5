#pragma once
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

#include "catalogue/GenreTable.h"
#include "catalogue/mp3files/AddTracksModel.h"
#include "controls/WindowDrag.h"

class QComboBox;
class QLineEdit;
class QScrollBar;

namespace velmora {

class CheckLabel;
class FindFiles;
class ImageButton;
class LabelButton;
class PaintedPanel;

// A Yes/No question: true for Yes. The console asks with a message box; tests
// answer for the user.
using CatalogueQuestion = std::function<bool(const QString& text, const QString& title)>;
bool askWithMessageBox(QWidget* owner, const QString& text, const QString& title);

// frmAddNewTracks: the add-tracks wizard. Three pages: the start page, the scan
// page (which drives to scan, the scan with its found list) and the selection
// page (per file: include or not, tag values or own values) whose "Add Tracks"
// appends the chosen files to the catalogue. A borderless dialog with its own
// minimise and close buttons, moved by dragging its background. The scan and
// the add run yield to the event loop as they go; closing the window stops them
// first (they notice at their next step), and neither runs twice at once.
class AddTracksWizard : public QDialog {
    Q_OBJECT
public:
    // `genres` names the genre of a track from its tag.
    explicit AddTracksWizard(const GenreNames& genres = {}, QWidget* owner = nullptr);
    ~AddTracksWizard() override;

    void setQuestion(CatalogueQuestion ask) { m_ask = std::move(ask); }
    // How long the add run works between two yields to the event loop (0: after
    // every record).
    void setAddYieldIntervalMs(int ms) { m_addYieldIntervalMs = ms; }

    enum Page { StartPage, ScanPage, SelectionPage };
    Page page() const { return m_page; }

    // The controls, by their names in the window.
    LabelButton* lblAddBy(int index) const { return index == 0 ? m_addBy[0] : m_addBy[1]; }
    CheckLabel* chlHDisks() const { return m_driveBoxes[0]; }
    CheckLabel* chlCDROM() const { return m_driveBoxes[1]; }
    CheckLabel* chlLAN() const { return m_driveBoxes[2]; }
    LabelButton* lblScan(int index) const { return m_scan[index]; }
    LabelButton* lblCurrScan() const { return m_currScan; }
    LabelButton* lblMP3Found(int row) const { return m_foundRows[row]; }
    QScrollBar* scrFound() const { return m_scrFound; }
    CheckLabel* chlInclude(int k) const { return m_rows[k - 1].include; }
    CheckLabel* chlUseTag(int k) const { return m_rows[k - 1].useTag; }
    QLineEdit* txtSongName(int k) const { return m_rows[k - 1].song; }
    QLineEdit* txtArtistName(int k) const { return m_rows[k - 1].artist; }
    QScrollBar* scrSelected() const { return m_scrSelected; }
    LabelButton* lblProcessing() const { return m_processing; }
    LabelButton* lblRunSummary() const { return m_runSummary; }  // "Added n MP3s" after a run
    LabelButton* lblSelectionSum(int index) const { return m_selectionSum[index]; }
    ImageButton* imgCloseForm() const { return m_close; }
    ImageButton* imgMinimize() const { return m_minimize; }
    PaintedPanel* pagePanel(Page p) const { return m_pages[p]; }

    const std::vector<FoundTrack>& foundTracks() const { return m_found.tracks(); }
    FindFiles& finder() const { return *m_finder; }
    bool scanning() const { return m_scanning; }
    bool adding() const { return m_adding; }

    // The handlers, as the controls call them.
    void lblAddBy_Click(int index);
    void lblScan_Click(int index);
    void lblSelectionSum_Click(int index);
    // The hovered label (null for none) in the highlight colour, every other in the menu colour.
    void HighlightLabel(const LabelButton* hovered);
    void ResetHighlights();

public slots:
    void reject() override;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct SelectionRow {
        CheckLabel* include = nullptr;
        CheckLabel* useTag = nullptr;
        QLineEdit* song = nullptr;
        QLineEdit* artist = nullptr;
        QComboBox* category = nullptr;
    };

    void buildChrome();
    void buildStartPage();
    void buildScanPage();
    void buildSelectionPage();
    LabelButton* addLabel(QWidget* parent, const QString& array, int index, const QString& caption,
                          const QRect& twips, const QFont& font, bool button);
    void showPage(Page p);

    bool ScanDrives();  // false when the scan failed (and was logged)
    void FindTrks_ChangeFolder(const QString& folder);
    void FindTrks_FileFound(const QString& path, const QString& size, const QString& created,
                            const QString& modified, const FoundFile& file);
    void PopulateFoundList();
    void PopulateCats();
    void PopulateSelectedTracks();
    void runAdd();
    FoundTrack* recordOfRow(int k, const QString& proc);
    void chlInclude_SelectChange(int k, bool selected);
    void chlUseTag_SelectChange(int k, bool selected);
    void finishRun();

    CatalogueQuestion m_ask;
    Page m_page = StartPage;
    std::array<PaintedPanel*, 3> m_pages{};
    ImageButton* m_close = nullptr;
    ImageButton* m_minimize = nullptr;
    std::array<LabelButton*, 2> m_addBy{};
    std::array<CheckLabel*, 3> m_driveBoxes{};
    std::array<LabelButton*, 2> m_scan{};
    PaintedPanel* m_foundGroup = nullptr;
    LabelButton* m_currScan = nullptr;
    std::array<LabelButton*, kFoundRows> m_foundRows{};
    QScrollBar* m_scrFound = nullptr;
    std::array<SelectionRow, kSelectionRows> m_rows{};
    QScrollBar* m_scrSelected = nullptr;
    LabelButton* m_processing = nullptr;
    LabelButton* m_runSummary = nullptr;
    std::array<LabelButton*, 2> m_selectionSum{};
    QList<const QWidget*> m_plainLabels;  // captions and the picture: they keep the default pointer

    FindFiles* m_finder = nullptr;
    FoundTrackList m_found;
    GenreNames m_genres;
    bool m_cancelScan = false;
    bool m_scanning = false;
    bool m_adding = false;
    bool m_closing = false;  // the window is going: a running scan or run stops at its next step
    int m_addYieldIntervalMs = 40;  // the page repaints 25 times a second during a run
    WindowDrag m_drag;
};

}  // namespace velmora
