// The finance report card the campaign map shows a human player at the start of its turn.
#pragma once

class Player;

// The player's finance record (PlayersManager::financeReportText) on an OK card, framed by the
// flag; nothing without a record.
void showFinanceReport(const Player* player, bool frameFlag);
