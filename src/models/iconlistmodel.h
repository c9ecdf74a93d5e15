#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

// The device row and outlet an icon key "RRRR OOOO" names: characters 1-4 and 6-9 read as
// decimal numbers, a part that is no number (or missing) as 0. Text after the key is ignored.
struct IconKey {
    int row = 0;
    int outlet = 0;

    static IconKey parse(const QString &key);

    bool operator==(const IconKey &other) const = default;
};

// One icon of the icon list: an outlet of a registered device.
struct IconItem {
    QString caption;
    QString key;    // IconListModel::keyOf(row, outlet)
    int image = 9;  // 0..9, 99 = no picture
    int row = 0;    // decimal value of key characters 1-4
    int outlet = 0; // decimal value of key characters 6-9

    // An icon whose row and outlet are read back from the key, as every reader of keys does.
    static IconItem fromKey(const QString &key, const QString &caption, int image);

    bool operator==(const IconItem &other) const = default;
};

// The icon list `ListView1`: icons in insertion order, each found by its key through a hash
// (the first icon with that key). Views are told only about what changed.
class IconListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconListModel)

public:
    enum Role { KeyRole = Qt::UserRole + 1, ImageRole, RowRole, OutletRole, AcknowledgedRole, InMaintenanceRole };
    // Added to an acknowledged icon's accessible text.
    static const QString AcknowledgedText;
    // Added to the accessible text of an icon whose outlet is in a maintenance window.
    static const QString InMaintenanceText;
    static constexpr int PictureCount = 10;

    explicit IconListModel(QObject *parent = nullptr);

    // Row zero-padded to four digits, one blank, outlet zero-padded to four digits.
    static QString keyOf(int row, int outlet);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const IconItem &at(int index) const { return m_items.at(index); }
    // The icons in list order; copying the list is cheap (shared until one side changes).
    const QList<IconItem> &items() const { return m_items; }
    QStringList keys() const;

    // Index of the first icon with that key, -1 when none.
    int indexOfKey(const QString &key) const;

    // Returns the index of the new icon.
    int append(const IconItem &item);
    void insert(int index, const IconItem &item);
    void remove(int index);
    void setImage(int index, int image);
    void setCaption(int index, const QString &caption);
    void clear();
    // Makes the list equal to items with as few model signals as it takes: runs of removed and
    // inserted icons, dataChanged only for icons whose caption or image changed; never a reset.
    void replaceAll(const QList<IconItem> &items);

    // Number of icons showing picture image (0..9); other images are not counted.
    int imageCount(int image) const;
    // Icons per picture number, all ten at once.
    const std::array<int, PictureCount> &imageCounts() const { return m_imageCounts; }

    // Changes with every change of the list, content or order, so a caller that mirrors the list
    // can tell whether anyone else touched it.
    quint64 revision() const { return m_revision; }

    // The ten pictures shown for Qt::DecorationRole, supplied by the window layer.
    void setPictures(const QList<QIcon> &pictures);
    // The state texts of the ten pictures ("電源 OFF", "TimeOut", ...), supplied by the
    // evaluation: an icon's accessible name is its caption followed by its state text, so the
    // state is not only in the picture.
    void setStateTexts(const QStringList &texts);

    // Marks the outlet with that key as acknowledged or not; the mark stays with the key while
    // its icon is removed and listed again.
    void setAcknowledged(const QString &key, bool acknowledged);
    bool isAcknowledged(const QString &key) const { return m_acknowledged.contains(key); }
    // Marks the outlet with that key as in maintenance or not, kept with the key like the acknowledgement.
    void setInMaintenance(const QString &key, bool inMaintenance);
    bool isInMaintenance(const QString &key) const { return m_inMaintenance.contains(key); }

private:
    void countImage(int image, int delta);
    void setMark(QSet<QString> &marked, int role, const QString &key, bool on);
    void rebuildIndex() const;
    void touchStructure();

    QList<IconItem> m_items;
    QList<QIcon> m_pictures;
    QStringList m_stateTexts;
    QSet<QString> m_acknowledged;
    QSet<QString> m_inMaintenance;
    std::array<int, PictureCount> m_imageCounts{};
    quint64 m_revision = 0;
    // Key -> first index; rebuilt lazily after an insertion or removal in the middle.
    mutable QHash<QString, int> m_index;
    mutable bool m_indexValid = true;
};
