/*
 * A flat list model of icons, each identified by a key "RRRR OOOO" that also gives its row and
 * outlet numbers, plus a caption and a picture index. Alongside the items it keeps per-picture
 * counts, a lazily rebuilt map from key to first position, and a revision counter bumped on each
 * change to the list's content. Two key sets hold the acknowledged and in-maintenance marks apart
 * from the items, so marks outlive the icons they name. replaceAll reconciles the list with a new
 * one through targeted inserts, removals and changes instead of a reset.
 */
#include "models/iconlistmodel.h"

#include "data/texthelpers.h"

IconKey IconKey::parse(const QString &key) {
    // "0012 0003": characters 0..3 are the row, 5..8 the outlet; a part that does not parse
    // becomes 0.
    return {decimalOr(key.mid(0, 4), 0), decimalOr(key.mid(5, 4), 0)};
}

IconItem IconItem::fromKey(const QString &key, const QString &caption, int image) {
    IconItem item;
    item.caption = caption;
    item.key = key;
    item.image = image;
    const IconKey parsed = IconKey::parse(key);
    item.row = parsed.row;
    item.outlet = parsed.outlet;
    return item;
}

const QString IconListModel::AcknowledgedText = QStringLiteral("確認済");
const QString IconListModel::InMaintenanceText = QStringLiteral("メンテナンス中");

IconListModel::IconListModel(QObject *parent) : QAbstractListModel(parent) {}

// Four-digit padding makes the key parse back, e.g. (12, 3) gives "0012 0003".
QString IconListModel::keyOf(int row, int outlet) { return ZeroPad(row, 4) + QLatin1Char(' ') + ZeroPad(outlet, 4); }

// A flat list: only the invisible root has children.
int IconListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant IconListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const IconItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.caption;
    case Qt::DecorationRole:
        if (item.image >= 0 && item.image < m_pictures.size())
            return m_pictures.at(item.image);
        return {};
    case Qt::AccessibleTextRole: {
        // The state word is chosen by the picture index, and the mark words follow it.
        const QString state = item.image >= 0 && item.image < m_stateTexts.size() ? m_stateTexts.at(item.image) : QString();
        QString text = state.isEmpty() ? item.caption : item.caption + QLatin1Char(' ') + state;
        if (m_acknowledged.contains(item.key))
            text += QLatin1Char(' ') + AcknowledgedText;
        if (m_inMaintenance.contains(item.key))
            text += QLatin1Char(' ') + InMaintenanceText;
        return text;
    }
    case AcknowledgedRole:
        return m_acknowledged.contains(item.key);
    case InMaintenanceRole:
        return m_inMaintenance.contains(item.key);
    case KeyRole:
        return item.key;
    case ImageRole:
        return item.image;
    case RowRole:
        return item.row;
    case OutletRole:
        return item.outlet;
    default:
        return {};
    }
}

QHash<int, QByteArray> IconListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(ImageRole, "image");
    names.insert(RowRole, "row");
    names.insert(OutletRole, "outlet");
    names.insert(AcknowledgedRole, "acknowledged");
    names.insert(InMaintenanceRole, "inMaintenance");
    return names;
}

QStringList IconListModel::keys() const {
    QStringList result;
    result.reserve(m_items.size());
    for (const IconItem &item : m_items)
        result.append(item.key);
    return result;
}

void IconListModel::rebuildIndex() const {
    // QHash::insert replaces, so walk back to front to leave the first icon of every key.
    m_index.clear();
    m_index.reserve(m_items.size());
    for (int i = count() - 1; i >= 0; --i)
        m_index.insert(m_items.at(i).key, i);
    m_indexValid = true;
}

// The map is rebuilt only when a lookup finds it invalid; -1 means no icon has the key.
int IconListModel::indexOfKey(const QString &key) const {
    if (!m_indexValid)
        rebuildIndex();
    return m_index.value(key, -1);
}

void IconListModel::countImage(int image, int delta) {
    // Pictures outside 0..PictureCount-1 are kept on items but not counted.
    if (image >= 0 && image < PictureCount)
        m_imageCounts[size_t(image)] += delta;
}

// Positions after the change shift, so the key map is dropped rather than patched.
void IconListModel::touchStructure() {
    ++m_revision;
    m_indexValid = false;
}

int IconListModel::append(const IconItem &item) {
    const int index = count();
    beginInsertRows(QModelIndex(), index, index);
    m_items.append(item);
    countImage(item.image, 1);
    ++m_revision;
    // Appending shifts nothing, so a valid map is extended in place; a key already present keeps
    // its earlier first position.
    if (m_indexValid && !m_index.contains(item.key))
        m_index.insert(item.key, index);
    endInsertRows();
    return index;
}

void IconListModel::insert(int index, const IconItem &item) {
    if (index < 0 || index > count())
        return;
    // The end position goes through append to keep the key map valid.
    if (index == count()) {
        append(item);
        return;
    }
    beginInsertRows(QModelIndex(), index, index);
    m_items.insert(index, item);
    countImage(item.image, 1);
    touchStructure();
    endInsertRows();
}

void IconListModel::remove(int index) {
    if (index < 0 || index >= count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    countImage(m_items.at(index).image, -1);
    m_items.removeAt(index);
    touchStructure();
    endRemoveRows();
}

void IconListModel::setImage(int index, int image) {
    if (index < 0 || index >= count() || m_items.at(index).image == image)
        return;
    // Counts move from the old picture to the new one, so imageCount stays equal to the number of
    // items per picture.
    countImage(m_items.at(index).image, -1);
    m_items[index].image = image;
    countImage(image, 1);
    ++m_revision;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {Qt::DecorationRole, ImageRole});
}

void IconListModel::setCaption(int index, const QString &caption) {
    if (index < 0 || index >= count() || m_items.at(index).caption == caption)
        return;
    m_items[index].caption = caption;
    ++m_revision;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void IconListModel::clear() {
    // Marks are kept; the empty map is valid for an empty list.
    if (m_items.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, count() - 1);
    m_items.clear();
    m_imageCounts.fill(0);
    m_index.clear();
    m_indexValid = true;
    ++m_revision;
    endRemoveRows();
}

void IconListModel::replaceAll(const QList<IconItem> &items) {
    // First position of every key in the new list, to tell an old icon that comes later from
    // one that is gone.
    QHash<QString, int> newPosition;
    newPosition.reserve(items.size());
    // Walked back to front so each key keeps its first position, as in rebuildIndex.
    for (int j = int(items.size()) - 1; j >= 0; --j)
        newPosition.insert(items.at(j).key, j);

    int i = 0; // position in the model; icons before it are final
    int j = 0; // position in the new list
    // Old [A,B,C] and new [A,C,D]: A matches; B has no new position and is removed; C matches; D
    // is inserted at the end.
    while (i < count() || j < int(items.size())) {
        if (i < count() && j < int(items.size()) && m_items.at(i).key == items.at(j).key) {
            setImage(i, items.at(j).image);
            setCaption(i, items.at(j).caption);
            ++i;
            ++j;
            continue;
        }
        // An old icon goes when the new list is used up, or when its key first appears before j or
        // not at all (-1), since it can no longer be matched.
        const bool oldIconGoes =
            i < count() && (j >= int(items.size()) || newPosition.value(m_items.at(i).key, -1) < j);
        if (oldIconGoes) {
            int last = i;
            // The removal extends over following old icons that also have no later position,
            // stopping at one that matches the current new icon, so a run goes out in one
            // removeRows.
            while (last + 1 < count() && newPosition.value(m_items.at(last + 1).key, -1) < j &&
                   !(j < int(items.size()) && m_items.at(last + 1).key == items.at(j).key))
                ++last;
            beginRemoveRows(QModelIndex(), i, last);
            for (int r = i; r <= last; ++r)
                countImage(m_items.at(r).image, -1);
            m_items.remove(i, last - i + 1);
            touchStructure();
            endRemoveRows();
            continue;
        }
        // Insert the run of new icons up to the next one that matches the current old icon.
        int end = j + 1;
        while (end < int(items.size()) && !(i < count() && items.at(end).key == m_items.at(i).key))
            ++end;
        // Here the current old icon's key appears later in the new list, so the new icons before
        // it are inserted ahead of it.
        beginInsertRows(QModelIndex(), i, i + (end - j) - 1);
        for (int n = j; n < end; ++n) {
            m_items.insert(i + (n - j), items.at(n));
            countImage(items.at(n).image, 1);
        }
        touchStructure();
        endInsertRows();
        i += end - j;
        j = end;
    }
}

int IconListModel::imageCount(int image) const {
    // Pictures outside the counted range always read 0.
    return (image >= 0 && image < PictureCount) ? m_imageCounts[size_t(image)] : 0;
}

void IconListModel::setPictures(const QList<QIcon> &pictures) {
    m_pictures = pictures;
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {Qt::DecorationRole});
}

void IconListModel::setStateTexts(const QStringList &texts) {
    m_stateTexts = texts;
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {Qt::AccessibleTextRole});
}

void IconListModel::setAcknowledged(const QString &key, bool acknowledged) {
    setMark(m_acknowledged, AcknowledgedRole, key, acknowledged);
}

void IconListModel::setInMaintenance(const QString &key, bool inMaintenance) {
    setMark(m_inMaintenance, InMaintenanceRole, key, inMaintenance);
}

void IconListModel::setMark(QSet<QString> &marked, int role, const QString &key, bool on) {
    // A mark is stored by key even when no icon has that key yet, so it shows once such an icon
    // appears; dataChanged is emitted only for a listed key.
    if (on == marked.contains(key))
        return;
    if (on)
        marked.insert(key);
    else
        marked.remove(key);
    const int index = indexOfKey(key);
    if (index < 0)
        return;
    // Not a change of the list itself: the revision stays, so whoever mirrors the list has nothing to redo.
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {role, Qt::AccessibleTextRole});
}
