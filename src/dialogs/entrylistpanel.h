#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTableWidget;

// One line of an entry list: the entry's id and the texts of its columns.
struct EntryListLine {
    int id = 0;
    QStringList texts;
};

// The table and the "追加..." / "編集..." / "削除" / "閉じる" row of the windows that list timed
// entries (maintenance windows, power schedules). One line per entry; the selection follows the
// entry's id across refreshes; 編集 and 削除 are offered with a line selected, a double-click edits.
class EntryListPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryListPanel)

public:
    // The table is named `tableName` (object) and `accessibleName` (on the accessibility bus).
    EntryListPanel(const QString &tableName, const QString &accessibleName, const QStringList &headers,
                   QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // The id of the selected line's entry, 0 when none is selected.
    int selectedId() const;
    // Shows these lines, keeping the selected entry selected when it is still there.
    void setLines(const QList<EntryListLine> &lines);

signals:
    void addRequested();
    void editRequested();
    void deleteRequested();
    void closeRequested();

private:
    void enableButtons();

    QTableWidget *m_table = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
};
