#pragma once

#include "presenters/outlethistorypresenter.h"

#include <QDateTime>
#include <QDialog>

class HistoryPeriodBar;
class HistoryTimeline;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QValueAxis;
struct Settings;

// The history window "履歴 - ID001 Outlet2 <device> 「<outlet>」" of one outlet: a period, the read's progress with
// "中止", the bands of power, PING, temperature state and time-out, the temperature line, the lines as written, and
// their export as CSV or picture. Lays out what its OutletHistoryPresenter reads.
class OutletHistoryWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutletHistoryWindow)

public:
    explicit OutletHistoryWindow(const Settings &settings, QWidget *parent = nullptr);

    OutletHistoryPresenter &presenter() { return *m_presenter; }
    HistoryTimeline *timeline() const { return m_timeline; }
    QTableView *table() const { return m_table; }

    // Shows the window reading outlet `outlet` of device row `row`: over the chosen period, or, when
    // `around` is valid, over its day with the line nearest to it selected.
    void showOutlet(int row, int outlet, const QDateTime &around = {});

    // "CSV出力..." and "画像保存..." to a known path; false after telling why.
    bool exportCsvTo(const QString &path);
    bool saveImageTo(const QString &path);

private:
    // The summary line "概要", its text also its description on the accessibility bus.
    void showSummary(const QString &text);
    void readChosenPeriod();
    void readFinished();
    void showVisibleRange();
    void zoom(double factor);
    void exportCsvClicked();
    void saveImageClicked();

    OutletHistoryPresenter *m_presenter = nullptr;
    HistoryPeriodBar *m_periodBar = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_outletLabel = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_figures = nullptr;
    QWidget *m_pictures = nullptr;
    HistoryTimeline *m_timeline = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_chartView = nullptr;
    QDateTimeAxis *m_timeAxis = nullptr;
    QValueAxis *m_temperatureAxis = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_csvButton = nullptr;
    QPushButton *m_imageButton = nullptr;
    QDateTime m_around;
    qint64 m_viewFrom = 0;
    qint64 m_viewTo = 1;
};
