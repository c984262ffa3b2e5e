// The save tests' second process, for what needs one:
//   savehelper once PATH TEXT     saves it once; exits 0 when saved
//   savehelper tell PATH TEXT     saves it once and prints how it went: the
//                                 outcome's number, a tab and where the old
//                                 content is kept, if anywhere, then a tab
//                                 before each copy earlier saves left
//   savehelper kills N PATH TEXT...
//                                 N times: a copy of itself (forked, so that
//                                 no program start stands between the kills)
//                                 saves each TEXT in turn as the estimate file
//                                 PATH, round and round, and is killed within
//                                 5 ms; prints the file's bytes after each
//                                 kill, hex-encoded, a line each
//   savehelper watch FOLDER       as another user: opens every file that
//                                 appears in FOLDER the moment it appears,
//                                 until its input ends; prints "watching"
//                                 when ready and then "N of M" files opened
#include "output/estimatefile.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/wait.h>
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
[[noreturn]] void saveRoundAndRound(const QString& path, const QStringList& texts)
{
    for (qsizetype text = 0;; text = (text + 1) % texts.size())
        writeEstimateFile(path, {texts[text]});
}

int kills(int count, const QString& path, const QStringList& texts)
{
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> delay(0, 5000);
    for (int kill = 0; kill < count; ++kill) {
        std::fflush(stdout);
        const pid_t saver = fork();
        if (saver < 0) {
            std::perror("fork");
            return 2;
        }
        if (saver == 0)
            saveRoundAndRound(path, texts);
        usleep(useconds_t(delay(random)));
        ::kill(saver, SIGKILL);
        int status = 0;
        if (waitpid(saver, &status, 0) != saver || !WIFSIGNALED(status)) {
            std::fprintf(stderr, "the saver ended by itself\n");
            return 2;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "the file cannot be read after a kill\n");
            return 2;
        }
        std::printf("%s\n", file.readAll().toHex().constData());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "watch") == 0)
        return watch(argv[2]);
    if (argc < 4)
        return 2;
    if (std::strcmp(argv[1], "kills") == 0 && argc >= 5) {
        QStringList texts;
        for (int text = 4; text < argc; ++text)
            texts.append(QString::fromLocal8Bit(argv[text]));
        return kills(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]), texts);
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "tell") == 0) {
        const WriteResult result = writeEstimateFile(path, {QString::fromLocal8Bit(argv[3])});
        std::printf("%d\t%s", int(result.outcome), result.kept.toLocal8Bit().constData());
        for (const QString& copy : result.cutShort)
            std::printf("\t%s", copy.toLocal8Bit().constData());
        std::printf("\n");
        return 0;
    }
    if (std::strcmp(argv[1], "once") == 0)
        return writeEstimateFile(path, {QString::fromLocal8Bit(argv[3])}).outcome == WriteResult::Outcome::Written ? 0
                                                                                                                   : 1;
    return 2;
}
