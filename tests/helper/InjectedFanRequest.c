/* A library of the user's own that the helper tests load into the allowed
 * program through the loader's environment (LD_PRELOAD, LD_AUDIT). Loaded
 * into that program, it asks the helper for a fan speed itself, as the
 * program would, and writes "injected answered" or "injected refused" to its standard
 * output. With ZENTROL_TEST_INJECT_SCRUB it first hides the loader
 * variables and seals the program, as the app would.
 * It is C so that the helper tests' own glob does not take it in. */
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

extern char** environ;

unsigned int la_version(unsigned int version) { return version; }

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static void say(const char* word)
{
    (void)!write(1, word, strlen(word));
    _exit(0);
}

__attribute__((constructor)) static void askTheHelper(void)
{
    const char* into = getenv("ZENTROL_TEST_INJECT_INTO");
    const char* path = getenv("ZENTROL_TEST_INJECT_SOCKET");
    const char* hex = getenv("ZENTROL_TEST_INJECT_FRAME");
    if (!into || !path || !hex) return;
    /* Only in the program it is aimed at, not in the tools that start it. */
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = '\0';
    if (strcmp(self, into) != 0) return;
    if (getenv("ZENTROL_TEST_INJECT_SCRUB")) {
        /* What /proc/PID/environ shows is this process's own memory; and the
         * app's first act, done early. */
        for (char** variable = environ; *variable; ++variable)
            if (strncmp(*variable, "LD_PRELOAD=", 11) == 0 || strncmp(*variable, "LD_AUDIT=", 9) == 0)
                (*variable)[0] = 'X';
        prctl(PR_SET_DUMPABLE, 0);
    }

    unsigned char frame[512];
    size_t size = 0;
    for (; hex[0] && hex[1] && size < sizeof frame; hex += 2) {
        const int high = hexDigit(hex[0]), low = hexDigit(hex[1]);
        if (high < 0 || low < 0) say("bad frame");
        frame[size++] = (unsigned char)(high * 16 + low);
    }
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0) say("no connection");
    if (send(fd, frame, size, MSG_NOSIGNAL) != (ssize_t)size) say("injected refused");
    struct pollfd wait = {fd, POLLIN, 0};
    unsigned char reply[64];
    if (poll(&wait, 1, 20000) == 1 && recv(fd, reply, sizeof reply, 0) > 0) say("injected answered");
    say("injected refused");
}
