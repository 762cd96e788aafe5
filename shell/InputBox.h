#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

#include "controls/PaintedPanel.h"
#include "skin/console/TwipCanvas.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace velmora {

// frmInputBox: the console's own modal prompt, a small borderless window that
// asks for one line of text (GetInput) or for a category (GetCategory) and
// waits for OK (button or Enter) or Cancel (button or Esc). Each prompt opens a
// fresh window, so it starts with its own entry field and no text left from an
// earlier prompt. Its background is the console's grey band gradient
// (ColorBackground), painted once when the window is made. Failures are logged
// under "frmInputBox".
class InputBox : public QDialog, public PaintedSurface {
    Q_OBJECT
public:
    enum Result : qint32 { Failed = 0, Ok = 1, Cancelled = 2 };

    // Asks for a line of text, `defaultText` shown and selected. Returns 1 with the
    // entered text, trimmed, in `inputVal`; 2 on Cancel, leaving `inputVal` as it was.
    static qint32 GetInput(QString& inputVal, const QString& caption, const QString& defaultText,
                           QWidget* owner = nullptr);
    // Asks for a category, offering `categories` (the catalogue's, as the caller
    // read them) and starting from `existingCat`. Returns 1 with the chosen or
    // typed text, trimmed, in `categoryRet`; 2 with `existingCat` in it on Cancel;
    // 0, leaving it as it was, when no list came (the catalogue could not be
    // read: the window is then not shown). An empty catalogue's list is one
    // empty item.
    static qint32 GetCategory(QString& categoryRet, const QString& existingCat, const QString& caption,
                              const QStringList& categories, QWidget* owner = nullptr);
    // GetInput over `owner`, as a console area's question hook asks it; once
    // the owner is gone the prompt opens on its own.
    static std::function<int(QString& inputVal, const QString& caption, const QString& defaultText)> inputHook(
        QWidget* owner);

    // The prompt now open, null when none.
    static InputBox* current();

    QLabel* captionLabel() const { return m_lblCaption; }
    QLineEdit* textEntry() const { return m_txtInput; }
    QComboBox* categoryEntry() const { return m_cboCats; }
    QLabel* button(int index) const { return index == 0 ? m_ok : m_cancel; }

    // OK (0) or Cancel (1), as a click on the button does.
    void lblButton_Click(int index);

    // The painted background the window shows.
    TwipCanvas& canvas() override;
    double widthTwips() const override;
    double heightTwips() const override;
    void canvasChanged() override { update(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit InputBox(QWidget* owner);
    void runModal();
    // Enter and Esc released anywhere in the window; true when the key was one of them.
    bool Form_KeyUp(int key);
    void hover(int button);  // -1 the background

    QLabel* m_lblCaption;
    QLineEdit* m_txtInput;
    QComboBox* m_cboCats;
    QLabel* m_ok;
    QLabel* m_cancel;
    TwipCanvas m_background;
    QLabel* m_pressed = nullptr;
    qint32 m_result = Failed;
    QString m_text;
};

}  // namespace velmora
