// Memory while the save window is opened and closed by its close box again
// and again, as a clerk may do all day: each close discards the window and the
// next opening builds it anew. Prints the resident memory every 100 cycles.
//   cennik_reopen [CYCLES] [PIXMAP_CACHE_KB]
// PIXMAP_CACHE_KB overrides the program's limit of Qt's cache of painted
// pictures (10240 is Qt's default), to show what that cache keeps.
#include "output/form3.h"
#include "pricelist/form2.h"
#include "quietdesktop.h"
#include "startup/form1.h"
#include "startup/forms.h"

#include <QApplication>
#include <QFile>
#include <QPixmapCache>
#include <QTextStream>
#include <malloc.h>
#include <unistd.h>

namespace {
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the program's heap holds in use, freed memory not counted.
long heapInUseKiB()
{
    return long(mallinfo2().uordblks / 1024);
}

// Lets the window be shown and painted, and a closed one deleted.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;

    QuietDesktop desktop;
    Forms forms(desktop);
    if (argc > 2)
        QPixmapCache::setCacheLimit(QByteArray(argv[2]).toInt());
    forms.start();
    forms.form1().controls().Option1->click();
    forms.form1().controls().cmdok->click();
    settle();

    QTextStream out(stdout);
    out << "cycles resident_KiB heap_in_use_KiB   (pixmap cache limit " << QPixmapCache::cacheLimit() << " KiB)\n";
    for (int cycle = 0; cycle <= cycles; ++cycle) {
        if (cycle % 100 == 0)
            out << cycle << ' ' << residentKiB() << ' ' << heapInUseKiB() << '\n' << Qt::flush;
        if (cycle == cycles)
            break;
        forms.form2().controls().zapisz->trigger();
        forms.form3().grab(); // painted, as on screen
        settle();
        forms.form3().close();
        settle();
    }

    return 0;
}
