/*
 * Drives the group dialog's two modes. beginNew or beginRename records the mode and the group
 * text, and apply then creates or renames through the tree. It saves settings only when the tree
 * accepts the name; otherwise the tree's refusal text comes back unchanged and the mode stays as
 * it was.
 */
#include "presenters/groupdialogpresenter.h"

#include "models/grouptreemodel.h"
#include "station/station.h"

GroupDialogPresenter::GroupDialogPresenter(Station &station, QObject *parent) : QObject(parent), m_station(station) {
    connect(&m_station, &Station::dialogsCloseRequested, this, &GroupDialogPresenter::closeRequested);
}

GroupDialogPresenter::NewGroupOffer GroupDialogPresenter::beginNew() {
    const QString name = m_station.tree().newGroupName();
    if (name.isEmpty())
        return {{}, GroupTreeModel::GroupsFullText};
    m_mode = Mode::New;
    m_renameText.clear();
    return {name, {}};
}

QString GroupDialogPresenter::beginRename(const QString &groupText) {
    m_mode = Mode::Rename;
    m_renameText = groupText;
    // The code and its blank come first: "G001 name".
    return groupText.mid(5);
}

QString GroupDialogPresenter::apply(const QString &name) {
    GroupTreeModel &tree = m_station.tree();
    QString refusal;
    const bool done = m_mode == Mode::New ? tree.createGroup(name, &refusal).isValid()
                                          : tree.renameGroup(m_renameText, name, &refusal);
    if (!done)
        return refusal;
    m_station.SettingDataSave();
    return {};
}
