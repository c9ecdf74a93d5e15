#pragma once

#include "presenters/outlethistorypresenter.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QPushButton;

// The period row of the windows that read the CSV log back: "期間" (today, 24 hours, 7 days,
// 30 days or chosen days), the first and last day, enabled only for chosen days, and "表示".
class HistoryPeriodBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryPeriodBar)

public:
    explicit HistoryPeriodBar(QWidget *parent = nullptr);

    // The time range of the chosen period at `now`.
    HistoryRange range(const QDateTime &now) const;
    // Chooses the one day `day`.
    void chooseDay(const QDate &day);

signals:
    void showClicked();

private:
    void enableDays();

    QComboBox *m_period = nullptr;
    QDateEdit *m_firstDay = nullptr;
    QDateEdit *m_lastDay = nullptr;
};
