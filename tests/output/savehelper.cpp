// The save tests' second process, for what needs one:
//   savehelper save PATH TEXT...  saves each TEXT in turn as the estimate file
//                                 PATH, round and round until killed; prints
//                                 "saving" as it starts
//   savehelper once PATH TEXT     saves it once; exits 0 when saved
//   savehelper tell PATH TEXT     saves it once and prints how it went: the
//                                 outcome's number, a tab and where the old
//                                 content is kept, if anywhere
//   savehelper watch FOLDER       as another user: opens every file that
//                                 appears in FOLDER the moment it appears,
//                                 until its input ends; prints "watching"
//                                 when ready and then "N of M" files opened
#include "output/estimatefile.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
int watch(const char* folder)
{
    const int events = inotify_init1(IN_CLOEXEC);
    if (events < 0 || inotify_add_watch(events, folder, IN_CREATE | IN_MOVED_TO) < 0) {
        std::perror("inotify");
        return 2;
    }
    std::printf("watching\n");
    std::fflush(stdout);
    int seen = 0;
    int opened = 0;
    pollfd waits[] = {{events, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        if (poll(waits, 2, -1) < 0)
            continue;
        if (waits[0].revents & POLLIN) {
            const ssize_t size = read(events, buffer, sizeof buffer);
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0)
                    continue;
                ++seen;
                const QByteArray path = QByteArray(folder) + '/' + event->name;
                // Kept open: content written after the open is read through it.
                if (open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) >= 0)
                    ++opened;
            }
        }
        if (waits[1].revents & (POLLIN | POLLHUP)) {
            char ignored[64];
            if (read(STDIN_FILENO, ignored, sizeof ignored) <= 0)
                break;
        }
    }
    std::printf("%d of %d\n", opened, seen);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "watch") == 0)
        return watch(argv[2]);
    if (argc < 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "tell") == 0) {
        const WriteResult result = writeEstimateFile(path, {QString::fromLocal8Bit(argv[3])});
        std::printf("%d\t%s\n", int(result.outcome), result.kept.toLocal8Bit().constData());
        return 0;
    }
    if (std::strcmp(argv[1], "once") == 0)
        return writeEstimateFile(path, {QString::fromLocal8Bit(argv[3])}).outcome == WriteResult::Outcome::Written ? 0
                                                                                                                   : 1;
    std::printf("saving\n");
    std::fflush(stdout);
    for (int text = 3;; text = text + 1 < argc ? text + 1 : 3)
        writeEstimateFile(path, {QString::fromLocal8Bit(argv[text])});
}
