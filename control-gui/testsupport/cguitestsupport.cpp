/*
 * Supplies what a control GUI test needs around and on top of the program: a temporary program
 * folder, scripted tools on PATH, a UDP log receiver, a private sound server, and functions that
 * click menus or measure captions. The environment objects change process-wide state (PATH,
 * PULSE_SERVER, the settings paths), so they have to be set up before the code under test reads
 * it. The caption checks form a chain: checkCaptionsWhole retries shownClippedTexts, which finds
 * the widgets and passes them through clippedTexts to clippedText, where an empty string means the
 * text fits. Waits for menus, windows and log lines keep the event loop running.
 */
#include "cguitestsupport.h"

#include "appstate.h"
#include "testsupport/eventwait.h"
#include "privatepulse.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QStyleOptionGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QFile>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>

namespace CguiTest {

// QTemporaryDir replaces the XXXXXX with random characters, so tests running side by side get
// separate folders, and it removes the tree when the object is destroyed.
ScratchProgram::ScratchProgram()
    : m_dir(QDir::tempPath() + QStringLiteral("/zedi-cgui-XXXXXX"))
{
    const QDir dir(m_dir.path());
    for (const char* folder : {"config", "tmp", "sounds"})
        dir.mkpath(QLatin1String(folder));
}

bool openMenuBarMenu(QMenuBar* bar, QMenu* menu)
{
    const QRect title = bar->actionGeometry(menu->menuAction());
    // A title without geometry has no place to click, so this fails at once and doesn't wait for
    // the time-out.
    if (title.isEmpty())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    return QTest::qWaitFor([menu] { return menu->isVisible(); }, TestSupport::EventWaitMs);
}

bool clickMenuEntry(QMenu* menu, QAction* action)
{
    const QRect where = menu->actionGeometry(action);
    // Entry positions only mean something while the menu is open, so a closed menu gets no click.
    if (where.isEmpty() || !menu->isVisible())
        return false;
    // The pointer moves onto the entry first, as a user's would, so the menu can make it current
    // before the click arrives.
    QTest::mouseMove(menu, where.center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, where.center());
    // The action is read again after the click, so it must outlive whatever its own handler does.
    // For an entry without a submenu, true means only that the click was sent.
    if (QMenu* sub = action->menu())
        return QTest::qWaitFor([sub] { return sub->isVisible(); }, TestSupport::EventWaitMs);
    return true;
}

QAction* menuEntry(QMenu* menu, const QString& text)
{
    // Only this menu level is searched, and the first of several equal texts wins.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->text() == text)
            return action;
    return nullptr;
}

int differingPixels(const QImage& a, const QImage& b)
{
    // Returns the larger area, so 10x10 against 12x10 gives 120, and a null picture against a real
    // one never counts as equal.
    if (a.size() != b.size())
        return qMax(a.width() * a.height(), b.width() * b.height());
    // Both pictures go through the same conversion, so a different storage format alone is not
    // counted; alpha is compared along with the colours.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            count += x.pixel(column, row) != y.pixel(column, row) ? 1 : 0;
    return count;
}

QString ScratchProgram::programPath() const
{
    return m_dir.filePath(QStringLiteral("control-gui"));
}

void ScratchProgram::useSettingsPaths() const
{
    // Nothing here restores earlier paths, so tests sharing a process each call this for their own
    // folder before settings are read.
    setConfigFilePaths(programPath());
}

QString ScratchProgram::configPath(const QString& fileName) const
{
    return m_dir.filePath(QStringLiteral("config/") + fileName);
}

void ScratchProgram::writeConfig(const QString& fileName, const QByteArray& text) const
{
    QFile f(configPath(fileName));
    // Truncating replaces the file whole: the text must hold every group the test needs, not just
    // the changed ones.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

void writeScreenshot(QWidget* widget, const QString& fileName)
{
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // The picture shows the window as laid out: pending layout requests run first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The picture format follows from the suffix of the file name, and an earlier picture of that
    // name is overwritten.
    widget->grab().save(QDir(dir).filePath(fileName));
}

// Most branches compare the width the text needs, in the widget's own font, with the width its
// style leaves. A widget of no known kind is reported as cut, so a pattern that catches the wrong
// object fails the test instead of passing unmeasured.
QString clippedText(QWidget* widget, int item)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const auto cut = [widget](const QString& text) { return widget->objectName() + QStringLiteral(": ") + text; };
    if (auto* header = qobject_cast<QHeaderView*>(widget)) {
        for (int i = 0; i < header->count(); ++i) {
            // The first section narrower than its hint ends the search, for example 60 px where
            // the hint is 72. Hidden sections are skipped because they paint nothing.
            if (!header->isSectionHidden(i) && header->sectionSize(i) < header->sectionSizeHint(i))
                return cut(header->model()->headerData(i, header->orientation()).toString());
        }
        return QString();
    }
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        const QString text = box->itemText(item >= 0 ? item : box->currentIndex());
        QStyleOptionComboBox option;
        option.initFrom(box);
        // initFrom copies only general widget state, and the style may place the edit field
        // differently for an editable box, so this is set by hand.
        option.editable = box->isEditable();
        // With a field of 100 px, a text of 96 px still fits (96 + 4 = 100) and one of 97 px is
        // reported.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // The view paints the text inside the field with a small margin on each side.
        return metrics.horizontalAdvance(text) + 4 > field.width() ? cut(text) : QString();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const QString text = edit->text();
        // Frame and the line edit's own horizontal margin of 2 px each side.
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        const QMargins m = edit->textMargins();
        // A 120 px wide edit with a 2 px frame and no text margins has 120 - 4 - 4 = 112 px of
        // room.
        const int room = edit->width() - 2 * frame - 4 - m.left() - m.right();
        return metrics.horizontalAdvance(text) > room ? cut(text) : QString();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // contentsRect already leaves out the frame; the label's margin applies on both sides. The
        // text is measured as a single line, so a wrapped label would be reported although it
        // fits.
        const int room = label->contentsRect().width() - 2 * label->margin();
        return metrics.horizontalAdvance(label->text()) > room ? cut(label->text()) : QString();
    }
    // The minimum size hint covers icon and padding as well as text, so it serves as the measure
    // here.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->width() < button->minimumSizeHint().width() ? cut(button->text()) : QString();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        if (group->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        // The style sizes the title in the font it paints it with; a box too narrow gets less.
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // The same title is laid out again in a box far wider than needed, which gives its uncut
        // width. A label of 80 px against a whole of 95 px is reported.
        option.rect.setWidth(100000);
        const QRect whole = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return label.intersected(group->rect()).width() < whole.width() ? cut(group->title()) : QString();
    }
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // Each item's text within its row, wrapped where the list wraps, beside its icon.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* entry = list->item(i);
            const QRect row = list->visualItemRect(entry);
            const int iconWidth = entry->icon().isNull() ? 0 : list->iconSize().width() + 2 * margin;
            // Room ends at the row or the viewport, whichever comes first. With a viewport of 200,
            // a row from 0 to 249, a 16 px icon and a margin of 3: 200 - 22 - 6 = 172.
            const int room = qMin(row.right(), list->viewport()->width() - 1) - row.left() + 1 - iconWidth - 2 * margin;
            // The rectangle needs a positive width even when no room is left; the test below still
            // uses the real room. The large height lets wrapped text grow freely, so too many
            // lines show up as height and an unbreakable word as width.
            const QRect needed = metrics.boundingRect(QRect(0, 0, qMax(room, 1), 10000),
                                                      list->wordWrap() ? Qt::TextWordWrap : 0, entry->text());
            if (needed.width() > room || needed.height() > row.height())
                return cut(entry->text());
        }
        return QString();
    }
    return cut(QStringLiteral("(unknown widget)"));
}

QStringList clippedTexts(const QList<QWidget*>& widgets)
{
    QStringList cut;
    for (QWidget* widget : widgets) {
        auto* box = qobject_cast<QComboBox*>(widget);
        // Other widgets take one pass with item -1; a combo box without items takes none and so
        // reports nothing.
        for (int item = 0; item < (box ? box->count() : 1); ++item) {
            const QString text = clippedText(widget, box ? item : -1);
            if (!text.isEmpty())
                cut << text;
        }
    }
    return cut;
}

QStringList shownClippedTexts(QWidget* form, const QString& pattern, int count)
{
    form->show();
    // Failures come back as list entries, so a comparison with an empty list fails and its message
    // tells the reason.
    if (!QTest::qWaitForWindowExposed(form->window()))
        return {QStringLiteral("<not shown>")};
    // The search covers all levels below the form, and the pattern may match anywhere in a name:
    // "host" also finds "hostLabel" unless it is anchored with ^ and $.
    const QList<QWidget*> widgets = form->findChildren<QWidget*>(QRegularExpression(pattern));
    // An exact count keeps a renamed or removed object from silently dropping out of the check.
    if (widgets.size() != count)
        return {QStringLiteral("<%1 objects>").arg(widgets.size())};
    return clippedTexts(widgets);
}

void checkCaptionsWhole(QWidget* form)
{
    // QFETCH needs a running data row with these columns, so this is called from a data-driven
    // test function. A failed check returns from this helper only, not from its caller.
    QFETCH(QString, objects);
    QFETCH(int, count);
    QVERIFY(form);
    // Each retry shows and measures the form again, which gives layouts that settle late time to
    // finish.
    QTRY_COMPARE(shownClippedTexts(form, objects, count), QStringList());
    form->hide();
}

QByteArray profileText(int index, const QString& title, const QString& host, const QString& file,
                       const QString& user, const QString& password)
{
    // Index 0 gives "[DB]" without a number, index 2 gives "[DB2]".
    const QString group = index == 0 ? QStringLiteral("DB") : QStringLiteral("DB%1").arg(index);
    QString text = QStringLiteral("[%1]\n").arg(group);
    // A null title leaves the line out, while an empty one writes "title=", so tests can cover
    // both cases.
    if (!title.isNull())
        text += QStringLiteral("title=%1\n").arg(title);
    // The four values are filled in together, so a "%1" inside a value stays as it is.
    text += QStringLiteral("host=%1\nfile=%2\nuser=%3\npwd=%4\n").arg(host, file, user, password);
    return text.toUtf8();
}

namespace {

QByteArray toolScript(const QString& logFile, const QByteArray& body)
{
    // The call is logged before the body runs, so it is recorded even when the body exits or
    // fails. "$*" joins arguments with spaces: one argument "a b" logs the same line as the two
    // arguments a and b.
    return "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(logFile) + "'\n" + body + "\n";
}

} // namespace

FakeTools::FakeTools()
    : m_dir(QDir::tempPath() + QStringLiteral("/zedi-cgui-bin-XXXXXX"))
    , m_oldPath(qgetenv("PATH"))
{
    // Only logged: tests of the power and clock actions must never run the real command.
    setBehaviour(QStringLiteral("sudo"), "exit 0");
    setBehaviour(QStringLiteral("zedimounter"), "exit 0");
    setBehaviour(QStringLiteral("ether-wake"), "exit 0");
    // The folder goes in front, so its scripts win the look-up while everything else on the old
    // PATH stays reachable.
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
}

FakeTools::~FakeTools()
{
    // Runs before m_dir deletes the folder. Each object restores the PATH it found, so nested ones
    // must be destroyed in reverse order.
    qputenv("PATH", m_oldPath);
}

bool FakeTools::writeScript(const QString& name, const QByteArray& shellText) const
{
    QFile file(m_dir.filePath(name));
    // A short write counts as a failure too, so no half-written script is made executable.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(shellText) != shellText.size())
        return false;
    // Closing flushes the text, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                               | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                               | QFileDevice::ExeOther);
}

bool FakeTools::setBehaviour(const QString& tool, const QByteArray& shellText) const
{
    // Only the script is replaced; the log stays, so calls adds up across changes of behaviour.
    return writeScript(tool, toolScript(m_dir.filePath(tool + QStringLiteral(".args")), shellText));
}

QStringList FakeTools::calls(const QString& tool) const
{
    QFile file(m_dir.filePath(tool + QStringLiteral(".args")));
    // The log appears with the first call, so a missing file means the tool was not run.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The final newline leaves one empty piece after the split. Only that one goes: a single call
    // without arguments logs "\n" and still counts as one empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

UdpLogListener::UdpLogListener()
    : m_socket(new QUdpSocket)
{
    m_socket->bind(QHostAddress(QHostAddress::LocalHost), 0);
    // Read as the lines come, whenever the event loop runs: a program logs far more at its start
    // than the socket's buffer holds, and the kernel drops what does not fit.
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
    // The result is dropped; the call is made to empty the socket into m_lines. With the socket as
    // context, the connection ends with it.
    QObject::connect(m_socket, &QUdpSocket::readyRead, m_socket, [this] { lines(); });
}

UdpLogListener::~UdpLogListener()
{
    delete m_socket;
}

quint16 UdpLogListener::port() const
{
    return m_socket->localPort();
}

QString UdpLogListener::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QStringList UdpLogListener::lines()
{
    while (m_socket->hasPendingDatagrams()) {
        // One datagram becomes one entry, in a buffer of exactly its size, so nothing is cut off.
        QByteArray datagram(int(m_socket->pendingDatagramSize()), '\0');
        m_socket->readDatagram(datagram.data(), datagram.size());
        m_lines << QString::fromUtf8(datagram);
    }
    return m_lines;
}

bool UdpLogListener::waitFor(const QString& text, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            // Lines from before the call count too, so a text logged earlier succeeds at once.
            for (const QString& line : lines())
                if (line.contains(text))
                    return true;
            return false;
        },
        timeoutMs);
}

NullSinkServer::~NullSinkServer()
{
    // The recorder is a client of the server, so it stops first.
    for (QProcess* p : {&m_monitor, &m_pulse}) {
        p->terminate();
        p->waitForFinished(3000);
    }
}

bool NullSinkServer::start(const QString& dir)
{
    QDir().mkpath(dir);
    m_socket = dir + QStringLiteral("/native");
    m_env = QProcessEnvironment::systemEnvironment();
    // With HOME and the runtime folder redirected, the server keeps clear of the user's own sound
    // settings and session.
    m_env.insert(QStringLiteral("HOME"), dir);
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    m_pulse.setProcessEnvironment(m_env);
    m_pulse.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "-n" skips the default start-up script, so only the two modules named here are loaded. The
    // server stays in the foreground, where QProcess can stop it, and doesn't exit when idle.
    m_pulse.start(QStringLiteral("pulseaudio"),
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                   "--log-level=error", "-L", "module-null-sink sink_name=zeditest", "-L",
                   "module-native-protocol-unix auth-anonymous=1 socket=" + m_socket});
    // A started process is not yet reachable: the socket file appears once the protocol module has
    // loaded.
    if (!m_pulse.waitForStarted(5000) || !QTest::qWaitFor([this] { return QFile::exists(m_socket); }, 5000))
        return false;
    qputenv("PULSE_SERVER", ("unix:" + m_socket).toUtf8());
    return true;
}

bool NullSinkServer::startMonitor()
{
    m_monitor.setProcessEnvironment(m_env);
    // m_env was copied before PULSE_SERVER was set, so the server is named explicitly; start must
    // have succeeded first.
    m_monitor.start(QStringLiteral("parec"), {"--server=unix:" + m_socket, "-d", "zeditest.monitor", "--format=s16le",
                                              "--channels=1", "--rate=8000", "--raw"});
    return SoundCheck::recordingRuns(m_monitor);
}

int NullSinkServer::peak()
{
    // Each read returns only new bytes, so they are collected. The peak therefore never falls
    // between calls, and a sample split across two reads is joined.
    m_heard += m_monitor.readAllStandardOutput();
    int loudest = 0;
    const auto* samples = reinterpret_cast<const qint16*>(m_heard.constData());
    // Five bytes make two samples; the odd byte waits for its other half.
    for (int i = 0; i < m_heard.size() / 2; ++i)
        loudest = qMax(loudest, qAbs(int(samples[i])));
    return loudest;
}

bool waitForLocalListener(quint16 port, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        // Each attempt uses a new socket, which closes at the end of the pass; the server sees a
        // brief connection even on success.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (probe.waitForConnected(500))
            return true;
        // The event loop runs here, so a server living in this process can get on with its start.
        // An attempt begun just before the deadline may overrun it by up to about 700 ms.
        QTest::qWait(200);
    }
    return false;
}

} // namespace CguiTest
