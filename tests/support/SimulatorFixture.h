// A test fixture holding a campaign simulator whose saves go to a folder of the test's own.
#pragma once
#include "game/saves/SavesManager.h"
#include "tests/support/CampaignSimulator.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace TestSupport {

class SimulatorFixture : public ::testing::Test {
protected:
    SimulatorFixture()
    {
        // Copied into a string because setenv may invalidate what getenv returned. The variable is
        // changed before the simulator is built and the saves are initialised, so both start with
        // the test's folder.
        if (const char* home = std::getenv("XDG_DATA_HOME"))
            previousHome = home;
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        simulator = std::make_unique<Simulation::CampaignSimulator>();
        SavesManager::instance()->init();
    }
    ~SimulatorFixture() override
    {
        // The simulator goes while the variable still names the test's folder. An earlier value
        // that was empty is treated as unset.
        simulator.reset();
        if (previousHome.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", previousHome.c_str(), 1);
        SavesManager::instance()->init();
    }

    // Declared first, so destroyed last, after the simulator and the destructor's body.
    TempFolder folder;
    std::string previousHome;
    std::unique_ptr<Simulation::CampaignSimulator> simulator;
};

}  // namespace TestSupport
