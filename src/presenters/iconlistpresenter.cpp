/*
 * Serves the icon list panel by delegating to the station. Models and the filter mask come
 * straight from it. Filter changes write the station's icon mask and then have the evaluator
 * rebuild and recheck the icons. The acknowledgement calls parse an icon key into row and outlet
 * before passing them to the acknowledging functions. The fixed temperature text arrives through
 * the reception handler's signal and is forwarded unchanged.
 */
#include "presenters/iconlistpresenter.h"

#include "evaluation/evaluator.h"
#include "evaluation/systemlog.h"
#include "models/iconlistmodel.h"
#include "reception/receptionhandler.h"
#include "station/devicedirectory.h"
#include "station/powerbatch.h"
#include "station/station.h"

IconListPresenter::IconListPresenter(Station &station, QObject *parent) : QObject(parent), m_station(station) {
    connect(&m_station.reception(), &ReceptionHandler::tempLabelChanged, this,
            &IconListPresenter::temperatureTextChanged);
}

IconListModel &IconListPresenter::iconModel() {
    return m_station.icons();
}

QStringListModel &IconListPresenter::receptionListModel() {
    return m_station.receptionList();
}

QStringListModel &IconListPresenter::systemLogModel() {
    return m_station.systemLog().model();
}

IconListPresenter::FilterMask IconListPresenter::filterMask() const {
    return m_station.settings().iconMask;
}

void IconListPresenter::showAllFilters() {
    m_station.settings().iconMask.fill(true);
    refilter();
}

void IconListPresenter::setFilter(int index, bool shown) {
    // An out-of-range index returns before the mask is written, so no rebuild runs either.
    if (index < 0 || index >= FilterCount)
        return;
    m_station.settings().iconMask[index] = shown;
    refilter();
}

void IconListPresenter::refilter() {
    // Both evaluator calls run after every mask change, rebuild first and check second, so the
    // counters are taken over the icons the new mask leaves.
    m_station.evaluator().IconReStetingData();
    m_station.evaluator().IconDataCheck();
}

StatusTexts IconListPresenter::statusTextsOf(const QString &key) const {
    return m_station.evaluator().LvIconClk(key);
}

OutletButtons IconListPresenter::outletButtons(int row, bool monitoringStopped) const {
    return OutletButtons::of(m_station.tables(), row, monitoringStopped);
}

QString IconListPresenter::temperatureChartTitle() const {
    const int id = m_station.settings().tempDevice;
    return OutletId::deviceText(id) + QLatin1Char(' ') + m_station.directory().name(id);
}

QList<IconKey> IconListPresenter::powerTargets(const QStringList &keys) const {
    QList<IconKey> outlets;
    // Every key is parsed, even one naming no device; powerTargetsOf decides which outlets remain.
    for (const QString &key : keys)
        outlets << IconKey::parse(key);
    return powerTargetsOf(m_station.tables(), outlets);
}

bool IconListPresenter::canAcknowledge(const QString &key) const {
    const IconKey outlet = IconKey::parse(key);
    return acknowledging::canAcknowledge(m_station, outlet.row, outlet.outlet);
}

bool IconListPresenter::canWithdraw(const QString &key) const {
    const IconKey outlet = IconKey::parse(key);
    return acknowledging::canWithdraw(m_station, outlet.row, outlet.outlet);
}

QString IconListPresenter::acknowledgementTarget(const QString &key) const {
    const IconKey outlet = IconKey::parse(key);
    return acknowledging::outletText(outlet.row, outlet.outlet);
}

QString IconListPresenter::acknowledge(const QString &key, const AcknowledgementRequest &request) {
    // A refused icon still goes through acknowledging::acknowledge, but with an empty outlet list,
    // so the refusal text comes from that function rather than being made up here.
    if (!canAcknowledge(key))
        return acknowledging::acknowledge(m_station, {}, request);
    return acknowledging::acknowledge(m_station, {IconKey::parse(key)}, request);
}

void IconListPresenter::withdraw(const QString &key) {
    acknowledging::withdraw(m_station, {IconKey::parse(key)});
}
