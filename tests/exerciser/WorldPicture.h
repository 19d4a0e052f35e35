// The world as a save holds it, read through the live objects' own accessors (never the save's writer), as lines that two moments can be compared by.
#pragma once
#include <string>
#include <vector>

// The players and treasuries, the reveals, the calendar and the objectives with their progress,
// the random generators, the diplomacy, the computers' records (war cooldowns, peace offers, city
// planners, their working memory and the threats they weigh), every city (owner, population,
// buildings, work in hand, garrison, spies) and every army (owner, hex, movement, its working
// state, units and their men), one line each, the cities and armies in an order of their own.
std::vector<std::string> pictureOfWorld();
// The first line where two pictures differ, as a text ("" when they are the same).
std::string firstDifference(const std::vector<std::string>& then, const std::vector<std::string>& now);
