// Registers the screens the campaign map opens over itself with the campaign's maker registry.
#pragma once

struct CampaignServices;

// Every screen of this family that the campaign map opens; run once at start (and by tests that
// open them from the map).
// The screens are handed the services given here.
void registerCampaignSubScreens(const CampaignServices& services);
