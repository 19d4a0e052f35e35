// The game mode's limit of orders a turn: the one place where an order that was carried out is charged.
#pragma once

// One of the turn's actions is spent when the game mode limits them; nothing happens otherwise.
// Each order calls it where it is carried out: the city's building, upgrade and recruit, the spy
// missions, and on the map the placed army, the fought attack, the reinforcement and the merges.
void chargeOrderAction();
