// The Ogg streaming service: a worker thread that decodes up to four Ogg sounds into pairs of
// OpenAL buffers queued on their sources, commanded by the main thread slot by slot.
#pragma once
#include "engine/threads/Mutex.h"
#include "engine/threads/Thread.h"

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Kestra {

class OggSoundFile;
class OpenALLibrary;

class OggService : public Thread {
public:
    enum Command : int32_t { None = 0, Play = 1, Stop = 2, ApplyVolume = 3, ApplyPitch = 4, ApplyEffectSend = 5, Open = 6, Close = 7 };
    enum State : int32_t { Closed = 0, Playing = 1, Stopped = 2, Opened = 3 };

    static constexpr int32_t kDecodeBytes = 0x40000;
    // How long the worker rests between passes when no command wakes it.
    static constexpr int32_t kPassMilliseconds = 15;

    explicit OggService(OpenALLibrary* al);
    ~OggService() override;

    // Builds `count` closed slots that send to `effectSlot` and starts the worker. False when the
    // service is already running or the worker cannot start.
    bool createSlots(int32_t count, ALuint effectSlot);

    // Every operation below does nothing (or answers false) unless the service is initialised and
    // the index names a slot. Each command is handed to the worker and, where it waits, waited for
    // until the worker has carried it out.
    void openStream(int32_t index, OggSoundFile* sound);
    bool play(int32_t index);
    bool stop(int32_t index);
    bool closeStream(int32_t index);
    bool setLooping(int32_t index, bool on);
    bool setEffectSend(int32_t index, bool on);
    bool setVolume(int32_t index, float volume);
    bool setPitch(int32_t index, float pitch);

    // Tells the worker to quit and waits until it has torn the slots down.
    void stopAndWait();

    bool isInitialised() const { return initialised.load(); }
    int32_t slotCount() const { return int32_t(slots.size()); }
    // The slot's state, Closed for a slot that does not exist.
    int32_t state(int32_t index) const;
    // For tests: the slot's OpenAL source and buffers (0 when none).
    ALuint sourceOf(int32_t index) const;
    void buffersOf(int32_t index, ALuint out[2]) const;
    // For tests: changes how many bytes one fill decodes at most (up to kDecodeBytes).
    void setFillBytes(int32_t bytes);
    // For tests: how many passes over the slots the worker has made.
    uint64_t passes() const { return passCount.load(); }
    // For tests: while held, the worker refills no slot, as a worker kept from running would not,
    // and a playing source plays its queue dry.
    void holdRefills(bool on) { refillsHeld.store(on); }

protected:
    void run() override;

private:
    struct Slot {
        OggSoundFile* sound = nullptr;  // soundLock
        std::atomic<int32_t> command{None};
        std::atomic<int32_t> state{Closed};
        std::atomic<bool> looping{false};
        std::atomic<bool> effectSend{true};
        float volume = 1.0f;            // volumeLock
        float pitch = 1.0f;             // pitchLock
        // The worker's alone.
        uint32_t size = 0;
        ALuint source = 0;
        ALuint buffers[2] = {0, 0};
        bool ended = false;
        int32_t sampleRate = 0;
        ALenum format = 0;
        uint32_t position = 0;
    };

    Slot* slotAt(int32_t index) const;
    bool post(Slot& slot, int32_t command);
    void waitDone(Slot& slot);
    bool quitting() const { return quit.load() || stopRequested(); }

    // Worker side.
    void handleCommand(Slot& slot);
    void finishCommand(Slot& slot);
    void fill(Slot& slot, ALuint buffer);
    void refill(Slot& slot);
    void unqueueAll(Slot& slot);
    void applyEffectSend(Slot& slot);
    void tearDown();

    OpenALLibrary* al;
    std::vector<std::unique_ptr<Slot>> slots;
    std::atomic<bool> initialised{false};
    std::atomic<bool> quit{false};
    std::atomic<bool> workerAlive{false};
    ALuint effectSlot = 0;
    Mutex soundLock;
    Mutex volumeLock;
    Mutex pitchLock;
    // Hands commands to the worker and tells the main thread they are done.
    std::mutex signalMutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<uint8_t> decodeBuffer;
    std::atomic<int32_t> fillBytes{kDecodeBytes};
    std::atomic<uint64_t> passCount{0};
    std::atomic<bool> refillsHeld{false};
};

}  // namespace Kestra
