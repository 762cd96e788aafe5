#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace velmora {

// The start-up splash (frmSplash): borderless, centred, kept out of the taskbar,
// a 360 x 288 picture with the status label lblProc near its foot.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const QPixmap& picture = {});
    void setStatus(const QString& text);
    QString status() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_picture;
    QLabel* m_lblProc;
};

}  // namespace velmora
