// Registers the screens the campaign map opens over itself with the campaign's maker registry.
#pragma once

// Every screen of this family that the campaign map opens; run once at start (and by tests that
// open them from the map).
void registerCampaignSubScreens();
