#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class PaintedPanel;

// The program's version as the About box shows it: "Version 1.2.2", each part a
// plain decimal, from the version the build gives the program.
QString versionText();

// The system-information programs "System Info" looks for on the PATH, first found first.
const QStringList& systemInfoPrograms();
inline const QString kSysInfoUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// Starts the first system-information program found on the PATH, directly (no
// shell, no arguments). With none found, or when it cannot be started, `notice`
// gets the unavailability message (by default a message box with an OK button).
// Returns the path started, or an empty text.
QString StartSysInfo(const std::function<void(const QString&)>& notice = {});

// "Help": opens the data folder's Help/default.htm with the desktop's handler
// for it. A missing page or a desktop with no handler shows nothing; the attempt
// is logged. Returns true when the page was handed to a handler.
bool OpenHelpPage();

// frmAbout: the program's title, version and licence notice, with "OK" and
// "System Info...". Shown application-modal; it deletes itself when closed.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* owner = nullptr);
    QLabel* versionLabel() const { return m_version; }
    QLabel* disclaimer() const { return m_disclaimer; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* sysInfoButton() const { return m_sysInfo; }
    // Where "System Info..." reports that no program could be started (a
    // message box unless set).
    void setNotice(std::function<void(const QString&)> notice) { m_notice = std::move(notice); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* m_version = nullptr;
    QLabel* m_disclaimer = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_sysInfo = nullptr;
    PaintedPanel* m_back = nullptr;
    std::function<void(const QString&)> m_notice;
};

}  // namespace velmora
