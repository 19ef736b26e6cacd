#pragma once

#include <QString>
#include <QtGlobal>

// Codes, result codes and value tables of P1.
namespace P1Protocol {

// Packet codes. Several codes carry one meaning towards the server and another towards
// the client; both names are listed. Codes from 0x8000 are level-1 (control) codes.
enum P1Code : quint16 {
    P1_PING = 0x0000,
    P1_UI_SETUP = 1,              // panel form request (GUI) / chunk (server)
    P1_SETUP_APPLY = 2,           // setup apply command (GUI)
    P1_CONFIGURE_OPERATION = 2,   // setup notice (server)
    P1_SYS_MSG = 3,               // message to an address (client)
    P1_RESULT = 3,                // result to a GUI or unregistered connection
    P1_ADDRESS_STATUS = 4,        // server
    P1_CFG = 5,                   // operator indicator, both directions
    P1_NETWORK_STATUS = 6,        // server to GUI
    P1_SA = 11,                   // session activation (GUI)
    P1_SESSION_STATUS = 11,       // server
    P1_SD = 12,
    P1_SP = 13,                   // session control (GUI)
    P1_SESSION_INFO = 13,         // server
    P1_MUX = 14,                  // mixing (GUI)
    P1_DEV_CTL_STATUS = 14,       // server
    P1_RADIO_INFO = 15,           // radio bearing relay (GUI)
    P1_DEV_CTL_INFO = 15,         // server
    P1_STATS = 17,
    P1_DEV_CTL = 18,
    P1_VER = 19,
    P1_P2_FORWARD = 20,           // client
    P1_GUI_STATUS_INDICATOR = 20, // server
    P1_PING_L1 = 0x8000,
    P1_SETUP_CONTROL = 0x8001,
    P1_UPLOAD = 0x8002,
    P1_APP_CONTROL = 0x8003,      // control client
    P1_RESULT_L1 = 0x8003,        // result to a control connection
    P1_IP_DEFINE = 0x8004,        // control client
    P1_GUI_STATUS = 0x8004,       // server to control
    P1_REFER = 0x8005,
    P1_NETWORK_STATUS_L1 = 0x8006,
    P1_P2_FORWARD_L1 = 0x8014,
    P1_TOLVAN = 0x801E
};

constexpr quint16 P1Level1CodeBase = 0x8000;

// Result codes of result packets.
enum P1ResultCode : quint32 {
    P1R_SUCCESS = 0,
    P1R_USER_INTERFACE_NOT_ACCESSIBLE = 1,
    P1R_TRANSACTION_NOT_EXIST = 2,
    P1R_BAD_PARAMS = 3,
    P1R_WRONG_PROTOCOL_LEVEL = 4,
    P1R_CONTROL_INTERFACE_NOT_ACCESSIBLE = 5,
    P1R_CID_NOT_FOUND = 6,
    P1R_SESSION_NOT_FOUND = 7,
    P1R_UNKNOWN_CHANNEL_TYPE = 8,
    P1R_NO_MORE_CHANNELS = 9,
    P1R_SESSION_ALREADY_DOWNING = 10,
    P1R_FUNCTION_NOT_IMPLEMENTED = 11,
    P1R_SYSTEM_FAILURE = 12
};

// Standard text of a result code; "Unknown error code %1" for codes without one.
QString ResultText(quint32 code);

// Signalling and media status of a session.
enum P1ChannelStatus : quint8 {
    CS_NONE = 0,
    CS_DOWN = 1,
    CS_UP = 2,
    CS_OUTGOING = 3,
    CS_OUTGOING_FREE = 4,
    CS_INCOMING = 5,
    CS_INCOMING_FREE = 6,
    CS_DOWNING = 7,
    CS_ERROR = 8,
    CS_UNKNOWN = 9,
    CS_DESTROYED = 10,
    CS_FORWARD = 11,
    CS_ARE_FORWARDED = 12
};

// Name of a status ("Up"), with "(%1)" and the number appended when asked; a value
// outside the table has no name.
QString ChannelStatusText(quint32 status, bool withNumber = false);

// State of a remote address (code 4).
enum P1AddressStatus : quint8 {
    AS_READY = 0,
    AS_UNAVAILABLE = 1,
    AS_OUTGOING_UP = 2,
    AS_INCOMING_UP = 3,
    AS_OUTGOING_CALL = 4,
    AS_INCOMING_CALL = 5,
    AS_INCOMING_MSG = 6,
    AS_BLOCKED = 7,
    AS_ON_RADIO = 8,
    AS_ALARM = 9,
    AS_ALARMED = 10
};

// Name followed by "(%1)"; only "(%1)" outside the table.
QString AddressStatusText(quint32 status);

// The kind of a channel; each kind is served by one media engine. Used in memory and in
// signals, never carried by a P1 record.
enum ChannelTypes : quint8 {
    CT_VEXA = 0,
    CT_RADIO = 1,
    CT_H323 = 2,
    CT_SIP = 3,
    CT_FILE = 4,
    CT_AUDIO = 5,
    CT_SIP_RADIO = 6,
    CT_ED137 = 7,
    CT_AUX_DEVICE = 123
};

// "<USB DEVICE v2>" ... "<AUX DEVICE>", "Unknown channel type %1" for others.
QString ChannelTypeText(quint32 type);

// Parameter kinds of an SP command (code 13).
enum P1ControlKind : quint16 {
    SP_DTMF_TRANSLATE = 0,
    SP_TANGENTA = 1,
    SP_RADIO_MODIFY = 2,
    SP_MEDIA_MODIFY = 3,
    SP_REFER = 4,
    SP_VOICE_LEVEL = 5,
    SP_RADIO_POWER = 6,
    SP_RADIO_RESERVE = 7,
    SP_RADIO_QUALITY = 8,
    SP_RADIO_SELF = 9,
    SP_RADIO_FLAGS_10 = 10,
    SP_RADIO_SELCAL = 11,
    SP_FILE_OPERATION = 12,
    SP_FILE_SEEK = 13,
    SP_RADIO_SQL = 14,
    SP_RADIO_RTE = 15,
    SP_RADIO_STANDBY = 16,
    SP_BUTTON_RGB = 17,
    SP_ENCODER_VALUE = 18,
    SP_ENCODER_VALUE_SHOW = 19,
    SP_MUTE = 20,
    SP_VAD = 21,
    SP_PCM = 22,
    SP_MSG = 23,
    SP_ECHO = 24,
    SP_RADIO_RS = 25,
    SP_LAST = SP_RADIO_RS
};

// Name as the clients log it; empty for kind 10 and kinds above the table.
QString ControlKindText(quint32 kind);

// Information kinds of a session information (code 13 from the server).
enum P1InfoKind : quint16 {
    INFO_DTMF = 0,
    INFO_RADIO_FLAGS = 1,
    INFO_RADIO_INFO = 2,
    INFO_RADIO_QUALITY = 3,
    INFO_PLAYER = 4,
    INFO_HOLD = 5,
    INFO_MEDIA_POWER = 6,
    INFO_GW_RC = 7,
    INFO_RADIO_SELCAL = 8,
    INFO_FILE = 9,
    INFO_STANDBY = 10,
    INFO_BUTTON_SET = 11,
    INFO_ENCODER_SET = 12,
    INFO_BUTTON_STATUS = 13,
    INFO_ENCODER_STATUS = 14,
    INFO_POWER_STATUS = 15,
    INFO_DISPLAY_STATUS = 16,
    INFO_DEV_PLACE_STATUS = 17,
    INFO_ENCODER_CLICK = 18,
    INFO_MUTE_CLICK = 19,
    INFO_VAD = 20,
    INFO_REFER_STATUS = 21,
    INFO_PCM_VOICE = 22,
    INFO_TOLVAN_USER = 23,
    INFO_MSG = 24,
    INFO_LAST = INFO_MSG
};

// Name as the GUIs log it ("DTMF_INFO" ...); empty above the table.
QString InfoKindText(quint32 kind);

// Kinds of the GUI status indicator (code 20 from the server).
enum P1GuiIndicatorKind : quint8 {
    GI_ROLE = 0,
    GI_CLOSE = 1,
    GI_REFER = 2,
    GI_MANUAL_UPDATE = 3,
    GI_PASSIVE = 4,
    GI_LANGUAGE = 5,
    GI_MAINTENANCE = 6
};

// Setup types, one byte wherever they appear.
enum P1SetupType : quint8 {
    SETUP_CHANNELS = 0,
    SETUP_UI_FORM = 1,
    SETUP_VOICES = 2
};

// Tunnel kinds of code 0x801E.
enum P1TolvanKind : quint8 {
    TOLVAN_SESLIST = 0,
    TOLVAN_L0_SENDMSG = 1
};

} // namespace P1Protocol
