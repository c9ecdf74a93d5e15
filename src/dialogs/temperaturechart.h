#pragma once

#include <QDialog>
#include <QStringList>

#include <array>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPlainTextEdit;
class QPushButton;
class TemperatureChartPresenter;
class Station;

// TForm11, the temperature chart `Form11` "温度センサー": the last 100 readings of the fixed temperature
// device (the history the reception keeps) with its present caution and alarm limits, and the
// readings as a list. While it is closed (`ChartOpen` false) new readings do not touch it. Lays out
// what its TemperatureChartPresenter shows and forwards clicks to it.
class TForm11 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm11)

public:
    static constexpr int SeriesCount = 5;
    static constexpr double AxisMinimum = -20;
    static constexpr double AxisMaximum = 60;

    explicit TForm11(Station &station, QWidget *parent = nullptr);

    TemperatureChartPresenter &presenter() { return *m_presenter; }
    bool ChartOpen() const;
    QChart *chart() const { return m_chart; }
    // `Series1` (temperature) to `Series5`, by number 1 to 5.
    QLineSeries *series(int number) const { return m_series.at(number - 1); }
    // The label of Series1's point at slot x; empty when there is none.
    QString pointLabel(int x) const;
    QLabel *label1() const { return m_label1; }
    QPlainTextEdit *memo1() const { return m_memo1; }

public slots:
    // The main window's chart button: `ChartOpen`, the title line, shown, then TempChartRef.
    void showChart(const QString &titleLine);
    // Redraws the chart from the presenter's view; nothing unless open.
    void TempChartRef();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();

protected:
    // Every way the window closes clears `ChartOpen`.
    void done(int result) override;

private:
    void buildChart();
    QPushButton *addButton(const QString &objectName, const QString &text, const QString &accessibleName);

    TemperatureChartPresenter *m_presenter = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_chartView = nullptr;
    std::array<QLineSeries *, SeriesCount> m_series{};
    QStringList m_pointLabels; // by slot
    QLabel *m_label1 = nullptr;
    QPlainTextEdit *m_memo1 = nullptr;
};
