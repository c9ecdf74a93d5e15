#include "presenters/debugwindowpresenter.h"

#include "data/devicetables.h"
#include "presenters/celltablemodel.h"

DebugWindowPresenter::DebugWindowPresenter(const DeviceTables &tables, QObject *parent)
    : QObject(parent), m_tables(tables), m_deviceModel(new CellTableModel(tables.StringGrid1, this)),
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

bool DebugWindowPresenter::isDeviceRow(int row) {
    return row >= 1 && row <= DeviceTables::MaxDevices;
}

void DebugWindowPresenter::refresh() {
    m_deviceModel->refresh();
    m_receiveModel->refresh();
    m_bufferModel->refresh();
}
