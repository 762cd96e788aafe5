#pragma once
#include <QLabel>
#include <QRect>
#include <QVector>
#include <QWidget>
#include <array>

class QScrollBar;

namespace velmora {

class DigitalNumeric;
class ImageButton;
class ProgMeter;
class VUMeter;

// A label of the deck that reports double clicks and pointer moves (the detail
// editors and the hover reset hang on them). Its text colour is kept as 0xBBGGRR.
class DeckLabel : public QLabel {
    Q_OBJECT
public:
    DeckLabel(const QString& name, QWidget* parent);
    void setForeColor(qint32 bgr);
    qint32 foreColor() const { return m_foreColor; }

signals:
    void doubleClicked();
    void mouseMoved();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    qint32 m_foreColor = 0;
};

// A black picture box of digits with separator marks (colons, decimal point)
// drawn as filled boxes in twips of the box.
class SeparatorPanel : public QWidget {
    Q_OBJECT
public:
    SeparatorPanel(const QString& name, int widthTwips, bool withDecimalPoint, QWidget* parent);
    void fillSeparators(qint32 bgr);
    qint32 separatorColour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVector<QRect> m_boxes;
    qint32 m_colour = 0;
};

// The controls of one deck's track-info box (picTrackInfo(deck)) and its BPM
// label: they show what the deck's routines tell them and nothing else.
class DeckDisplay : public QObject {
    Q_OBJECT
public:
    DeckDisplay(int deck, QWidget* trackInfo, QWidget* bpmHolder, QObject* parent = nullptr);

    int deck() const { return m_deck; }
    QWidget* trackInfo() const { return m_trackInfo; }
    ProgMeter* progMeter() const { return m_progMeter; }
    SeparatorPanel* picSMTP() const { return m_smtp; }
    SeparatorPanel* picSMTP2() const { return m_smtp2; }
    // Position row: digHrL, digHrR, digMinL, digMinR, digSecL, digSecR, digMSec.
    DigitalNumeric* positionDigit(int i) const { return m_pos.at(size_t(i)); }
    // Length row: digHrRemL, digHrRemR, digMinRemL, digMinRemR, digSecRemL, digSecRemR.
    DigitalNumeric* lengthDigit(int i) const { return m_len.at(size_t(i)); }

    DeckLabel* lblCurrSongName() const { return m_song; }
    DeckLabel* lblCurrArtistName() const { return m_artist; }
    DeckLabel* lblCurrTrkRating() const { return m_rating; }
    DeckLabel* lblCurrTrkCat() const { return m_category; }
    DeckLabel* lblSetPos() const { return m_setPos; }
    DeckLabel* lblTime() const { return m_time; }
    DeckLabel* lblTimeRem() const { return m_timeRem; }
    DeckLabel* lblBPM() const { return m_bpm; }
    ImageButton* imgStop() const { return m_stop; }
    ImageButton* imgPlay() const { return m_play; }
    ImageButton* imgPause() const { return m_pause; }
    // The deck's left and right output level meters, at the box's right edge.
    VUMeter* VUWaveLevelL() const { return m_waveL; }
    VUMeter* VUWaveLevelR() const { return m_waveR; }
    // The wave meters' settings button above them and their gain bar beside them.
    ImageButton* imgWaveVUElipses() const { return m_waveSettings; }
    QScrollBar* VScroll2() const { return m_gainBar; }
    // The wave meters' gain the bar stands at: 0 (thumb at the bottom) to 75 (top).
    static constexpr int kMaxMeterGain = 75;
    int meterGain() const;

    // The two-character rule of the clock: "00" and the number, cut to its last two.
    static QString twoDigits(int value);
    void showPosition(int colour, int h, int m, int s, int f);
    void showLength(int colour, int h, int m, int s);
    // Lit (1) or unlit (0) pictures of the three status lamps.
    void showLamps(int stop, int play, int pause);
    void showPauseLamp(int lit);
    // Every label back to its idle text (no track on the deck).
    void clearTrackLabels();
    // The track's title, artist, rating and category, each with its tip.
    void showTrackDetails(const QString& song, const QString& artist, const QString& rating, const QString& category);

private:
    int m_deck;
    QWidget* m_trackInfo;
    ProgMeter* m_progMeter = nullptr;
    SeparatorPanel* m_smtp = nullptr;
    SeparatorPanel* m_smtp2 = nullptr;
    std::array<DigitalNumeric*, 7> m_pos{};
    std::array<DigitalNumeric*, 6> m_len{};
    DeckLabel* m_song = nullptr;
    DeckLabel* m_artist = nullptr;
    DeckLabel* m_rating = nullptr;
    DeckLabel* m_category = nullptr;
    DeckLabel* m_setPos = nullptr;
    DeckLabel* m_time = nullptr;
    DeckLabel* m_timeRem = nullptr;
    DeckLabel* m_bpm = nullptr;
    ImageButton* m_stop = nullptr;
    ImageButton* m_play = nullptr;
    ImageButton* m_pause = nullptr;
    VUMeter* m_waveL = nullptr;
    VUMeter* m_waveR = nullptr;
    ImageButton* m_waveSettings = nullptr;
    QScrollBar* m_gainBar = nullptr;
};

}  // namespace velmora
