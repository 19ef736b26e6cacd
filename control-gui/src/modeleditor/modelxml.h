#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QString>

class ZURVDatabase;

// The monitoring model as an import reads it from a "system_elements" document. Every field is the
// text as read; a leaf the document lacks stays a null text (bound as NULL by the load).
struct SSnmpParamData {
    QString PARAM_TYPE_ID, OID, SE_TYPE_ID, RE_TYPE_ID, OID_BY_PLACE, SCAN_STEP, IS_TRAP_OID, METHOD, TIMEOUT,
        RETRY_COUNT, DESCRIPTION, METHOD_PARAM;
};

struct SRemElementTypeData {
    QString SE_TYPE_ID, RE_TYPE_ID, RE_TYPE_DESC, SIGNATURE, AMOUNT, PLACE;
    QList<SSnmpParamData> params;
};

struct SIndicatorParamData {
    QString IND_TYPE_ID, PARAM_TYPE_ID;
};

struct SIndicatorData {
    QString IND_TYPE_ID, NAME, LOGIC;
    QList<SIndicatorParamData> params;
    QString PARAM_LIST{QLatin1String("")};
};

struct SSysElementTypeData {
    QString SE_TYPE_ID, SE_TYPE_DESC, SE_TYPE_ICON, SE_TYPE_ACCESS;
    QString LOGIC_SE_TYPE_ID, LOGIC_TEXT;
    QString RANGE_ID, RANGE_SE_TYPE_ID, MIN_IP, MAX_IP;
    QList<SRemElementTypeData> modules;
    QList<SIndicatorData> indicators;
};

// The "system_elements" document: its element builders, the writer that reads the chosen types
// from the database and the reader that turns a document back into records.
class MonitoringModelXml
{
public:
    struct Content {
        bool logic = true;
        bool params = true;
        bool indicators = true;
    };

    static QDomElement makeElement(QDomDocument& domDoc, const QString& strName, const QString& strAtt,
                                   const QString& strText);
    static QDomElement do_TB_SYS_ELEMENT_TYPES(QDomDocument& domDoc, const QString& SE_TYPE_ID,
                                               const QString& SE_TYPE_DESC, const QByteArray& SE_TYPE_ICON,
                                               const QString& SE_TYPE_ACCESS);
    static QDomElement do_TB_SNMP_LOGIC(QDomDocument& domDoc, const QString& SE_TYPE_ID, const QString& LOGIC_TEXT);
    static QDomElement do_TB_SE_TYPE_IP_RANGE(QDomDocument& domDoc, const QString& RANGE_ID, const QString& SE_TYPE_ID,
                                              const QString& MIN_IP, const QString& MAX_IP);
    static QDomElement do_TB_REMOVABLE_ELEMENT_TYPES(QDomDocument& domDoc, const QStringList& leaves);
    static QDomElement do_TB_SNMP_PARAMS(QDomDocument& domDoc, const QStringList& leaves);
    static QDomElement do_TB_SNMP_INDICATOR_LIST(QDomDocument& domDoc, const QString& IND_TYPE_ID, const QString& NAME,
                                                 const QString& LOGIC);
    static QDomElement do_TB_SNMP_INDICATOR_PARAMS(QDomDocument& domDoc, const QString& IND_TYPE_ID,
                                                   const QString& PARAM_TYPE_ID);

    // The document of the given types (none gives the root alone), one blank of indent per level.
    static QString write(ZURVDatabase* database, const QList<int>& typeIds, Content content);
    // Appends what the node's subtree holds to the list; validates and reports nothing.
    static void ParseXmlDocument(const QDomNode& node, int doclevel, QList<SSysElementTypeData>& xmlTypes);
    // Parses as far as the text is well-formed and reads the records from what was built.
    static QList<SSysElementTypeData> parse(const QString& text, QDomDocument* document = nullptr);

    static const QStringList& moduleLeaves();
    static const QStringList& paramLeaves();
};
