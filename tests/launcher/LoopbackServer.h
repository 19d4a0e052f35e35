// A small HTTP server on 127.0.0.1 for the launcher's download tests: fixed routes, delays, hangs, silence.
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace LauncherTest {

class LoopbackServer {
public:
    struct Route {
        Route(int status_ = 200, std::string body_ = "", int delayMs_ = 0, bool hang_ = false,
              std::string location_ = "")
            : status(status_), body(std::move(body_)), delayMs(delayMs_), hang(hang_), location(std::move(location_))
        {
        }
        int status;
        std::string body;
        int delayMs;
        bool hang;             // accept the request and never answer
        std::string location;  // a redirect's target
    };
    struct Hit {
        std::string path;
        std::chrono::steady_clock::time_point when;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "{BASE}" in the body becomes Base().
    void Add(const std::string& path, Route route);
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    std::vector<Hit> Hits();
    int HitCount(const std::string& path);
    // While silent, every connection is accepted and then held without reading or answering a
    // byte until the server stops: a server that accepts and never answers, whatever is asked.
    void SetSilent(bool silent);
    int HeldConnections();

private:
    void Accept();
    void Serve(int socket);

    int mListen = -1;
    int mPort = 0;
    std::mutex mLock;
    std::condition_variable mStopping;
    bool mStop = false;
    bool mSilent = false;
    std::map<std::string, Route> mRoutes;
    std::vector<Hit> mHits;
    std::vector<int> mOpen;
    std::vector<int> mHeld;
    std::thread mAcceptor;
    std::vector<std::thread> mWorkers;
};

}  // namespace LauncherTest
