#!/bin/sh
# Fails when a file of a core layer includes a Qt Widgets (or Charts) header.
src=${1:?source folder}
hits=$(grep -nE '#\s*include\s*[<"](QtWidgets|QtCharts|QWidget|QMainWindow|QDialog|QMessageBox|QApplication|QTreeView|QListView|QTableView|QPushButton|QLabel|QSystemTrayIcon)' \
  "$src/domain" "$src/data" "$src/history" "$src/reception" "$src/evaluation" "$src/models" "$src/platform" "$src/control" "$src/station" "$src/alerting" "$src/web" "$src/presenters" -r 2>/dev/null)
if [ -n "$hits" ]; then
  echo "core files include widget headers:"; echo "$hits"; exit 1
fi
echo "core layers are widget-free"
