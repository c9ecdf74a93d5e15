#pragma once

// An Evaluator with everything it needs, real parts throughout, and recorders for what it
// announces (sounds asked for, mails handed over).

#include "data/devicetables.h"
#include "data/settings.h"
#include "evaluation/evaluator.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"
#include "models/iconlistmodel.h"
#include "platform/clock.h"
#include "platform/soundplayer.h"

#include "evaluationfixture.h"

#include <utility>
#include <vector>

namespace evaltest {

struct EvaluatorRig {
    Settings settings;
    ManualClock clock{100000};
    DeviceTables tables;
    IconListModel icons;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    SoundPlayer sound;
    Evaluator evaluator{tables, settings, clock, icons, log, sound};
    std::vector<int> sounds;
    std::vector<std::pair<int, QStringList>> mails;

    EvaluatorRig() {
        QObject::connect(&evaluator, &Evaluator::soundPlayed, &evaluator, [this](int kind) { sounds.push_back(kind); });
        QObject::connect(&evaluator, &Evaluator::mailReady, &evaluator,
                         [this](int row, const QStringList &lines) { mails.emplace_back(row, lines); });
    }
};

// One reception pass of a registered device, in the order reception runs it.
template <class E>
void receptionPass(E &evaluator, DeviceTables &tables, int row, qint64 now, const Reception &record = Reception()) {
    evaluator.IconReStetingData();
    receive(tables, row, now, record);
    evaluator.emptyMailBody(row);
    for (int o = 1; o <= 8; ++o)
        if (flagAt(tables.StringGrid1.cell(DeviceColumn::IconFlags, row), o))
            evaluator.ListDataCheck(row, o);
    evaluator.eMailSend1(row);
    evaluator.IconDataCheck();
    evaluator.sendPendingMails();
}

// The full rebuild's use of the icon list: cleared, every registered row's icon states reset,
// each displayed outlet removed and added again.
template <class E, class ClearList>
void fullRebuild(E &evaluator, DeviceTables &tables, ClearList clearList) {
    clearList();
    CellTable &grid = tables.StringGrid1;
    for (int row = 1; row < grid.rowCount(); ++row) {
        if (grid.cell(DeviceColumn::MacAddress, row).size() <= 8)
            continue;
        grid.setCell(DeviceColumn::IconStates, row, QStringLiteral("0009 ").repeated(8));
        const int n = decimalOr(CsvField(grid.cell(DeviceColumn::OutletPingCount, row), 1), 1);
        for (int o = 1; o <= n; ++o) {
            evaluator.ListDataDel(row, o);
            if (flagAt(grid.cell(DeviceColumn::IconFlags, row), o))
                evaluator.ListDataNew(row, o);
        }
    }
}

} // namespace evaltest
