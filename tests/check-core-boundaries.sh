#!/bin/sh
# Fails when the device table's cells leak above the core, or when a file above the core takes the
# whole station instead of the services it uses:
# - only data/, reception/, evaluation/ and station/ may include devicetables.h or name DeviceColumn
#   (everything else reads devices through the DeviceDirectory);
# - only station/ and shell/ may take a Station& (everything else is handed its services).
src=${1:?source folder}
status=0

cells=$(grep -rnE '#\s*include\s*"data/devicetables\.h"|\bDeviceColumn\b' "$src" \
  --include='*.h' --include='*.cpp' 2>/dev/null |
  grep -vE "^$src/(data|reception|evaluation|station)/")
if [ -n "$cells" ]; then
  echo "files above the core read device-table cells (use the DeviceDirectory):"; echo "$cells"; status=1
fi

whole=$(grep -rnE '\bStation\s*&' "$src" --include='*.h' --include='*.cpp' 2>/dev/null |
  grep -vE "^$src/(station|shell)/")
if [ -n "$whole" ]; then
  echo "files outside station/ and shell/ take the whole Station (hand them their services):"; echo "$whole"; status=1
fi

[ $status -eq 0 ] && echo "the core's cells and the Station stay inside their rooms"
exit $status
