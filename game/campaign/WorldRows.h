// The rows the cards' lists show for the world's players, cities and armies: a banner with the
// object's name, each row standing for its object.
#pragma once
#include "game/data/Tribes.h"
#include "game/ui/BannerRow.h"

#include <cstdint>

class Army;
class City;
class Player;
class TextsManager;

// A nation by its name; stands for the registry player of its id.
class PlayerRow : public BannerListRow {
public:
    // frame: the banner the row shows (a card with narrower lists gives a narrower one).
    PlayerRow(const TextsManager& texts, const Player& player, uint16_t frame = BannerRow::kBannerFrame);
    GameData::PlayerId id() const { return GameData::PlayerId(id_); }
    int tribeKey() const { return tribeKey_; }

private:
    uint8_t id_;
    int tribeKey_;
};

// A city by the first characters of its name.
class CityRow : public BannerListRow {
public:
    explicit CityRow(City& city);
    City& city() const { return city_; }

private:
    City& city_;
};

// An army by the first characters of its name.
class ArmyRow : public BannerListRow {
public:
    explicit ArmyRow(Army& army);
    Army& army() const { return army_; }

private:
    Army& army_;
};
