// HttpRequestManager: the launcher's download queue, served by one worker thread through libcurl.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

constexpr uint32_t HTTP_NO_RESULT = 0xFFFFFFFFu;  // requester id of a request whose result nobody wants
constexpr size_t HTTP_MAX_URL = 511;

struct HttpRequest {
    char url[HTTP_MAX_URL + 1];
    uint32_t kind;
    uint32_t requester;
    uint32_t context;
    size_t maxBytes;
    int64_t deadline;  // steady-clock milliseconds; 0 for none
};

// A finished download: data is the bytes and a zero byte (free with std::free), or null when the
// download failed, was empty or too large; length is 0 then.
struct HttpResult {
    char* data;
    size_t length;
    uint32_t kind;
    uint32_t requester;
    uint32_t context;
};

struct HttpSettings {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    long lowSpeedSeconds = 15;  // a transfer slower than 1 byte/s for this long is abandoned
    bool bypassProxy = false;   // tests talk to 127.0.0.1 whatever the environment's proxy
};

class HttpRequestManager {
public:
    static constexpr size_t DEFAULT_MAX_BYTES = 4u << 20;

    // Builds the manager, opens the session and starts the worker. Requests can be made at once.
    static void Start(const HttpSettings& settings = {});
    // Queues a download. A URL of more than 511 characters is fatal. Without a manager: nothing.
    // With deadlineMs, a web download is abandoned that long after this call, whether it is
    // running or still queued then (its result has no data); local files are always read.
    static void Submit(uint32_t requester, const char* url, uint32_t kind, uint32_t context,
                       size_t maxBytes = DEFAULT_MAX_BYTES, int deadlineMs = 0);
    // Takes the oldest finished result of the requester; the caller then owns its data.
    static bool TakeResult(uint32_t requester, HttpResult& out);
    static bool IsConnected();
    static bool IsOnline();
    static bool IsOffline();
    // Drops queued requests, aborts the running one and waits for the worker at most timeoutMs.
    static void Stop(int timeoutMs);

    // Replaces the check for a network connection (tests force online or offline); empty restores
    // the default, which looks for a network interface that is up and not loopback.
    static void SetNetState(std::function<bool()> isOnline);
};
