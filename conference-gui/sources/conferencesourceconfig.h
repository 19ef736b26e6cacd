#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One conference source: a call button or a radio the operator can take into a conference.
// Kept as the twelve fields of its "confs" record, in record order.
struct ConferenceSource
{
    int groupId = 0;
    // 0 telephone (call button), 1 radio; other values make no widget.
    int type = 0;
    // A UUID with braces; the button id of the widget made from it.
    QString id;
    QString name;
    // Telephone: called address; radio: receive channel id, or an ED-137 radio's receive address.
    QString calledOrRx;
    // Telephone: caller address; radio: transmit channel id, or an ED-137 radio's transmit address.
    QString callerOrTx;
    bool isTetra = false;
    QString radioCaller;
    int freePttEvent = 0;
    // Below 1: the position's indirect channel.
    int channelId = 0;
    bool requireRxVad = false;
    bool halfduplex = false;
};

// A named page of sources; owns its source records.
class ConferenceSourceGroup : public QObject
{
    Q_OBJECT
public:
    explicit ConferenceSourceGroup(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~ConferenceSourceGroup() override;

    int id = 0;
    // 0 telephone page, 1 radio page.
    int type = 0;
    QString name;
    QList<ConferenceSource*> sources;

    // Returns the new source's id.
    QString addSource(int type, const QString& name);
    bool removeSource(const QString& id);
    bool moveSource(int from, int to);

signals:
    void dataChanged();
};

// The conference source groups and sources of the sections "confg" and "confs". The texts
// are not escaped: "|" and "," must not occur in names or addresses.
class ConferenceSourceConfig : public QObject
{
    Q_OBJECT
public:
    explicit ConferenceSourceConfig(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    QList<ConferenceSourceGroup*> groups;
    QString savedGroupsText;
    QString savedSourcesText;

    // Replaces every group.
    void loadGroups(const QString& text);
    // Adds the sources to the groups they name.
    void loadSources(const QString& text);
    QString serialiseGroups() const;
    QString serialiseSources() const;
    bool isChanged() const;
    void markSaved();

    int addGroup(const QString& name, int type);
    bool removeGroup(int id);
    bool moveGroup(int from, int to);

public slots:
    void checkChanged();

signals:
    void configChanged(bool is_changed);

private:
    ConferenceSourceGroup* makeGroup(int id, int type, const QString& name);
};
