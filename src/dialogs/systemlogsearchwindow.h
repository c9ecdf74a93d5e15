#pragma once

#include <QDateTime>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class SystemLogSearchPresenter;

// The window "ログ検索": from-to dates (today by default), code, ID, outlet and text fields,
// "検索" and "中止", a progress bar, the results (日時, コード, 内容) newest first and a status
// line. The search runs off the UI thread, so the window answers while it lasts. Double-click or
// Enter on a state-change line asks for that outlet's history. Created once, shown and hidden.
class SystemLogSearchWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemLogSearchWindow)

public:
    explicit SystemLogSearchWindow(SystemLogSearchPresenter &presenter, QWidget *parent = nullptr);

    // Shows the window (the dates set to today the first time) and brings it to the front.
    void showSearch();

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *idEdit() const { return m_id; }
    QLineEdit *outletEdit() const { return m_outlet; }
    QLineEdit *textEdit() const { return m_text; }
    QPushButton *searchButton() const { return m_searchButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QProgressBar *progressBar() const { return m_progress; }
    QTableView *resultsView() const { return m_results; }
    QLabel *statusLabel() const { return m_status; }

signals:
    void historyRequested(int row, int outlet, const QDateTime &at);

private:
    void startSearch();
    void showRunning(bool running);
    void showProgress(int daysDone, int daysInAll);

    SystemLogSearchPresenter &m_presenter;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_outlet = nullptr;
    QLineEdit *m_text = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QTableView *m_results = nullptr;
    QLabel *m_status = nullptr;
    bool m_datesSet = false;
};
