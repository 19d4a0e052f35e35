// The loopback HTTP server: one thread per connection, stopped and joined by its destructor.
#include "tests/launcher/LoopbackServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LauncherTest {

// Port 0 lets the system pick a free port, so servers in parallel tests do not collide;
// getsockname then reads the number that Base() needs. The socket is listening before the
// constructor returns, so a client may connect at once. The thread starts last because Accept uses
// mListen.
LoopbackServer::LoopbackServer()
{
    mListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(mListen, 16);
    socklen_t length = sizeof address;
    getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    mAcceptor = std::thread(&LoopbackServer::Accept, this);
}

// The order matters. Shutting the open sockets wakes workers that are reading or sending, and the
// notify wakes those in a delay or hang. The acceptor is joined first because it alone adds to
// mWorkers and mHeld. Workers are joined without the lock, since each needs it to finish.
LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mStop = true;
        for (int socket : mOpen)
            shutdown(socket, SHUT_RDWR);
    }
    mStopping.notify_all();
    shutdown(mListen, SHUT_RDWR);
    mAcceptor.join();
    close(mListen);
    for (std::thread& worker : mWorkers)
        worker.join();
    for (int socket : mHeld)
        close(socket);
}

void LoopbackServer::Add(const std::string& path, Route route)
{
    for (std::string* text : {&route.body, &route.location})
        for (size_t at; (at = text->find("{BASE}")) != std::string::npos;)
            text->replace(at, 6, Base());
    std::lock_guard<std::mutex> lock(mLock);
    // Adding a path again replaces its route; requests that already copied the old one keep it.
    mRoutes[path] = std::move(route);
}

std::vector<LoopbackServer::Hit> LoopbackServer::Hits()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mHits;
}

void LoopbackServer::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(mLock);
    mSilent = silent;
}

int LoopbackServer::HeldConnections()
{
    std::lock_guard<std::mutex> lock(mLock);
    return static_cast<int>(mHeld.size());
}

int LoopbackServer::HitCount(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mLock);
    return static_cast<int>(std::count_if(mHits.begin(), mHits.end(), [&](const Hit& h) { return h.path == path; }));
}

void LoopbackServer::Accept()
{
    for (;;) {
        pollfd p{mListen, POLLIN, 0};
        // The 50 ms limit makes the loop look at mStop regularly even when nobody connects.
        if (poll(&p, 1, 50) < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(mLock);
            if (mStop)
                return;
        }
        if (!(p.revents & POLLIN))
            continue;
        const int socket = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::lock_guard<std::mutex> lock(mLock);
        // mStop is checked again because the destructor may have set it since the last look; a
        // socket added now would miss its shutdown. Finished workers stay in mWorkers, so the
        // limit of 200 counts all connections served so far plus those held.
        if (mStop || mWorkers.size() + mHeld.size() >= 200) {  // bounded, whatever a test does
            close(socket);
            continue;
        }
        // Silence applies to connections accepted from now on; those already being served still
        // get their answers.
        if (mSilent) {
            mHeld.push_back(socket);
            continue;
        }
        mOpen.push_back(socket);
        mWorkers.emplace_back(&LoopbackServer::Serve, this, socket);
    }
}

void LoopbackServer::Serve(int socket)
{
    std::string request;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reading stops at the blank line that ends the headers, so a request body is not waited for.
    // The short poll lets the five-second deadline take effect on an idle client.
    while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{socket, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
    }
    const size_t start = request.find(' ');
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    // The path lies between the first two spaces: in "GET /a HTTP/1.1" they are at 3 and 6, giving
    // "/a". A query string stays part of it, and a request without two spaces gets an empty path.
    const std::string path = end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);

    Route route{404, "not found"};
    {
        std::unique_lock<std::mutex> lock(mLock);
        // Recorded before any delay or hang, so a test can see the hit while its client is still
        // waiting.
        mHits.push_back({path, std::chrono::steady_clock::now()});
        if (auto found = mRoutes.find(path); found != mRoutes.end())
            route = found->second;
        // Waiting releases mLock, so other connections and Hits() carry on meanwhile. The
        // predicate ends the wait as soon as the server stops.
        if (route.hang)
            mStopping.wait(lock, [this] { return mStop; });
        else if (route.delayMs > 0)
            mStopping.wait_for(lock, std::chrono::milliseconds(route.delayMs), [this] { return mStop; });
    }
    if (!route.hang) {
        std::string answer = "HTTP/1.1 " + std::to_string(route.status) + " Status\r\nContent-Length: " +
                             std::to_string(route.body.size()) + "\r\nConnection: close\r\n";
        if (!route.location.empty())
            answer += "Location: " + route.location + "\r\n";
        answer += "\r\n" + route.body;
        size_t sent = 0;
        while (sent < answer.size()) {
            // send may take only part of the answer, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return instead of a SIGPIPE that would end the test
            // process.
            const ssize_t n = send(socket, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
    }
    std::lock_guard<std::mutex> lock(mLock);
    // The socket leaves mOpen and is closed under one lock, so the destructor cannot shut down a
    // descriptor number that has since been reused.
    mOpen.erase(std::remove(mOpen.begin(), mOpen.end(), socket), mOpen.end());
    close(socket);
}

}  // namespace LauncherTest
