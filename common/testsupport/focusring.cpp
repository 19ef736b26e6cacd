/*
 * Checks with real key presses that Tab and Shift+Tab lead through a window's controls in one
 * closed ring. tabStops() works out from the widget tree which controls must be reached, walk()
 * presses the key and records where the focus lands, and check() compares the two and reports a
 * line for a direction that differs. They share the application's keyboard focus: walk() moves it
 * and leaves it where the walk ended, and check() reads it there before the next walk starts.
 */
#include "focusring.h"

#include <QApplication>
#include <QSet>
#include <QTest>
#include <QWidget>

namespace FocusRing {

namespace {

QString describe(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(none)");
    const QString name = w->objectName().isEmpty() ? QStringLiteral("?") : w->objectName();
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(w->metaObject()->className()), name);
}

QString describe(const QList<QWidget*>& list)
{
    QStringList names;
    for (const QWidget* w : list)
        names << describe(w);
    return names.join(QLatin1Char(' '));
}

// A table or list steps through its items on Tab before it lets the focus go.
constexpr int MaxPressesInOneControl = 500;

} // namespace

QList<QWidget*> tabStops(QWidget* window)
{
    QList<QWidget*> stops;
    // The chain from the window first, then whatever a split chain left out.
    QList<QWidget*> candidates;
    // A chain that loops without coming back to the window ends at its first repeated widget
    // instead of running for ever.
    QSet<QWidget*> inChain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window && !inChain.contains(w); w = w->nextInFocusChain()) {
        inChain.insert(w);
        candidates << w;
    }
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!inChain.contains(w))
            candidates << w;
    for (QWidget* w : candidates) {
        if (w->window() != window || !window->isAncestorOf(w))
            continue;
        // StrongFocus and WheelFocus include the TabFocus bit and pass; ClickFocus alone does not.
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy())
            continue;
        if (!w->isVisible() || !w->isEnabled())
            continue;
        stops << w;
    }
    return stops;
}

// An empty result means the start refused the focus. A closed ring lists the start once, as A B C,
// while one that closes elsewhere ends with the repeated control, as A B C B.
QList<QWidget*> walk(QWidget* start, bool forward)
{
    QList<QWidget*> visited{start};
    start->setFocus(Qt::TabFocusReason);
    QWidget* at = QApplication::focusWidget();
    if (at != start)
        return {};
    // Bounds a walk that keeps meeting new controls: with 5 tab stops the limit is 4 * (5 + 1) =
    // 24.
    const int limit = 4 * (tabStops(start->window()).size() + 1);
    int still = 0;
    while (visited.size() <= limit) {
        if (forward)
            QTest::keyClick(at, Qt::Key_Tab);
        else
            QTest::keyClick(at, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* next = QApplication::focusWidget();
        if (next == at) {
            // With a single stop in the window the focus may never move; the walk then ends here
            // with the focus still on the start, which check() takes as closed.
            if (++still > MaxPressesInOneControl)
                break;
            continue;
        }
        still = 0;
        at = next;
        // A null widget means no widget of the application has the focus; it is recorded and shows
        // as (none) in the report.
        if (!at || at == start || visited.contains(at)) {
            if (at != start)
                visited << at; // the repeat shows where the ring closed
            break;
        }
        visited << at;
    }
    return visited;
}

QString check(QWidget* window, const QStringList& order)
{
    const QList<QWidget*> stops = tabStops(window);
    if (stops.isEmpty())
        return QStringLiteral("no tab stops");
    // A named control is reached as its focus proxy; a box that takes no focus itself (a button
    // box) through the stops inside it.
    QList<QWidget*> named;
    for (const QString& name : order) {
        QWidget* w = window->findChild<QWidget*>(name);
        if (!w)
            return QStringLiteral("no control ") + name;
        while (w->focusProxy())
            w = w->focusProxy();
        named << w;
    }
    // Position of the name a stop belongs to, or -1. A container counts for the stops inside it
    // only when it is no stop itself.
    auto namedIndex = [&named, &stops](QWidget* w) {
        for (int i = 0; i < named.size(); ++i)
            if (named.at(i) == w || (!stops.contains(named.at(i)) && named.at(i)->isAncestorOf(w)))
                return i;
        return -1;
    };
    QWidget* start = stops.first();
    if (!named.isEmpty()) {
        start = nullptr;
        for (QWidget* w : stops)
            if (namedIndex(w) == 0 && !start)
                start = w;
        if (!start)
            return QStringLiteral("no tab stop in ") + order.first();
    }
    QStringList faults;
    for (bool forward : {true, false}) {
        const QList<QWidget*> ring = walk(start, forward);
        const QString way = forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
        if (ring.isEmpty()) {
            faults << way + QStringLiteral(": the start takes no focus: ") + describe(start);
            continue;
        }
        QStringList missing, foreign;
        for (QWidget* w : stops)
            if (!ring.contains(w))
                missing << describe(w);
        for (QWidget* w : ring)
            if (!stops.contains(w))
                foreign << describe(w);
        const bool repeated = QSet<QWidget*>(ring.begin(), ring.end()).size() != ring.size();
        const bool closed = QApplication::focusWidget() == start;
        // The named controls as met along the ring in Tab's direction.
        QList<QWidget*> along{start};
        // Shift+Tab from A gives A C B; the start followed by the rest read from the end gives A B
        // C, so both directions compare with the same order.
        if (forward)
            along = ring;
        else
            for (int i = ring.size() - 1; i > 0; --i)
                along << ring.at(i);
        // Unnamed stops are passed over and a name counts at its first stop, so indexes 0 1 1 2
        // from a box with two buttons become 0 1 2.
        QList<int> met;
        for (QWidget* w : along) {
            const int i = namedIndex(w);
            if (i >= 0 && !met.contains(i))
                met << i;
        }
        QList<int> wanted;
        for (int i = 0; i < named.size(); ++i)
            wanted << i;
        if (!missing.isEmpty() || !foreign.isEmpty() || repeated || !closed || met != wanted)
            faults << QStringLiteral("%1 went %2 (%3; missing %4; not a stop %5)")
                          .arg(way, describe(ring),
                               closed ? QStringLiteral("back at the start")
                                      : QStringLiteral("not back at the start, at ") + describe(QApplication::focusWidget()),
                               missing.isEmpty() ? QStringLiteral("none") : missing.join(QLatin1Char(' ')),
                               foreign.isEmpty() ? QStringLiteral("none") : foreign.join(QLatin1Char(' ')));
    }
    return faults.join(QLatin1Char('\n'));
}

} // namespace FocusRing
