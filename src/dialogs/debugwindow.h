#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class DebugWindowPresenter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// TForm4, the data window `Form4`, shown as the debug window "通信debug" only when asked: the three
// tables, the registration counts, the transcription and record buffers, the dump of a device row
// and the datagram injector, as its DebugWindowPresenter gives them. It only shows and forwards;
// the dump and the injection are done by whoever connects to its signals.
class TForm4 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm4)

public:
    static constexpr int RefreshIntervalMs = 500;

    explicit TForm4(DebugWindowPresenter &presenter, QWidget *parent = nullptr);

    // Dump output of BitBtn1, one line per column.
    void setMemo3(const QStringList &lines);
    QStringList memo3Lines() const;

    void setEdit1(const QString &text);
    QString edit1Text() const;
    QString edit2Text() const;
    QStringList memo4Lines() const;

    // Table row of the device row selected in StringGrid1, 0 when none.
    int selectedDeviceRow() const;

    // Sample transcription the injector starts from.
    static QStringList sampleTranscription();

public slots:
    // Picks up what changed in the tables and buffers since the last look.
    void refresh();

signals:
    void dumpRequested(int row);
    void injectRequested(const QString &edit1, const QString &edit2, const QStringList &memo4);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateLabels();
    void requestDump();

    DebugWindowPresenter &m_presenter;
    QTableView *m_stringGrid1;
    QTableView *m_stringGrid2;
    QTableView *m_stringGridBuff;
    QLabel *m_label1;
    QLabel *m_label2;
    QLabel *m_cutLabel; // cut datagrams by device
    QPlainTextEdit *m_memo1;
    QPlainTextEdit *m_memo2;
    QPlainTextEdit *m_memo3;
    QPlainTextEdit *m_memo4;
    QLineEdit *m_edit1;
    QLineEdit *m_edit2;
    QPushButton *m_bitBtn1;
    QPushButton *m_bitBtn2;
    QStringList m_shownMemo1;
    QStringList m_shownMemo2;
    QTimer m_refreshTimer;
};
