// The difficulty of a game, named, with the numbers it is stored as.
#pragma once

enum class Difficulty : int { Easy = 0, Normal = 1, Hard = 2 };
