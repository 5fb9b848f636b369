// The storm benchmark's other process: creates `count` empty files in a folder as fast as one
// process can, then prints the monotonic clock (nanoseconds) at which the last one was complete.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/storm %05d.txt", i);
        const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::close(fd) != 0) {
            std::perror("storm_creator");
            return 1;
        }
    }
    timespec done {};
    clock_gettime(CLOCK_MONOTONIC, &done);
    std::printf("%lld\n", static_cast<long long>(done.tv_sec) * 1000000000LL + done.tv_nsec);
    return 0;
}
