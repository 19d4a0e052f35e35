// The campaign map's screen modes: what the map does each frame and around the sub-screens it
// opens. The default mode steps army moves and the computer player whose turn it is.
#pragma once

class AIManager;
class AIPlayer;
class HexMap;
class HexNode;
class Player;

class CampaignMapScreenMode {
public:
    virtual ~CampaignMapScreenMode() = default;
    virtual void enter() {}
    // Once a frame from the screen's update.
    virtual void tick() {}
    // The turn is forced to end while the mode is current.
    virtual void cancel() {}
    // The map is the top screen again after a sub-screen this mode opened.
    virtual void onReturn() {}
    virtual void nodeHover(HexNode*) {}
    // True while the mode takes the pointer itself.
    virtual bool capturesClicks() const { return false; }
    virtual void pointerHover(float, float) {}
};

class DefaultCampaignMapScreenMode : public CampaignMapScreenMode {
public:
    // The computer players think through `ai`.
    explicit DefaultCampaignMapScreenMode(AIManager& ai) : aiManager_(ai) {}

    void setHexMap(HexMap* map) { hexMap_ = map; }
    HexMap* hexMap() const { return hexMap_; }
    // The computer player whose turn it is (null: a human's turn, remembered as `human`).
    void setAIPlayer(AIPlayer* ai, const Player* human = nullptr)
    {
        ai_ = ai;
        human_ = ai ? nullptr : human;
    }
    AIPlayer* aiPlayer() const { return ai_; }
    const Player* humanPlayer() const { return human_; }
    // The running army move, then one think step of the computer player.
    void tick() override;

private:
    AIManager& aiManager_;
    HexMap* hexMap_ = nullptr;
    AIPlayer* ai_ = nullptr;
    const Player* human_ = nullptr;
};
