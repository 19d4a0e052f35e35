// The title the army screens give an army: its name, then "Army" or "Garrison".
#pragma once
#include <cstddef>
#include <string>

class Army;
class TextsManager;

// The army's name (UTF-8), cut to nameLimit characters.
std::wstring armyName(const Army& army, size_t nameLimit);
// The name, a blank unless the name ends in one (army names
// are ordinals that do), then the word for an army or a garrison.
std::wstring armyTitle(const TextsManager& texts, const Army& army, size_t nameLimit);
