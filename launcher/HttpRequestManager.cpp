// The download queue: a worker thread serving one request per step through libcurl or the local folder.
#include "launcher/HttpRequestManager.h"

#include "launcher/Address.h"
#include "launcher/kernel/kernelarray"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs downloads off the caller's thread. Submit copies a request into one array; the worker takes
// one per step, reads it from disk or through libcurl into a Download, and adds an owned result to
// a second array, where TakeResult finds it by requester id. While the worker runs, one mutex
// guards both arrays, and the atomics carry the stop signal, its answer and the session between
// threads. Start must come before Submit, since a request made without a manager is dropped.
struct Manager {
    std::mutex lock;  // guards the two arrays and the wake-up
    std::condition_variable wake;
    KernelArray<HttpRequest> requests{32};
    KernelArray<HttpResult> results{32};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<CURL*> session{nullptr};
    HttpSettings settings;
    std::thread worker;
};

Manager* gManager = nullptr;
std::function<bool()> gNetState;

struct Download {
    std::string data;
    size_t maxBytes;
    // Lets FetchWeb tell a transfer that Receive cut off for its size from other failures.
    bool tooLarge = false;
};

size_t Receive(char* bytes, size_t size, size_t count, void* user)
{
    auto* download = static_cast<Download*>(user);
    const size_t n = size * count;
    // Tested before the append, so data never grows past the limit: with maxBytes 10 and 8 bytes
    // held, 2 more are taken but 3 end the transfer.
    if (download->data.size() + n > download->maxBytes) {
        download->tooLarge = true;
        return 0;  // ends the transfer with an error
    }
    download->data.append(bytes, n);
    return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // libcurl calls this during a transfer and aborts when it returns non-zero, which is how Stop
    // interrupts a running download.
    return static_cast<Manager*>(user)->stop.load() ? 1 : 0;
}

void OpenSession(Manager& m)
{
    if (m.session.load())
        return;
    CURL* curl = curl_easy_init();
    if (!curl)
        KernelWarning("Could not open the download session");
    m.session.store(curl);
}

int64_t Now()
{
    // The steady clock keeps deadlines right when the system time is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FetchWeb(Manager& m, const HttpRequest& request, Download& download)
{
    CURL* curl = m.session.load();
    if (!curl)
        return false;
    // The deadline caps the transfer's own time-out, so a server that never answers is left then.
    long timeoutMs = m.settings.totalTimeoutMs;
    if (request.deadline != 0) {
        const int64_t left = request.deadline - Now();
        // Zero must not go on to libcurl, where a time-out of 0 means no limit at all.
        if (left <= 0) {
            KernelWarning("Download abandoned at its deadline: %s", request.url);
            return false;
        }
        // With a total of 30000 ms and 4000 ms left, the transfer gets 4000 ms.
        timeoutMs = static_cast<long>(std::min<int64_t>(timeoutMs, left));
    }
    // Clears the options of the previous request but keeps the handle's open connections for
    // reuse, so every option needed is set again below.
    curl_easy_reset(curl);
    const bool secure = strncasecmp(request.url, "https:", 6) == 0;
    curl_easy_setopt(curl, CURLOPT_URL, request.url);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "BrannMPOpen");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects follow as the browser would, but never from https down to http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Turns HTTP statuses of 400 and above into errors, so a server's error page is not delivered
    // as the download.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // The transfer runs on a worker thread, where libcurl must not use signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, m.settings.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m.settings.lowSpeedSeconds);
    // Refuses a size the server announces up front; Receive covers bodies whose length is not
    // known beforehand.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(download.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    // Progress calls are off by default, and without them Stop could not abort the transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m);
    if (m.settings.bypassProxy)
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_FILESIZE_EXCEEDED || download.tooLarge) {
        KernelWarning("Download larger than %zu bytes ignored: %s", download.maxBytes, request.url);
        return false;
    }
    if (code != CURLE_OK) {
        // A transfer aborted by Stop fails on purpose and gets no warning.
        if (!m.stop.load())
            KernelWarning("Download failed: %s: %s", request.url, curl_easy_strerror(code));
        return false;
    }
    return true;
}

// Local pages and pictures, read from the launcher's own folder only.
bool FetchLocal(const HttpRequest& request, Download& download)
{
    std::string path;
    if (!LocalAddressPath(request.url, path)) {
        KernelWarning("Local address outside the LAUNCHER folder refused: %s", request.url);
        return false;
    }
    // O_NONBLOCK keeps a pipe of that name from holding up the worker, and O_NOFOLLOW refuses a
    // symbolic link as the last part of the path.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Folders, pipes and devices can be opened too; only a regular file is read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && static_cast<size_t>(st.st_size) > download.maxBytes) {
        KernelWarning("Download larger than %zu bytes ignored: %s", download.maxBytes, request.url);
        ok = false;
    }
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        // The file may grow after fstat, so the limit is checked again on the bytes really read.
        if (download.data.size() + static_cast<size_t>(n) > download.maxBytes)
            ok = false;
        else
            download.data.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

// Takes the next request: local ones first, so a slow server never holds back the local page.
bool TakeRequest(Manager& m, HttpRequest& request)
{
    std::lock_guard<std::mutex> lock(m.lock);
    if (m.requests.GetCount() == 0)
        return false;
    // Stays 0, the front of the queue, when no local request is waiting. With web A, web B and
    // local C queued, C is taken first.
    int index = 0;
    for (int i = 0; i < m.requests.GetCount(); ++i)
        if (IsFileAddress(m.requests[i].url)) {
            index = i;
            break;
        }
    request = m.requests[index];
    m.requests.RemoveAt(index);
    return true;
}

void Step(Manager& m)
{
    OpenSession(m);  // retried on every step after a failure
    HttpRequest request;
    if (!TakeRequest(m, request))
        return;
    Download download{{}, request.maxBytes};
    const bool ok = IsFileAddress(request.url) ? FetchLocal(request, download) : FetchWeb(m, request, download);
    // Starts with null data and length 0, so a failed or empty download still answers its
    // requester.
    HttpResult result{nullptr, 0, request.kind, request.requester, request.context};
    if (ok && !download.data.empty()) {
        // The extra byte holds the closing zero, which length leaves out: 5 bytes received give a
        // block of 6 and a length of 5.
        result.data = static_cast<char*>(KernelRealloc(nullptr, download.data.size() + 1));
        std::memcpy(result.data, download.data.data(), download.data.size());
        result.data[download.data.size()] = '\0';
        result.length = download.data.size();
    }
    // No one will collect this result, so its data is freed here.
    if (request.requester == HTTP_NO_RESULT || m.stop.load()) {
        std::free(result.data);
        return;
    }
    // The lock is taken only now, so callers can queue and collect during a long download.
    std::lock_guard<std::mutex> lock(m.lock);
    m.results.Add(result);
}

void Worker(Manager* m)
{
    while (!m->stop.load()) {
        Step(*m);
        std::unique_lock<std::mutex> lock(m->lock);
        // One request is served per round, with up to 100 ms between rounds. The predicate looks
        // at stop alone, so only Stop cuts the wait short.
        m->wake.wait_for(lock, std::chrono::milliseconds(100), [m] { return m->stop.load(); });
    }
    // Stop polls this flag because std::thread offers no join with a time limit.
    m->finished.store(true);
}

bool DefaultNetState()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool online = false;
    for (ifaddrs* i = list; i && !online; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        online = i->ifa_addr && (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6) &&
                 (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return online;
}

void FreeResults(Manager& m)
{
    for (HttpResult& result : m.results)
        std::free(result.data);
    m.results.Reset();
}

}  // namespace

void HttpRequestManager::Start(const HttpSettings& settings)
{
    // A second Start changes nothing; its settings are ignored.
    if (gManager)
        return;
    // libcurl's global set-up is done before the worker that uses the library exists.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    gManager = new Manager;
    gManager->settings = settings;
    // The session is open before the first request can be made, so none is dropped at start-up.
    OpenSession(*gManager);
    gManager->worker = std::thread(Worker, gManager);
}

void HttpRequestManager::Submit(uint32_t requester, const char* url, uint32_t kind, uint32_t context, size_t maxBytes,
                                int deadlineMs)
{
    // Tested before the manager is looked for, so a long URL is fatal even without one. At most
    // 511 characters and the zero fill the 512 bytes strcpy writes to.
    if (std::strlen(url) > HTTP_MAX_URL)
        KernelFatal("Trying to send a URL which is too long:\n%s", url);
    if (!gManager)
        return;
    HttpRequest request{};
    std::strcpy(request.url, url);
    request.kind = kind;
    request.requester = requester;
    request.context = context;
    request.maxBytes = maxBytes;
    // Counted from this call, so time spent in the queue uses up the deadline too.
    request.deadline = deadlineMs > 0 ? Now() + deadlineMs : 0;
    std::lock_guard<std::mutex> lock(gManager->lock);
    gManager->requests.Add(request);
}

bool HttpRequestManager::TakeResult(uint32_t requester, HttpResult& out)
{
    if (!gManager)
        return false;
    std::lock_guard<std::mutex> lock(gManager->lock);
    for (int i = 0; i < gManager->results.GetCount(); ++i)
        if (gManager->results[i].requester == requester) {
            out = gManager->results[i];
            gManager->results.RemoveAt(i);
            return true;
        }
    return false;
}

bool HttpRequestManager::IsConnected()
{
    return gManager && gManager->session.load();
}

bool HttpRequestManager::IsOnline()
{
    return gNetState ? gNetState() : DefaultNetState();
}

bool HttpRequestManager::IsOffline()
{
    // Needs both a network and an open session, so it is true as well whenever no manager is
    // running.
    return !IsOnline() || !IsConnected();
}

void HttpRequestManager::Stop(int timeoutMs)
{
    if (!gManager)
        return;
    Manager* m = gManager;
    // From here on Submit, TakeResult and IsConnected find no manager.
    gManager = nullptr;
    {
        std::lock_guard<std::mutex> lock(m->lock);
        m->requests.Reset();  // nobody will read what is still queued
        // Set under the lock, so the worker cannot miss the wake-up between testing stop and going
        // to sleep.
        m->stop.store(true);
    }
    m->wake.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m->finished.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!m->finished.load()) {
        // The worker is stuck where it cannot be interrupted: leave it and its state to the exit.
        KernelWarning("The download worker did not stop in time");
        m->worker.detach();
        return;
    }
    // Once the worker is joined, nothing else uses the session or the results, and both can be
    // freed without the lock.
    m->worker.join();
    if (CURL* curl = m->session.load())
        curl_easy_cleanup(curl);
    FreeResults(*m);
    delete m;
}

void HttpRequestManager::SetNetState(std::function<bool()> isOnline)
{
    gNetState = std::move(isOnline);
}
