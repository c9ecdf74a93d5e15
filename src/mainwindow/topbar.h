#pragma once

#include <QWidget>

struct IconCounts;
class QLabel;
class QToolButton;

// The top bar `Panel2`: the tool bar with the monitoring, settings, log search and power schedule buttons, the monitoring
// indicator with its blinking mark, the two clock panels and the six state counters.
class TopBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopBar)

public:
    static constexpr int Height = 40;
    static const QColor StoppedColor; // RGB 64, 192, 255
    static const QColor RunningColor; // lime

    explicit TopBar(QWidget *parent = nullptr);

    QToolButton *startButton() const { return m_toolButton1; }
    QToolButton *stopButton() const { return m_toolButton2; }
    QToolButton *settingsButton() const { return m_toolButton7; }
    QToolButton *logSearchButton() const { return m_logSearchButton; }
    QToolButton *powerScheduleButton() const { return m_powerScheduleButton; }

public slots:
    // Panel20: "監視中" in lime, anything else (the stopped text) in the stopped colour.
    void setIndicator(const QString &text, bool running);
    void setBlinkVisible(bool visible);
    void setClockText(const QString &text);
    void setRefTimeText(const QString &text);
    void setCounts(const IconCounts &counts);

signals:
    void startClicked();
    void stopClicked();
    void settingsClicked();
    void logSearchClicked();
    void powerScheduleClicked();

private:
    QWidget *buildToolBar();
    QWidget *buildIndicatorBlock();
    QWidget *buildCounterBlock();

    QToolButton *m_toolButton1 = nullptr;
    QToolButton *m_toolButton2 = nullptr;
    QToolButton *m_toolButton7 = nullptr;
    QToolButton *m_logSearchButton = nullptr;
    QToolButton *m_powerScheduleButton = nullptr;
    QLabel *m_panel20 = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_timePanel = nullptr;
    QLabel *m_refTimePanel = nullptr;
    QLabel *m_panel12 = nullptr;
    QLabel *m_panel13 = nullptr;
    QLabel *m_panel14 = nullptr;
    QLabel *m_panel15 = nullptr;
    QLabel *m_panel17 = nullptr;
    QLabel *m_panel19 = nullptr;
};
