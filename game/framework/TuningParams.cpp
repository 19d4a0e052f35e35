// The tuning values and their loader.
#include "game/framework/TuningParams.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/XmlReader.h"
#include "engine/platform/LogSink.h"
#include "game/data/ParamsFormat.h"
#include "game/data/XmlNumbers.h"

#include <cstring>
#include <memory>
#include <variant>
#include <vector>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;
using Kestra::XmlReader;
namespace Params = GameData::Params;

namespace {

// Where each key of the file is kept.
struct TuningKey {
    const char* name;
    // A pointer to member typed by the field's width, so assign can tell from the alternative held
    // how to store the number. A field of another width, such as the uint16_t secureMinYears,
    // could not join the table without a new alternative here and a branch in assign.
    std::variant<uint8_t TuningParams::*, int32_t TuningParams::*, float TuningParams::*> member;
};

// The same token gives the text looked up in the file and the field written, so the two cannot
// drift apart; renaming a field renames its key too.
#define TUNING_KEY(key) TuningKey{#key, &TuningParams::key}
const TuningKey kTuningKeys[] = {
    TUNING_KEY(DIP_MAX_GOLD_PERCENTEGE_FOR_TRIBUTE_PER_PLAYER),
    TUNING_KEY(DIP_TRIBUTE_PAYING_MIN_PEACE_OFFER_DELTA),
    TUNING_KEY(DIP_HUMAN_PEACE_STATE_TIME_LIMIT),
    TUNING_KEY(DIP_HUMAN_PEACE_OFFER_OFFSET),
    TUNING_KEY(DIP_TURNS_WITHOUT_ATTACK_EASY),
    TUNING_KEY(DIP_TURNS_WITHOUT_ATTACK_NORMAL),
    TUNING_KEY(DIP_TURNS_WITHOUT_ATTACK_HARD),
    TUNING_KEY(DIP_DIFFICULTY_RATING_EASY),
    TUNING_KEY(DIP_DIFFICULTY_RATING_NORMAL),
    TUNING_KEY(DIP_DIFFICULTY_RATING_HARD),
    TUNING_KEY(AS_MINIMAL_GARRISON_SIZE_LEFT),
    TUNING_KEY(AS_ARMY_SUMMON_PROBABILITY),
    TUNING_KEY(AS_ARMY_EXCEPTIONAL_SUMMON_PROBABILITY),
    TUNING_KEY(AS_ARMY_SUMMON_PROBABILITY_GIVEN_UNPROTECTED_CITY),
    TUNING_KEY(AS_ARMY_FULL_GARRISON_SUMMON_PROBABILITY_BIAS),
    TUNING_KEY(AS_SUMMON_TURN_DELAY),
    TUNING_KEY(AS_STRONG_CITY_AI_SUMMONING_APPREHENSION_TOTAL_AI_COUNT),
    TUNING_KEY(AS_MINIMAL_GARRISON_SIZE_LEFT_PARANOIC_MODE),
    TUNING_KEY(AS_WEAK_UNIT_SUMMON_LIMIT),
    TUNING_KEY(AS_SUMMON_STARTUP_DELAY),
    TUNING_KEY(AS_SUMMON_PROHIBIT_THRESH),
    TUNING_KEY(CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY),
    TUNING_KEY(CS_CFLOAT_BUILDING_COST_MULTIPLIER_NORMAL),
    TUNING_KEY(CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD),
    TUNING_KEY(CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_EASY),
    TUNING_KEY(CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_NORMAL),
    TUNING_KEY(CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD),
    TUNING_KEY(CS_BPCR_START_TURN),
    TUNING_KEY(CS_BPCR_END_TURN),
    TUNING_KEY(BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY),
    TUNING_KEY(BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_NORMAL),
    TUNING_KEY(BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_HARD),
    TUNING_KEY(NOFORT_HP_BATTLE_START_BONUS),
    TUNING_KEY(FORT0_HP_BATTLE_START_BONUS),
    TUNING_KEY(FORT1_HP_BATTLE_START_BONUS),
    TUNING_KEY(FORT2_HP_BATTLE_START_BONUS),
};
#undef TUNING_KEY

// Linear search by exact, case-sensitive name. Null means the table has no field for the key, and
// assign then leaves it without a warning.
const TuningKey* bindingOf(const char* name)
{
    for (const TuningKey& b : kTuningKeys)
        if (std::strcmp(b.name, name) == 0)
            return &b;
    return nullptr;
}

// One key from the element's attribute. A group element sets every key of its group: one it
// lacks reads as 0 (a default stays only while its whole group is absent), and is warned about.
// A value that is not a number keeps the value the key had, and is warned about.
void assign(TuningParams& values, const Params::Key& key, const XmlReader& reader)
{
    const TuningKey* binding = bindingOf(key.name);
    if (!binding)
        return;
    const char* text = reader.attribute(key.name);
    if (!text) {
        logf(LogStream::Error, "%s: <%s> in <%s> lacks %s, which reads as 0\n", Params::kFile, key.group,
             key.section, key.name);
        // The missing key takes the same path as a written one, so its field is overwritten: a
        // diplomacy group without DIP_HUMAN_PEACE_OFFER_OFFSET turns its default 3 into 0.
        text = "0";
    }
    if (key.width == Params::Width::Float) {
        float value = 0.0f;
        if (!GameData::parseDecimal(text, value)) {
            logf(LogStream::Error, "%s: %s=\"%s\" is not a number; it keeps its default\n", Params::kFile, key.name,
                 text);
            return;
        }
        // The format's width picked the parser, the table's alternative decides the store: when
        // the two disagree nothing is written.
        if (auto member = std::get_if<float TuningParams::*>(&binding->member))
            values.**member = value;
        return;
    }
    int64_t value = 0;
    if (!GameData::parseInteger(text, value)) {
        logf(LogStream::Error, "%s: %s=\"%s\" is not an integer; it keeps its default\n", Params::kFile, key.name,
             text);
        return;
    }
    // The casts keep the low bits instead of clamping: for a byte field 300 is stored as 44 and -1
    // as 255, and for a 32-bit field 4294967295 becomes -1.
    if (auto member = std::get_if<uint8_t TuningParams::*>(&binding->member))
        values.**member = uint8_t(value);
    else if (auto wide = std::get_if<int32_t TuningParams::*>(&binding->member))
        values.**wide = int32_t(uint32_t(value));
}

}  // namespace

TuningParams& TuningParams::current()
{
    // Built with the defaults on the first call; every later call gives this same object, so
    // setDefaults assigns into it and references held elsewhere see the new values.
    static TuningParams values;
    return values;
}

bool TuningParams::setDefaults()
{
    // Needed before load, which touches only keys of the groups present: without it a value set by
    // an earlier file would survive.
    current() = TuningParams{};
    return load();
}

bool TuningParams::load()
{
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    if (!files)
        return true;
    std::vector<uint8_t> bytes;
    // Only a damaged document makes the result false; having no file system, no file or an empty
    // file counts as success with the values as they are.
    if (!files->readWholeFile(Params::kFile, bytes) || bytes.empty()) {
        logf(LogStream::Error, "%s is missing: the built-in tuning defaults stay\n",
             files->faultyFileName(Params::kFile).c_str());
        return true;
    }
    std::string error;
    if (!apply(current(), bytes.data(), bytes.size(), error)) {
        logf(LogStream::Error, "%s is damaged (%s): the tuning defaults stay\n", Params::kFile, error.c_str());
        return false;
    }
    return true;
}

bool TuningParams::apply(TuningParams& values, const uint8_t* data, size_t size, std::string& error)
{
    // Nesting is tested over the whole document first, because assign writes straight into values
    // as the reading goes on and a fault found halfway would leave them partly changed.
    if (!Kestra::xmlElementsNest(data, size, error))
        return false;
    std::unique_ptr<XmlReader> reader = XmlReader::create(data, size, &error);
    if (!reader)
        return false;
    // The section ("AIParam" or "GameParam") being read, empty outside both.
    std::string section;
    while (reader->read()) {
        const XmlReader::NodeType type = reader->nodeType();
        if (type == XmlReader::Element) {
            const std::string name = reader->nodeName();
            if (section.empty()) {
                if ((name == "AIParam" || name == "GameParam") && !reader->isEmptyElement())
                    section = name;
                continue;
            }
            // One group element goes through the entire key list and sets each key that matches.
            // The section is compared too, because both sections have a battle group. A group that
            // comes twice is applied twice, the later one winning.
            for (const Params::Key& key : Params::keys())
                if (section == key.section && name == key.group)
                    assign(values, key, *reader);
        } else if (type == XmlReader::ElementEnd && !section.empty() && section == reader->nodeName()) {
            section.clear();
        }
    }
    return true;
}
