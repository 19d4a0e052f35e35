// The streamed channel: every operation addresses its stream slot.
#include "engine/sound/OggSoundChannel.h"

#include "engine/sound/OggService.h"

namespace Kestra {

// Forwards each channel operation to one slot of the streaming service, which holds all playback
// state; the channel keeps only the slot index and service pointer. The service must therefore
// outlive the channel.
KESTRA_DEFINE_TYPE(OggSoundChannel, SoundChannel)

OggSoundChannel::OggSoundChannel(OggSoundFile* sound, uint32_t slotIndex, OggService* service)
    : service(service), slotIndex(slotIndex)
{
    service->openStream(int32_t(slotIndex), sound);
}

OggSoundChannel::~OggSoundChannel()
{
    // The stop has to come first, because closeStream() leaves a playing slot open. Both calls
    // wait for the worker, so the slot is free for another channel afterwards.
    service->stop(int32_t(slotIndex));
    service->closeStream(int32_t(slotIndex));
}

bool OggSoundChannel::isPlaying() { return service->state(int32_t(slotIndex)) == OggService::Playing; }
void OggSoundChannel::play() { service->play(int32_t(slotIndex)); }
void OggSoundChannel::stop() { service->stop(int32_t(slotIndex)); }
void OggSoundChannel::setLooping(bool on) { service->setLooping(int32_t(slotIndex), on); }
void OggSoundChannel::setEffectSend(bool on) { service->setEffectSend(int32_t(slotIndex), on); }
void OggSoundChannel::setVolume(float volume) { service->setVolume(int32_t(slotIndex), volume); }
void OggSoundChannel::setPitch(float pitch) { service->setPitch(int32_t(slotIndex), pitch); }

}  // namespace Kestra
