#pragma once

#include <QHash>
#include <QString>

namespace P1Protocol {
struct P1StatusAddress;
}

// One telephone gateway to another network, as the panel configuration's section "outergws"
// lists it. The field names are those of the central database's columns.
struct OuterGateway
{
    int outer_gw_id = 0;
    int gw_code = 0;
    bool ui_access = true;
    QString gw_name;
    QString gw_dialstring;
    QString caller_id;
    quint8 status = 0; // last reported P1 address status
};

// The program's table of outer gateways by outer_gw_id.
extern QHash<int, OuterGateway> outerGateways;

// Replaces the table by the gateways of the section text; returns their number.
int parseOuterGateways(QHash<int, OuterGateway>& table, const QString& text);
// Applies an address status report; true when at least one gateway's status changed.
bool updateOuterGatewayStatus(QHash<int, OuterGateway>& table, const P1Protocol::P1StatusAddress& report);
// outer_gw_id of a gateway with the code, -1 when none has it.
int outerGatewayIdByCode(const QHash<int, OuterGateway>& table, int code);
// Splits "BOARD-<name>[-<number>]" (kind 3) or "TRUNK-<name>[-<number>]" (kind 2); the
// outputs stay unchanged when the text is not such a line address.
bool parseBoardTrunkAddress(const QString& text, int& kind, QString& name, QString& number);
