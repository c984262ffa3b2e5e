// A day of held prints in one process (bench/printday): the estimate printed
// again and again on a queue whose jobs are held, each job followed as the
// program follows it. Every few prints it prints a line:
//   PRINT THREADS DESCRIPTORS SOCKETS SPOOLER_SOCKETS
// the program's threads, open descriptors and sockets among them (from
// /proc/self), and the sockets the print spooler has open beyond those it
// had before the first print (its clients' connections). Last, what the
// clerk was told, one line a message.
//   cennik_printday PRINTS EVERY_MS SPOOLER_PID
#include "pricelist/form2.h"
#include "scripteddesktop.h"
#include "startup/forms.h"
#include "visit.h"

#include <QApplication>
#include <QTest>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Qt::StringLiterals;

namespace {
struct Descriptors {
    int all = 0;
    int sockets = 0;
};

// A process's open descriptors, and the sockets among them.
Descriptors descriptorsOf(const std::string& process)
{
    Descriptors counted;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + process + "/fd", error)) {
        ++counted.all;
        if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:"))
            ++counted.sockets;
    }
    return counted;
}

int threads()
{
    std::error_code error;
    const std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return int(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc != 4) {
        std::fprintf(stderr, "usage: cennik_printday PRINTS EVERY_MS SPOOLER_PID\n");
        return 2;
    }
    const int prints = std::atoi(argv[1]);
    const int every = std::atoi(argv[2]);
    const std::string spooler = argv[3];
    QTextStream out(stdout);

    ScriptedDesktop desktop;
    Forms forms(desktop);
    Form2& main = visit::openMainWindow(forms, visit::english);
    visit::total(main, {u"dach"_s});
    const int spoolerBefore = descriptorsOf(spooler).sockets;
    const auto sample = [&](int print) {
        const Descriptors own = descriptorsOf("self");
        out << print << ' ' << threads() << ' ' << own.all << ' ' << own.sockets << ' '
            << descriptorsOf(spooler).sockets - spoolerBefore << Qt::endl;
    };
    for (int print = 1; print <= prints; ++print) {
        desktop.answers = {true};
        main.controls().drukuj->trigger();
        if (!QTest::qWaitFor([&main] { return main.isEnabled(); }, 60000)) {
            std::fprintf(stderr, "print %d was not handed over\n", print);
            return 1;
        }
        QTest::qWait(every);
        if (print == 1 || print % 10 == 0)
            sample(print);
    }
    // The day's jobs still followed a while after the last print.
    QTest::qWait(10000);
    sample(prints);
    for (const QString& told : desktop.warned)
        out << "told: " << told.section(u'\n', 0, 0) << Qt::endl;
    return 0;
}
