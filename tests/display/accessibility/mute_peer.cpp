/*
 * mute_peer: a D-Bus peer that takes a program's connection and never
 * answers, for tests of a program whose start-up meets it. Runs until killed;
 * writes "ready" to stdout once it listens or owns its name.
 *
 *   mute_peer socket PATH
 *       listens on the Unix socket PATH and accepts every connection, then
 *       reads what comes and answers nothing, authentication included.
 *   mute_peer hello PATH
 *       the same, but answers the authentication as a bus daemon does
 *       (EXTERNAL, Unix descriptors agreed) and then nothing: the client's
 *       Hello, its first call, is never answered.
 *   mute_peer owner
 *       joins the session bus (DBUS_SESSION_BUS_ADDRESS), owns org.a11y.Bus
 *       and reads every call to it without a reply.
 */
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Connections held at once; more wait in the listen queue */
const int MUTE_MAX_CLIENTS = 64;
/* How long one wait lasts, milliseconds: the peer has nothing else to do */
const int MUTE_POLL_MS = 1000;

/* A client's authentication as far as it has come, and what it sent of the current line */
struct Client {
    int fd;
    bool began; /* past BEGIN: nothing more is answered */
    std::string line;
};

int listen_on(const char *path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path, sizeof a.sun_path - 1);
    unlink(path);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
        std::perror("mute_peer: listen");
        return -1;
    }
    return fd;
}

void say(int fd, const char *text)
{
    if (write(fd, text, std::strlen(text)) < 0)
        std::perror("mute_peer: write");
}

/* One line of the client's authentication, answered as a bus daemon would */
void answer_line(Client &c)
{
    if (c.line.rfind("AUTH", 0) == 0)
        say(c.fd, "OK 0123456789abcdef0123456789abcdef\r\n");
    else if (c.line.rfind("NEGOTIATE_UNIX_FD", 0) == 0)
        say(c.fd, "AGREE_UNIX_FD\r\n");
    else if (c.line.rfind("BEGIN", 0) == 0)
        c.began = true;
    else
        say(c.fd, "ERROR\r\n");
}

/* What a client sent: kept unanswered, or its authentication answered line by line */
bool read_client(Client &c, bool authenticate)
{
    char buf[4096];
    const ssize_t n = read(c.fd, buf, sizeof buf);
    if (n <= 0)
        return false;
    for (ssize_t i = 0; i < n && authenticate && !c.began; ++i) {
        if (buf[i] == '\0' && c.line.empty())
            continue; /* the credentials byte before AUTH */
        c.line += buf[i];
        if (c.line.size() >= 2 && c.line.compare(c.line.size() - 2, 2, "\r\n") == 0) {
            answer_line(c);
            c.line.clear();
        }
    }
    return true;
}

int serve_socket(const char *path, bool authenticate)
{
    const int listener = listen_on(path);
    if (listener < 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<Client> clients;
    for (;;) {
        std::vector<pollfd> fds = {{listener, POLLIN, 0}};
        for (const Client &c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), MUTE_POLL_MS) < 0)
            continue;
        for (size_t i = fds.size(); i-- > 1;)
            if (fds[i].revents && !read_client(clients[i - 1], authenticate)) {
                close(clients[i - 1].fd);
                clients.erase(clients.begin() + static_cast<long>(i - 1));
            }
        if ((fds[0].revents & POLLIN) && clients.size() < MUTE_MAX_CLIENTS) {
            const int fd = accept(listener, nullptr, nullptr);
            if (fd >= 0)
                clients.push_back({fd, false, ""});
        }
    }
}

int own_a11y_bus()
{
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    if (!bus || dbus_bus_request_name(bus, "org.a11y.Bus", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) !=
                    DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "mute_peer: cannot own org.a11y.Bus: %s\n", err.message ? err.message : "?");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (dbus_connection_read_write(bus, -1))
        while (DBusMessage *m = dbus_connection_pop_message(bus))
            dbus_message_unref(m); /* never a reply */
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "owner" && argc == 2)
        return own_a11y_bus();
    if ((mode == "socket" || mode == "hello") && argc == 3)
        return serve_socket(argv[2], mode == "hello");
    std::fprintf(stderr, "usage: mute_peer socket PATH | hello PATH | owner\n");
    return 2;
}
