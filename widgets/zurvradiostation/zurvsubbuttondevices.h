#ifndef ZURVSUBBUTTONDEVICES_H
#define ZURVSUBBUTTONDEVICES_H

#include "zurvradiostation_global.h"

#include <QMap>
#include <QString>

#include <initializer_list>

// Device icon selection of the radio sub-buttons of every station kind. The GUI describes the
// position's devices in one table, device id -> device name, with special keys: -1 and -2 the
// common receive and transmit device, -3 and -4 this widget's receive and transmit device, -5
// the PTT device name ("*" for several, "-" for none) and AbsentDeviceKeyBase - id a
// configured device that is absent now.
namespace ZURV {

constexpr int AbsentDeviceKeyBase = 2147483647;

// Shown where a sub-button expects a device and the table names none.
ZURVRADIOSTATION_EXPORT QString noDeviceIcon();

// One of the two extra device records of a sub-button (extra listener, extra talker).
struct SubButtonExtraDevice {
    int id = -1;
    int position = -1;
    QString icon;
    int muxedPosition = -1;
    QString muxedIcon;
};

// Name and colour of a device of one side when its own id is not in the table: the widget key,
// then the common key (in red when the configured device is absent); false when neither exists.
ZURVRADIOSTATION_EXPORT bool sideDevice(const QMap<int, QString> &table, int id, bool receiveSide, QString &name,
                                        QString &colour);

// The device of a receive or transmit sub-button: its own id, else (outside designer mode) the
// side's device, else the no-device icon. The headspk side of a headset shows as its own device.
ZURVRADIOSTATION_EXPORT void selectOwnDevice(const QMap<int, QString> &table, int id, bool receiveSide,
                                             bool designerMode, QString &icon, int &position);

// The first device of a multiplexed channel that is not a line interface.
ZURVRADIOSTATION_EXPORT void selectMuxedDevice(const QMap<unsigned int, QString> &devices, int &id, QString &name,
                                               QString &icon, int &position);

// The PTT device of the main and best-signal sub-buttons: its own id, else (outside designer
// mode) the PTT device name of the table.
ZURVRADIOSTATION_EXPORT void selectPttDevice(const QMap<int, QString> &table, int id, bool designerMode,
                                             QString &icon, int &position, QString &muxedIcon, int &muxedPosition);

// An extra listener (listener true) or extra talker record.
ZURVRADIOSTATION_EXPORT void selectExtraDevice(const QMap<int, QString> &table, bool designerMode,
                                               SubButtonExtraDevice &record, bool listener);

// Clears the icons that show the no-device icon (the editor shows no missing devices);
// true when any was cleared.
ZURVRADIOSTATION_EXPORT bool clearNoDeviceIcons(std::initializer_list<QString *> icons);

} // namespace ZURV

#endif // ZURVSUBBUTTONDEVICES_H
