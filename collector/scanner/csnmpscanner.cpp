#include "csnmpscanner.h"

#include "database/czurvdatabase.h"
#include "qphprequester.h"
#include "snmptrapreceivers.h"
#include "worker/dbmanager.h"

CSNMPScanner::CSNMPScanner(QObject* parent) : QObject(parent) { DBManager::registerMetaTypes(); }
CSNMPScanner::~CSNMPScanner() = default;
bool CSNMPScanner::startScanning(QString, QString, QString, QString) { return false; }
void CSNMPScanner::stopScanning() {}
void CSNMPScanner::DoLogMsg(int LogLevel, QString MSG) { emit DoLog(LogLevel, MSG); }
void CSNMPScanner::SNMPTrapReceived(QSnmpTrapVariableContainer*) {}
void CSNMPScanner::OnRequestFinished(QSnmpCustomRequest*) {}
void CSNMPScanner::OnRElementStatusChanged(int, int, QString) {}
void CSNMPScanner::OnIndicatorChanged(int, int, QString) {}
void CSNMPScanner::OnSEMustRebuild(uint, uchar, QTcpSocket*) {}
void CSNMPScanner::onDBBackupRequested(uchar) {}
void CSNMPScanner::onDBRestoreRequested(QString) {}
void CSNMPScanner::onDBBackupListRequested() {}
void CSNMPScanner::OnPHPReady() {}
void CSNMPScanner::onSaveDBOptions(QString, QString, QString) {}
void CSNMPScanner::onDBOptionsChange(QString, QString, QString) {}
void CSNMPScanner::onDbBackupProcessStatus(QString, P3Protocol::DbOperationStatus) {}
void CSNMPScanner::onDbRestoreProcessStatus(QString, P3Protocol::DbOperationStatus) {}
void CSNMPScanner::onDbBackupListStatus(QString) {}
void CSNMPScanner::onDbServiceProcessStatus(QString, P3Protocol::DbOperationType, P3Protocol::DbOperationStatus) {}
void CSNMPScanner::onDbStatusChanged(SDatabaseStatus) {}
void CSNMPScanner::onDbAsyncTaskComplete(QObject*, bool, PDBDataAnswer answer) { delete answer; }
void CSNMPScanner::onDbAsyncSimpleTaskComplete(QObject*, bool, DBTaskType, QString) {}
P3Protocol::P3DBStatus CSNMPScanner::buildP3DBStatus(const SDatabaseStatus&) { return {}; }
QString CSNMPScanner::decodeTalkStatistic(const QString&) { return {}; }
void CSNMPScanner::timerEvent(QTimerEvent*) {}
void CSNMPScanner::pollStep(bool) {}
