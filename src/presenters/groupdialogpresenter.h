#pragma once

#include <QObject>
#include <QString>

class Station;

// What the group dialog "グループ登録" holds and does, without widgets: whether it names a new group
// or renames one, the name it offers, and the apply action that creates or renames the group,
// refreshes every device's group text, the counts and the group list, and saves the registry files.
class GroupDialogPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupDialogPresenter)

public:
    enum class Mode { New, Rename };

    // The name a new group is offered under, or why none can be made.
    struct NewGroupOffer {
        QString name;    // "グループ" + the lowest free number
        QString refusal; // set when every code is taken; the dialog then stays closed
    };

    explicit GroupDialogPresenter(Station &station, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    // The group being renamed, without its count; empty for a new group.
    QString renameText() const { return m_renameText; }

    // "グループ新規作成(&G)": switches to naming a new group unless every code is taken.
    NewGroupOffer beginNew();
    // "グループ名称変更(&R)" for a group text without its count; returns the name offered (the
    // text after the code).
    QString beginRename(const QString &groupText);
    // OK: creates or renames, refreshes and saves. Empty when done, else the warning to show;
    // a refused name changes nothing.
    QString apply(const QString &name);

signals:
    // The station's reset command closes the open dialogs.
    void closeRequested();

private:
    Station &m_station;
    Mode m_mode = Mode::New;
    QString m_renameText;
};
