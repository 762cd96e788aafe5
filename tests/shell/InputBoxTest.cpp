// The console's input box: OK and Enter, Cancel and Esc, the category prompt,
// fresh fields for every prompt and the hover colours of its two buttons.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "common/TestEnv.h"
#include "common/ErrorLog.h"
#include "common/Mouse.h"
#include "shell/InputBox.h"
#include "skin/console/SkinRoutines.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs `act` on the input box once it is open; the timer goes with the scope.
class WhenOpen {
public:
    // Polls every 2 ms. The timer fires only while an event loop runs, so the act happens inside
    // the GetInput or GetCategory call that follows construction, and the tests expect ran() to be
    // true once that call returns.
    explicit WhenOpen(std::function<void(InputBox*)> act) : m_act(std::move(act)) {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            InputBox* box = InputBox::current();
            // Ticks are skipped until a box exists and is shown, so the act never sees a box still
            // being built or already closed.
            if (!box || !box->isVisible()) return;
            // Stopping before the act keeps it to one run, even if the act's events let the loop
            // tick again.
            m_timer.stop();
            m_ran = true;
            m_act(box);
        });
        m_timer.start();
    }
    // Tells a box that never opened apart from one whose checks simply passed, as in the
    // GetCategory case without a list.
    bool ran() const { return m_ran; }

private:
    std::function<void(InputBox*)> m_act;
    QTimer m_timer;
    bool m_ran = false;
};

// Sends both press and release, because Enter and Esc act only on the release.
void keyUp(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
}

// In category mode the keys go to the editable combo's own line edit, which receives typed input;
// otherwise they go to the text entry.
QWidget* entryOf(InputBox* box) {
    return box->categoryEntry()->isVisible() ? static_cast<QWidget*>(box->categoryEntry()->lineEdit())
                                             : box->textEntry();
}

// The ways out of the box: 0 click OK, 1 Enter, 2 click Cancel, 3 Esc.
void finish(InputBox* box, int way) {
    // Button 0 is OK and button 1 is Cancel. Any value other than 0, 1 or 2 takes the Esc path.
    switch (way) {
        case 0: click(box->button(0)); break;
        case 1: keyUp(entryOf(box), Qt::Key_Return); break;
        case 2: click(box->button(1)); break;
        default: keyUp(entryOf(box), Qt::Key_Escape); break;
    }
}

}  // namespace

TEST(InputBox, GetInputReturnsOneWithTheTrimmedTextOnOkOrEnterAndTwoOnCancelOrEsc) {
    TempHome home;
    struct Case {
        int way;
        QString typed;
        qint32 result;
        QString value;
    };
    // Text is trimmed on OK or Enter, so "  New Title  " comes back as "New Title". All-blank text
    // still returns 1 with an empty value. Cancel and Esc return 2 and leave the caller's value as
    // it was.
    const Case cases[] = {
        {0, "  New Title  ", 1, "New Title"},
        {1, "\tRenamed ", 1, "Renamed"},
        {0, "   ", 1, ""},
        {2, "ignored", 2, "before"},
        {3, "ignored", 2, "before"},
    };
    for (const Case& k : cases) {
        // Starting from a known value shows whether Cancel writes anything.
        QString value = QStringLiteral("before");
        QString shownCaption, shownDefault, selected;
        // Caption, default and selection are read before setText replaces the text.
        WhenOpen w([&](InputBox* box) {
            shownCaption = box->captionLabel()->text();
            shownDefault = box->textEntry()->text();
            selected = box->textEntry()->selectedText();
            EXPECT_TRUE(box->categoryEntry()->isHidden());
            box->textEntry()->setText(k.typed);
            finish(box, k.way);
        });
        const qint32 result = InputBox::GetInput(value, QStringLiteral("New Song Name"), QStringLiteral("Old"));
        ASSERT_TRUE(w.ran());
        EXPECT_EQ(result, k.result) << "way " << k.way;
        EXPECT_EQ(value, k.value) << "way " << k.way;
        EXPECT_EQ(shownCaption, QStringLiteral("New Song Name"));
        EXPECT_EQ(shownDefault, QStringLiteral("Old"));
        EXPECT_EQ(selected, QStringLiteral("Old"));  // typing replaces the default
        // After each return no box is current, so the next case's poller cannot pick up the old
        // one.
        EXPECT_EQ(InputBox::current(), nullptr);
    }
}

TEST(InputBox, EnterAndEscActOnTheirReleaseNotOnThePress) {
    TempHome home;
    QString value;
    bool openAfterPresses = false;
    WhenOpen w([&](InputBox* box) {
        // Both presses arrive first, and the box must still be open after them. The single Esc
        // release then closes it with 2, showing the Return press did not count as OK.
        for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(box->textEntry(), &press);
        }
        openAfterPresses = box->isVisible();
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box->textEntry(), &up);
    });
    EXPECT_EQ(InputBox::GetInput(value, QStringLiteral("Name"), QStringLiteral("x")), 2);
    EXPECT_TRUE(openAfterPresses);
}

TEST(InputBox, GetCategoryOffersTheGivenCategoriesAndHandsBackTheChoice) {
    TempHome home;
    // The list as the catalogue's GetCategories gives it: sorted, upper case, the empty category first.
    const QStringList categories{"", "HOUSE", "TECHNO"};
    struct Case {
        int way;
        QString typed;  // empty: leave the shown text
        qint32 result;
        QString value;
    };
    // Unlike GetInput, Cancel here overwrites the value with the existing category, untrimmed. OK
    // without a change returns that category trimmed, though it is not in the offered list.
    const Case cases[] = {
        {0, "", 1, "Not Listed"},        // OK without a change: the existing category, trimmed
        {1, "  Trance ", 1, "Trance"},
        {2, "Rock", 2, "  Not Listed "},  // Cancel hands back the existing category as it was
        {3, "Rock", 2, "  Not Listed "},
    };
    for (const Case& k : cases) {
        QString value = QStringLiteral("unchanged");
        QStringList offered;
        QString shown;
        WhenOpen w([&](InputBox* box) {
            EXPECT_TRUE(box->textEntry()->isHidden());
            EXPECT_TRUE(box->categoryEntry()->isVisible());
            // Copies the offered items to check the list arrives unchanged, the empty first entry
            // included.
            for (int i = 0; i < box->categoryEntry()->count(); ++i) offered << box->categoryEntry()->itemText(i);
            shown = box->categoryEntry()->currentText();
            if (!k.typed.isEmpty()) box->categoryEntry()->setEditText(k.typed);
            finish(box, k.way);
        });
        // Arguments: the out value, the existing category shown in the edit field, the caption,
        // and the list.
        const qint32 result =
            InputBox::GetCategory(value, QStringLiteral("  Not Listed "), QStringLiteral("Set new category for track: A"),
                                  categories);
        ASSERT_TRUE(w.ran());
        EXPECT_EQ(result, k.result) << "way " << k.way;
        EXPECT_EQ(value, k.value) << "way " << k.way;
        EXPECT_EQ(offered, (QStringList{"", "HOUSE", "TECHNO"}));
        EXPECT_EQ(shown, QStringLiteral("  Not Listed "));
    }
}

TEST(InputBox, APromptAfterAnotherStartsWithItsOwnFieldAndNoOldText) {
    TempHome home;
    QString category;
    WhenOpen first([&](InputBox* box) {
        box->categoryEntry()->setEditText(QStringLiteral("Typed Before"));
        finish(box, 0);
    });
    // The first prompt, a category one, leaves its typed text and its one-item list behind.
    ASSERT_EQ(InputBox::GetCategory(category, QStringLiteral("Pop"), QStringLiteral("Category"), {"POP"}), 1);

    QString text = QStringLiteral("keep");
    bool textShown = false, comboHidden = false;
    QString shownText;
    WhenOpen second([&](InputBox* box) {
        textShown = box->textEntry()->isVisible();
        comboHidden = box->categoryEntry()->isHidden();
        shownText = box->textEntry()->text();
        // No item from the earlier category prompt survives into the text prompt.
        EXPECT_EQ(box->categoryEntry()->count(), 0);
        finish(box, 2);
    });
    EXPECT_EQ(InputBox::GetInput(text, QStringLiteral("Rename"), QString()), 2);
    EXPECT_TRUE(textShown);
    EXPECT_TRUE(comboHidden);
    // The default here is an empty QString, so any text shown would be left from the first prompt.
    EXPECT_TRUE(shownText.isEmpty());
    EXPECT_EQ(text, QStringLiteral("keep"));
}

// No list at all is what a catalogue that could not be read gives.
TEST(InputBox, GetCategoryReturnsZeroWithoutShowingWhenNoCategoriesCame) {
    TempHome home;
    QString value = QStringLiteral("as it was");
    // The act only closes a box if one wrongly appears; ran() must stay false.
    WhenOpen w([&](InputBox* box) { finish(box, 2); });
    EXPECT_EQ(InputBox::GetCategory(value, QStringLiteral("Pop"), QStringLiteral("Category"), QStringList()), 0);
    EXPECT_FALSE(w.ran());
    EXPECT_EQ(value, QStringLiteral("as it was"));
    // The refusal is logged once under the GetCategory name.
    EXPECT_EQ(logRecordsFor(QStringLiteral("GetCategory")), 1);
}

TEST(InputBox, ButtonsTurnRedUnderThePointerAndWhiteOverTheBackground) {
    TempHome home;
    QString value;
    const QColor white(255, 255, 255), red(255, 0, 0);
    WhenOpen w([&](InputBox* box) {
        // Reads the label's WindowText role, which is the colour the buttons change.
        auto colour = [](QLabel* l) { return l->palette().color(QPalette::WindowText); };
        EXPECT_EQ(colour(box->button(0)), white);
        // Only one button is red at a time: hovering the other turns the first back to white.
        hover(box->button(0));
        EXPECT_EQ(colour(box->button(0)), red);
        EXPECT_EQ(colour(box->button(1)), white);
        hover(box->button(1));
        EXPECT_EQ(colour(box->button(0)), white);
        EXPECT_EQ(colour(box->button(1)), red);
        // Neither the caption nor the entry changes the colours, so Cancel stays red.
        hover(box->captionLabel());  // the prompt changes nothing
        hover(box->textEntry());
        EXPECT_EQ(colour(box->button(1)), red);
        // Two pixels in and three up from the bottom edge is bare background. A move there resets
        // both buttons.
        hover(box, QPoint(2, box->height() - 3));  // the bare background
        EXPECT_EQ(colour(box->button(0)), white);
        EXPECT_EQ(colour(box->button(1)), white);
        finish(box, 2);
    });
    EXPECT_EQ(InputBox::GetInput(value, QStringLiteral("x"), QString()), 2);
    EXPECT_TRUE(w.ran());
}

TEST(InputBox, TheBackgroundIsTheConsolesBandGradient) {
    TempHome home;
    QString value;
    QImage shown;
    WhenOpen w([&](InputBox* box) {
        shown = box->canvas().image();
        // The grab is also saved as a picture file for viewing.
        box->grab().save(picturePath(QStringLiteral("input_box.png")));
        finish(box, 2);
    });
    InputBox::GetInput(value, QStringLiteral("New Song Name"), QStringLiteral("Old Title"));
    ASSERT_TRUE(w.ran());
    // 6015 x 1380 twips; bands 30 twips wide from grey 26 at the left edge up to
    // the middle, then from grey 124 down towards the right edge.
    ASSERT_EQ(shown.size(), QSize(401, 92));
    // Samples the middle row, 92 / 2 = 46. The red channel stands for the grey level.
    auto grey = [&](int x) { return qRed(shown.pixel(x, 46)); };
    EXPECT_EQ(grey(0), 26);
    EXPECT_EQ(grey(3), 27);
    EXPECT_EQ(grey(201), 124);
    EXPECT_GT(grey(199), grey(100));
    EXPECT_LT(grey(400), grey(300));
    // The very routine the console and the dialogs paint with.
    PaintedPanel panel;
    panel.resize(shown.size());
    ColorBackground(panel);
    // An equal image ties the box's background to ColorBackground as painted on a panel of the
    // same size.
    EXPECT_EQ(panel.canvas().image(), shown);
}
