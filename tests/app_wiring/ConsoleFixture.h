#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/Program.h"
#include "app/wiring/ServiceFactories.h"
#include "app/wiring/ShellConsoleSurface.h"
#include "audio/AudioEngine.h"
#include "shell/InputBox.h"
#include "catalogue/ui/ResultGrid.h"
#include "catalogue/ui/SearchArea.h"
#include "common/ConsoleControls.h"
#include "common/CatalogueLine.h"
#include "common/ErrorLog.h"
#include "common/Mp3Fixture.h"
#include "common/TestEnv.h"
#include "controls/ImageButton.h"
#include "core/Clock.h"
#include "core/ModuleState.h"
#include "core/SettingsRecords.h"
#include "core/SettingsStore.h"
#include "core/files/DataFolder.h"
#include "core/files/LineFormat.h"
#include "decks/DeckClock.h"
#include "decks/DeckDisplay.h"
#include "decks/Decks.h"
#include "playlists/PlaylistViews.h"
#include "playlists/Playlists.h"
#include "shell/ConsoleWindow.h"

namespace velmora::test {

inline const QString kToday = QStringLiteral("20260307");

// The pixels of a widget's picture that are not black.
inline int litPixels(QWidget* w) {
    const QImage img = w->grab().toImage();
    int lit = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
    return lit;
}

// The console as the program assembles it (the program's own service wiring),
// on the engine's offline backend (or, for a test that asks, on the sound
// server), in a fresh data folder holding a small catalogue of MP3s made for the
// test. Only what would block or end the test process is replaced: the message
// boxes, the program's exit and the pauses.
class ConsoleTest : public ::testing::Test {
protected:
    // The engine's backend: "offline", or empty for the sound server, as a
    // user's start has it.
    virtual QByteArray audioBackend() const { return QByteArrayLiteral("offline"); }

    void SetUp() override {
        if (audioBackend().isEmpty()) qunsetenv("VELMORA_AUDIO");
        else qputenv("VELMORA_AUDIO", audioBackend());
        ResetModuleState();
        resetSettingsRecords();
        resetSettingsLoadedForTesting();
        setClockForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(21, 15)); });
        writeBytes(home.file("Catalogs/Genres.gnr"), "0\xC2\xA6\xC2\xB2\xC2\xA6" "Blues\r\n");
    }
    void TearDown() override {
        program.reset();
        setClockForTesting({});
        ResetModuleState();
        resetSettingsRecords();
        if (m_hadAudio) qputenv("VELMORA_AUDIO", m_oldAudio);
        else qunsetenv("VELMORA_AUDIO");
    }

    // A catalogue line of the track `id` whose MP3 (a 6 s sine) is made now.
    QString addTrack(const QString& id, const QString& title, const QString& artist, double hz) {
        const QString mp3 = home.file(id + QStringLiteral(".mp3"));
        EXPECT_TRUE(writeMp3(mp3, sineSignal(44100, hz, 0.5, 6 * 44100), {}));
        const QString line = TrackRecord().id(id).song(title).artist(artist).filePath(mp3).line();
        catalogueLines << line;
        writeBytes(catalogueFile(), (catalogueLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        return line;
    }

    // Main, then the event loop until the first activation has run.
    void start() {
        ProgramServices services = ProgramServices::standard();
        addStandardFactories(services);
        if (realMessageBoxes) {
            services.critical = ProgramServices::standard().critical;
        } else {
            services.critical = [this](const QString& t, const QString& x) { dialogs << t + QLatin1Char('|') + x; };
        }
        services.askYesNo = [this](const QString& t, const QString& x) {
            dialogs << t + QLatin1Char('|') + x;
            return answerYes;
        };
        services.exitProgram = [this](int code) { exits << code; };
        services.pause = [](int) {};
        program = std::make_unique<Program>(QStringList{}, services);
        program->Main();
        runUntil([&] { return program->ended() || program->firstActivationDone(); });
        QCoreApplication::processEvents();
        ASSERT_FALSE(program->ended()) << dialogs.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(program->firstActivationDone());
        surface = dynamic_cast<ShellConsoleSurface*>(program->console());
        engine = dynamic_cast<AudioEngine*>(program->engine());
        ASSERT_TRUE(surface && engine) << "the program's own console and engine";
        if (audioBackend() == "offline") ASSERT_TRUE(engine->offlineBackend());
        else ASSERT_EQ(engine->offlineBackend(), nullptr) << "the engine plays on the sound server";
        window = surface->consoleWindow();
    }

    // Plays `ms` of the default output (where the decks play with no stored
    // hardware) and lets the console see the engine's events and timers.
    void play(int ms) {
        const int frames = 44100 * ms / 1000;
        std::vector<float> out(size_t(frames) * 2);
        for (int done = 0; done < frames; done += 4410) {
            const int n = std::min(4410, frames - done);
            engine->renderOffline(0, out.data() + 2 * done, n);
            engine->deliverEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        stepDeckClocks();
    }

    // One tick of each running deck clock (its 100 ms timer), stepped by hand.
    void stepDeckClocks() {
        Decks* decks = surface->decks();
        for (int d = 0; d < kDeckCount; ++d)
            if (decks->context().decks[size_t(d)].tmrTimeRefresh.isActive()) decks->clock().tmrTimeRefresh_Timer(d);
    }

    // Answers the next input box the console opens: the text typed over the
    // default, then OK clicked. Records "caption|default text" of the prompt.
    void answerNextInputBox(const QString& text) {
        auto* poll = new QTimer(qApp);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, text] {
            InputBox* box = InputBox::current();
            if (!box || !box->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            promptCaptions << box->captionLabel()->text() + QLatin1Char('|') + box->textEntry()->text();
            box->textEntry()->selectAll();
            QTest::keyClicks(box->textEntry(), text);
            QTest::mouseClick(box->button(0), Qt::LeftButton);
        });
        poll->start();
    }

    // A key that answers a box, what is typed into an input box's field first,
    // and the box's object name when it is not the next modal one (a notice that
    // lets the window under it go on working).
    struct KeyAnswer {
        KeyAnswer(Qt::Key k, QString t = {}, QString b = {}) : key(k), typed(std::move(t)), box(std::move(b)) {}
        Qt::Key key;
        QString typed;
        QString box;
    };
    // Answers the next boxes the console opens (message boxes, the input box, a
    // modal dialog), one answer each in turn, from the keyboard as a DJ does:
    // the text typed, then the key pressed and released where the box's focus
    // is. Records each box's text (an input box's caption, a dialog's title) in
    // `boxTexts`; `answersLeft` counts down to 0.
    void answerBoxesWithKeys(const QList<KeyAnswer>& answers) {
        answersLeft = int(answers.size());
        if (answers.isEmpty()) return;
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        // A box already open (a dialog the boxes open over) waits for its turn.
        auto answered = std::make_shared<QPointer<QWidget>>(QApplication::activeModalWidget());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, answers, answered] {
            const KeyAnswer& a = answers[answers.size() - answersLeft];
            QWidget* box = a.box.isEmpty() ? QApplication::activeModalWidget() : nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!a.box.isEmpty() && w->objectName() == a.box && w->isVisible()) box = w;
            if (!box || !box->isVisible() || box == answered->data()) return;
            *answered = box;
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            if (auto* message = qobject_cast<QMessageBox*>(box)) {
                boxTexts << message->text();
            } else if (auto* input = qobject_cast<InputBox*>(box)) {
                boxTexts << input->captionLabel()->text();
                target = input->textEntry();
                QTest::keyClicks(target, a.typed);
            } else {
                boxTexts << box->windowTitle();
            }
            if (--answersLeft == 0) {
                poll->stop();
                poll->deleteLater();
            }
            QTest::keyClick(target, a.key);
        });
        poll->start();
    }

    // Answers the next message box the console opens (with `realMessageBoxes`)
    // as the user would: Enter, or a click on its OK button. Records
    // "title|text" of it in `dialogs`.
    void answerNextMessageBox(bool withEnter) {
        auto* poll = new QTimer(qApp);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, withEnter] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            dialogs << box->windowTitle() + QLatin1Char('|') + box->text();
            if (withEnter) QTest::keyClick(box, Qt::Key_Return);
            else QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        poll->start();
    }

    // The console's current playlist.
    PlaylistModel& playlist() const { return surface->playlists()->model(); }

    // Points at result row `row`, pins it with a press and adds it with the Add
    // key. Returns the playlist views once view 1's first row shows `song`; null,
    // with a failure, when the row is not pinned or the song never shows.
    PlaylistViews* addResultRow(int row, const QString& song) {
        SearchArea* search = surface->searchArea();
        ResultCell* cell = search->grid().cell(ResultGrid::ColSong, row);
        // From the header first: a move to where the pointer already rests
        // (the same row in an earlier test) reaches no widget.
        QTest::mouseMove(search->grid().cell(ResultGrid::ColSong, 0));
        QTest::mouseMove(cell);
        QTest::mouseClick(cell, Qt::LeftButton);
        EXPECT_EQ(search->highlightedRow(), row);
        if (search->highlightedRow() != row) return nullptr;
        QTest::mouseClick(test::consoleButton(*window, QStringLiteral("cmdAdd")), Qt::LeftButton);
        PlaylistViews* views = surface->playlists()->views();
        EXPECT_TRUE(views);
        if (!views) return nullptr;
        const bool shown = runUntil([&] { return views->songCell(0, 0)->text() == song; });
        EXPECT_TRUE(shown) << "view 1 shows " << song.toStdString();
        return shown ? views : nullptr;
    }

    // Searches song names for `term` from the criteria box, adds result row 1
    // (whose song is `song`) and loads it on deck 1 from view 1. False, with a
    // failure, when a step does not show.
    bool loadFirstHit(const QString& term, const QString& song) {
        SearchArea* search = surface->searchArea();
        QTest::keyClicks(search->criteriaBox(), term);
        QTest::keyClick(search->criteriaBox(), Qt::Key_Return);
        const bool found =
            runUntil([&] { return !search->isSearching() && search->tracksFoundLabel()->text() == "Found: 1"; });
        EXPECT_TRUE(found) << search->tracksFoundLabel()->text().toStdString();
        PlaylistViews* views = found ? addResultRow(1, song) : nullptr;
        if (!views) return false;
        QTest::mouseClick(views->songCell(0, 0), Qt::LeftButton);
        const bool loaded = runUntil([&] { return surface->decks()->display(0).lblCurrSongName()->text() == song; });
        EXPECT_TRUE(loaded) << "deck 1 shows " << song.toStdString();
        return loaded;
    }

    template <class Pred>
    static bool runUntil(Pred done, int ms = kGenerousWaitMs) {
        return test::waitUntil(done, ms);
    }

    TempHome home;
    QStringList catalogueLines, dialogs, promptCaptions, boxTexts;
    QList<int> exits;
    int answersLeft = 0;  // boxes answerBoxesWithKeys still waits for
    bool answerYes = true;  // the answer to the program's Yes/No questions
    // Set before start(): the program's own critical boxes open, to be answered
    // with answerNextMessageBox, instead of being only recorded.
    bool realMessageBoxes = false;
    std::unique_ptr<Program> program;
    ShellConsoleSurface* surface = nullptr;
    AudioEngine* engine = nullptr;
    ConsoleWindow* window = nullptr;

private:
    // Taken at construction, so a test skipped before SetUp restores them too.
    bool m_hadAudio = qEnvironmentVariableIsSet("VELMORA_AUDIO");
    QByteArray m_oldAudio = qgetenv("VELMORA_AUDIO");
};

}  // namespace velmora::test
