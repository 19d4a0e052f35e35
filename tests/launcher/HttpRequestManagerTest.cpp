// The download queue against a server on 127.0.0.1: order, bodies, failures, time-outs, local files, stopping.
#include "launcher/HttpRequestManager.h"
#include "tests/launcher/LauncherTestSupport.h"
#include "tests/launcher/LoopbackServer.h"
#include "tests/support/Deadlines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace LauncherTest;
using Clock = std::chrono::steady_clock;

namespace {

// Requester id that the tests submit and collect under. Results are handed out per requester, so
// asking under ME + 1 returns nothing even while a result waits for ME.
constexpr uint32_t ME = 7;

// Each test registers pages on the loopback server, calls Start, submits, and then pairs Wait with
// Body: Wait polls TakeResult until the worker has delivered, Body checks and frees the buffer.
// The manager is reached through static functions and its state outlives a test, so TearDown has
// to stop it every time.
class LauncherHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Turns a fatal error into a thrown Fatal, which the test of over-long addresses relies
        // on.
        CatchFatalErrors();
        HttpRequestManager::SetNetState([] { return true; });
    }
    void TearDown() override
    {
        // The worker is stopped first, because the server, the work folder and the net state it
        // may still use go away after this.
        HttpRequestManager::Stop(5000);
        HttpRequestManager::SetNetState({});
    }
    void Start(HttpSettings settings = {})
    {
        // Set on every start, whatever settings the caller passes, so that requests go straight to
        // 127.0.0.1.
        settings.bypassProxy = true;
        HttpRequestManager::Start(settings);
    }
    // Waits for the next result of a requester; false after timeoutMs.
    static bool Wait(HttpResult& result, int timeoutMs = TestSupport::kStepMs, uint32_t requester = ME)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            // A result is handed out once: TakeResult fills it in and the caller owns its buffer
            // from here on.
            if (HttpRequestManager::TakeResult(requester, result))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Consumes the result: the buffer is freed here, so call this once per result and do not touch
    // result.data afterwards. A null buffer becomes "<no data>", which makes an empty body and a
    // failed download look alike.
    static std::string Body(HttpResult& result)
    {
        std::string body = result.data ? std::string(result.data, result.length) : "<no data>";
        if (result.data) {
            // The buffer holds one byte more than length says, a closing zero, so the text can
            // also be used as a C string.
            EXPECT_EQ(result.data[result.length], '\0');
        }
        // The buffer comes from the C allocator, so delete would be wrong here; free accepts null.
        std::free(result.data);
        return body;
    }

    WorkFolder work;
    LoopbackServer server;
};

TEST_F(LauncherHttp, ServesRequestsInOrderOnePerStep)
{
    server.Add("/a", {200, "first"});
    server.Add("/b", {200, "second"});
    server.Add("/nobody", {200, "unwanted"});
    Start();
    EXPECT_TRUE(HttpRequestManager::IsConnected());  // at once, so no early request is dropped
    EXPECT_FALSE(HttpRequestManager::IsOffline());
    HttpRequestManager::Submit(ME, (server.Base() + "/a").c_str(), 1, 11);
    // Sent like the others, but its result is kept for nobody.
    HttpRequestManager::Submit(HTTP_NO_RESULT, (server.Base() + "/nobody").c_str(), 1, 0);
    HttpRequestManager::Submit(ME, (server.Base() + "/b").c_str(), 2, 22);
    HttpResult result;
    ASSERT_TRUE(Wait(result));
    EXPECT_EQ(result.kind, 1u);
    EXPECT_EQ(result.context, 11u);
    EXPECT_EQ(Body(result), "first");
    // Holds whether or not the result for /b has arrived yet, since that one belongs to ME.
    EXPECT_FALSE(HttpRequestManager::TakeResult(ME + 1, result));
    ASSERT_TRUE(Wait(result));
    EXPECT_EQ(result.kind, 2u);
    EXPECT_EQ(result.context, 22u);
    EXPECT_EQ(Body(result), "second");
    // The result for /b was the last in the queue, so all three requests have reached the server
    // by now.
    const auto hits = server.Hits();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].path, "/a");
    EXPECT_EQ(hits[1].path, "/nobody");
    EXPECT_EQ(hits[2].path, "/b");
    // Requests that wait together are still sent one per step of the worker, not back to back; the
    // bound leaves a little room for timer slack.
    EXPECT_GE(hits[2].when - hits[1].when, std::chrono::milliseconds(90));
    EXPECT_FALSE(HttpRequestManager::TakeResult(HTTP_NO_RESULT, result));
}

TEST_F(LauncherHttp, BodiesAndFailures)
{
    std::string big(300 * 1024, 'x');
    // The letters repeat every 26 bytes in a scrambled order (a, p, e, ...), so a lost or doubled
    // piece of the body shifts what follows unless its length is a multiple of 26.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + (i * 7919) % 26);
    server.Add("/empty", {200, ""});
    server.Add("/big", {200, big});
    server.Add("/missing", {404, "an error page"});
    server.Add("/error", {500, "a server error page"});
    server.Add("/huge", {200, std::string(5000, 'h')});
    // A redirect to another web address is followed and delivers the target's body; the next one,
    // from the web to a local file, must deliver nothing.
    server.Add("/moved", {302, "", 0, false, "{BASE}/big"});
    server.Add("/to-file", {302, "", 0, false, "file:///etc/passwd"});
    Start();
    const std::pair<std::string, std::string> table[] = {
        {"/empty", "<no data>"}, {"/big", big},         {"/missing", "<no data>"}, {"/error", "<no data>"},
        {"/huge", "<no data>"},  {"/moved", big},       {"/to-file", "<no data>"},
    };
    for (const auto& [path, expected] : table) {
        // Only /huge gets a limit below its 5000 bytes. The others may take 1048576 bytes, well
        // above the 307200 of /big.
        HttpRequestManager::Submit(ME, (server.Base() + path).c_str(), 1, 0, path == "/huge" ? 4096 : 1u << 20);
        HttpResult result;
        ASSERT_TRUE(Wait(result)) << path;
        const size_t length = result.length;
        EXPECT_EQ(Body(result), expected) << path;
        // A failure reports length 0 along with the null buffer, and the text of an error page is
        // not passed on.
        EXPECT_EQ(length, expected == "<no data>" ? 0 : expected.size()) << path;
    }
    EXPECT_NE(ReadFile("error.log").find("WARNING: Download larger than 4096 bytes ignored"), std::string::npos);
}

TEST_F(LauncherHttp, ASilentServerTimesOutAndLocalPagesGoFirst)
{
    server.Add("/silent", {200, "never", 0, true});
    WriteFile("LAUNCHER/START.TXT", "VORT_FILE local\n");
    HttpSettings settings;
    // Short enough to end the first request during the test, yet far longer than the 150 ms pause
    // below, so requests 2 and 3 are queued while request 1 still occupies the worker.
    settings.totalTimeoutMs = 800;
    Start(settings);
    const auto start = Clock::now();
    HttpRequestManager::Submit(ME, (server.Base() + "/silent").c_str(), 1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the worker is waiting on the server
    HttpRequestManager::Submit(ME, (server.Base() + "/silent").c_str(), 1, 2);
    HttpRequestManager::Submit(ME, "FILE://LAUNCHER//START.TXT", 1, 3);
    HttpResult result;
    ASSERT_TRUE(Wait(result));
    EXPECT_EQ(result.context, 1u);
    EXPECT_EQ(Body(result), "<no data>");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
    ASSERT_TRUE(Wait(result));
    EXPECT_EQ(result.context, 3u);  // the local page overtook the second web request
    EXPECT_EQ(Body(result), "VORT_FILE local\n");
}

TEST_F(LauncherHttp, DeadlinesAbandonAServerThatNeverAnswersAndTheNextRequestIsServed)
{
    // Separate from the fixture's server, which has to answer /next. It goes away at the end of
    // the test body, before TearDown; by then all four results are in and no transfer to it is
    // open.
    LoopbackServer silent;
    silent.SetSilent(true);
    server.Add("/next", {200, "served"});
    WriteFile("LAUNCHER/START.TXT", "local page");
    Start();  // the transfer's own time-outs are far longer than the waits below
    const size_t bytes = HttpRequestManager::DEFAULT_MAX_BYTES;
    HttpRequestManager::Submit(ME, (silent.Base() + "/news.txt").c_str(), 1, 1, bytes, 300);
    // Once the connection is held, request 1 is in transfer and the next three have to queue
    // behind it.
    while (silent.HeldConnections() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Its 50 ms run out while request 1 may hold the worker for up to 300 ms.
    HttpRequestManager::Submit(ME, (silent.Base() + "/late.txt").c_str(), 1, 2, bytes, 50);
    HttpRequestManager::Submit(ME, (server.Base() + "/next").c_str(), 1, 3);
    HttpRequestManager::Submit(ME, "FILE://LAUNCHER//START.TXT", 1, 4, bytes, 1);
    const std::pair<uint32_t, std::string> expected[] = {
        {1, "<no data>"},   // abandoned while the server was silent
        {4, "local page"},  // local files are read whatever their deadline
        {2, "<no data>"},   // its deadline passed in the queue: never sent
        {3, "served"},
    };
    for (const auto& [context, body] : expected) {
        HttpResult result;
        ASSERT_TRUE(Wait(result)) << context;
        EXPECT_EQ(result.context, context);
        EXPECT_EQ(Body(result), body) << context;
    }
    // The only connection is that of request 1; /late.txt was dropped without contacting the
    // server.
    EXPECT_EQ(silent.HeldConnections(), 1);
    EXPECT_NE(ReadFile("error.log").find("WARNING: Download abandoned at its deadline: " + silent.Base() + "/late.txt"),
              std::string::npos);
}

TEST_F(LauncherHttp, LocalAddressesStayInsideTheLauncherFolder)
{
    WriteFile("LAUNCHER/START.TXT", "local page");
    WriteFile("LAUNCHER/sub/PAGE.TXT", "deeper page");
    // A real file just outside the folder: an address that climbed out would return its text
    // instead of no data.
    WriteFile("secret.txt", "not for pages");
    HttpRequestManager::SetNetState([] { return false; });  // local pages need no network
    Start();
    // Upper or lower case schemes, doubled slashes and backslashes are accepted. A "." or ".."
    // step is refused even where, as in LAUNCHER/./START.TXT, the path would end at an existing
    // page.
    const std::pair<const char*, const char*> table[] = {
        {"FILE://LAUNCHER//START.TXT", "local page"},
        {"file://LAUNCHER\\START.TXT", "local page"},
        {"FILE://LAUNCHER//sub//PAGE.TXT", "deeper page"},
        {"FILE://LAUNCHER//../secret.txt", "<no data>"},
        {"FILE://LAUNCHER/./START.TXT", "<no data>"},
        {"FILE:///etc/hostname", "<no data>"},
        {"FILE://secret.txt", "<no data>"},
        {"FILE://LAUNCHER//MISSING.TXT", "<no data>"},
        {"FILE://LAUNCHER", "<no data>"},
    };
    for (const auto& [url, expected] : table) {
        HttpRequestManager::Submit(ME, url, 1, 0);
        HttpResult result;
        ASSERT_TRUE(Wait(result)) << url;
        EXPECT_EQ(Body(result), expected) << url;
    }
}

TEST_F(LauncherHttp, StopIsQuickWhenIdleAndAbortsAStuckDownload)
{
    Start();
    // Stop waits for the worker at most its timeout: a stop that returns well before a long
    // timeout ran out was not left waiting (half the timeout leaves room for a loaded machine).
    auto start = Clock::now();
    HttpRequestManager::Stop(60000);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));

    server.Add("/stuck", {200, "", 0, true});
    server.Add("/queued", {200, "late"});
    // Starting again after a stop has to work, as the fixture does it from test to test as well.
    Start();
    HttpRequestManager::Submit(ME, (server.Base() + "/stuck").c_str(), 1, 0);
    HttpRequestManager::Submit(ME, (server.Base() + "/queued").c_str(), 1, 0);
    // Without this wait Stop could find /stuck still in the queue, and nothing would be aborted.
    while (server.HitCount("/stuck") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    start = Clock::now();
    HttpRequestManager::Stop(60000);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(HttpRequestManager::IsConnected());
    // Gives a worker that was still running the time to send the queued request.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.HitCount("/queued"), 0);
}

TEST_F(LauncherHttp, OverLongAddressesAreFatal)
{
    Start();
    // 17 characters of address plus 600 make 617.
    const std::string url = "http://127.0.0.1/" + std::string(600, 'x');
    EXPECT_THROW(HttpRequestManager::Submit(ME, url.c_str(), 1, 0), Fatal);
    // rfind with position 0 tests for a prefix. The fatal error is raised in Submit itself, on the
    // caller's thread, and the box text carries the address.
    EXPECT_EQ(Boxes().back().rfind("ERROR: Trying to send a URL which is too long:\nhttp://127.0.0.1/xxx", 0), 0u);
}

}  // namespace
