#pragma once

#include "evaluation/systemlogsearch.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

class Clock;
struct Settings;

// The lines a search found, as the search window's table shows them: 日時, コード, 内容.
class SystemLogHitsModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemLogHitsModel)

public:
    enum Column { AtColumn = 0, CodeColumn = 1, TextColumn = 2, ColumnCount = 3 };

    explicit SystemLogHitsModel(QObject *parent = nullptr);

    void setHits(const QList<SystemLogHit> &hits);
    const SystemLogHit &hit(int row) const { return m_hits.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<SystemLogHit> m_hits;
};

// What the window "ログ検索" shows and does, without widgets: the fields as typed turned into a
// query over the log folder of the settings, the search run off the UI thread, its progress, the
// results table and the status line, and the way from a state-change line to its outlet's history.
class SystemLogSearchPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemLogSearchPresenter)

public:
    SystemLogSearchPresenter(const Settings &settings, const Clock &clock, QObject *parent = nullptr);

    // The default of both dates.
    QDate today() const;

    // "検索": starts a search of the days from to to. False, with the message for the user, when a
    // field cannot be read: the code must be a number, the ID "ID" + a number or a number from 1
    // to 999, the outlet a number from 1 to 99; empty fields match everything.
    bool search(const QDate &from, const QDate &to, const QString &code, const QString &id, const QString &outlet,
                const QString &text, QString *error);
    // "中止".
    void cancel();
    bool running() const { return m_search.running(); }

    SystemLogHitsModel &model() { return m_model; }
    const SystemLogHitsModel &model() const { return m_model; }
    // 件数, 読めなかった行, and what stopped the search, or "検索中...".
    QString statusText() const { return m_status; }
    // A state-change line can show its outlet's history.
    bool opensHistory(int resultRow) const;
    // Double-click or Enter on a result: historyRequested for a state-change line, else nothing.
    void activate(int resultRow);

signals:
    void runningChanged(bool running);
    void progressChanged(int daysDone, int daysInAll);
    void statusChanged(const QString &text);
    void historyRequested(int row, int outlet, const QDateTime &at);

private:
    void finished(const SystemLogSearchResult &result);
    void setStatus(const QString &text);

    const Settings &m_settings;
    const Clock &m_clock;
    SystemLogSearch m_search;
    SystemLogHitsModel m_model;
    QString m_status;
};
