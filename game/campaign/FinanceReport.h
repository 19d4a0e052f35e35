// The finance report card the campaign map shows a human player at the start of its turn.
#pragma once
#include "game/battle/BattleServices.h"

class Player;

// The player's finance record (PlayersManager::financeReportText) on an OK card of the services'
// dialog, framed by the flag; nothing without a record.
void showFinanceReport(const BattleServices& services, const Player* player, bool frameFlag);
