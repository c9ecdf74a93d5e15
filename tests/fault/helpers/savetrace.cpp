// Preloaded into a process (LD_PRELOAD) to record the calls that make a file replacement
// durable, in the order they were made: each write, fsync, fdatasync and rename touching a path
// under SAVETRACE_UNDER becomes one line of the file SAVETRACE_FILE, "write PATH",
// "fsync PATH", "fdatasync PATH" or "rename FROM TO". A file descriptor is named by the path it
// was opened as (a folder's too); relative rename paths are recorded as given.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function nextDefinition(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using WriteFunction = ssize_t (*)(int, const void *, size_t);

ssize_t realWrite(int fd, const void *data, size_t size) {
    static const WriteFunction function = nextDefinition<WriteFunction>("write");
    return function(fd, data, size);
}

bool isTraced(const char *path) {
    const char *under = std::getenv("SAVETRACE_UNDER");
    return path && under && *under && std::strncmp(path, under, std::strlen(under)) == 0;
}

void record(const char *call, const char *path, const char *to = nullptr) {
    const char *traceFile = std::getenv("SAVETRACE_FILE");
    if (!traceFile || !(isTraced(path) || isTraced(to)))
        return;
    char line[2 * PATH_MAX + 32];
    const int length = std::snprintf(line, sizeof line, "%s %s%s%s\n", call, path, to ? " " : "", to ? to : "");
    const int fd = ::open(traceFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    realWrite(fd, line, size_t(length < int(sizeof line) ? length : int(sizeof line) - 1));
    ::close(fd);
}

void recordDescriptor(const char *call, int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = '\0';
    record(call, path);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *data, size_t size) {
    const ssize_t written = realWrite(fd, data, size);
    recordDescriptor("write", fd);
    return written;
}

int fsync(int fd) {
    static const auto function = nextDefinition<int (*)(int)>("fsync");
    recordDescriptor("fsync", fd);
    return function(fd);
}

int fdatasync(int fd) {
    static const auto function = nextDefinition<int (*)(int)>("fdatasync");
    recordDescriptor("fdatasync", fd);
    return function(fd);
}

int rename(const char *from, const char *to) {
    static const auto function = nextDefinition<int (*)(const char *, const char *)>("rename");
    record("rename", from, to);
    return function(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) {
    static const auto function = nextDefinition<int (*)(int, const char *, int, const char *)>("renameat");
    record("rename", from, to);
    return function(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) {
    static const auto function =
        nextDefinition<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    record("rename", from, to);
    return function(fromFolder, from, toFolder, to, flags);
}

} // extern "C"
