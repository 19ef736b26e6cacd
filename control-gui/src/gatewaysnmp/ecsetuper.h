#pragma once

#include "ecgroups.h"
#include "eclineinterfaces.h"
#include "ectables.h"

// Root of the property tree of one EC gateway; owns its thirteen members, which take the given
// parent as Qt parent. The root itself has no parent: its owner deletes it before that parent.
class ECSetuper : public QObject
{
    Q_OBJECT
public:
    // version does not change what is built.
    ECSetuper(const QString& address, int version, QObject* parent);
    ~ECSetuper() override;

    ECApplyParams* applyParams = nullptr;
    ECRestarter* restarter = nullptr;
    DIRuNetwork* network = nullptr;
    DIRuHSP* hsp = nullptr;
    DIRuStatus* localStatus = nullptr;
    DIRuStatus* remoteStatus = nullptr;
    ECHSPTable* hspTable = nullptr;
    ECHSPStatusTable* hspStatusTable = nullptr;
    ECBtnTable* btnTable = nullptr;
    ECBtnStatusTable* btnStatusTable = nullptr;
    ECPIBTable* pibTable = nullptr;
    ECPIBStatusTable* pibStatusTable = nullptr;
    ECLineInterfaces* lineInterfaces = nullptr;
};
