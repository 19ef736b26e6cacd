#include "mainwindow/radiotransferinfo.h"

#include "core/channelsinfo.h"

RadioTransferInfo parseRadioTransferInfo(const QString& text, const RadioInfoList* radios)
{
    // One reader of the text: the ids are positional ("rx+tx+" per subchannel), so a part left
    // empty by the offering position reads as 0 in its place.
    RadioTransferInfo info;
    parseChannelsInfo(text, info.rxIds, info.txIds, info.names, info.title, info.options, radios);
    return info;
}
