#pragma once

#include "presenters/acknowledgementrequest.h"
#include "presenters/outletbuttons.h"

#include <QObject>
#include <QString>

#include <array>

class IconListModel;
class QStringListModel;
class Station;
struct StatusTexts;

// What the main window's icon list panel holds and does, without widgets: the seven filters of
// the filter bar over the station's settings, the status-bar texts of a clicked icon, the
// outlet menu's button states, the fixed temperature panel's text and the chart title, and the
// models its lists show. The panel lays these out and forwards clicks here.
class IconListPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconListPresenter)

public:
    static constexpr int FilterCount = 7;
    using FilterMask = std::array<bool, FilterCount>;

    explicit IconListPresenter(Station &station, QObject *parent = nullptr);

    IconListModel &iconModel();
    QStringListModel &receptionListModel();
    QStringListModel &systemLogModel();

    // Which kinds of icon are shown (outlet, PING, temperature, OK, !, NG, ?), as stored.
    FilterMask filterMask() const;
    // "ALL": every filter on. Either change rebuilds the shown icons and recounts the counters.
    void showAllFilters();
    // index 0..FilterCount-1; anything else changes nothing.
    void setFilter(int index, bool shown);

    // The five status-bar texts of the icon with this key; all empty for an unknown key.
    StatusTexts statusTextsOf(const QString &key) const;

    // The outlet menu's items for a device row (0: none loaded) as the outlet window would offer them.
    OutletButtons outletButtons(int row, bool monitoringStopped) const;

    // "確認..." and "確認取消" for the icon with this key (see acknowledging::canAcknowledge).
    bool canAcknowledge(const QString &key) const;
    // The outlets of these icon keys whose device allows ON/OFF/REBOOT from here.
    QList<IconKey> powerTargets(const QStringList &keys) const;
    bool canWithdraw(const QString &key) const;
    // What the dialog names: "ID001 Outlet2".
    QString acknowledgementTarget(const QString &key) const;
    // The dialog's request for that icon's outlet: the refusal to show, or empty when taken.
    QString acknowledge(const QString &key, const AcknowledgementRequest &request);
    void withdraw(const QString &key);

    // The chart's first title line: "ID" with the fixed temperature device's three-digit row and
    // its name (no name when no device row is set).
    QString temperatureChartTitle() const;

signals:
    // The fixed temperature panel's new text.
    void temperatureTextChanged(const QString &text);

private:
    void refilter();

    Station &m_station;
};
