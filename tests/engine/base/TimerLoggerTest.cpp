// The frame timer against a fake clock, and the log's tags and headers.
#include "engine/base/Logger.h"
#include "engine/base/Timer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Drives the frame timer with a clock whose two readings the test advances by hand, so that the
// microsecond counter and the millisecond tick count can be made to disagree. The logger tests
// build a tag, set it as the context, and compare the resulting header and the captured lines.
class FakeClock : public Kestra::Platform::Clock {
public:
    uint64_t counterFrequency() const override { return 1000000; }  // microseconds
    uint64_t counter() const override { return micros; }
    uint32_t tickCount() const override { return ticks; }

    uint64_t micros = 5000000;
    uint32_t ticks = 1000;
};

struct TimerCase {
    const char* name;
    uint32_t tickStart;
    uint64_t counterStepMicros;
    uint32_t tickStep;
    float expected;
};

TEST(Timer, PicksTheCounterUnlessTheClocksDisagreeByMoreThan100ms)
{
    // The second row has the counter at 0.5 ms and the ticks at 250 ms, 249.5 apart, so the ticks
    // win. The third has 150 against 50, exactly 100 apart, so the counter stays.
    const TimerCase cases[] = {
        {"counter precision wins", 1000, 16700, 16, 16.7f},
        {"stalled counter gives way to the tick count", 1000, 500, 250, 250.0f},
        {"exactly 100 ms apart keeps the counter", 1000, 150000, 50, 150.0f},
        {"tick count wraps", 0xFFFFFFF0u, 32000, 32, 32.0f},
        {"wrap with a jumping counter", 0xFFFFFFF0u, 900000, 32, 32.0f},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        clock.ticks = c.tickStart;
        Kestra::Timer timer(clock);
        EXPECT_EQ(timer.frameDelta(), 0.0f) << c.name;
        clock.micros += c.counterStepMicros;
        // From 0xFFFFFFF0 a step of 32 wraps to 16; the unsigned difference is still 32.
        clock.ticks += c.tickStep;
        timer.update();
        EXPECT_NEAR(timer.frameDelta(), c.expected, 1e-3f) << c.name;
        // The next frame measures from this one.
        clock.micros += 10000;
        clock.ticks += 10;
        timer.update();
        EXPECT_NEAR(timer.frameDelta(), 10.0f, 1e-3f) << c.name;
    }
}

TEST(Logger, TagsAndHeaders)
{
    // The digit after the marker is the level: 0 for error, 1 for warning, 2 for info.
    EXPECT_EQ(Kestra::Logger::makeTag(2, "Engine"), "#!#2Engine");
    Kestra::LogTarget target;
    Kestra::Logger logger(&target);
    EXPECT_EQ(logger.getHeader(), "INFO (Engine): ");
    EXPECT_TRUE(logger.isOutputEnabled());
    logger.setContext(Kestra::Logger::makeTag(0, "Sound"));
    EXPECT_EQ(logger.getHeader(), "ERROR (Sound): ");
    logger.setContext(Kestra::Logger::makeTag(1, ""));
    EXPECT_EQ(logger.getHeader(), "WARNING (): ");
}

TEST(Logger, LinesGoThroughTheSinkOnTheirLevelsStream)
{
    Kestra::LogTarget target;
    Kestra::Logger logger(&target);
    TestSupport::LogCapture log;
    logger.write("ready");
    logger.setContext(Kestra::Logger::makeTag(0, "Sound"));
    logger.write("no device");
    logger.setContext(Kestra::Logger::makeTag(1, "Files"));
    logger.write("slow disk");
    // Info goes to the output stream; errors and warnings share the error stream in the order
    // written.
    EXPECT_EQ(log.output, "INFO (Engine): ready\n");
    EXPECT_EQ(log.error, "ERROR (Sound): no device\nWARNING (Files): slow disk\n");
}

}  // namespace
