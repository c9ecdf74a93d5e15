/*
 * Exposes the debug window's data through three CellTableModel objects over the device tables,
 * plus text getters that read the tables on each call. The models are QObject children of the
 * presenter and go with it. countsChanged is relayed straight from the tables, while cell changes
 * reach the views only through refresh().
 */
#include "presenters/debugwindowpresenter.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "presenters/celltablemodel.h"

DebugWindowPresenter::DebugWindowPresenter(const DeviceTables &tables, std::function<quint64(int row)> datagramsCut,
                                           QObject *parent)
    : QObject(parent), m_tables(tables), m_datagramsCut(std::move(datagramsCut)),
      m_deviceModel(new CellTableModel(tables.StringGrid1, this)),
      m_receiveModel(new CellTableModel(tables.StringGrid2, this)),
      m_bufferModel(new CellTableModel(tables.StringGridBuff, this)) {
    connect(&m_tables, &DeviceTables::countsChanged, this, &DebugWindowPresenter::countsChanged);
}

QString DebugWindowPresenter::label1Text() const {
    return m_tables.label1Text();
}

QString DebugWindowPresenter::label2Text() const {
    return m_tables.label2Text();
}

const QStringList &DebugWindowPresenter::transcription() const {
    return m_tables.Memo1();
}

const QStringList &DebugWindowPresenter::record() const {
    return m_tables.Memo2;
}

QString DebugWindowPresenter::cutDatagramsText() const {
    QStringList devices;
    // Rows 1 to MaxDevices are listed first, in order, and row 0 (the unregistered senders) last.
    // Rows with a zero count are skipped, so when every count is zero the text reads "途中切れ なし".
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        if (const quint64 cut = m_datagramsCut(row))
            devices << QStringLiteral("ID%1 %2 件").arg(ZeroPad(row, 3)).arg(cut);
    }
    // The callback is asked once per row on every call, so the text always reflects the counts at
    // that moment.
    if (const quint64 cut = m_datagramsCut(0))
        devices << QStringLiteral("未登録 %1 件").arg(cut);
    return QStringLiteral("途中切れ ") +
           (devices.isEmpty() ? QStringLiteral("なし") : devices.join(QStringLiteral(", ")));
}

bool DebugWindowPresenter::isDeviceRow(int row) {
    return row >= 1 && row <= DeviceTables::MaxDevices;
}

void DebugWindowPresenter::refresh() {
    m_deviceModel->refresh();
    m_receiveModel->refresh();
    m_bufferModel->refresh();
}
