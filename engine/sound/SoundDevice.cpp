// The device's link to its special-channels provider.
#include "engine/sound/SoundDevice.h"

#include <algorithm>

namespace Kestra {

// Keeps a device registered with its current provider: it joins when the provider is set, and
// leaves when another is set or the device is destroyed. The provider is held by plain pointer, so
// it must be alive at those moments.
SoundDevice::~SoundDevice()
{
    if (provider)
        provider->removeObserver(this);
}

void SoundDevice::setSpecialChannelsProvider(SpecialChannelsProvider* newProvider)
{
    if (provider)
        provider->removeObserver(this);
    provider = newProvider;
    if (provider)
        provider->addObserver(this);
}

void SpecialChannelsProvider::addObserver(SpecialChannelsObserver* observer)
{
    // Null and repeated observers are ignored, so each is listed once.
    if (observer && std::find(observerList.begin(), observerList.end(), observer) == observerList.end())
        observerList.push_back(observer);
}

void SpecialChannelsProvider::removeObserver(SpecialChannelsObserver* observer)
{
    observerList.erase(std::remove(observerList.begin(), observerList.end(), observer), observerList.end());
}

}  // namespace Kestra
