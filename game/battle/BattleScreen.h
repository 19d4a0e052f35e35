// The screen of a tactical battle: the battle's flow (BattleController) shown and heard, with the
// bottom bar's commands, the confirmation cards, the information panels, the battle timer and the
// turn notice, and the losses written back when it is left.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/battle/BattleController.h"
#include "game/battle/BattleInfoPanels.h"
#include "game/battle/BattleServices.h"
#include "game/battle/BattleSprites.h"
#include "game/data/Tribes.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"
#include "game/framework/TimedOverlay.h"
#include "generated/TextIds.h"

#include <functional>
#include <memory>

class Army;

class BattleScreen : public IGameState {
public:
    static constexpr unsigned kBackgroundScreen = 8;
    static constexpr uint8_t kBattleBG = 26;
    static constexpr uint8_t kPanelLayer = 8;
    static constexpr uint8_t kNoticeLayer = 9;
    static constexpr uint8_t kLayers = 10;
    // Messages: end turn, leave, whose turn, end deployment.
    static constexpr TextId::Message kEndTurnMessage = TextId::Message::EndTurn, kLeaveMessage = TextId::Message::Leave,
                                     kTurnMessage = TextId::Message::NationTurn,
                                     kEndDeploymentMessage = TextId::Message::EndDeployment;
    // The lines under the result banner: the winner, and each side's losses.
    static constexpr TextId::Message kWinnerMessage = TextId::Message::BattleWinner,
                                     kLossesMessage = TextId::Message::BattleLosses;
    // uiTexts: leave, end turn, automatic resolution, end deployment.
    static constexpr TextId::Ui kLeaveText = TextId::Ui::Exit, kEndTurnText = TextId::Ui::EndTurn,
                                kAutoResolveText = TextId::Ui::AutoResolve, kEndDeploymentText = TextId::Ui::Ready;
    static constexpr TextId::Label kTimerLabel = TextId::Label::Time;

    // The armies as the attack or the single battle gives them: the human's army goes first
    // (side 1, the left-hand zone), so a computer's army passed first goes second. Hot seat: both
    // human, the first army's side moves first. The armies stay the caller's.
    BattleScreen(const BattleServices& services, Army* army, Army* otherArmy,
                 std::unique_ptr<BattleGroundCreator> creator, bool hotSeat);
    ~BattleScreen() override;

    void create() override;
    void destroy() override;
    // The battle's first frame: bar, layers, background, pictures, panels, the battleground
    // painted, the first army deployed, music and timer.
    void enter() override;
    // Cards and menus closed (their callbacks hold the screen), the losses written back, every
    // picture released.
    void leave() override;
    void handleInput() override;
    // The layers, then the bar, the cards and the cursor (the game's render adds those).
    void render() override;
    void update() override;

    // The cards and what their OK does.
    void askEndTurn();
    void askEndDeployment();
    void askLeave();
    void endTurn();
    void endDeployment();
    void autoResolve();
    void leaveBattle();

    BattleController& controller() { return *controller_; }
    BattleInfoPanels& panels() { return *panels_; }
    ArmySpriteProvider& spriteProvider() { return *provider_; }
    BattleSprites* sprites() const { return sprites_.get(); }
    TimedText* turnNotice() const { return turnNotice_.get(); }
    Kestra::Graphics2D::String2D* timerLabel() const { return timerLabel_.get(); }
    int ownerA() const { return ownerA_; }
    int ownerB() const { return ownerB_; }
    bool singleBattle() const { return single_; }
    // The screen asked the stack to pop it; nothing of it runs after that.
    bool leaving() const { return leaving_; }
    // The lines under the result banner once the battle is over: the winning nation, then the
    // units each side lost of those it fielded (the first army's side first).
    std::wstring summaryText() const;

private:
    BattleServices services_;
    void showCard(TextId::Message message, std::function<void()> ok, std::function<void()> cancel);
    void showTurnNotice();
    // Hot seat: an OK card calling the side that deploys or plays now to the seat ("Turn of ...").
    void showHandOver();
    void showSummary();
    void updateTimer();
    void popSelf();

    std::unique_ptr<BattleController> controller_;
    std::unique_ptr<ArmySpriteProvider> provider_;
    std::unique_ptr<BattleInfoPanels> panels_;
    std::unique_ptr<BattleSprites> sprites_;
    std::unique_ptr<SpritePanel> background_;
    std::unique_ptr<TimedText> turnNotice_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> timerLabel_;
    int ownerA_ = GameData::kNoTribe;
    int ownerB_ = GameData::kNoTribe;
    bool single_ = false;
    bool entered_ = false;
    bool leaving_ = false;
    bool written_ = false;
    bool summaryShown_ = false;
    int turnsSeen_ = 0;
    int lastSecond_ = -1;
};
