#include <QtTest>
class TestSoundCardDevices : public QObject
{
    Q_OBJECT
};
QObject* MakeSoundCardDeviceTests() { return new TestSoundCardDevices; }
#include "tst_soundcarddevices.moc"
