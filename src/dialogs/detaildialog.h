#pragma once

#include "presenters/detaildialogpresenter.h"

#include <QDialog>

#include <array>

class OlGridModel;
class QLabel;
class QTabWidget;
class QTableView;
class Station;

// TForm6, the device detail dialog `Form6` "詳細情報": lays out what its DetailDialogPresenter
// shows, the last notification of the device the presenter follows, and tells the presenter when
// it opens and closes; while hidden the presenter only notes that a refresh is due and the dialog
// catches up when it is shown again.
class TForm6 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm6)

public:
    static constexpr int TabBasic = 0;
    static constexpr int TabLiveness = 1;
    static constexpr int TabAnswers = 2;
    static constexpr int TabTemperature = 3;

    explicit TForm6(Station &station, QWidget *parent = nullptr);

    DetailDialogPresenter &presenter() { return *m_presenter; }
    const DetailContent &content() const { return m_presenter->content(); }
    bool refreshPending() const { return m_presenter->refreshPending(); }
    QTabWidget *tabs() const { return m_tabs; }

public slots:
    // "詳細(&S)" for a device row: the row followed, content refreshed, tab "基本情報" active,
    // tab "温度情報" offered when the device has a sensor, and the dialog shown.
    void showDevice(int row);

signals:
    // "履歴...": the history window for an outlet of the shown device.
    void historyRequested(int row, int outlet);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Before `OlGrid` paints, its painted columns are brought up to the device's present state.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBasicPage();
    QWidget *buildGridPage(QTableView *&view, OlGridModel *model, const QString &name, bool addressCaptions);
    QWidget *buildTemperaturePage();
    void applyContent();

    DetailDialogPresenter *m_presenter = nullptr;

    QTabWidget *m_tabs = nullptr;
    QLabel *m_namePanel = nullptr;
    QLabel *m_memoPanel = nullptr;
    QLabel *m_datePanel = nullptr;
    QLabel *m_ipaddrPanel = nullptr;
    QLabel *m_label7 = nullptr;
    QLabel *m_macAddrPanel = nullptr;
    QLabel *m_label26 = nullptr;
    QLabel *m_image5 = nullptr;
    std::array<QList<QWidget *>, DetailContent::Outlets> m_outletRows;
    std::array<QLabel *, DetailContent::Outlets> m_olNamePanels{};
    std::array<QLabel *, DetailContent::Outlets> m_olNotePanels{};
    std::array<QLabel *, DetailContent::Outlets> m_olImages{};
    OlGridModel *m_olGridModel = nullptr;
    OlGridModel *m_olGrid2Model = nullptr;
    QTableView *m_olGrid = nullptr;
    QTableView *m_olGrid2 = nullptr;
    std::array<QLabel *, DetailContent::Outlets> m_settingPanels{};
    QLabel *m_upperAlarm = nullptr;
    QLabel *m_upperCaution = nullptr;
    QLabel *m_upperHys = nullptr;
    QLabel *m_lowerAlarm = nullptr;
    QLabel *m_lowerCaution = nullptr;
    QLabel *m_lowerHys = nullptr;
    QLabel *m_alamPanel = nullptr;
    QLabel *m_tempLabel = nullptr;
};
