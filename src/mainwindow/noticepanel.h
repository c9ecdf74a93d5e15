#pragma once

#include <QFrame>
#include <QStringList>

struct StationNotice;
class QListWidget;
class QPushButton;

// Problems the station met on its own (StationNotices), newest first, each with its time, in a
// strip of the main window. It stops nothing: monitoring and the window go on while it shows.
// Hidden while empty; "閉じる" empties and hides it until the next notice.
class NoticePanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticePanel)

public:
    static constexpr int MaxListHeight = 120;

    explicit NoticePanel(QWidget *parent = nullptr);

    // "yyyy/MM/dd hh:mm:ss " and the text, as listed, newest first.
    QStringList lines() const;
    QPushButton *closeButton() const { return m_close; }

public slots:
    void addNotice(const StationNotice &notice);
    void dismiss();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // As high as its notices, up to MaxListHeight, so the lists below keep the rest of the window.
    void fitListHeight();

    QListWidget *m_list = nullptr;
    QPushButton *m_close = nullptr;
};
