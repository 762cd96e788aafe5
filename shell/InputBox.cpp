/*
 * Runs a small frameless modal prompt that asks either for a line of text (GetInput) or for a
 * category from an editable list (GetCategory). Each call builds a fresh box held by a BoxHolder,
 * fills it and runs it with exec. It then reads the result code and the text that the OK handler
 * stored, and the box is deleted when the call returns. OK and Cancel are painted labels; their
 * clicks, their hover colours and the Enter and Esc keys are all handled through an event filter.
 * The box last run is reachable through current().
 */
#include "shell/InputBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "core/Trap.h"
#include "core/Units.h"
#include "skin/console/ConsoleSkin.h"
#include "skin/console/SkinRoutines.h"

namespace velmora {
namespace {

const QString kModule = QStringLiteral("frmInputBox");
constexpr int kWidthTwips = 6015;
constexpr int kHeightTwips = 1380;
const QColor kButtonColour = colorFromBgr(0xFFFFFF);
const QColor kButtonHover = colorFromBgr(0x0000FF);

// The box last run. The QPointer empties itself once that box is deleted, so current() gives null
// rather than a stale pointer.
QPointer<InputBox> gOpenBox;

void setTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Deletes the prompt window when the call that opened it ends (unless its owner
// took it down first).
struct BoxHolder {
    QPointer<InputBox> box;
    // If the owner's destruction already took the box down, the QPointer is null and deleting null
    // does nothing.
    ~BoxHolder() { delete box.data(); }
};

}  // namespace

InputBox::InputBox(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmInputBox"));
    setModal(true);
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    setMouseTracking(true);

    m_lblCaption = new QLabel(this);
    m_lblCaption->setObjectName(QStringLiteral("lblCaption"));
    m_lblCaption->setGeometry(twipsRect(360, 60, 5415, 495));
    m_lblCaption->setTextFormat(Qt::PlainText);
    m_lblCaption->setWordWrap(true);
    m_lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPointSizeF(9.75);
    captionFont.setBold(true);
    m_lblCaption->setFont(captionFont);
    setTextColour(m_lblCaption, Qt::white);

    m_txtInput = new QLineEdit(this);
    m_txtInput->setObjectName(QStringLiteral("txtInput"));
    m_txtInput->setGeometry(twipsRect(360, 540, 5415, 315));

    m_cboCats = new QComboBox(this);
    m_cboCats->setObjectName(QStringLiteral("cboCats"));
    m_cboCats->setEditable(true);
    m_cboCats->setInsertPolicy(QComboBox::NoInsert);
    m_cboCats->setCompleter(nullptr);  // the typed text stays as typed
    m_cboCats->setGeometry(twipsRect(1020, 540, 3735, 330));
    QFont comboFont(QStringLiteral("Arial"));
    comboFont.setPointSizeF(8.25);
    m_cboCats->setFont(comboFont);
    QPalette comboPal = m_cboCats->palette();
    comboPal.setColor(QPalette::Base, Qt::white);
    comboPal.setColor(QPalette::Text, Qt::black);
    m_cboCats->setPalette(comboPal);
    // Hidden by default; GetCategory swaps it in for txtInput, which sits at the same height, so
    // only one entry field shows.
    m_cboCats->hide();

    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPointSizeF(12);
    buttonFont.setBold(true);
    auto makeButton = [&](int index, const QString& caption, int left, int width) {
        auto* b = new QLabel(caption, this);
        b->setObjectName(QStringLiteral("lblButton_%1").arg(index));
        b->setGeometry(twipsRect(left, 960, width, 285));
        b->setFont(buttonFont);
        b->setTextFormat(Qt::PlainText);
        setTextColour(b, kButtonColour);
        b->setCursor(ConsoleSkin::instance().handCursor());
        b->setMouseTracking(true);  // every move over a button recolours both
        // The filter turns a press and release on the label into a click, since a QLabel has no
        // click signal of its own.
        b->installEventFilter(this);
        return b;
    };
    m_ok = makeButton(0, QStringLiteral("OK"), 2340, 360);
    m_cancel = makeButton(1, QStringLiteral("Cancel"), 2880, 795);

    // Key preview: Enter and Esc act wherever the focus is.
    m_txtInput->installEventFilter(this);
    m_cboCats->installEventFilter(this);
    // The combo's editable line edit receives the keys itself, so it needs the filter too for
    // Enter and Esc to reach Form_KeyUp.
    m_cboCats->lineEdit()->installEventFilter(this);

    ColorBackground(*this);
}

InputBox* InputBox::current() { return gOpenBox.data(); }

TwipCanvas& InputBox::canvas() {
    // Resized to the dialog's current size, with black given as the fill, each time the canvas is
    // requested.
    m_background.resize(size(), Qt::black);
    return m_background;
}

double InputBox::widthTwips() const { return double(width()) * kTwipsPerPixel; }
double InputBox::heightTwips() const { return double(height()) * kTwipsPerPixel; }

void InputBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_background.image());
}

void InputBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The entry field the prompt asks for has the keyboard.
    if (m_cboCats->isVisibleTo(this))
        m_cboCats->setFocus();
    else
        m_txtInput->setFocus();
}

void InputBox::runModal() {
    // Recorded before exec so that current() finds the box while its modal loop runs.
    gOpenBox = this;
    exec();
}

std::function<int(QString&, const QString&, const QString&)> InputBox::inputHook(QWidget* owner) {
    return [owner = QPointer<QWidget>(owner)](QString& value, const QString& caption, const QString& defaultText) {
        // The owner is held weakly: if it has gone, data() is null and GetInput falls back to the
        // active window. The result code comes back as an int.
        return int(GetInput(value, caption, defaultText, owner.data()));
    };
}

qint32 InputBox::GetInput(QString& inputVal, const QString& caption, const QString& defaultText, QWidget* owner) {
    qint32 result = Failed;
    trapped(kModule, QStringLiteral("GetInput"), [&] {
        BoxHolder holder{new InputBox(owner ? owner : QApplication::activeWindow())};
        holder.box->m_lblCaption->setText(caption);
        holder.box->m_txtInput->setText(defaultText);
        holder.box->m_txtInput->selectAll();  // typing replaces the default
        holder.box->runModal();
        // The box can be destroyed with its owner during exec. Its fields are then gone, so the
        // call raises rather than read them.
        if (!holder.box) velmora::raise(ErrObjectNotSet, QStringLiteral("The input box closed with its owner"));
        result = holder.box->m_result;
        // Only OK writes back; on Cancel or a close, the caller's value is left as it was.
        if (result == Ok) inputVal = holder.box->m_text;
    });
    return result;
}

qint32 InputBox::GetCategory(QString& categoryRet, const QString& existingCat, const QString& caption,
                             const QStringList& categories, QWidget* owner) {
    qint32 result = Failed;
    trapped(kModule, QStringLiteral("GetCategory"), [&] {
        BoxHolder holder{new InputBox(owner ? owner : QApplication::activeWindow())};
        InputBox* box = holder.box;
        box->m_text = existingCat;  // what Cancel hands back
        box->m_txtInput->hide();
        box->m_cboCats->show();
        box->m_lblCaption->setText(caption);
        box->m_cboCats->clear();
        // An empty category list is treated as an error and raised before the box is shown.
        if (categories.isEmpty())
            velmora::raise(ErrTypeMismatch, QStringLiteral("Type mismatch: the catalogue's categories could not be listed"));
        box->m_cboCats->addItems(categories);
        // No list item is preselected; the existing category shows only as the edit text, so OK
        // with no change returns it, trimmed.
        box->m_cboCats->setCurrentIndex(-1);
        box->m_cboCats->setEditText(existingCat);
        box->runModal();
        if (!holder.box) velmora::raise(ErrObjectNotSet, QStringLiteral("The input box closed with its owner"));
        // Written whatever the outcome: after OK it is the trimmed typed text, and after Cancel or
        // a close it is the existing category set above.
        categoryRet = box->m_text;
        result = box->m_result;
    });
    return result;
}

void InputBox::lblButton_Click(int index) {
    trapped(kModule, QStringLiteral("lblButton_Click"), [&] {
        if (index == 0) {
            m_result = Ok;
            // The text comes from whichever entry field this prompt shows, trimmed of spaces at
            // both ends.
            m_text = (m_cboCats->isVisibleTo(this) ? m_cboCats->currentText() : m_txtInput->text()).trimmed();
        } else {
            m_result = Cancelled;
        }
        // done ends exec with the result code; the box itself is deleted later by BoxHolder.
        done(m_result);
    });
}

bool InputBox::Form_KeyUp(int key) {
    bool handled = false;
    trapped(kModule, QStringLiteral("Form_KeyUp"), [&] {
        if (isEnter(key)) {
            handled = true;
            lblButton_Click(0);
        } else if (key == Qt::Key_Escape) {
            handled = true;
            lblButton_Click(1);
        }
    });
    return handled;
}

void InputBox::keyPressEvent(QKeyEvent* e) {
    // Enter and Esc act on their release; the dialog's own press handling would close it early.
    if (isEnter(e->key()) || e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void InputBox::keyReleaseEvent(QKeyEvent* e) {
    // Auto-repeated releases, and keys other than Enter and Esc, go on to the dialog, so holding
    // Enter down fires OK only once.
    if (e->isAutoRepeat() || !Form_KeyUp(e->key())) QDialog::keyReleaseEvent(e);
}

void InputBox::mouseMoveEvent(QMouseEvent* e) {
    // Only the bare background whitens the buttons; the prompt and the entry fields change nothing.
    if (!childAt(e->position().toPoint())) hover(-1);
}

void InputBox::hover(int button) {
    // Colours both labels in one go: 0 highlights OK, 1 highlights Cancel, and -1 leaves both in
    // the normal colour.
    setTextColour(m_ok, button == 0 ? kButtonHover : kButtonColour);
    setTextColour(m_cancel, button == 1 ? kButtonHover : kButtonColour);
}

void InputBox::closeEvent(QCloseEvent* e) {
    // Closed any other way (a window manager's close): the same as Cancel.
    if (m_result == Failed) m_result = Cancelled;
    QDialog::closeEvent(e);
}

bool InputBox::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_ok || watched == m_cancel) {
        auto* label = static_cast<QLabel*>(watched);
        if (e->type() == QEvent::MouseMove) {
            hover(label == m_ok ? 0 : 1);
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress) {
            m_pressed = label;
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            // A click needs the press and the release on the same label, with the release still
            // inside it; releasing anywhere else cancels the click.
            const bool click = m_pressed == label &&
                               label->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint());
            m_pressed = nullptr;
            if (click) lblButton_Click(label == m_ok ? 0 : 1);
            return true;
        }
        return false;
    }
    // For the entry fields, Enter and Esc are swallowed on press and release alike. They act once,
    // on a release that is not auto-repeated, so the line edit and the combo never handle these
    // keys themselves.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (isEnter(k->key()) || k->key() == Qt::Key_Escape) {
            if (e->type() == QEvent::KeyRelease && !k->isAutoRepeat()) Form_KeyUp(k->key());
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace velmora
