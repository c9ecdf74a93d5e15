#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

class DeviceTables;

// Icon kind of an outlet, as the registration dialog's kind boxes offer it.
enum class IconKind : int { Power = 0, Ping = 1, Temperature = 2 };

// The registration dialog's fields as a value: what its load reads from a device row and what
// its store writes back. The dialog shows and edits one of these.
struct DeviceConfig final {
    static constexpr int Outlets = 8;

    QString macAddress;  // Panel18
    QString groupText;   // ComboBoxEx1 text (new registration) / Panel44 (edit)
    QString deviceName;  // Edit9
    QString memo;        // MemoEdit
    QString deviceInfo;  // Label1
    std::array<QString, Outlets> outletNames;   // Edit1..Edit8
    std::array<bool, Outlets> iconFlags{};      // CheckBox1..CheckBox8 "表示する"
    std::array<IconKind, Outlets> iconKinds{};  // ComboBox1..ComboBox8
    std::array<bool, Outlets> logFlags{};       // CheckBox9..CheckBox16 "記録する"

    QString connectMethod = QStringLiteral("なし"); // ComboBox9: "http", "telnet", "なし"
    QString connectIp;                             // Edit10
    QString connectPort = QStringLiteral("80");    // Edit11
    QString telnetPassword = QStringLiteral("tulip"); // MaskEdit1, plain text
    QString telnetPort = QStringLiteral("23");     // Edit12
    bool connectToReceivedIp = false;              // CheckBox26
    bool directPowerControl = false;               // RadioButton1 "有効"

    bool mailOnCaution = false;   // CheckBox17
    bool mailOnAlarm = false;     // CheckBox18
    bool mailOnRecovery = false;  // CheckBox19
    bool mailOnTimeOut = false;   // CheckBox20
    bool mailAddAddresses = false; // CheckBox25
    bool soundOnCaution = false;  // CheckBox21
    bool soundOnAlarm = false;    // CheckBox22
    bool soundOnRecovery = false; // CheckBox23
    bool soundOnTimeOut = false;  // CheckBox24

    int outletCount = 1;  // Panel20; rows 1..outletCount are shown on every tab
    QString receivedIp;   // Panel33
    QString tempActions;  // per-outlet temperature-action codes (byte list)

    // Loads a registered row (row >= 1). The non-const form first copies a non-empty field 28
    // of the row's receive record into TempActions, as the dialog's load does.
    static DeviceConfig EditDataGet(const DeviceTables &tables, int row);
    static DeviceConfig EditDataGet(DeviceTables &tables, int row);
    // Prepares the new registration of the candidate with that MAC address. The password, the
    // telnet port, CheckBox26, direct power control and the notification boxes are carried
    // over from what the dialog showed last.
    static DeviceConfig EditDataGet(const DeviceTables &tables, const QString &candidateMac,
                                    const DeviceConfig &lastShown);

    struct PutResult {
        int row = 0;         // the row written; 0 when nothing was written
        int outletCount = 0; // the outlets whose icons are to be rebuilt
    };
    // Stores the value into a row (row >= 1), or registers it (row 0): the lowest free row gets
    // the candidate's receive record, and the candidate leaves the receive table. A new
    // registration is refused (row 0 in the result) when the table is full or the candidate
    // is gone. Writes the configuration columns and resets IconStates; icons and tree are the
    // caller's part.
    static PutResult EditDataPut(DeviceTables &tables, int row, const DeviceConfig &config);

    // Kinds the outlet's kind box offers: an outlet with a temperature action offers power and
    // temperature, any other power and PING.
    QStringList kindChoices(int outlet) const;
    static QString kindText(IconKind kind);
    // "死活監視" gives Ping, "温度監視" Temperature, anything else Power.
    static IconKind kindFromText(const QString &text);

    // Outlet rows shown on the tabs (CheckFlg).
    bool outletVisible(int outlet) const { return outlet >= 1 && outlet <= outletCount; }
    // "d" + row + outlet + yymmdd + ".csv", the outlet's CSV log of that day.
    static QString logFileName(int row, int outlet, const QDate &date);
    // "情報取得" is offered while a password is given.
    bool canQueryDevice() const { return !telnetPassword.isEmpty(); }
    // The port a connection method implies (ComboBox9Change).
    static QString portForMethod(const QString &method);

    // Column 16 text, and back.
    QString notifyFlagsText() const;
    void setNotifyFlags(const QString &stored);

    bool operator==(const DeviceConfig &) const = default;
};
