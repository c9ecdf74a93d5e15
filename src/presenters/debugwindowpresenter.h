#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CellTableModel;
class DeviceTables;

// What the data window "通信debug" shows, without widgets: item models over the device, receive
// and record tables, the registration counts, and the transcription and record buffers of the
// datagram in work. The tables announce no cell changes, so the window asks for refresh() while
// it is on screen.
class DebugWindowPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DebugWindowPresenter)

public:
    // datagramsCut: the cut datagrams of a device row, row 0 for unregistered senders
    // (ReceptionHandler::datagramsCut).
    DebugWindowPresenter(const DeviceTables &tables, std::function<quint64(int row)> datagramsCut,
                         QObject *parent = nullptr);

    // StringGrid1, StringGrid2 and StringGridBuff.
    CellTableModel &deviceModel() const { return *m_deviceModel; }
    CellTableModel &receiveModel() const { return *m_receiveModel; }
    CellTableModel &bufferModel() const { return *m_bufferModel; }

    // Label1 (last row / registered devices) and Label2 (the highest count so far).
    QString label1Text() const;
    QString label2Text() const;
    // Memo1 and Memo2.
    const QStringList &transcription() const;
    const QStringList &record() const;
    // The datagrams taken though they end inside a block, by device: "途中切れ なし", or
    // "途中切れ ID003 12 件, 未登録 2 件" (registered rows first, in row order).
    QString cutDatagramsText() const;

    // Whether a table row is a device row, one a dump can be made of.
    static bool isDeviceRow(int row);

    // Tells the models' views what changed in the tables since the last look.
    void refresh();

signals:
    void countsChanged();

private:
    const DeviceTables &m_tables;
    std::function<quint64(int row)> m_datagramsCut;
    CellTableModel *m_deviceModel;
    CellTableModel *m_receiveModel;
    CellTableModel *m_bufferModel;
};
