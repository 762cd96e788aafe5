#pragma once
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "catalogue/wizard/AddTracksWizard.h"

class QLabel;
class QMessageBox;
class QScrollBar;

namespace velmora {

class ResultGrid;

// frmTestMP3: the catalogue check. 250 ms after it opens it walks the catalogue
// and lists the lines whose MP3 file has gone (eight rows, scrolled by the bar
// beside them); when any are missing it offers "Delete from Catalog", which
// removes exactly those lines under the catalogue lock (a refusal is told in a
// box, and the list stays for another try). "Cancel" during the walk
// asks first; on Yes the walk stops, and then the window closes.
class CatalogueCheckWindow : public QDialog {
    Q_OBJECT
public:
    explicit CatalogueCheckWindow(QWidget* owner = nullptr);
    ~CatalogueCheckWindow() override;

    void setQuestion(CatalogueQuestion ask) { m_ask = std::move(ask); }
    // How long the walk works before the window gets a turn (tests use 0).
    void setYieldEveryMs(int ms) { m_yieldEveryMs = ms; }

    QTimer& tmrStart() { return m_tmrStart; }
    QLabel* lblProgress(int index) const { return m_progress[index]; }
    QLabel* lblButton(int index) const { return m_buttons[index]; }
    QScrollBar* scrResIndex() const { return m_scroll; }
    ResultGrid& grid() const { return *m_grid; }
    const QList<QByteArray>& missingTracks() const { return m_missing; }
    bool checkRunning() const { return m_checkRunning; }

    // The walk (the timer's first tick runs it).
    void CheckMP3FileExistense();
    // "Delete from Catalog" (0) and "Cancel" (1), as the buttons call them.
    void lblButton_Click(int index);

    // Escape, or Cancel after the walk: during the walk it asks the walk to stop
    // (without the Cancel question), and the window goes once it has.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PopulateList();
    void hover(int button);  // -1: the background
    void tellDeleteFailure(const QString& reason);

    CatalogueQuestion m_ask;
    QTimer m_tmrStart;
    QLabel* m_progress[2] = {nullptr, nullptr};
    QLabel* m_buttons[2] = {nullptr, nullptr};
    QWidget* m_resultBox = nullptr;
    QScrollBar* m_scroll = nullptr;
    std::unique_ptr<ResultGrid> m_grid;
    QWidget* m_backgroundPanel = nullptr;
    QList<QByteArray> m_missing;
    QPointer<QMessageBox> m_deleteNotice;
    bool m_cancelRequested = false;
    bool m_checkRunning = false;
    int m_yieldEveryMs = 15;
};

}  // namespace velmora
