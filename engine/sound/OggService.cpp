// The Ogg streaming worker and the main thread's commands to it.
#include "engine/sound/OggService.h"

#include "engine/sound/OggSoundFile.h"
#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/SoundChannel.h"

#include <AL/efx.h>

#include <chrono>
#include <cstdio>

namespace Kestra {

// Streams Ogg sounds on a worker thread: each slot pairs an OpenAL source with two buffers that
// are decoded and queued in turn. The public methods store a command in the slot through post(),
// and waitDone() blocks until finishCommand() clears it. run() passes over the slots, carrying out
// commands before refilling the playing ones, then sleeps until a command or timeout. A slot goes
// from Closed to Opened, then between Playing and Stopped, and back to Closed. createSlots() must
// succeed first; stopAndWait() ends the worker, which releases the OpenAL objects itself in
// tearDown().
OggService::OggService(OpenALLibrary* al) : al(al) {}

OggService::~OggService()
{
    stopAndWait();
}

bool OggService::createSlots(int32_t count, ALuint slotForEffects)
{
    if (initialised.load() || isRunning() || count <= 0)
        return false;
    effectSlot = slotForEffects;
    // Slots are held by pointer because their atomics can be neither copied nor moved when the
    // vector grows.
    slots.clear();
    for (int32_t i = 0; i < count; ++i)
        slots.push_back(std::make_unique<Slot>());
    // One buffer serves all slots: only the worker decodes into it, and alBufferData copies the
    // bytes out before the next fill.
    decodeBuffer.assign(kDecodeBytes, 0);
    quit.store(false);
    // Set before the start, because the worker clears it when it ends; setting it afterwards could
    // overwrite that and leave callers waiting on a dead worker.
    workerAlive.store(true);
    // Thread priorities stay as they are on this platform.
    start(0);
    if (!isRunning() && !isFinished() && !isStopped()) {
        workerAlive.store(false);
        slots.clear();
        return false;
    }
    initialised.store(true);
    return true;
}

OggService::Slot* OggService::slotAt(int32_t index) const
{
    if (!initialised.load() || index < 0 || index >= int32_t(slots.size()))
        return nullptr;
    return slots[size_t(index)].get();
}

int32_t OggService::state(int32_t index) const
{
    Slot* slot = slotAt(index);
    return slot ? slot->state.load() : Closed;
}

ALuint OggService::sourceOf(int32_t index) const
{
    Slot* slot = slotAt(index);
    return slot ? slot->source : 0;
}

void OggService::buffersOf(int32_t index, ALuint out[2]) const
{
    Slot* slot = slotAt(index);
    out[0] = slot ? slot->buffers[0] : 0;
    out[1] = slot ? slot->buffers[1] : 0;
}

void OggService::setFillBytes(int32_t bytes)
{
    // The upper bound keeps fill() inside decodeBuffer, which holds kDecodeBytes.
    fillBytes.store(bytes < 1 ? 1 : bytes > kDecodeBytes ? kDecodeBytes : bytes);
}

bool OggService::post(Slot& slot, int32_t command)
{
    {
        std::unique_lock guard(signalMutex);
        // A slot holds one command at a time, so a new one waits for the last to be cleared
        // instead of overwriting it. A worker that has ended also releases the wait, and the
        // command is then refused.
        done.wait(guard, [&] { return slot.command.load() == None || !workerAlive.load(); });
        if (!workerAlive.load())
            return false;
        slot.command.store(command);
    }
    wake.notify_one();
    return true;
}

void OggService::waitDone(Slot& slot)
{
    std::unique_lock guard(signalMutex);
    done.wait(guard, [&] { return slot.command.load() == None || !workerAlive.load(); });
}

void OggService::openStream(int32_t index, OggSoundFile* sound)
{
    Slot* slot = slotAt(index);
    if (!slot || slot->state.load() != Closed)
        return;
    {
        // The sound is stored before Open is posted, since the worker reads its format, rate and
        // size while opening.
        ScopedLock guard(soundLock);
        slot->sound = sound;
    }
    if (post(*slot, Open))
        waitDone(*slot);
}

bool OggService::play(int32_t index)
{
    Slot* slot = slotAt(index);
    if (!slot)
        return false;
    // A slot that is already playing is refused, not restarted.
    int32_t now = slot->state.load();
    if (now != Stopped && now != Opened)
        return false;
    if (!post(*slot, Play))
        return false;
    waitDone(*slot);
    return true;
}

bool OggService::stop(int32_t index)
{
    Slot* slot = slotAt(index);
    if (!slot)
        return false;
    // A stream that ran to its end is already Stopped, so no command is needed and the answer is
    // still true.
    if (slot->state.load() == Playing && post(*slot, Stop))
        waitDone(*slot);
    return true;
}

bool OggService::closeStream(int32_t index)
{
    Slot* slot = slotAt(index);
    if (!slot)
        return false;
    int32_t now = slot->state.load();
    // A playing slot stays open although the answer is true, so callers must stop it first, as the
    // channel's destructor does.
    if ((now == Stopped || now == Opened) && post(*slot, Close))
        waitDone(*slot);
    return true;
}

bool OggService::setLooping(int32_t index, bool on)
{
    Slot* slot = slotAt(index);
    if (!slot)
        return false;
    // No command is posted: fill() reads the flag at its next call, so audio already queued is
    // unaffected. Opening a stream resets the flag to false, so set it after openStream().
    slot->looping.store(on);
    return true;
}

bool OggService::setEffectSend(int32_t index, bool on)
{
    Slot* slot = slotAt(index);
    if (!slot)
        return false;
    slot->effectSend.store(on);
    post(*slot, ApplyEffectSend);
    return true;
}

bool OggService::setVolume(int32_t index, float volume)
{
    Slot* slot = slotAt(index);
    if (!slot)
        return false;
    {
        ScopedLock guard(volumeLock);
        slot->volume = clampVolume(volume);
    }
    // While the slot plays, the caller does not wait for the change to be applied, though post()
    // may still wait for an earlier command.
    if (post(*slot, ApplyVolume) && slot->state.load() != Playing)
        waitDone(*slot);
    return true;
}

bool OggService::setPitch(int32_t index, float pitch)
{
    Slot* slot = slotAt(index);
    if (!slot)
        return false;
    {
        ScopedLock guard(pitchLock);
        slot->pitch = clampPitch(pitch);
    }
    if (post(*slot, ApplyPitch) && slot->state.load() != Playing)
        waitDone(*slot);
    return true;
}

void OggService::stopAndWait()
{
    {
        // Holding the mutex keeps the store from falling between the worker's test of its wake
        // condition and its sleep, where the notification would be lost.
        std::lock_guard guard(signalMutex);
        quit.store(true);
    }
    wake.notify_all();
    Thread::stopAndWait();
    // A worker that never ran leaves the slots to us.
    slots.clear();
    initialised.store(false);
    workerAlive.store(false);
}

void OggService::run()
{
    while (!quitting()) {
        for (auto& slot : slots) {
            handleCommand(*slot);
            if (slot->state.load() == Playing && !refillsHeld.load())
                refill(*slot);
        }
        passCount.fetch_add(1);
        std::unique_lock guard(signalMutex);
        // The timeout matters because OpenAL does not signal a played buffer here; refill() has to
        // poll. The condition also catches commands posted during the pass, whose notification
        // came before the wait.
        wake.wait_for(guard, std::chrono::milliseconds(kPassMilliseconds), [&] {
            if (quitting())
                return true;
            for (auto& slot : slots)
                if (slot->command.load() != None)
                    return true;
            return false;
        });
    }
    tearDown();
}

void OggService::finishCommand(Slot& slot)
{
    {
        // Cleared under the mutex so that a waiter cannot test the command, miss this change and
        // then sleep through the notification.
        std::lock_guard guard(signalMutex);
        slot.command.store(None);
    }
    done.notify_all();
}

void OggService::handleCommand(Slot& slot)
{
    const int32_t command = slot.command.load();
    switch (command) {
    case None:
        return;
    case Open: {
        OggSoundFile* sound;
        {
            ScopedLock guard(soundLock);
            sound = slot.sound;
        }
        // Without a sound the size stays 0, so a later Play queues two empty fills and the stream
        // counts as ended at once.
        slot.format = sound ? al->alGetEnumValue(sound->formatName().c_str()) : 0;
        slot.sampleRate = sound ? sound->sampleRate() : 0;
        slot.size = sound ? sound->size() : 0;
        al->alGenBuffers(2, slot.buffers);
        al->alGenSources(1, &slot.source);
        // With the source at its default position, relative placement keeps it at the listener, so
        // moving the listener does not change the sound.
        al->alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_TRUE);
        {
            ScopedLock guard(volumeLock);
            slot.volume = 1.0f;
        }
        slot.looping.store(false);
        slot.effectSend.store(true);
        slot.state.store(Opened);
        break;
    }
    case Play: {
        // Play starts from the beginning every time. For a 300000-byte stereo sound without
        // looping, the default fill size puts 262144 bytes in the first buffer and 37856 in the
        // second, which sets ended.
        slot.position = 0;
        slot.ended = false;
        fill(slot, slot.buffers[0]);
        fill(slot, slot.buffers[1]);
        al->alSourceQueueBuffers(slot.source, 2, slot.buffers);
        applyEffectSend(slot);
        {
            ScopedLock guard(volumeLock);
            al->alSourcef(slot.source, AL_GAIN, slot.volume);
        }
        al->alSourcePlay(slot.source);
        slot.state.store(Playing);
        break;
    }
    case Stop:
        // Checked again because the stream may have run out between the caller's check and this
        // pass.
        if (slot.state.load() == Playing) {
            al->alSourceStop(slot.source);
            unqueueAll(slot);
            slot.state.store(Stopped);
        }
        break;
    case ApplyVolume: {
        ScopedLock guard(volumeLock);
        if (slot.source)
            al->alSourcef(slot.source, AL_GAIN, slot.volume);
        break;
    }
    case ApplyPitch: {
        ScopedLock guard(pitchLock);
        if (slot.source)
            al->alSourcef(slot.source, AL_PITCH, slot.pitch);
        break;
    }
    case ApplyEffectSend:
        if (slot.source)
            applyEffectSend(slot);
        break;
    case Close: {
        int32_t now = slot.state.load();
        if (now == Stopped || now == Opened) {
            al->alDeleteSources(1, &slot.source);
            al->alDeleteBuffers(2, slot.buffers);
            // A zero source marks the slot as having no OpenAL objects, which the Apply commands
            // and tearDown() test.
            slot.source = 0;
            slot.buffers[0] = slot.buffers[1] = 0;
            {
                ScopedLock guard(soundLock);
                slot.sound = nullptr;
            }
            // Stored after the sound pointer is dropped, so once closeStream() returns from its
            // wait the worker no longer uses the sound.
            slot.state.store(Closed);
        }
        break;
    }
    default:
        break;
    }
    finishCommand(slot);
}

void OggService::applyEffectSend(Slot& slot)
{
    // Effect slot 0 is OpenAL's null slot and disconnects auxiliary send 0.
    al->alSource3i(slot.source, AL_AUXILIARY_SEND_FILTER, slot.effectSend.load() ? ALint(effectSlot) : 0, 0,
                   AL_FILTER_NULL);
}

void OggService::fill(Slot& slot, ALuint buffer)
{
    OggSoundFile* sound;
    {
        ScopedLock guard(soundLock);
        sound = slot.sound;
    }
    const bool looping = slot.looping.load();
    int32_t room = fillBytes.load();
    int32_t filled = 0;
    bool wrapped = false;
    // A stream that has ended fills its buffers empty.
    while (!slot.ended && slot.position < slot.size && room > 0) {
        int32_t n = sound ? sound->decode(slot.position, decodeBuffer.data() + filled, room) : 0;
        if (n <= 0) {
            // The decoder gave out before the stated end: a loop starts over, once per fill.
            if (looping && !wrapped && slot.position != 0) {
                slot.position = 0;
                wrapped = true;
                continue;
            }
            slot.ended = true;
            break;
        }
        room -= n;
        filled += n;
        if (looping) {
            // A loop shorter than the buffer repeats within one fill: with 100000 bytes and room
            // for 262144, the reads give 100000, 100000 and 62144, and the position ends at 62144.
            slot.position = uint32_t((uint64_t(slot.position) + uint32_t(n)) % slot.size);
        } else {
            slot.position += uint32_t(n);
            if (slot.position >= slot.size) {
                slot.position = slot.size;
                slot.ended = true;
                break;
            }
        }
    }
    // Covers a stream of size 0, which never enters the loop above; without this it would never be
    // marked as ended.
    if (slot.position >= slot.size)
        slot.ended = true;
    al->alBufferData(buffer, slot.format, decodeBuffer.data(), filled, slot.sampleRate);
}

void OggService::refill(Slot& slot)
{
    ALint processed = 0;
    al->alGetSourcei(slot.source, AL_BUFFERS_PROCESSED, &processed);
    if (slot.ended) {
        // The last data may sit in either buffer, so the slot becomes Stopped only when both have
        // been played.
        if (processed >= 2) {
            unqueueAll(slot);
            slot.state.store(Stopped);
        }
        return;
    }
    // Every played buffer is refilled, even after the end is reached (it then holds nothing): a
    // played buffer left at the head of the queue would be heard again when a source that ran dry
    // is started anew.
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        al->alSourceUnqueueBuffers(slot.source, 1, &buffer);
        fill(slot, buffer);
        al->alSourceQueueBuffers(slot.source, 1, &buffer);
    }
    if (processed > 0) {
        ALint sourceState = 0;
        al->alGetSourcei(slot.source, AL_SOURCE_STATE, &sourceState);
        // If both buffers played out before this pass, the source stopped by itself and needs a
        // new start to play the refilled queue.
        if (sourceState != AL_PLAYING)
            al->alSourcePlay(slot.source);
    }
}

// OpenAL unqueues only processed buffers, so callers first stop the source or see that both
// buffers have been played.
void OggService::unqueueAll(Slot& slot)
{
    ALint queued = 0;
    al->alGetSourcei(slot.source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        al->alSourceUnqueueBuffers(slot.source, 1, &buffer);
    }
}

void OggService::tearDown()
{
    for (auto& slot : slots) {
        if (!slot->source)
            continue;
        al->alSourceStop(slot->source);
        unqueueAll(*slot);
        al->alDeleteSources(1, &slot->source);
        al->alDeleteBuffers(2, slot->buffers);
        slot->source = 0;
    }
    initialised.store(false);
    {
        // Changed under the mutex and then announced, so callers blocked in post() or waitDone()
        // wake up instead of waiting for a worker that is gone.
        std::lock_guard guard(signalMutex);
        workerAlive.store(false);
    }
    done.notify_all();
}

}  // namespace Kestra
