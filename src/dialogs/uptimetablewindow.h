#pragma once

#include "presenters/uptimetablepresenter.h"

#include <QDialog>

class HistoryPeriodBar;
class QLabel;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
struct Settings;

// The uptime window "稼働率" of a group or a device: a period, the read's progress with "中止", one
// row per outlet sorted by value from the header, the sum below, and the table's export as CSV.
// Lays out what its UptimeTablePresenter reads.
class UptimeTableWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UptimeTableWindow)

public:
    explicit UptimeTableWindow(const Settings &settings, QWidget *parent = nullptr);

    UptimeTablePresenter &presenter() { return *m_presenter; }
    QTableView *table() const { return m_table; }
    QTableView *totalRow() const { return m_totalRow; }

    // Shows the window reading `outlets`, those of the group or device `name`, over the chosen period.
    void showOutlets(const QList<UptimeOutlet> &outlets, const QString &name);

    // "CSV出力..." to a known path; false after telling why.
    bool exportCsvTo(const QString &path);

private:
    void readChosenPeriod();
    void readFinished();
    void exportCsvClicked();

    UptimeTablePresenter *m_presenter = nullptr;
    QList<UptimeOutlet> m_outlets;
    QString m_name;
    HistoryPeriodBar *m_periodBar = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_summary = nullptr;
    QSortFilterProxyModel *m_sorted = nullptr;
    QTableView *m_table = nullptr;
    QTableView *m_totalRow = nullptr;
};
