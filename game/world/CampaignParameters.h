// A campaign's parameters from its map file and the visitor that applies them.
#pragma once
#include <cstdint>

// Carries a campaign's parameters as plain records and hands each to a visitor by its type. A
// caller holding only the base class calls accept(), which picks the visit method of the concrete
// class, so no type code or cast is needed. The records keep no link to the map; a processor
// brings that along itself.
class HexMap;
class CityConqueredParam;
class WageWarParam;
class ArmyAppearanceParam;

// The visits are pure virtual, so a new parameter class with its own visit forces each concrete
// visitor to handle it.
class CampaignParameterVisitor {
public:
    virtual ~CampaignParameterVisitor() = default;
    virtual void visitCityConquered(CityConqueredParam& parameter) = 0;
    virtual void visitWageWar(WageWarParam& parameter) = 0;
    virtual void visitArmyAppearance(ArmyAppearanceParam& parameter) = 0;
};

// Applies the parameters each year: as the campaigns are made, none of them changes the game.
class CampaignParametersProcessor : public CampaignParameterVisitor {
public:
    // Stores the pointer without owning it, so the map must outlive any use of it through this
    // object.
    explicit CampaignParametersProcessor(HexMap* map) : map(map) {}
    void visitCityConquered(CityConqueredParam&) override {}
    void visitWageWar(WageWarParam&) override {}
    void visitArmyAppearance(ArmyAppearanceParam&) override {}
    HexMap* map;
};

class CampaignParameter {
public:
    // Virtual because the reader hands parameters out as unique_ptr to this base and they are
    // deleted through it.
    virtual ~CampaignParameter() = default;
    virtual void accept(CampaignParameterVisitor& visitor) = 0;
};

class CityConqueredParam : public CampaignParameter {
public:
    CityConqueredParam(uint16_t value, uint8_t a, uint16_t position) : value(value), a(a), position(position) {}
    void accept(CampaignParameterVisitor& v) override { v.visitCityConquered(*this); }
    uint16_t value;
    uint8_t a;
    // Packed by the map reader's positionOf(), one byte for each coordinate.
    uint16_t position;
};

class WageWarParam : public CampaignParameter {
public:
    WageWarParam(uint16_t value, uint8_t a, uint8_t b) : value(value), a(a), b(b) {}
    void accept(CampaignParameterVisitor& v) override { v.visitWageWar(*this); }
    uint16_t value;
    uint8_t a, b;
};

class ArmyAppearanceParam : public CampaignParameter {
public:
    ArmyAppearanceParam(uint16_t value, uint8_t a, uint8_t b) : value(value), a(a), b(b) {}
    void accept(CampaignParameterVisitor& v) override { v.visitArmyAppearance(*this); }
    uint16_t value;
    uint8_t a, b;
};
